// panel_window.js - the window as the page shows it, composed here as `panelsim panel` composes
// it: the window's background, then each placed gauge's layer (its frame scaled to its
// rectangle by the server, black left clear), in the file's order, at the zoom. Over it, an
// element for each gauge at its rectangle. Shared by the pages that show a window.
//
// Where gauges can be edited, the window has room around it (windowView.margin) in which a gauge
// lying outside the window is drawn, as an outline the simulator would not show, and can still be
// grabbed: to the top and left as far as the farthest gauge there, which a pane cannot scroll to.
//
// The server sends, in one message of raw pixels (GET /layers), only the layers made since those
// the page holds: a change of a variable brings the layers of the gauges that read it, a move
// brings nothing, a resize the one layer at its new size. The page that embeds this file gives
// `windowView` the query of the window to show and, where gauges can be edited, a moved gauge's
// rectangle and what each gauge element carries beyond its place.
//
// [data-role="window"] holds exactly the window's pixels at zoom 1; its data-values is the
// VAR=VALUE&... of the state it shows, set in the task that draws that state, so the same
// animation frame paints both.
"use strict";
const $ = (id) => document.getElementById(id);
const stage = $("stage");
const windowBox = $("window");
const backdrop = $("backdrop");
let state = null;              // the latest /state.json of the window shown
let zoom = 1;
const windowView = {
  query: () => "",             // the layers' query: the window, its settings, the unsaved moves
  rectOf: (g) => g.rect,       // a gauge's rectangle in window pixels
  created: (el, key) => {},    // a gauge's element, just made
  placed: (el, g) => {},       // a gauge's element, just placed
  dropped: (keys) => {},       // the keys of the gauges on screen, after a gauge left
  painted: (header) => {},     // a message's layers on screen
  refused: (text) => {},       // the server's reason for not drawing
  margin: 0,                   // the room around the window, CSS pixels; 0: none, gauges outside unseen
  holdRoom: () => false,       // true while the room keeps its size (a drag, which it would jolt)
};

// Gauge elements are placed from the window's top left corner, wherever the room puts it.
const origin = Object.assign(document.createElement("div"), { className: "origin" });
Object.assign(origin.style, { position: "absolute", left: "0px", top: "0px" });
stage.append(origin);
// The room on each side, in CSS pixels; a gauge farther out than MaxRoom is reached from the list
// of lines and moved by the keys.
let room = { window: null, left: 0, top: 0, right: 0, bottom: 0 };
const MaxRoom = 4096;

const layers = new Map();      // gauge key -> { canvas, x, y, width, height, part: [x, y, w, h] }
let held = { window: null, since: "", width: 0, height: 0 };  // what the page holds
let wantedQuery = null;        // asked for and not yet fetched
let askedQuery = null;         // of the layers on screen
let fetching = false;

// The layers of what is on screen fetched, one message at a time; what changes meanwhile is
// fetched next.
function showFrame() {
  wantedQuery = windowView.query();
  document.body.dataset.busy = "true";
  pump();
}

async function pump() {
  if (fetching) return;
  fetching = true;
  try {
    while (wantedQuery !== null) {
      const query = wantedQuery;
      wantedQuery = null;
      const message = await fetchLayers(query);
      // Painted as it arrives: the canvases and data-values change in one task, so the next
      // animation frame shows them together.
      if (message) {
        askedQuery = query;
        paint(message);
      }
    }
  } finally {
    fetching = false;
    document.body.dataset.busy = "false";
  }
}

async function fetchLayers(query) {
  let response;
  try {
    response = await fetch("/layers?" + query + (held.since ? "&since=" + encodeURIComponent(held.since) : ""), { cache: "no-store" });
  } catch (error) {
    windowView.refused("the viewer does not answer: " + error.message);
    return null;
  }
  if (!response.ok) { windowView.refused((await response.text()).trim()); return null; }
  const buffer = await response.arrayBuffer();
  const length = new DataView(buffer).getUint32(0, true);
  const header = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 4, length)));
  header.buffer = buffer;
  header.pixels = 4 + length;
  return header;
}

const pixelsOf = (header, offset, width, height) =>
  new ImageData(new Uint8ClampedArray(header.buffer, header.pixels + offset, width * height * 4), width, height);

