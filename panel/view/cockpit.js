// cockpit.js - the cockpit page: the window shown at the largest size the browser window takes
// with its shape kept, following the viewer's live values whoever sets them.
"use strict";
const asked = new URLSearchParams(location.search).get("window") ?? "0";

// The window's own variables, as the live values hold them (else as the viewer started them).
windowView.query = () => {
  const values = state.variables.map((v) => v.id + "=" + encodeURIComponent(liveFollow.values[String(v.id)] ?? v.value));
  return ["window=" + state.window.number, ...values].join("&");
};
windowView.refused = (text) => { $("note").textContent = text; };

function fit() {
  if (!state) return;
  zoom = Math.min(innerWidth / state.window.width, innerHeight / state.window.height);
  placeGauges();
}
addEventListener("resize", fit);

// Leaving: a key, or the corner button.
function leave() { location.href = "/"; }
addEventListener("keydown", (event) => { event.preventDefault(); leave(); });
$("leave").addEventListener("click", leave);

// The cursor hides once it has rested two seconds.
let restTimer = null;
function woke() {
  document.body.classList.remove("resting");
  clearTimeout(restTimer);
  restTimer = setTimeout(() => document.body.classList.add("resting"), 2000);
}
addEventListener("mousemove", woke);
addEventListener("selectstart", (event) => event.preventDefault());
addEventListener("contextmenu", (event) => event.preventDefault());

liveFollow.sources = ["feed", "page"];
liveFollow.take = () => { if (state) showFrame(); };
liveFollow.shown = (feed) => {
  $("note").textContent = feed && feed.silent && !feed.waiting ? "feed silent for " + feed.secondsSince.toFixed(0) + " s" : "";
  document.body.dataset.feed = feed ? (feed.waiting ? "waiting" : feed.silent ? "silent" : "live") : "";
};
liveFollow.stopped = () => { $("note").textContent = "The viewer has stopped; the last frame stays."; };

(async function start() {
  const response = await fetch("/state.json?window=" + encodeURIComponent(asked), { cache: "no-store" });
  const answer = await response.json();
  if (!response.ok) { $("note").textContent = answer.error || response.statusText; return; }
  state = answer;
  document.title = (state.window.title || state.window.section) + " - panelsim cockpit";
  liveTakeAnswer(await liveAsk(""));
  fit();
  showFrame();
  woke();
  liveStart();
})().catch((error) => { $("note").textContent = "The viewer does not answer: " + error.message; });
