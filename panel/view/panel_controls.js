// panel_controls.js - the live panel's controls: the window picker, the zoom, each variable the
// window's gauges read (a slider and a field, or a box for a switch) and each failure they name.
"use strict";
const values = new Map();      // variable id -> value as text
const failures = new Set();    // active failure codes

const fmt = (n) => String(Number(n.toPrecision(6)));

function buildPicker() {
  $("picker-box").hidden = state.windows.length < 2;
  const picker = $("picker");
  picker.replaceChildren(...state.windows.map((w) => new Option(w.section + (w.title ? " \u2013 " + w.title : "") +
    (w.opens ? "" : " (never opened by the simulator)"), String(w.number))));
  picker.value = String(windowNumber);
}

// Why the viewer would refuse `text` as variable `id`'s value, in the words it answers with;
// null for a value it takes. The page sends only values it takes.
function valueProblem(id, text) {
  const want = " (want a decimal number, nan, inf or -inf)";
  if (/^[+-]?(nan|inf)$/i.test(text)) return null;
  if (text === "") return "variable " + id + ": the value is empty" + want;
  if (!/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(text)) return "variable " + id + ": '" + text + "' is not a number" + want;
  if (!Number.isFinite(Number(text))) return "variable " + id + ": '" + text + "' is out of range" + want;
  return null;
}

// A slider step that is a power of ten, about a thousandth of the span; finite for any span.
function stepFor(low, high) {
  const step = Math.pow(10, Math.floor(Math.log10((high / 2 - low / 2) / 500)));
  return Number.isFinite(step) && step > 0 ? step : 1;
}

const ends = new Map();        // variable id -> a slider's [low, high] as set on the page, over the state's

// A number's controls: a slider, live while dragged; a field whose value is sent once it is one
// the viewer takes and is settled (Enter, or leaving the field), its reason shown by it until
// then, the frame on screen staying that of the last value sent; the slider's ends, editable.
function numberControls(v, id, label, entry, div) {
  const given = ends.get(id) ?? [v.low ?? "0", v.high ?? "65535"];
  const slider = Object.assign(document.createElement("input"), { type: "range", id: "var-" + id });
  const field = Object.assign(document.createElement("input"), { type: "text", className: "value", value: values.get(id), spellcheck: false, autocomplete: "off" });
  field.setAttribute("aria-label", label.textContent + " value");
  const reason = Object.assign(document.createElement("div"), { className: "reason", id: "reason-" + id });
  field.setAttribute("aria-describedby", reason.id);
  const low = Object.assign(document.createElement("input"), { type: "text", className: "low", value: given[0], spellcheck: false, autocomplete: "off" });
  const high = Object.assign(document.createElement("input"), { type: "text", className: "high", value: given[1], spellcheck: false, autocomplete: "off" });
  low.setAttribute("aria-label", label.textContent + " slider low end");
  high.setAttribute("aria-label", label.textContent + " slider high end");
  const endsReason = Object.assign(document.createElement("div"), { className: "reason" });
  const bounds = Object.assign(document.createElement("div"), { className: "bounds" });
  bounds.append("slider from", low, "to", high);

  const place = () => { if (Number.isFinite(Number(values.get(id)))) slider.value = values.get(id); };
  const setEnds = () => {
    const a = low.value.trim(), b = high.value.trim();
    const good = valueProblem(id, a) === null && valueProblem(id, b) === null &&
                 Number.isFinite(Number(a)) && Number.isFinite(Number(b)) && Number(a) < Number(b);
    low.setAttribute("aria-invalid", String(!good));
    high.setAttribute("aria-invalid", String(!good));
    endsReason.textContent = good ? "" : "the slider's ends must be numbers with the low end below the high";
    if (!good) return;
    ends.set(id, [a, b]);
    slider.min = a;
    slider.max = b;
    slider.step = stepFor(Number(a), Number(b));
    place();
  };
  const judge = () => {
    const problem = valueProblem(id, field.value.trim());
    field.setAttribute("aria-invalid", String(problem !== null));
    reason.textContent = problem ?? "";
    return problem === null;
  };
  const commit = () => {
    const text = field.value.trim();
    if (!judge() || text === values.get(id)) return;
    values.set(id, text);
    place();
    changed(false);
  };
  slider.addEventListener("input", () => {
    field.value = slider.value;
    judge();
    values.set(id, slider.value);
    changed(false);
  });
  field.addEventListener("input", judge);
  field.addEventListener("change", commit);
  field.addEventListener("keydown", (event) => { if (event.key === "Enter") commit(); });
  low.addEventListener("input", setEnds);
  high.addEventListener("input", setEnds);
  setEnds();
  entry.append(slider, field);
  div.append(label, entry, reason, bounds, endsReason);
}

function buildVariables() {
  const section = $("variables");
  section.querySelectorAll(".var, p").forEach((e) => e.remove());
  if (!state.variables.length) { section.append(Object.assign(document.createElement("p"), { textContent: "No gauge reads a variable." })); return; }
  for (const v of state.variables) {
    const id = String(v.id);
    if (!values.has(id)) values.set(id, v.value);
    const div = document.createElement("div");
    div.className = "var";
    div.dataset.var = id;
    const label = document.createElement("label");
    label.textContent = v.name ? v.name + (v.unit ? ", " + v.unit : "") + " (" + id + ")" : "Variable " + id;
    label.title = "variable " + id;
    label.htmlFor = "var-" + id;
    const entry = document.createElement("div");
    entry.className = "row";
    const readers = Object.assign(document.createElement("div"), { className: "readers", textContent: "read by " + v.gauges.join(", ") });
    if (v.kind === "switch") {
      // On is the notes' HIGH, off their LOW.
      const box = Object.assign(document.createElement("input"), { type: "checkbox", id: "var-" + id });
      box.checked = Number(values.get(id)) === Number(v.high);
      box.addEventListener("change", () => { values.set(id, box.checked ? v.high : v.low); changed(false); });
      entry.append(box);
      div.append(label, entry);
    } else {
      numberControls(v, id, label, entry, div);
    }
    div.append(readers);
    section.append(div);
  }
}

function buildFailures() {
  const section = $("failures");
  section.querySelectorAll("label, p").forEach((e) => e.remove());
  if (!state.failureCodes.length) { section.append(Object.assign(document.createElement("p"), { textContent: "No gauge names a failure." })); return; }
  for (const code of state.failureCodes) {
    const box = Object.assign(document.createElement("input"), { type: "checkbox" });
    box.dataset.fail = String(code);
    box.checked = failures.has(code);
    box.addEventListener("change", () => { box.checked ? failures.add(code) : failures.delete(code); changed(false); });
    const label = document.createElement("label");
    label.append(box, " failure " + code + " ");
    section.append(label);
  }
}

$("picker").addEventListener("change", () => {
  windowNumber = Number($("picker").value);
  selected = null;
  state = null;
  changed();
});
for (let n = 1; n <= 4; ++n) $("zoom").add(new Option(n + "\u00d7", String(n)));
$("zoom").addEventListener("change", () => { zoom = Number($("zoom").value); placeGauges(); });
