// panel_page.js - the live panel page's state: the latest /state.json of the window shown,
// asked for every half second and after each move, and taken in by the controls, the editing
// and the window; the layers' query made of the settings on screen and the unsaved moves.
"use strict";
// The window shown: at first the one /?window= names, else whichever the viewer shows first.
let windowNumber = new URLSearchParams(location.search).get("window");
let stateBusy = false, stateAgain = false;
let revision = -1;

const gaugeOf = (key) => state && state.gauges.find((g) => g.key.toLowerCase() === key);

// The query of the window, variables, failures and unsaved moves on screen.
function query() {
  // The variables of this window's gauges: the server refuses one that none of them reads.
  const parts = ["window=" + encodeURIComponent(windowNumber)];
  if (state) for (const v of state.variables) parts.push(v.id + "=" + encodeURIComponent(values.get(String(v.id)) ?? v.value));
  if (state && state.failureCodes.length) {
    if (failures.size) for (const code of [...failures].sort((a, b) => a - b)) parts.push("fail=" + code);
    else parts.push("fail=none");
  }
  parts.push(...moveQuery());
  return parts.join("&");
}
windowView.query = query;

// The layers of what is on screen fetched, and the state with them unless only a value or a
// failure changed, which changes no finding.
function changed(withState = true) {
  showFrame();
  if (withState) refreshState();
}

async function refreshState() {
  if (stateBusy) { stateAgain = true; return; }
  stateBusy = true;
  const asked = windowNumber;  // null for the first, whichever window the viewer shows first
  try {
    stateAsked();
    const response = await fetch("/state.json" + (asked === null ? "" : "?" + query()), { cache: "no-store" });
    stateAnswered(true);
    const next = await response.json();
    if (!response.ok) throw new Error(next.error || response.statusText);
    // The answer of a window since left behind is dropped: the window picked is asked again.
    if (asked === windowNumber) apply(next);
    else stateAgain = true;
  } catch (error) {
    if (error instanceof TypeError) stateAnswered(false);  // no answer at all, not a refusal
    status("The viewer does not answer: " + error.message, true);
  } finally {
    stateBusy = false;
    if (stateAgain) { stateAgain = false; refreshState(); }
  }
}

// What the header says of a window whose bitmap is not there, and why.
function noBitmap(next) {
  if (!next.window.bitmap) return "no bitmap: the window has no file= line";
  const lead = "the window's bitmap ";
  const why = next.findings.find((f) => f.error && f.key === "file" && f.text.startsWith(lead));
  return "no bitmap: " + (why ? why.text.slice(lead.length) : next.window.bitmap + " cannot be read");
}

// Takes in a new state: the window's gauges, lines, findings, variables and failures.
function apply(next) {
  const first = state === null;
  const reloaded = !first && next.revision !== revision;
  state = next;
  revision = next.revision;
  windowNumber = next.window.number;
  document.title = next.panel + " - panelsim view";
  $("name").textContent = next.window.title || next.window.section;
  // The file the lines are numbered in and a save writes: a panel borrowed through alias= is the
  // other aircraft's file.
  const borrowed = next.windowsPath !== next.path;
  $("cfg").textContent = next.windowsPath;
  $("borrowed").textContent = borrowed ? "borrowed through alias= of " + next.path : "";
  $("target").textContent = "Save writes " + next.windowsPath + (borrowed ? ", the file " + next.panel + " borrows" : "");
  $("size").textContent = next.window.width ? next.window.width + " \u00d7 " + next.window.height + " px" +
      (next.window.unitsPerPixel !== 1 ? ", " + fmt(next.window.unitsPerPixel) + " units a pixel" : "") : noBitmap(next);
  if (first || reloaded) { buildPicker(); buildVariables(); buildFailures(); }
  placeGauges();
  showLines();
  showFindings();
  if (next.fault) status(next.fault, true);
  else if ($("status").className === "bad" && $("status").dataset.kind === "fault") status("");
  $("status").dataset.kind = next.fault ? "fault" : "";
  if (reloaded) { status("Read again from disk: " + next.reason); changed(); }
  else if (first) changed(false);  // the window's own variables and failures in its layers' query
}

windowView.refused = (text) => status(text, true);

// The server reads its files again when they change; the page asks it every half second, but
// not during a drag, which asks nothing of the server.
setInterval(() => { if (!document.hidden && !dragging) refreshState(); }, 500);

(async function start() {
  await refreshState();
})().catch((error) => status("The viewer does not answer: " + error.message, true));