// A message's layers put on screen, in its order; the layers it no longer names removed.
function paint(header) {
  if (header.window !== held.window) {
    for (const layer of layers.values()) layer.canvas.remove();
    layers.clear();
  }
  held = { window: header.window, since: header.since, width: header.width, height: header.height };
  if (header.background.offset !== undefined) {
    backdrop.width = header.width;
    backdrop.height = header.height;
    backdrop.getContext("2d").putImageData(pixelsOf(header, header.background.offset, header.width, header.height), 0, 0);
  }
  const named = new Set();
  let previous = backdrop;
  let lacking = false;
  for (const entry of header.layers) {
    named.add(entry.key);
    let layer = layers.get(entry.key);
    if (!layer) {
      const canvas = document.createElement("canvas");
      canvas.dataset.layer = entry.key;
      layer = { canvas };
      layers.set(entry.key, layer);
    }
    if (entry.offset !== undefined) {
      const [, , w, h] = entry.part;
      if (layer.canvas.width !== w) layer.canvas.width = w;
      if (layer.canvas.height !== h) layer.canvas.height = h;
      if (w > 0 && h > 0) layer.canvas.getContext("2d").putImageData(pixelsOf(header, entry.offset, w, h), 0, 0);
      Object.assign(layer, { width: entry.width, height: entry.height, part: entry.part });
    } else if (!layer.part) lacking = true;  // given up here (its gauge gone a while) and back unchanged
    Object.assign(layer, { x: entry.x, y: entry.y });
    if (previous.nextElementSibling !== layer.canvas) previous.after(layer.canvas);
    previous = layer.canvas;
  }
  for (const [key, layer] of layers) if (!named.has(key)) { layer.canvas.remove(); layers.delete(key); }
  // A layer the page lacks: every layer asked for again.
  if (lacking) { held.since = ""; wantedQuery = wantedQuery ?? windowView.query(); }
  windowBox.dataset.values = header.values;
  if (state) placeGauges();
  windowView.painted(header);
}

// Every gauge's element and layer at its rectangle, at the zoom; an element of a gauge gone is
// removed. A layer whose rectangle no longer fits it (resized, or a move that rounds to another
// size) is asked for anew, and shown stretched meanwhile.
function placeGauges() {
  const width = held.window === null ? state.window.width : held.width;
  const height = held.window === null ? state.window.height : held.height;
  Object.assign(windowBox.style, { width: width * zoom + "px", height: height * zoom + "px" });
  Object.assign(backdrop.style, { width: backdrop.width * zoom + "px", height: backdrop.height * zoom + "px" });
  const keep = new Set();
  let stale = false;
  const rects = state.gauges.map((g) => windowView.rectOf(g));
  if (!windowView.holdRoom()) placeRoom(rects, width, height);
  state.gauges.forEach((g, i) => {
    const key = g.key.toLowerCase();
    keep.add(key);
    let el = stage.querySelector('[data-gauge="' + key + '"]');
    if (!el) el = makeGaugeElement(key);
    const r = rects[i];
    Object.assign(el.style, { left: r.x * zoom + "px", top: r.y * zoom + "px", width: r.width * zoom + "px", height: r.height * zoom + "px" });
    el.classList.toggle("outside", r.x + r.width <= 0 || r.y + r.height <= 0 || r.x >= width || r.y >= height);
    windowView.placed(el, g);
    const layer = layers.get(key);
    if (layer && layer.part) stale = placeLayer(layer, r) || stale;
    else if (held.window === state.window.number) stale = true;
  });
  for (const el of stage.querySelectorAll("[data-gauge]")) if (!keep.has(el.dataset.gauge)) el.remove();
  windowView.dropped(keep);
  // Asked again only for another query: the server's rectangle for this one is the one it drew.
  if (stale && !fetching && windowView.query() !== askedQuery) showFrame();
}

// The room around a window of `width` x `height` pixels for gauges at `rects`: the margin, and to
// each side as far as a gauge lies beyond it. Once a window is shown, the pane scrolls by what the
// room grows or shrinks at the top and left, where it can, so the window stays where it is on
// screen.
function placeRoom(rects, width, height) {
  const m = windowView.margin;
  const beyond = (far) => (m ? Math.min(MaxRoom, m + Math.max(0, far * zoom)) : 0);
  const next = {
    window: state.window.number,
    left: beyond(Math.max(0, ...rects.map((r) => -r.x))),
    top: beyond(Math.max(0, ...rects.map((r) => -r.y))),
    right: beyond(Math.max(0, ...rects.map((r) => r.x + r.width - width))),
    bottom: beyond(Math.max(0, ...rects.map((r) => r.y + r.height - height))),
  };
  const pane = stage.parentElement;
  const shown = room.window === next.window;
  const dx = shown ? next.left - room.left : 0, dy = shown ? next.top - room.top : 0;
  room = next;
  windowBox.style.margin = room.top + "px " + room.right + "px " + room.bottom + "px " + room.left + "px";
  Object.assign(origin.style, { left: room.left + "px", top: room.top + "px" });
  if (dx) pane.scrollLeft += dx;
  if (dy) pane.scrollTop += dy;
}

// Whether the layer must be drawn again for rectangle `r`: another size, or, for a layer that
// holds only what lay in the window, another place.
function placeLayer(layer, r) {
  const [px, py, pw, ph] = layer.part;
  const sx = r.width / layer.width, sy = r.height / layer.height;
  Object.assign(layer.canvas.style, { left: (r.x + px * sx) * zoom + "px", top: (r.y + py * sy) * zoom + "px",
                                      width: pw * sx * zoom + "px", height: ph * sy * zoom + "px" });
  if (r.width !== layer.width || r.height !== layer.height) return true;
  const whole = px === 0 && py === 0 && pw === layer.width && ph === layer.height;
  return !whole && (r.x !== layer.x || r.y !== layer.y);
}

function makeGaugeElement(key) {
  const el = document.createElement("div");
  el.className = "gauge";
  el.dataset.gauge = key;
  windowView.created(el, key);
  origin.append(el);
  return el;
}
