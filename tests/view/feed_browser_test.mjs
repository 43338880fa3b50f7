// panelsim view --feed in a real browser (Debian's chromium, driven by puppeteer-core): datagrams
// sent as dist/panelsim-feed.xml makes FlightGear write them, to a live panel whose page and
// cockpit page (/cockpit) follow them. What each shows is compared with `panelsim panel`; bad
// input, a silent feed and a burst are shown as they should be; the feed's record and a real
// FlightGear flight are played on the page and compared with `trace --script`. Reports, without
// judging them, the time from a datagram to its frame painted on the cockpit at 20 and 60
// datagrams a second, and the viewer's and the page's memory over a long 60 Hz feed
// (FEED_SOAK_SECONDS, 20 by default).
//
// node feed_browser_test.mjs PANELSIM VERRACK.gau OSTLIN.gau PANEL.BMP VARIABLES.txt FLIGHT.txt SCREENSHOT.png
import { execFileSync } from "node:child_process";
import { createSocket } from "node:dgram";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { check, panelPicture, runInBrowser, startViewer as startPanelsimView, stopViewer, windowDiffers } from "./browser_support.mjs";

const [panelsim, verrack, ostlin, bitmap, variables, flight, screenshot] = process.argv.slice(2);
const soakSeconds = Number(process.env.FEED_SOAK_SECONDS || 20);
const scratch = mkdtempSync(join(tmpdir(), "panelsim-feed-"));
const gauges = join(scratch, "Gauges");
const panelDir = join(scratch, "Aircraft", "Twin", "Panel");
mkdirSync(gauges, { recursive: true });
mkdirSync(panelDir, { recursive: true });
// The sample aircraft's window: its bitmap and its four gauges, two of them copies of a module.
copyFileSync(verrack, join(gauges, "Verrack.gau"));
copyFileSync(verrack, join(gauges, "Verrack2.gau"));
copyFileSync(ostlin, join(gauges, "Ostlin.gau"));
copyFileSync(ostlin, join(gauges, "Ostlin2.gau"));
copyFileSync(bitmap, join(panelDir, "panel.bmp"));
copyFileSync(variables, join(gauges, "variables.txt"));
const cfgArg = "Aircraft/Twin/Panel/panel.cfg";
writeFileSync(join(scratch, cfgArg), ["[Window Titles]", "Window00=Main Panel", "", "[Window00]", "file=panel.bmp",
  "size_mm=800", "gauge00=Verrack, 30, 66, 311", "gauge01=Verrack2, 372, 120, 200", "gauge02=Ostlin, 612, 80",
  "gauge03=Ostlin2, 700, 70, 63, 126", ""].join("\r\n"));
const startViewer = (args) => startPanelsimView(panelsim, args, scratch);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const percentile = (list, p) => [...list].sort((a, b) => a - b)[Math.min(list.length - 1, Math.ceil(list.length * p) - 1)];

// A script's lines, as the protocol file's datagrams would carry them: "152=16446,128=0,...\n".
function scriptSteps(path) {
  return readFileSync(path, "latin1").split("\n").map((l) => l.replace(/#.*/, "").trim()).filter(Boolean).map((line) => {
    const words = line.split(/\s+/);
    const t = words[1].startsWith("t=") ? Number(words[1].slice(2)) : null;
    const pairs = words.slice(t === null ? 1 : 2).map((w) => w.split("="));
    return { update: Number(words[0]), t, pairs };
  });
}
const datagramOf = (pairs) => pairs.map(([id, v]) => id + "=" + v).join(",") + "\n";
// "60=0&128=0&..." in the order of the ids, as the window element's data-values holds them.
const valuesText = (map) => [...map].sort((a, b) => Number(a[0]) - Number(b[0])).map(([id, v]) => id + "=" + v).join("&");
const setArgs = (map) => [...map].flatMap(([id, v]) => ["--set", id + "=" + v]);

