// script_player.js - a script of values over time played on a page, with play, pause, step,
// rewind and a time slider. Each update is the one `trace --script` runs, its values those set
// at or before it. A timed script (its lines' t=SECONDS, as a recorded feed is) plays at its own
// pace, in real time, an update shown as its time comes (a display frame may pass over several:
// the latest is drawn); others play at four updates a second, every one drawn.
"use strict";

// steps: [{update, t (seconds, or absent), values: [{id, value}]}]; ui: {play, step, rewind,
// slider, position, time} elements (position says the update, time the time); apply(values: Map id -> text, update), the page's drawing of them,
// which returns false while it cannot take them yet.
function makeScriptPlayer(steps, ui, apply) {
  const timed = steps.length > 0 && steps[0].t !== undefined && steps[0].t !== null;
  const length = steps.length ? steps[steps.length - 1].update + 1 : 0;
  const untimedRate = 4;  // updates a second
  // The values in force after each step, built once.
  const after = [];
  let held = new Map();
  for (const step of steps) {
    held = new Map(held);
    for (const v of step.values) held.set(String(v.id), String(v.value));
    after.push(held);
  }
  // The index of the last step at or before update u, or -1.
  const stepAt = (u) => {
    let low = 0, high = steps.length - 1, found = -1;
    while (low <= high) {
      const mid = (low + high) >> 1;
      if (steps[mid].update <= u) { found = mid; low = mid + 1; } else high = mid - 1;
    }
    return found;
  };
  const timeOf = (u) => {
    if (!timed) return u / untimedRate;
    const i = stepAt(u);
    return i < 0 ? 0 : steps[i].t;
  };
  // The last update whose time has come at `seconds`, or -1 before the first.
  const updateAt = (seconds) => {
    if (!timed) return Math.min(length - 1, Math.floor(seconds * untimedRate + 1e-9));
    let low = 0, high = steps.length - 1, first = steps.length;  // the first step still to come
    while (low <= high) {
      const mid = (low + high) >> 1;
      if (steps[mid].t > seconds) { first = mid; high = mid - 1; } else low = mid + 1;
    }
    return first === steps.length ? length - 1 : steps[first].update - 1;
  };
  const duration = timeOf(length - 1);
  const player = { timed, length, duration, next: 0, playing: false, origin: 0 };

  ui.slider.min = 0;
  ui.slider.max = String(Math.max(duration, 0.001));
  ui.slider.step = "0.001";
  ui.slider.value = "0";

  function show() {
    ui.position.textContent = player.next === 0 ? "at the start, " + length + " updates"
        : "update " + (player.next - 1) + " of 0 to " + (length - 1);
    ui.time.textContent = timeOf(Math.max(player.next - 1, 0)).toFixed(3) + " s of " + duration.toFixed(3) + " s" +
        (timed ? ", at its own pace" : ", " + untimedRate + " updates a second");
    ui.step.disabled = player.next >= length;
    ui.play.textContent = player.playing ? "Pause" : "Play";
    if (document.activeElement !== ui.slider) ui.slider.value = String(timeOf(Math.max(player.next - 1, 0)));
  }
  // The page may refuse while it draws the last: the same update is offered again next frame.
  function go(u) {
    const i = stepAt(u);
    if (apply(i < 0 ? new Map() : after[i], u) === false) return;
    player.next = u + 1;
    show();
  }
  function pause() { player.playing = false; show(); }
  function tick(now) {
    if (!player.playing) return;
    const u = updateAt((now - player.origin) / 1000);
    // Untimed, every update is drawn; timed, the latest whose time has come.
    const target = timed ? u : Math.min(u, player.next);
    if (target >= player.next) go(target);
    if (player.next >= length) { pause(); return; }
    requestAnimationFrame(tick);
  }
  function play() {
    if (player.next >= length) player.next = 0;
    player.playing = true;
    const from = timed ? (player.next === 0 ? 0 : timeOf(player.next - 1)) : player.next / untimedRate;
    player.origin = performance.now() - from * 1000;
    show();
    requestAnimationFrame(tick);
  }
  ui.play.addEventListener("click", () => (player.playing ? pause() : play()));
  ui.step.addEventListener("click", () => { pause(); if (player.next < length) go(player.next); });
  ui.rewind.addEventListener("click", () => { pause(); player.next = 0; show(); });
  ui.slider.addEventListener("input", () => {
    const u = updateAt(Number(ui.slider.value));
    if (u >= 0) go(u);
    if (player.playing) player.origin = performance.now() - timeOf(Math.max(u, 0)) * 1000;
  });
  player.pause = pause;
  player.play = play;
  show();
  return player;
}
