// panel_edit.js - the live panel's editing: gauges moved and resized by mouse and keyboard, the
// gauge lines as Save will write them, the findings, the status lines and the save itself.
//
// A move is kept in the file's units with the line as the page read it, so a save can tell an
// edit made elsewhere from its own. A move redraws nothing: the gauge's layer moves on the page,
// in the same animation frame as the pointer; once it ends, the state is asked for the findings
// of the window as it will be saved. A resize asks for the gauge's layer at its new size.
"use strict";
const moves = new Map();       // window number -> Map key -> { x, y, w, h, resized, readText }
let selected = null;           // the selected gauge's key
let dragging = false;          // a drag under way: no request until it ends

// Halves away from zero, as the server rounds.
const round = (n) => Math.sign(n) * Math.round(Math.abs(n));
const windowMoves = () => { if (!moves.has(windowNumber)) moves.set(windowNumber, new Map()); return moves.get(windowNumber); };

function status(text, bad) {
  $("status").textContent = text;
  $("status").className = bad ? "bad" : "";
}

// What the latest save did: kept until the next, whatever the files do meanwhile.
function saved(text, bad) {
  $("saved").textContent = text;
  $("saved").className = bad ? "bad" : "";
}

// The moves as the query gives them: gaugeNN=X,Y or, resized, gaugeNN=X,Y,W,H.
function moveQuery() {
  return [...windowMoves()].map(([key, m]) => key + "=" + [m.x, m.y].concat(m.resized ? [m.w, m.h] : []).join(","));
}

// The gauge's rectangle in window pixels: the server's, or where an unsaved move puts it, its
// edges rounded from units as the server rounds them.
const MaxPixel = 2 ** 28;
const toPixel = (units) => round(Math.min(Math.max(units, -MaxPixel), MaxPixel));
windowView.rectOf = (g) => {
  const m = windowMoves().get(g.key.toLowerCase());
  if (!m) return g.rect;
  const k = 1 / state.window.unitsPerPixel;
  const w = m.resized ? m.w : g.units.width, h = m.resized ? m.h : g.units.height;
  const left = toPixel(m.x * k), top = toPixel(m.y * k);
  const right = toPixel((m.x + w) * k), bottom = toPixel((m.y + h) * k);
  return { x: left, y: top, width: Math.max(1, right - left), height: Math.max(1, bottom - top) };
};
// Room around the window to grab a gauge moved out of it; kept as it is during a drag.
windowView.margin = 48;
windowView.holdRoom = () => dragging;

// /?outlines=0: nothing drawn over the window, which is then its pixels alone.
if (new URLSearchParams(location.search).get("outlines") === "0") document.body.classList.add("bare");

windowView.created = (el, key) => {
  el.tabIndex = 0;
  el.setAttribute("aria-disabled", String(!answers));
  el.setAttribute("role", "button");
  const tag = Object.assign(document.createElement("span"), { className: "tag" });
  const handle = Object.assign(document.createElement("div"), { className: "handle", title: "resize (Shift: freely)" });
  el.append(tag, handle);
  el.addEventListener("pointerdown", (event) => startDrag(event, key, event.target === handle));
  el.addEventListener("focus", () => select(key));
};

windowView.placed = (el, g) => {
  const key = g.key.toLowerCase();
  el.classList.toggle("moved", windowMoves().has(key));
  el.classList.toggle("selected", key === selected);
  el.querySelector(".tag").textContent = g.key + " " + g.file;
  el.setAttribute("aria-label", g.key + ", " + g.file + ", at " + numbersOf(g).join(", "));
};

windowView.dropped = (keys) => { if (selected && !keys.has(selected)) selected = null; };

// The numbers the gauge's line will hold: X, Y and, when it has them or was resized, W and H.
function numbersOf(g) {
  const m = windowMoves().get(g.key.toLowerCase());
  if (!m) return [g.x, g.y].concat(g.w !== null ? [g.w] : [], g.h !== null ? [g.h] : []);
  if (m.resized) return [m.x, m.y, m.w, m.h];
  return [m.x, m.y].concat(g.w !== null ? [g.w] : [], g.h !== null ? [g.h] : []);
}

// The line as Save will write it, from the server's templates of that line.
function lineAsSaved(g) {
  const m = windowMoves().get(g.key.toLowerCase());
  if (!m) return g.text;
  const template = m.resized ? g.sizedTemplate : g.movedTemplate;
  return template.replace("\u0001x", m.x).replace("\u0001y", m.y).replace("\u0001w", m.w).replace("\u0001h", m.h);
}

// The windows with unsaved moves, marked in the picker.
const unsavedWindows = () => [...moves].filter(([, wm]) => wm.size > 0).map(([number]) => number);
function markPicker() {
  const unsaved = new Set(unsavedWindows());
  for (const option of $("picker").options) {
    const marked = unsaved.has(Number(option.value));
    option.dataset.unsaved = String(marked);
    option.textContent = option.textContent.replace(/ \u25cf unsaved moves$/, "") + (marked ? " \u25cf unsaved moves" : "");
  }
}