const panelPng = (args) => panelPicture(panelsim, cfgArg, args, scratch);

async function waitFor(page, condition, ms, ...args) {
  try {
    await page.waitForFunction(condition, { timeout: ms, polling: "raf" }, ...args);
    return true;
  } catch {
    return false;
  }
}

// The cockpit's window against `png`: the browser window made the panel window's size for it, so
// that the window fills it at zoom 1, then given its size back.
async function cockpitDiffers(cockpit, png) {
  const size = cockpit.viewport();
  await cockpit.setViewport({ width: 800, height: 420 });
  await waitFor(cockpit, () => document.querySelector('[data-role="window"]').getBoundingClientRect().width === 800, 5000);
  // The corner button lies over the window until the cursor rests, and the note saying the feed
  // is silent lies over its bottom left once a second has passed since the last datagram (drawing
  // `png` through panelsim can take that long on a busy machine): both out of the way meanwhile.
  await cockpit.evaluate(() => new Promise((r) => {
    for (const id of ["leave", "note"]) document.getElementById(id).style.visibility = "hidden";
    requestAnimationFrame(() => requestAnimationFrame(r));
  }));
  const differ = await windowDiffers(cockpit, png);
  if (differ !== 0) console.log("cockpit differs in " + differ + " pixels: " + await cockpit.evaluate(() => document.querySelector('[data-role="window"]').dataset.values));
  await cockpit.evaluate(() => { for (const id of ["leave", "note"]) document.getElementById(id).style.visibility = ""; });
  await cockpit.setViewport(size);
  return differ;
}

async function live(viewer) {
  return (await fetch(viewer.url + "live.json")).json();
}

// A UDP sender to the viewer's feed.
async function feedTo(viewer) {
  const address = (await live(viewer)).feed.address;
  const port = Number(address.slice(address.lastIndexOf(":") + 1));
  const socket = createSocket("udp4");
  const send = (text) => new Promise((resolve) => socket.send(text, port, "127.0.0.1", resolve));
  return { port, send, close: () => socket.close() };
}

// The memory the viewer holds, in KB: its launcher and panelsim.exe under Wine, where the feed is
// read and kept (its workers, which Wine starts apart from it, draw the gauges and hold no datagram).
function treeKilobytes(root) {
  const parents = new Map();
  for (const pid of readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "latin1");
      parents.set(Number(pid), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch { /* ended meanwhile */ }
  }
  let total = 0;
  const walk = (pid) => {
    try {
      total += Number(readFileSync(`/proc/${pid}/status`, "latin1").match(/VmRSS:\s+(\d+)/)?.[1] ?? 0);
    } catch { /* ended meanwhile */ }
    for (const [child, parent] of parents) if (parent === pid) walk(child);
  };
  walk(root);
  return total;
}

// The cockpit in a browser window of its own (a second screen), so that both it and the live
// panel page are on screen: a page behind another tab is hidden and draws nothing.
async function openCockpit(browser, viewer, width = 1280, height = 720) {
  const page = await (await browser.createBrowserContext()).newPage();
  page.on("pageerror", (error) => check(false, "the cockpit's script failed: " + error.message));
  await page.setViewport({ width, height });
  await page.goto(viewer.url + "cockpit?window=0");
  await waitFor(page, () => document.querySelector('[data-role="window"]').dataset.values !== undefined, 20000);
  // Each state painted: the time of the display frame after the window took it, by 152's value.
  await page.evaluate(() => {
    window.painted = new Map();
    window.frames = 0;
    const box = document.querySelector('[data-role="window"]');
    new MutationObserver(() => {
      window.frames += 1;
      const values = new URLSearchParams(box.dataset.values);
      requestAnimationFrame(() => { if (!window.painted.has(values.get("152"))) window.painted.set(values.get("152"), Date.now()); });
    }).observe(box, { attributes: true, attributeFilter: ["data-values"] });
  });
  return page;
}

