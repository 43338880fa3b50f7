// panel_live.js - the live panel page and the values from outside it: a feed's values put on the
// page's controls and drawn; the page's own values announced to the pages that follow it (the
// cockpit); a script (--script) played with play, pause, step and a time slider.
"use strict";

// The controls show `values` again without being rebuilt, so focus and a drag stay where they are.
function showValues() {
  for (const div of document.querySelectorAll("#variables .var")) {
    const text = values.get(div.dataset.var);
    if (text === undefined) continue;
    const v = state && state.variables.find((x) => String(x.id) === div.dataset.var);
    const box = div.querySelector("input[type=checkbox]");
    if (box && v) box.checked = Number(text) === Number(v.high);
    const slider = div.querySelector("input[type=range]");
    if (slider && Number.isFinite(Number(text))) slider.value = text;
    const field = div.querySelector("input.value");
    // Judged again as it is shown: a reason left from a value refused earlier goes.
    if (field && document.activeElement !== field) { field.value = text; field.dispatchEvent(new Event("input")); }
  }
}

// Every change the page draws is told to the viewer; what it already holds is not sent again.
const changedHere = changed;
changed = function (withState = true) {
  liveAnnounce([...values]);
  changedHere(withState);
};

liveFollow.take = (taken) => {
  let any = false;
  for (const [id, text] of Object.entries(taken)) if (values.has(id) && values.get(id) !== text) { values.set(id, text); any = true; }
  if (!any) return;
  showValues();
  changed(false);
};
liveFollow.shown = (feed) => liveShowFeed($("feed"), $("feed-words"), $("feed-warnings"), feed);
// The cockpit opens beside the page (for a second screen), which goes on leading it.
$("cockpit").addEventListener("click", () => window.open("/cockpit?window=" + (windowNumber ?? 0), "_blank"));

(async function startLive() {
  const answer = await liveAsk("");
  liveTakeAnswer(answer);
  if (answer.feed) liveStart();
  const script = await (await fetch("/script.json", { cache: "no-store" })).json();
  if (!script.steps.length) return;
  $("script").hidden = false;
  $("script-name").textContent = script.name;
  makeScriptPlayer(script.steps,
      { play: $("play"), step: $("step"), rewind: $("rewind"), slider: $("script-time"), position: $("script-position"), time: $("script-clock") },
      (taken, update) => {
        if (!state) return false;
        // Untimed, each update is drawn; timed, the latest is, whatever was passed over.
        for (const [id, text] of taken) if (values.has(id)) values.set(id, text);
        showValues();
        changed(false);
        $("script").dataset.update = String(update);
      });
})().catch(() => {});