function showLines() {
  markPicker();
  const list = $("lines");
  list.replaceChildren();
  for (const g of state.gauges) {
    const key = g.key.toLowerCase();
    const li = document.createElement("li");
    li.dataset.line = key;
    li.textContent = String(g.line).padStart(3) + "  " + lineAsSaved(g);
    li.classList.toggle("moved", windowMoves().has(key));
    li.classList.toggle("selected", key === selected);
    li.addEventListener("click", () => focusGauge(key));
    list.append(li);
  }
}

function showFindings() {
  const list = $("findings");
  list.replaceChildren();
  if (!state.findings.length) { list.append(Object.assign(document.createElement("li"), { textContent: "none" })); return; }
  for (const f of state.findings) {
    const li = document.createElement("li");
    const button = Object.assign(document.createElement("button"), { type: "button", className: f.error ? "error" : "warning" });
    // A line of another file than the one the lines are numbered in (the borrowing one) names it.
    const file = f.file || state.path;
    button.textContent = (file !== state.windowsPath ? file + " " : "") + "line " + f.line + ": " + f.key + ": " + (f.error ? "" : "warning: ") + f.text;
    button.dataset.finding = String(f.line);
    const key = f.key.toLowerCase();
    if (gaugeOf(key)) button.addEventListener("click", () => focusGauge(key));
    li.append(button);
    list.append(li);
  }
}

function select(key) {
  selected = key;
  for (const el of stage.querySelectorAll("[data-gauge]")) el.classList.toggle("selected", el.dataset.gauge === key);
  for (const li of $("lines").children) li.classList.toggle("selected", li.dataset.line === key);
}

function focusGauge(key) {
  const el = stage.querySelector('[data-gauge="' + key + '"]');
  if (!el) return;
  select(key);
  el.focus({ preventScroll: true });
  el.scrollIntoView({ block: "nearest", inline: "nearest" });
}

// The move of gauge `key`, made when it is first moved, from the numbers its line holds. A gauge
// of its default size starts from that size in units, not from its pixel box rounded back to
// units: a resize by one unit changes it by one unit.
function moveOf(key) {
  const wm = windowMoves();
  if (!wm.has(key)) {
    const g = gaugeOf(key);
    wm.set(key, { x: g.x, y: g.y, w: g.w ?? Math.max(1, round(g.units.width)), h: g.h ?? Math.max(1, round(g.units.height)),
                  resized: false, readText: g.text });
  }
  return wm.get(key);
}

// Whether the viewer answers the state: a move made while it does not could be neither checked
// nor saved, so none is taken until it answers again, and the page says why. A state request
// unanswered for AnswerMs counts as no answer (a viewer stopped or hung answers nothing, not even
// an error).
const AnswerMs = 5000;
let answers = true;
let askedAt = 0;               // when the state request under way was sent; 0: none under way
function stateAsked() { askedAt = performance.now(); }
function stateAnswered(ok) { askedAt = 0; setAnswers(ok); }
setInterval(() => { if (askedAt && performance.now() - askedAt > AnswerMs) setAnswers(false); }, 250);
function setAnswers(ok) {
  if (ok === answers) return;
  answers = ok;
  document.body.dataset.answers = String(ok);
  const since = new Date().toLocaleTimeString("en-GB");
  $("silent").hidden = ok;
  $("silent").textContent = ok ? "" : "The viewer does not answer (since " + since + "): the gauges cannot be moved until it answers again.";
  for (const el of stage.querySelectorAll("[data-gauge]")) el.setAttribute("aria-disabled", String(!ok));
}
const editable = () => answers;

// A move made on screen: shown at once. Checked by the server (refreshState) once it ends.
function moved() {
  placeGauges();
  showLines();
}

function startDrag(event, key, resizing) {
  if (event.button !== 0) return;
  event.preventDefault();
  focusGauge(key);
  if (!editable()) return;
  const el = event.currentTarget;
  el.setPointerCapture(event.pointerId);
  const g = gaugeOf(key);
  const upp = state.window.unitsPerPixel;
  const was = windowMoves().get(key) ? { ...windowMoves().get(key) } : null;
  const m0 = { ...moveOf(key) };
  if (!was) windowMoves().delete(key);  // nothing moved until the pointer does
  const aspect = m0.h / m0.w;
  const x0 = event.clientX, y0 = event.clientY;
  dragging = true;
  const onMove = (e) => {
    const du = (e.clientX - x0) / zoom * upp, dv = (e.clientY - y0) / zoom * upp;
    if (du === 0 && dv === 0) {
      // Back where the drag began: as it was then, a move only if it was one before.
      if (was) windowMoves().set(key, { ...was }); else windowMoves().delete(key);
      moved(key);
      return;
    }
    const m = moveOf(key);
    if (resizing) {
      m.resized = true;
      m.w = Math.max(1, round(m0.w + du));
      m.h = e.shiftKey ? Math.max(1, round(m0.h + dv)) : Math.max(1, round(m.w * aspect));
    } else {
      m.x = round(m0.x + du);
      m.y = round(m0.y + dv);
    }
    settleMove(key, g);
    moved();
    dragged = true;
  };
  let dragged = false;
  const onUp = () => {
    el.removeEventListener("pointermove", onMove);
    el.removeEventListener("pointerup", onUp);
    el.removeEventListener("pointercancel", onUp);
    dragging = false;
    if (dragged) { placeGauges(); refreshState(); }
  };
  el.addEventListener("pointermove", onMove);
  el.addEventListener("pointerup", onUp);
  el.addEventListener("pointercancel", onUp);
}