async function feedSession(browser) {
  const record = join(scratch, "flight-record.txt");
  const viewer = await startViewer([cfgArg, "--feed", "udp:0", "--record", record]);
  const feed = await feedTo(viewer);
  const page = await browser.newPage();
  page.on("pageerror", (error) => check(false, "the live panel's script failed: " + error.message));
  await page.setViewport({ width: 1400, height: 900 });
  await page.goto(viewer.url);
  const cockpit = await openCockpit(browser, viewer);
  check(await waitFor(page, () => document.getElementById("feed").dataset.feed === "waiting", 10000),
        "before its first datagram the page says the feed is waiting");

  // A real flight's datagrams, as the protocol file writes them, each shown on both pages.
  const steps = scriptSteps(flight);
  const held = new Map();
  const seen = [];
  let followed = 0;
  for (const step of steps.slice(0, 40)) {
    for (const [id, v] of step.pairs) held.set(id, v);
    await feed.send(datagramOf(step.pairs));
    const want = valuesText(held);
    if (await waitFor(cockpit, (w) => document.querySelector('[data-role="window"]').dataset.values === w, 10000, want)) followed += 1;
    seen.push(await cockpit.$eval('[data-role="window"]', (e) => e.dataset.values));
  }
  check(followed === 40, `each of 40 FlightGear datagrams is the cockpit's state once drawn (${followed} were)`);
  check(await waitFor(page, (v) => document.querySelector('[data-var="152"] input.value').value === v, 10000, held.get("152")),
        "the live panel's controls show the feed's values");
  check((await cockpitDiffers(cockpit, panelPng(setArgs(held)))) === 0, "the cockpit's window is what panelsim panel draws for the feed's state");
  // Live means a datagram within the last second: the last one is sent again while the page is
  // watched, as a simulator sends on, however long the checks above took.
  const again = setInterval(() => feed.send(datagramOf(steps[39].pairs)), 200);
  check(await waitFor(page, () => document.getElementById("feed").dataset.feed === "live", 10000), "the page says the feed is live");
  clearInterval(again);

  // Bad input: counted, warned once a kind on the page and on stderr, the feed going on.
  for (let i = 0; i < 2; ++i)
    for (const bad of ["x".repeat(5000), "hello world", "152=45k,349=21000", "999=1"]) await feed.send(bad);
  await feed.send("152=31000\n");
  check(await waitFor(cockpit, () => document.querySelector('[data-role="window"]').dataset.values.includes("152=31000"), 10000),
        "after bad datagrams the feed goes on: the next good one is drawn");
  check(await waitFor(page, () => document.querySelectorAll("#feed-warnings li").length === 4, 5000),
        "the page lists one warning for each kind of bad input");
  const words = await page.$eval("#feed-words", (e) => e.textContent);
  check(/2 too large, 2 not a line, 2 not a number, 2 unread variable/.test(words), "and counts each kind: " + words);
  const err = viewer.errors();
  check(["a datagram of 5000 bytes", "'hello' is not VAR=VALUE", "'45k' is not a number", "no gauge reads variable 999"]
        .every((w) => err.split(w).length === 2), "each kind is warned of once on stderr: " + err);

  // Silent for a second: said on both pages, the last values kept.
  const before = await cockpit.$eval('[data-role="window"]', (e) => e.dataset.values);
  check(await waitFor(page, () => document.getElementById("feed").dataset.feed === "silent", 5000) &&
        await waitFor(cockpit, () => document.body.dataset.feed === "silent", 5000),
        "a feed silent for a second is shown as silent on the page and the cockpit");
  check((await cockpit.$eval('[data-role="window"]', (e) => e.dataset.values)) === before, "with its last state kept");

  // A burst of 10 000 datagrams: the cockpit ends on the latest, having drawn a few frames.
  const framesBefore = await cockpit.evaluate(() => window.frames);
  const rss = treeKilobytes(viewer.child.pid);
  for (let i = 0; i < 10000; ++i) feed.send("152=" + (20000 + i) + ",349=21000\n");
  await feed.send("152=29999,349=21000\n");
  const drawnLast = await waitFor(cockpit, () => document.querySelector('[data-role="window"]').dataset.values.includes("152=29999"), 20000);
  const burstFrames = (await cockpit.evaluate(() => window.frames)) - framesBefore;
  check(drawnLast, "after a burst of 10 000 datagrams the cockpit shows the latest");
  check(burstFrames < 1000, `the burst was coalesced: ${burstFrames} frames drawn for 10 001 datagrams`);
  console.log(`report: burst of 10 001 datagrams: ${burstFrames} cockpit frames; viewer ${rss} KB before, ${treeKilobytes(viewer.child.pid)} KB after`);

  // What the cockpit showed is what the record holds, in order: every state drawn is the state
  // of one of its updates, none drawn out of order.
  const recorded = scriptSteps(record);
  const states = [];
  const state = new Map();
  for (const step of recorded) {
    for (const [id, v] of step.pairs) state.set(id, v);
    states.push(valuesText(state));
  }
  let at = 0, inOrder = true;
  for (const shown of seen) {
    const found = states.indexOf(shown, at);
    if (found < 0) { inOrder = false; break; }
    at = found;
  }
  check(recorded.length >= 40 && recorded.every((s) => s.t !== null) && inOrder,
        `the record holds the feed's datagrams, timed, and every state the cockpit drew is one of them in order (${recorded.length} lines)`);
  await cockpit.close();
  await page.close();
  feed.close();
  await stopViewer(viewer);
  return record;
}

