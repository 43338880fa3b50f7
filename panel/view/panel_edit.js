// panel_edit.js - the live panel's editing: gauges moved and resized by mouse and keyboard, the
// gauge lines as Save will write them, the findings, the status lines and the save itself.
//
// A move is kept in the file's units with the line as the page read it, so a save can tell an
// edit made elsewhere from its own. Each state taken in is squared with the moves: a move the file
// no longer takes (its line or its window gone) is set aside with a note, a move of a line changed
// elsewhere is a conflict until the user keeps theirs or takes the file's.
//
// A move redraws nothing: the gauge's layer moves on the page, in the same animation frame as the
// pointer; once it ends, the state is asked for the findings of the window as it will be saved. A
// resize asks for the gauge's layer at its new size.
"use strict";
const moves = new Map();       // window number -> Map key -> { x, y, w, h, resized, readText }
const setAside = [];           // moves dropped: { at, window, section, key, move, readText, why }
let setAsideShown = "";        // the list as last shown
const noteAside = (note) => setAside.push(note);
const sections = new Map();    // window number -> its section, as last read
let selected = null;           // the selected gauge's key
let dragging = false;          // a drag under way: no request until it ends

// Halves away from zero, as the server rounds.
const round = (n) => Math.sign(n) * Math.round(Math.abs(n));
const windowMoves = () => { if (!moves.has(windowNumber)) moves.set(windowNumber, new Map()); return moves.get(windowNumber); };

const clock = () => new Date().toLocaleTimeString("en-GB");  // HH:MM:SS

// The status line says what is true now, a line for each kind in force: "answer" (the state not
// answered or refused, until it is answered), "fault" (while the state names one), "layers" (the
// window not drawn, until it is), "reload" (when the files were read again; gone once no longer
// news).
const statusKinds = ["answer", "fault", "layers", "reload"];
const statuses = new Map();
const NewsMs = 15000;
let reloadTimer = 0;
function status(kind, text, bad) {
  if (text) statuses.set(kind, { text, bad: !!bad }); else statuses.delete(kind);
  if (kind === "reload") {
    clearTimeout(reloadTimer);
    if (text) reloadTimer = setTimeout(() => status("reload", ""), NewsMs);
  }
  const shown = statusKinds.filter((k) => statuses.has(k));
  $("status").replaceChildren(...shown.map((k, i) => Object.assign(document.createElement("span"), {
    className: statuses.get(k).bad ? "bad" : "", textContent: (i ? "\n" : "") + statuses.get(k).text })));
  for (const [i, k] of shown.entries()) $("status").children[i].dataset.kind = k;
  $("status").className = shown.some((k) => statuses.get(k).bad) ? "bad" : "";
}