// A move back to the line's own numbers is no move.
function settleMove(key, g) {
  const m = windowMoves().get(key);
  const sameSize = !m.resized || (m.w === g.w && m.h === g.h);
  if (m.x === g.x && m.y === g.y && sameSize) windowMoves().delete(key);
}

function nudge(dx, dy) {
  if (!selected || !editable()) return;
  const m = moveOf(selected);
  m.x += dx;
  m.y += dy;
  settleMove(selected, gaugeOf(selected));
  moved();
  refreshState();
}

document.addEventListener("keydown", (event) => {
  if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "s") { event.preventDefault(); save(); return; }
  const onGauge = document.activeElement && document.activeElement.dataset && document.activeElement.dataset.gauge;
  if (!onGauge) return;
  // The gauge with the focus is the one the keys act on (after a switch of windows, an element of
  // the same key keeps its focus while the selection was dropped).
  if (selected !== onGauge) select(onGauge);
  const step = event.shiftKey ? 10 : 1;
  const arrows = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] };
  if (arrows[event.key]) { event.preventDefault(); (event.altKey ? resizeBy : nudge)(...arrows[event.key]); }
  else if (event.key === "Escape") { event.preventDefault(); revert(); }
});

// Alt and the arrow keys: wider or narrower, taller or shorter, by a unit (ten with Shift).
function resizeBy(dw, dh) {
  if (!selected || !editable()) return;
  const m = moveOf(selected);
  m.resized = true;
  m.w = Math.max(1, m.w + dw);
  m.h = Math.max(1, m.h + dh);
  settleMove(selected, gaugeOf(selected));
  moved();
  refreshState();
}

function revert() {
  if (!selected || !windowMoves().has(selected)) return;
  windowMoves().delete(selected);
  moved();
  refreshState();
}

// Every window's moves, one save each; what was saved and what was not is said window by window.
async function save() {
  const windows = unsavedWindows().sort((a, b) => (a === windowNumber ? -1 : b === windowNumber ? 1 : a - b));
  if (!windows.length) { saved("Nothing to save: no gauge was moved."); return; }
  $("save").disabled = true;
  document.body.dataset.saving = "true";
  const done = [], left = [];
  let lines = 0, backup = "", path = "";
  const sectionOf = (number) => { const w = state && state.windows.find((x) => x.number === number); return w ? w.section : "window " + number; };
  try {
    for (const number of windows) {
      const wm = moves.get(number);
      const list = [...wm].map(([key, m]) => Object.assign({ key, readText: m.readText, x: m.x, y: m.y }, m.resized ? { w: m.w, h: m.h } : {}));
      try {
        const response = await fetch("/save", { method: "POST", headers: { "Content-Type": "application/json" },
                                                body: JSON.stringify({ window: number, moves: list }) });
        const answer = await response.json().catch(() => ({ error: response.statusText }));
        if (!response.ok) { left.push(sectionOf(number) + ": " + answer.error); continue; }
        wm.clear();
        done.push(sectionOf(number));
        lines += answer.lines.length;
        path = answer.path;
        if (answer.backup) backup = answer.backup;
        revision = answer.revision;
      } catch (error) {
        left.push(sectionOf(number) + ": the viewer does not answer: " + error.message);
      }
    }
    const savedText = done.length ? "Saved " + lines + " line" + (lines === 1 ? "" : "s") + " of " + done.join(", ") + " to " + path +
                                    (backup ? " (the previous file kept as " + backup + ")" : "") : "";
    if (left.length) saved((savedText ? savedText + ". " : "") + "Not saved: " + left.join("; "), true);
    else saved(savedText);
    changed();
  } finally {
    $("save").disabled = false;
    document.body.dataset.saving = "false";
  }
}

// Leaving the page (reload, close) with moves unsaved asks first.
window.addEventListener("beforeunload", (event) => {
  if (!unsavedWindows().length) return;
  event.preventDefault();
  event.returnValue = "";
});

$("save").addEventListener("click", save);
$("revert").addEventListener("click", revert);