// Datagram to painted frame on the cockpit, at `rate` datagrams a second.
async function latency(browser, rate, count) {
  const viewer = await startViewer([cfgArg, "--feed", "udp:0"]);
  const feed = await feedTo(viewer);
  const cockpit = await openCockpit(browser, viewer, 800, 420);
  const sent = new Map();
  const start = Date.now();
  for (let i = 0; i < count; ++i) {
    const due = start + (i * 1000) / rate;
    if (due > Date.now()) await sleep(due - Date.now());
    const value = String(40000 + i);
    sent.set(value, Date.now());
    await feed.send(`152=${value},128=0,136=0,349=${20000 + (i % 50) * 100},331=1,60=0\n`);
  }
  await sleep(500);
  const painted = new Map(await cockpit.evaluate(() => [...window.painted]));
  const delays = [...sent].filter(([v]) => painted.has(v)).map(([v, t]) => painted.get(v) - t);
  console.log(`report: datagram -> cockpit painted at ${rate} Hz: median ${median(delays)} ms, p95 ${percentile(delays, 0.95)} ms ` +
              `(${delays.length} of ${count} datagrams painted; the rest were passed over for a later one)`);
  check(delays.length > 0, `at ${rate} Hz the cockpit paints the feed`);
  await cockpit.close();
  feed.close();
  await stopViewer(viewer);
}

// A long 60 Hz feed: the viewer's memory and the cockpit's, sampled as it runs.
async function soak(browser) {
  const viewer = await startViewer([cfgArg, "--feed", "udp:0"]);
  const feed = await feedTo(viewer);
  const cockpit = await openCockpit(browser, viewer, 800, 420);
  const samples = [];
  const start = Date.now();
  let i = 0;
  while (Date.now() - start < soakSeconds * 1000) {
    const due = start + (i * 1000) / 60;
    if (due > Date.now()) await sleep(due - Date.now());
    await feed.send(`152=${20000 + (i % 4000) * 10},128=0,136=0,349=${19000 + (i % 700) * 10},331=1,60=0\n`);
    if (i % 600 === 0) {
      const metrics = await cockpit.metrics();
      samples.push(`${Math.round((Date.now() - start) / 1000)} s: viewer ${treeKilobytes(viewer.child.pid)} KB, page heap ${Math.round(metrics.JSHeapUsedSize / 1024)} KB`);
    }
    i += 1;
  }
  const taken = (await live(viewer)).feed.datagrams;
  console.log(`report: ${soakSeconds} s of a 60 Hz feed (${i} datagrams sent, ${taken} taken): ${samples.join("; ")}`);
  await cockpit.close();
  feed.close();
  await stopViewer(viewer);
}

