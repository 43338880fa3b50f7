// panel_window.js - the window as the page shows it: its frame, and an element over each placed
// gauge at its rectangle. Shared by the pages that show a window; the page that embeds it gives
// `windowView` the query of the frame to show and, where gauges can be edited, the rectangle of a
// moved gauge and what each gauge element carries beyond its place.
"use strict";
const $ = (id) => document.getElementById(id);
const frame = $("frame");
const stage = $("stage");
let state = null;              // the latest /state.json of the window shown
let zoom = 1;
const windowView = {
  query: (withScale) => "",    // the frame's query; withScale: the same frame under its other spelling
  rectOf: (g) => g.rect,       // a gauge's rectangle in window pixels
  created: (el, key) => {},    // a gauge's element, just made
  placed: (el, g) => {},       // a gauge's element, just placed
  dropped: (keys) => {},       // the keys of the gauges on screen, after a gauge left
};
let wantedUrl = "", loading = false, forceReload = false;

// One frame is fetched at a time; what changes meanwhile is fetched next.
function showFrame() {
  wantedUrl = "/frame.png?" + windowView.query(false);
  pump();
}

function pump() {
  if (loading) return;
  // A file changed behind an unchanged URL: the same frame asked for under its other spelling.
  let url = new URL(wantedUrl, location.href).href;
  if (forceReload && url === frame.src) url = new URL("/frame.png?" + windowView.query(true), location.href).href;
  forceReload = false;
  if (url === frame.src && frame.dataset.shown === frame.src) { document.body.dataset.busy = "false"; return; }
  loading = true;
  document.body.dataset.busy = "true";
  frame.src = url;
}

frame.addEventListener("load", () => { frame.dataset.shown = frame.src; settle(); });
frame.addEventListener("error", () => { frame.dataset.shown = frame.src; settle(); });
function settle() {
  loading = false;
  const want = new URL(wantedUrl, location.href).href;
  // Drawn while a file changed: asked again.
  const other = "/frame.png?" + windowView.query(true) === frame.src.slice(location.origin.length);
  if (forceReload || (want !== frame.src && !other)) { pump(); return; }
  document.body.dataset.busy = "false";
}

// Every gauge's element at its rectangle, at the zoom; an element of a gauge gone is removed.
function placeGauges() {
  frame.style.width = state.window.width * zoom + "px";
  frame.style.height = state.window.height * zoom + "px";
  const keep = new Set();
  for (const g of state.gauges) {
    const key = g.key.toLowerCase();
    keep.add(key);
    let el = stage.querySelector('[data-gauge="' + key + '"]');
    if (!el) el = makeGaugeElement(key);
    const r = windowView.rectOf(g);
    Object.assign(el.style, { left: r.x * zoom + "px", top: r.y * zoom + "px", width: r.width * zoom + "px", height: r.height * zoom + "px" });
    windowView.placed(el, g);
  }
  for (const el of stage.querySelectorAll("[data-gauge]")) if (!keep.has(el.dataset.gauge)) el.remove();
  windowView.dropped(keep);
}

function makeGaugeElement(key) {
  const el = document.createElement("div");
  el.className = "gauge";
  el.dataset.gauge = key;
  windowView.created(el, key);
  stage.append(el);
  return el;
}
