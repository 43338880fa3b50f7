// live_follow.js - the values a page follows from the viewer's /live.json: those of a feed from
// outside (a flight simulator's datagrams), or those a leading page announces (its sliders, the
// script it plays). Shared by the pages; each gives `liveFollow` what to do with new values.
//
// /live.json?since=N is asked for once a display frame, one request at a time: the viewer answers
// as soon as values newer than N come (or after a second, or at once when it cannot wait), so a
// page shows the newest values as they come, whatever it missed between.
"use strict";
const liveFollow = {
  sequence: -1,              // of the values taken in last
  values: {},                // variable id -> value as text, as /live.json gave them last
  feed: null,                // the feed's state, null without one
  sources: ["feed"],         // whose values the page takes in: "feed", "page"
  take: (values, source) => {},  // the page takes in new values
  shown: (feed) => {},       // the feed's state changed (counts, silence, warnings)
  stopped: () => {},         // the viewer no longer answers
  busy: false,
  running: false,
};

async function liveAsk(query) {
  const response = await fetch("/live.json" + (query ? "?" + query : ""), { cache: "no-store" });
  const answer = await response.json();
  if (!response.ok) throw new Error(answer.error || response.statusText);
  return answer;
}

function liveTakeAnswer(answer) {
  const fresh = answer.sequence !== liveFollow.sequence;
  liveFollow.sequence = answer.sequence;
  liveFollow.values = answer.values;
  liveFollow.feed = answer.feed;
  liveFollow.shown(answer.feed);
  if (fresh && liveFollow.sources.includes(answer.source)) liveFollow.take(answer.values, answer.source);
}

// Asks once a display frame; the next ask waits for the answer to the last.
function liveStart() {
  if (liveFollow.running) return;
  liveFollow.running = true;
  const tick = async () => {
    if (!liveFollow.busy && !document.hidden) {
      liveFollow.busy = true;
      try {
        liveTakeAnswer(await liveAsk(liveFollow.sequence >= 0 ? "since=" + liveFollow.sequence : ""));
      } catch (error) {
        liveFollow.running = false;
        liveFollow.busy = false;
        liveFollow.stopped(error);
        return;
      }
      liveFollow.busy = false;
    }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

// The values a page sets itself, told to the pages that follow it; those equal to what the
// viewer holds are not sent again.
let liveAnnouncing = null;
function liveAnnounce(pairs) {
  const changed = pairs.filter(([id, text]) => liveFollow.values[id] !== String(text));
  if (!changed.length) return;
  for (const [id, text] of changed) liveFollow.values[id] = String(text);
  const query = changed.map(([id, text]) => id + "=" + encodeURIComponent(text)).join("&");
  liveAnnouncing = (liveAnnouncing || Promise.resolve()).then(() => liveAsk(query)).catch(() => {});
}

// The feed's state in words: where it comes from, how much came, whether it is silent, and what
// was wrong with it.
function liveFeedWords(feed) {
  if (!feed) return "";
  const state = feed.waiting ? "waiting for its first datagram" : feed.silent
      ? "silent for " + feed.secondsSince.toFixed(1) + " s, the last values kept" : "live";
  const bad = Object.entries(feed.problems).filter(([, n]) => n > 0).map(([kind, n]) => n + " " + kind);
  return "Feed " + feed.address + ": " + state + "; " + feed.datagrams + " datagrams, " + feed.applied + " applied" +
      (bad.length ? "; bad: " + bad.join(", ") : "") +
      (feed.record ? "; recording to " + feed.record + " (" + feed.recorded + " lines)" : "");
}

// The feed's words and warnings into `box` (hidden without a feed): its data-feed says "live",
// "silent" or "waiting", for a glance and for tests.
function liveShowFeed(box, words, list, feed) {
  box.hidden = !feed;
  if (!feed) return;
  box.dataset.feed = feed.waiting ? "waiting" : feed.silent ? "silent" : "live";
  words.textContent = liveFeedWords(feed);
  if (list.childElementCount !== feed.warnings.length)
    list.replaceChildren(...feed.warnings.map((text) => Object.assign(document.createElement("li"), { textContent: text })));
}