// The record and a real flight played on the page, step by step and in real time; the cockpit
// follows the page; each update as trace --script runs it.
async function replay(browser, record) {
  for (const script of [record, flight]) {
    const viewer = await startViewer([cfgArg, "--script", script]);
    const page = await browser.newPage();
    page.on("pageerror", (error) => check(false, "the live panel's script failed: " + error.message));
    await page.setViewport({ width: 1400, height: 900 });
    await page.goto(viewer.url);
    const cockpit = await openCockpit(browser, viewer);
    await waitFor(page, () => !document.getElementById("script").hidden, 10000);
    const steps = scriptSteps(script);
    // trace runs the updates of the script on the indexer: its lamp state at each update.
    const traced = execFileSync(panelsim, ["trace", join(gauges, "Ostlin.gau"), "--script", script],
                                 { cwd: scratch, encoding: "latin1", maxBuffer: 1 << 30, stdio: ["ignore", "pipe", "ignore"] })
      .split("\n").filter((l) => l.includes("value of image set element")).map((l) => l.slice(l.lastIndexOf("= ") + 2));
    const states = [];
    const held = new Map();
    for (const step of steps) { for (const [id, v] of step.pairs) held.set(id, v); states.push(new Map(held)); }
    // Updates to go to by the slider: each the last of those sharing its time (a burst's datagrams
    // may come within a millisecond), then one step on from it.
    const lastOfItsTime = (k) => k === steps.length - 1 || steps[k + 1].t !== steps[k].t;
    const sample = [0, Math.floor(steps.length / 3), Math.floor(steps.length / 2), steps.length - 3]
      .map((k) => { while (!lastOfItsTime(k)) k += 1; return k; });
    let stepped = 0, samePixels = 0, checked = 0, lastShown = 0;
    const shows = async (k) => {
      checked += 1;
      lastShown = k;
      if (await waitFor(cockpit, (w) => document.querySelector('[data-role="window"]').dataset.values === w, 10000, valuesText(states[k])))
        stepped += 1;
      if ((await cockpitDiffers(cockpit, panelPng(setArgs(states[k])))) === 0) samePixels += 1;
      // The lamp state trace --script gives for update k is the one trace gives for its values.
      const lamps = execFileSync(panelsim, ["trace", join(gauges, "Ostlin.gau"), ...setArgs(states[k])],
                                 { cwd: scratch, encoding: "latin1", stdio: ["ignore", "pipe", "ignore"] })
        .split("\n").find((l) => l.includes("value of image set element"));
      if (!lamps || lamps.slice(lamps.lastIndexOf("= ") + 2) !== traced[k]) stepped -= 100;
    };
    for (const k of sample) {
      await page.$eval("#script-time", (slider, t) => { slider.value = String(t); slider.dispatchEvent(new Event("input")); }, steps[k].t);
      await shows(k);
      if (k + 1 >= steps.length) continue;
      await page.click("#step");
      await shows(k + 1);
    }
    check(traced.length === steps.length, `trace --script runs one update a line of ${script} (${traced.length} of ${steps.length})`);
    check(stepped === checked && samePixels === checked,
          `${script}: gone to by the slider and stepped on the page, each update's state reaches the cockpit as trace --script has it, drawn as panel draws it (${stepped}, ${samePixels} of ${checked})`);
    check((await page.$eval("#script-position", (e) => e.textContent)) === `update ${lastShown} of 0 to ${steps.length - 1}`,
          "the page says which update it is at: " + (await page.$eval("#script-position", (e) => e.textContent)));
    // Played from the start in real time: it ends at the script's last state, in about its time.
    await page.click("#rewind");
    const began = Date.now();
    await page.click("#play");
    const ended = await waitFor(page, () => document.getElementById("step").disabled, 120000);
    const took = (Date.now() - began) / 1000;
    const last = steps[steps.length - 1];
    check(ended && await waitFor(cockpit, (w) => document.querySelector('[data-role="window"]').dataset.values === w, 10000, valuesText(states[states.length - 1])),
          `${script}: played, the cockpit ends on the script's last state`);
    console.log(`report: ${script} played in ${took.toFixed(1)} s; its own time ${last.t === null ? "(untimed)" : last.t.toFixed(1) + " s"}`);
    if (script === flight) {
      await cockpit.screenshot({ path: screenshot });
      check(await waitFor(cockpit, () => getComputedStyle(document.body).cursor === "none", 5000), "the cockpit's cursor hides once it rests");
      await cockpit.keyboard.press("Escape");
      check(await waitFor(cockpit, () => location.pathname === "/", 10000), "a key leaves the cockpit for the live panel page");
    }
    await cockpit.close();
    await page.close();
    await stopViewer(viewer);
  }
}

