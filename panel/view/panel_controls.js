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
    if (v.kind === "switch") {
      const box = Object.assign(document.createElement("input"), { type: "checkbox", id: "var-" + id });
      box.checked = Number(values.get(id)) === Number(v.high);
      box.addEventListener("change", () => { values.set(id, box.checked ? v.high : v.low); changed(false); });
      entry.append(box);
    } else {
      const low = Number(v.low ?? 0), high = Number(v.high ?? 65535);
      const slider = Object.assign(document.createElement("input"), { type: "range", id: "var-" + id, min: low, max: high });
      slider.step = Math.pow(10, Math.floor(Math.log10((high - low) / 1000)));
      const field = Object.assign(document.createElement("input"), { type: "text", className: "value", value: values.get(id), spellcheck: false });
      field.setAttribute("aria-label", label.textContent + " value");
      if (Number.isFinite(Number(values.get(id)))) slider.value = values.get(id);
      slider.addEventListener("input", () => { field.value = slider.value; values.set(id, slider.value); field.removeAttribute("aria-invalid"); changed(false); });
      field.addEventListener("input", () => {
        const t = field.value.trim();
        const ok = /^[+-]?(nan|inf)$/i.test(t) || (/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(t) && Number.isFinite(Number(t)));
        field.setAttribute("aria-invalid", String(!ok));
        if (!ok) return;
        values.set(id, t);
        if (Number.isFinite(Number(t))) slider.value = t;
        changed(false);
      });
      entry.append(slider, field);
    }
    const readers = Object.assign(document.createElement("div"), { className: "readers", textContent: "read by " + v.gauges.join(", ") });
    div.append(label, entry, readers);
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
