// panel_page.js - the live panel page's state: the latest /state.json of the window shown,
// asked for every half second and after each move, and taken in by the controls, the editing
// and the window; the layers' query made of the settings on screen and the unsaved moves.
"use strict";
// The window shown: at first the one /?window= names, else whichever the viewer shows first.
let windowNumber = new URLSearchParams(location.search).get("window");
let stateBusy = false, stateAgain = false;
let revision = -1;
let stateSent = 0;             // state requests sent, counted from 1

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

// An answer that is not the state: the viewer answered, and said why.
class Refused extends Error {}
// No answer at all.
class Unanswered extends Error {}

async function askState(query) {
  let response, next;
  stateAsked();
  try {
    response = await fetch("/state.json" + (query === null ? "" : "?" + query), { cache: "no-store" });
  } catch (error) {
    stateAnswered(false);  // no answer at all, not a refusal
    throw new Unanswered("The viewer does not answer: " + error.message);
  }
  stateAnswered(true);
  try {
    next = await response.json();
  } catch (error) {
    throw new Refused("The viewer's answer cannot be read: " + error.message);
  }
  if (!response.ok) throw new Refused("The viewer cannot show the window: " + (next.error || response.statusText));
  return next;
}

async function refreshState() {
  if (stateBusy) { stateAgain = true; return; }
  stateBusy = true;
  const asked = windowNumber;  // null for the first, whichever window the viewer shows first
  const ticket = ++stateSent;
  const sentAt = performance.now();
  let fellBack = false;
  try {
    let next;
    try {
      next = await askState(asked === null ? null : query());
    } catch (error) {
      if (!(error instanceof Refused) || asked === null || asked !== windowNumber) throw error;
      // The window shown removed from the file: the first one instead, with a note.
      const first = await askState(null).catch(() => { throw error; });
      if (asked !== windowNumber) { stateAgain = true; return; }
      const named = (w) => [String(w.number), w.section, w.ident, w.title].some((n) => n && n.toLowerCase() === String(asked).toLowerCase());
      if (first.windows.some(named)) throw error;
      // Perhaps a file caught half-written: the window shown is given up once asked again later.
      if (!confirmedGone(String(asked), new Set(), sentAt)) throw error;
      const section = sections.get(Number(asked)) || "window " + asked;
      noteAside({ at: clock(), window: Number(asked), section, key: null, readText: "",
                      why: section + " is no longer in " + first.panel + "; " + first.window.section + " is shown instead" });
      setAsideWindow(Number(asked), section, section + " is no longer in " + first.panel);
      windowNumber = first.window.number;
      selected = null;
      state = null;
      next = first;
      fellBack = true;
    }
    // The answer of a window since left behind is dropped: the window picked is asked again.
    if (fellBack || asked === windowNumber) {
      status("answer", "");
      document.body.dataset.stale = "false";
      stateTicket = ticket;
      stateSentAt = sentAt;
      apply(next);
    } else stateAgain = true;
  } catch (error) {
    // The window as last read stays, dimmed: it may no longer be the file's. A viewer that does
    // not answer at all is told above the window (setAnswers); one that refuses, here.
    status("answer", error instanceof Unanswered ? "" : error.message, true);
    document.body.dataset.stale = "true";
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
  const aside = setAside.length;
  reconcile(next);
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
  status("fault", next.fault || "", true);
  if (reloaded) { status("reload", "Read again from disk at " + clock() + ": " + next.reason); changed(); }
  else if (first) changed(false);  // the window's own variables and failures in its layers' query
  else if (setAside.length !== aside) showFrame();  // the layers' query without the moves set aside
}

windowView.refused = (text) => status("layers", text, true);
windowView.painted = () => status("layers", "");

// The server reads its files again when they change; the page asks it every half second, but
// not during a drag, which asks nothing of the server.
setInterval(() => { if (!document.hidden && !dragging) refreshState(); }, 500);

(async function start() {
  await refreshState();
})().catch((error) => status("answer", "The viewer does not answer: " + error.message, true));