// The single-gauge viewer follows a feed too.
async function moduleSession(browser) {
  const viewer = await startViewer([join(gauges, "Verrack.gau"), "--feed", "udp:0"]);
  const feed = await feedTo(viewer);
  const page = await browser.newPage();
  await page.goto(viewer.url);
  await waitFor(page, () => document.getElementById("feed").dataset.feed === "waiting", 10000);
  await feed.send("152=52000,128=0,136=0,349=20000,331=1,60=0\n");
  check(await waitFor(page, () => (document.getElementById("frame").dataset.query || "").includes("152=52000"), 10000),
        "the single-gauge page draws the feed's value");
  check(await waitFor(page, () => document.querySelector("#feed-warnings li")?.textContent.includes("no gauge reads variable 349"), 5000),
        "and says which variables of the feed its gauge does not read");
  await page.close();
  feed.close();
  await stopViewer(viewer);

  // And plays a recorded flight at its own pace: the slider goes to a time, play runs to the end.
  const steps = scriptSteps(flight);
  const player = await startViewer([join(gauges, "Ostlin.gau"), "--script", flight]);
  const played = await browser.newPage();
  await played.goto(player.url);
  await waitFor(played, () => !document.getElementById("script").hidden, 10000);
  const k = Math.floor(steps.length / 2);
  const angle = (i) => { let v = null; for (let j = 0; j <= i; ++j) for (const [id, x] of steps[j].pairs) if (id === "349") v = x; return v; };
  await played.$eval("#script-time", (slider, t) => { slider.value = String(t); slider.dispatchEvent(new Event("input")); }, steps[k].t);
  check(await waitFor(played, (a) => (document.getElementById("frame").dataset.query || "").includes("349=" + a), 10000, angle(k)) &&
        (await played.$eval("#script-position", (e) => e.textContent)) === `update ${k} of 0 to ${steps.length - 1}`,
        "on the single-gauge page the time slider goes to the update of that time");
  await played.click("#play");
  check(await waitFor(played, () => document.getElementById("step").disabled, 60000) &&
        await waitFor(played, (a) => (document.getElementById("frame").dataset.query || "").includes("349=" + a), 10000, angle(steps.length - 1)),
        "played from there, it ends on the flight's last state");
  await played.close();
  await stopViewer(player);
}

await runInBrowser("feed browser test", scratch, async (browser) => {
  const record = await feedSession(browser);
  await moduleSession(browser);
  await replay(browser, record);
  await latency(browser, 20, 200);
  await latency(browser, 60, 600);
  await soak(browser);
});