// What the latest save wrote, said with its time, and what it left, by window: a window left for
// a conflict stays named until the conflict is settled (once a state asked for after the save
// shows it), any window until it has no move left.
let savedText = "";
const notSaved = new Map();    // window number -> { text, conflict, after }
let stateTicket = 0;           // the latest state request answered, counted from 1
function showSaved() {
  for (const [number, left] of notSaved) {
    const wm = moves.get(number);
    const settled = left.conflict && number === windowNumber && stateTicket > left.after && !conflictKeys().length;
    if (!wm || !wm.size || settled) notSaved.delete(number);
  }
  const left = [...notSaved.values()].map((l) => l.text);
  $("saved").textContent = (savedText && left.length ? savedText + ". " : savedText) + (left.length ? "Not saved: " + left.join("; ") : "");
  $("saved").className = left.length ? "bad" : "";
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
  el.classList.toggle("conflict", conflictOf(g));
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

// A move of a line changed in the file since the page read it, to other numbers than the move's:
// neither is written over the other until the user keeps theirs or takes the file's.
function conflictOf(g) {
  const m = windowMoves().get(g.key.toLowerCase());
  return !!m && m.readText !== g.text && lineAsSaved(g) !== g.text;
}
const conflictKeys = () => state ? state.gauges.filter(conflictOf).map((g) => g.key.toLowerCase()) : [];

// Keep mine: the move made again on the line as the file now has it, which Save then writes.
function keepMine(key) {
  const m = windowMoves().get(key), g = gaugeOf(key);
  if (m && g) m.readText = g.text;
  showLines();
}

// Take the file's: the move dropped.
function takeFiles(key) {
  windowMoves().delete(key);
  moved();
  refreshState();
}

// A state taken in squared with the moves: those it could not apply set aside, with those of a
// window no longer in the file; a move the file's line now says already is none.
//
// A file read while an editor was writing it can lack lines it is about to have: what a state
// says is gone is taken as gone only once a state asked for GoneMs later says so again.
const GoneMs = 1000;
const goneSince = new Map();   // "N" (a window) or "N key" (a line) -> when a state first said so
let stateSentAt = 0;           // when the state being taken in was asked for
function confirmedGone(what, seen, sentAt = stateSentAt) {
  seen.add(what);
  if (!goneSince.has(what)) goneSince.set(what, performance.now());
  return sentAt - goneSince.get(what) >= GoneMs;
}

function reconcile(next) {
  const at = clock();
  for (const w of next.windows) sections.set(w.number, w.section);
  const seen = new Set();
  const wm = windowMoves();
  for (const { key, why } of next.setAside) {
    const m = wm.get(key.toLowerCase());
    if (!m || !confirmedGone(next.window.number + " " + key.toLowerCase(), seen)) continue;
    noteAside({ at, window: next.window.number, section: next.window.section, key, move: { ...m }, readText: m.readText, why });
    wm.delete(key.toLowerCase());
  }
  for (const number of [...moves.keys()])
    if (!next.windows.some((w) => w.number === number) && confirmedGone(String(number), seen)) {
      const section = sections.get(number) || "window " + number;
      setAsideWindow(number, section, section + " is no longer in " + next.panel);
    }
  for (const what of [...goneSince.keys()]) if (!seen.has(what)) goneSince.delete(what);
  for (const g of next.gauges) {
    const m = wm.get(g.key.toLowerCase());
    if (m && m.readText !== g.text && lineAsSaved(g) === g.text) wm.delete(g.key.toLowerCase());
  }
}

// Every move of window `number` set aside, with the note `why`.
function setAsideWindow(number, section, why) {
  const at = clock();
  for (const [key, m] of moves.get(number) || []) noteAside({ at, window: number, section, key, move: { ...m }, readText: m.readText, why });
  moves.delete(number);
  notSaved.delete(number);
}

// The moves set aside, each with what it was made on and why, until dismissed. One whose line is
// back in the window on screen can be put back: made again as it was on the line the page read,
// so a line that now reads otherwise is a conflict to settle.
const restorable = (note) => note.key && note.window === windowNumber && !!gaugeOf(note.key.toLowerCase()) &&
                             !windowMoves().has(note.key.toLowerCase());
function showSetAside() {
  $("set-aside").hidden = !setAside.length;
  const shown = JSON.stringify(setAside.map((note) => [note.at, note.key, note.why, restorable(note)]));
  if (shown === setAsideShown) return;
  setAsideShown = shown;
  $("set-aside-list").replaceChildren(...setAside.map((note, i) => {
    const li = document.createElement("li");
    li.dataset.setAside = note.key || note.section;
    const text = note.key ? note.at + " " + note.section + " " + note.key + ": its move was set aside: " + note.why +
                            "\n  made on: " + note.readText
                          : note.at + " " + note.why;
    const button = (label, action, then) => {
      const b = Object.assign(document.createElement("button"), { type: "button", textContent: label });
      b.dataset.action = action;
      b.addEventListener("click", () => { setAside.splice(i, 1); then(); showLines(); });
      return b;
    };
    li.append(Object.assign(document.createElement("span"), { textContent: text }), " ", button("Dismiss", "dismiss", () => {}));
    if (restorable(note))
      li.append(" ", button("Put back", "put-back", () => { windowMoves().set(note.key.toLowerCase(), { ...note.move }); moved(); refreshState(); }));
    return li;
  }));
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

// The lines as Save will write them; rebuilt only when one of them changed, so that a button or
// a line under the pointer stays the element it was between the press and the release.
let linesShown = "";
function showLines() {
  markPicker();
  const list = $("lines");
  const shown = JSON.stringify(state.gauges.map((g) => [g.key, g.line, g.text, lineAsSaved(g), windowMoves().has(g.key.toLowerCase()),
                                                        windowMoves().get(g.key.toLowerCase())?.readText, conflictOf(g)]));
  if (shown !== linesShown || list.children.length !== state.gauges.length) {
    linesShown = shown;
    list.replaceChildren();
    buildLines(list);
  }
  for (const li of list.children) li.classList.toggle("selected", li.dataset.line === selected);
  showSetAside();
  showSaved();
}

function buildLines(list) {
  for (const g of state.gauges) {
    const key = g.key.toLowerCase();
    const li = document.createElement("li");
    li.dataset.line = key;
    li.textContent = String(g.line).padStart(3) + "  " + lineAsSaved(g);
    li.classList.toggle("moved", windowMoves().has(key));
    li.classList.toggle("selected", key === selected);
    li.addEventListener("click", () => focusGauge(key));
    if (conflictOf(g)) {
      // Both versions, and the two ways out.
      li.classList.add("conflict");
      li.dataset.conflict = "true";
      li.textContent = String(g.line).padStart(3) + "  " + g.key + " was changed in the file as well as moved here:\n" +
                       "     the file's: " + g.text + "\n     yours:      " + lineAsSaved(g) + "\n" +
                       "     (moved from " + windowMoves().get(key).readText + ")\n     ";
      const choice = (label, action, then) => {
        const button = Object.assign(document.createElement("button"), { type: "button", textContent: label });
        button.dataset.action = action;
        button.addEventListener("click", (event) => { event.stopPropagation(); then(key); });
        return button;
      };
      li.append(choice("Keep mine", "keep-mine", keepMine), " ", choice("Take the file's", "take-file", takeFiles));
    }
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
// nor saved, so none is taken until it answers again, and the page says why. A viewer stopped or
// hung answers nothing, not even an error; but a state request may also be slow (a worker starting
// on a busy machine). So a state unanswered for AnswerMs has the viewer asked for its page's head,
// which takes no lock and runs no module: only when that too goes unanswered for AnswerMs does the
// viewer count as not answering.
const AnswerMs = 5000;
let answers = true;
let askedAt = 0;               // when the state request under way was sent; 0: none under way
let pingedAt = 0;              // when the head asked for is under way; 0: none
function stateAsked() { askedAt = performance.now(); }
function stateAnswered(ok) { askedAt = 0; setAnswers(ok); }
setInterval(() => {
  const now = performance.now();
  if (pingedAt) { if (now - pingedAt > AnswerMs) setAnswers(false); return; }
  if (!askedAt || now - askedAt <= AnswerMs) return;
  pingedAt = now;
  fetch("/", { method: "HEAD", cache: "no-store" }).then(
    () => { pingedAt = 0; if (askedAt) askedAt = performance.now(); setAnswers(true); },  // slow, not stopped
    () => { pingedAt = 0; setAnswers(false); });
}, 250);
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
  if (!windows.length) { savedText = "Nothing to save: no gauge was moved"; notSaved.clear(); showSaved(); return; }
  $("save").disabled = true;
  document.body.dataset.saving = "true";
  const done = [];
  notSaved.clear();
  let lines = 0, backup = "", path = "";
  const sectionOf = (number) => { const w = state && state.windows.find((x) => x.number === number); return w ? w.section : "window " + number; };
  try {
    for (const number of windows) {
      const wm = moves.get(number);
      // A window with a conflict not settled is not sent: its file would refuse it anyway.
      const open = number === windowNumber ? conflictKeys() : [];
      if (open.length) {
        const lines = open.map((key) => "line " + gaugeOf(key).line + ": " + key).join(", ");
        notSaved.set(number, { text: sectionOf(number) + ": " + lines + (open.length === 1 ? " was" : " were") +
                                     " changed in the file as well as moved here: keep yours or take the file's first",
                               conflict: true, after: 0 });
        continue;
      }
      const list = [...wm].map(([key, m]) => Object.assign({ key, readText: m.readText, x: m.x, y: m.y }, m.resized ? { w: m.w, h: m.h } : {}));
      try {
        const response = await fetch("/save", { method: "POST", headers: { "Content-Type": "application/json" },
                                                body: JSON.stringify({ window: number, moves: list }) });
        const answer = await response.json().catch(() => ({ error: response.statusText }));
        if (!response.ok) {
          // A conflict the page had not seen yet: it is settled once a later state shows it so.
          notSaved.set(number, { text: sectionOf(number) + ": " + answer.error, conflict: response.status === 409, after: stateSent });
          continue;
        }
        wm.clear();
        done.push(sectionOf(number));
        lines += answer.lines.length;
        path = answer.path;
        if (answer.backup) backup = answer.backup;
        revision = answer.revision;
      } catch (error) {
        notSaved.set(number, { text: sectionOf(number) + ": the viewer does not answer: " + error.message, conflict: false, after: 0 });
      }
    }
    savedText = done.length ? "Saved " + lines + " line" + (lines === 1 ? "" : "s") + " of " + done.join(", ") + " to " + path +
                              (backup ? " (the previous file kept as " + backup + ")" : "") + " at " + clock() : "";
    showLines();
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
