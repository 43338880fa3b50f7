// panelsim view PANEL.CFG in a real browser (Debian's chromium, driven by puppeteer-core): what a
// panel designer does with the live panel. Gauges are dragged, resized and nudged, saved, and
// panel.cfg compared byte for byte with what those moves should have written; the file is edited
// behind the page, a save goes over an edit made elsewhere, a module is rebuilt, and the frame on
// screen is compared pixel for pixel with `panelsim panel`. Reports, without judging them, the
// time from a variable changed on the page to its frame on screen, and how long a change on disk
// took to show.
//
// node panel_browser_test.mjs PANELSIM VERRACK.gau OSTLIN.gau PANEL.BMP VARIABLES.txt SCREENSHOT.png
import { execFileSync } from "node:child_process";
import { copyFileSync, cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { check, panelPicture, runInBrowser, startViewer as startPanelsimView, stopViewer, windowDiffers } from "./browser_support.mjs";

const [panelsim, verrack, ostlin, bitmap, variables, screenshot] = process.argv.slice(2);
const scratch = mkdtempSync(join(tmpdir(), "panelsim-live-"));
// The simulator's folders: four modules (two of them copies under names of their own, as a
// module can be placed once), the sample panel's bitmap, and a panel.cfg with CR LF line ends.
const gauges = join(scratch, "Gauges");
const panelDir = join(scratch, "Aircraft", "Twin", "Panel");
mkdirSync(gauges, { recursive: true });
mkdirSync(panelDir, { recursive: true });
copyFileSync(verrack, join(gauges, "Verrack.gau"));
copyFileSync(verrack, join(gauges, "Right.gau"));
copyFileSync(ostlin, join(gauges, "Ostlin.gau"));
copyFileSync(ostlin, join(gauges, "Standby.gau"));
copyFileSync(bitmap, join(panelDir, "panel.bmp"));
copyFileSync(variables, join(gauges, "variables.txt"));
const cfg = join(panelDir, "panel.cfg");
const cfgArg = "Aircraft/Twin/Panel/panel.cfg";
const original = [
  "// The live panel's test twin",
  "[Window Titles]",
  "Window00=Main Panel",
  "Window01=Standby",
  "",
  "[Window00]",
  "file=panel.bmp",
  "size_mm=800",
  "gauge00=Verrack, 30, 66",
  "gauge01=Right, 372, 120, 200 // right engine",
  "gauge02=Ostlin,620,90",
  "gauge03=Standby, 700, 70, 63, 126",
  "",
  "[Window01]",
  "file=panel.bmp",
  "size_mm=400",
  "gauge00=Ostlin, 10, 10",
  "",
].join("\r\n");
writeFileSync(cfg, original);
const disk = () => readFileSync(cfg, "latin1");
const replaced = (text, from, to) => {
  if (!text.includes(from)) throw new Error("not in the file: " + from);
  return text.replace(from, to);
};
const values = ["--set", "152=45000", "--set", "331=1", "--set", "349=24000"];

const startViewer = (args) => startPanelsimView(panelsim, args, scratch);

// What `panelsim panel` writes for the file as it is now.
const panelPng = (args) => panelPicture(panelsim, cfgArg, args, scratch);

// Waits until `condition` holds on the page, up to `ms`; returns the time it took, or null.
async function waitFor(page, condition, ms, ...args) {
  const start = Date.now();
  try {
    await page.waitForFunction(condition, { timeout: ms, polling: 50 }, ...args);
    return Date.now() - start;
  } catch {
    return null;
  }
}

const settled = (page) => waitFor(page, () => {
  const frame = document.getElementById("frame");
  return document.body.dataset.busy === "false" && (frame ? frame.complete : document.querySelector('[data-role="window"]').dataset.values !== undefined);
}, 10000);
const lineOf = (page, key) => page.$eval(`[data-line="${key}"]`, (li) => li.textContent.replace(/^\s*\d+\s+/, ""));
const showsLine = (page, key, text) =>
  waitFor(page, (k, t) => { const li = document.querySelector(`[data-line="${k}"]`); return li && li.textContent.endsWith(t); }, 5000, key, text);

// Waits for the frame on screen to be what `panelsim panel` draws now; the time it took, or null.
async function frameBecomesPanel(page, args, ms = 10000) {
  const png = panelPng(args);
  const start = Date.now();
  while (Date.now() - start < ms) {
    if ((await windowDiffers(page, png)) === 0) return Date.now() - start;
    await new Promise((r) => setTimeout(r, 100));
  }
  return null;
}

async function boxOf(page, key) {
  return (await page.$(`[data-gauge="${key}"]`)).boundingBox();
}

async function drag(page, from, dx, dy, shift = false) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  if (shift) await page.keyboard.down("Shift");
  await page.mouse.move(from.x + dx, from.y + dy, { steps: 6 });
  if (shift) await page.keyboard.up("Shift");
  await page.mouse.up();
}

async function save(page) {
  await page.keyboard.down("Control");
  await page.keyboard.press("s");
  await page.keyboard.up("Control");
  await waitFor(page, () => document.body.dataset.saving === "false", 10000);
  return page.$eval("#saved", (p) => p.textContent);
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const percentile = (list, p) => [...list].sort((a, b) => a - b)[Math.min(list.length - 1, Math.ceil(list.length * p) - 1)];

// Variable `id` set to each of `values` on the page, each waited for on screen: the time from the
// field's input to the animation frame after the one that painted it (data-values naming the
// value), and the server's figures for the layers fetched meanwhile.
async function changeTimes(page, id, values) {
  return page.evaluate(async (id, values) => {
    performance.clearResourceTimings();
    performance.setResourceTimingBufferSize(10000);
    const field = document.querySelector(`[data-var="${id}"] .value`);
    const shown = document.querySelector('[data-role="window"]');
    const list = [];
    for (const value of values) {
      const painted = new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          if (("&" + shown.dataset.values + "&").includes("&" + id + "=" + value + "&")) { observer.disconnect(); resolve(); }
        });
        observer.observe(shown, { attributes: true, attributeFilter: ["data-values"] });
      });
      const start = performance.now();
      field.value = value;
      field.dispatchEvent(new Event("input"));
      field.dispatchEvent(new Event("change"));  // settled, as Enter or leaving the field makes it
      await painted;
      await new Promise(requestAnimationFrame);
      list.push(performance.now() - start);
    }
    const fetched = performance.getEntriesByType("resource").filter((e) => e.name.includes("/layers"));
    const server = (name) => fetched.map((e) => (e.serverTiming.find((t) => t.name === name) || {}).duration).filter((d) => d !== undefined);
    return { list, server: server("layers"), draw: server("draw"), fetched: fetched.map((e) => e.responseEnd - e.startTime) };
  }, id, values);
}

async function livePanel(browser) {
  const viewer = await startViewer([cfgArg, ...values]);
  const page = await browser.newPage();
  const problems = [];
  const fetched = [];
  page.on("request", (request) => fetched.push(request.url()));
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("requestfailed", (request) => { if (!request.url().startsWith(viewer.url)) problems.push("loaded " + request.url()); });
  await page.setViewport({ width: 1400, height: 760 });
  await page.goto(viewer.url);
  await settled(page);
  check((await page.$$("[data-gauge]")).length === 4, "one element over each of the window's four gauges");
  check((await page.$eval('[data-var="152"] label', (l) => l.textContent)).startsWith("manifold pressure") &&
        (await page.$('[data-var="331"] input[type=checkbox]')) !== null,
        "the variables are named from variables.txt beside the modules, a switch as a box");
  check((await page.$$('[data-role="window"] canvas[data-layer]')).length === 4 && !fetched.some((u) => u.includes("/frame.png")),
        "the page composes the window of a layer for each gauge, and asks for no /frame.png");
  check((await windowDiffers(page, panelPng(values))) === 0, "the window on screen is what panelsim panel draws");
  const tabbed = [];
  for (let i = 0; i < 4; ++i) {
    await page.keyboard.press("Tab");
    tabbed.push(await page.evaluate(() => document.activeElement.dataset.gauge));
  }
  check(tabbed.join(" ") === "gauge00 gauge01 gauge02 gauge03", "Tab reaches each gauge in turn: " + tabbed.join(" "));

  // Dragged, resized keeping its shape, resized freely with Shift, nudged by one and by ten.
  const b0 = await boxOf(page, "gauge00");
  await drag(page, { x: b0.x + 40, y: b0.y + 40 }, 25, 15);
  check((await lineOf(page, "gauge00")) === "gauge00=Verrack, 55, 81", "a drag moves gauge00 by as many units: " + (await lineOf(page, "gauge00")));
  await page.click('[data-gauge="gauge01"]', { offset: { x: 30, y: 30 } });
  const b1 = await boxOf(page, "gauge01");
  await drag(page, { x: b1.x + b1.width, y: b1.y + b1.height }, 20, 5);
  check((await lineOf(page, "gauge01")) === "gauge01=Right, 372, 120, 220, 220 // right engine",
        "its corner resizes gauge01 keeping its shape, W and H written before the comment: " + (await lineOf(page, "gauge01")));
  await page.click('[data-gauge="gauge03"]', { offset: { x: 10, y: 10 } });
  const b3 = await boxOf(page, "gauge03");
  await drag(page, { x: b3.x + b3.width, y: b3.y + b3.height }, 10, -6, true);
  check((await lineOf(page, "gauge03")) === "gauge03=Standby, 700, 70, 73, 120", "with Shift the corner resizes freely: " + (await lineOf(page, "gauge03")));
  await page.click('[data-gauge="gauge02"]', { offset: { x: 5, y: 5 } });
  for (let i = 0; i < 3; ++i) await page.keyboard.press("ArrowRight");
  await page.keyboard.down("Shift");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.up("Shift");
  check((await lineOf(page, "gauge02")) === "gauge02=Ostlin,623,100", "arrow keys nudge gauge02 by one unit, with Shift by ten");
  await page.keyboard.down("Alt");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowUp");
  await page.keyboard.up("Alt");
  check((await lineOf(page, "gauge02")) === "gauge02=Ostlin,623,100,58,113", "with Alt they resize it, W and H gained: " + (await lineOf(page, "gauge02")));
  await settled(page);
  const moved = replaced(replaced(replaced(replaced(original, "gauge00=Verrack, 30, 66", "gauge00=Verrack, 55, 81"),
    "gauge01=Right, 372, 120, 200 //", "gauge01=Right, 372, 120, 220, 220 //"), "gauge02=Ostlin,620,90", "gauge02=Ostlin,623,100,58,113"),
    "gauge03=Standby, 700, 70, 63, 126", "gauge03=Standby, 700, 70, 73, 120");
  const status = await save(page);
  check(/^Saved 4 lines/.test(status), "Ctrl-S saves the four moved lines: " + status);
  check(disk() === moved, "panel.cfg holds exactly the moved lines' new numbers, every other byte kept");
  check(readFileSync(cfg + ".bak", "latin1") === original, "the first save kept the previous file as panel.cfg.bak");
  await settled(page);
  check((await windowDiffers(page, panelPng(values))) === 0, "the saved window on screen is what panelsim panel draws of the saved file");
  await page.click('[data-gauge="gauge01"]', { offset: { x: 30, y: 30 } });
  await page.screenshot({ path: screenshot });

  // Edited behind the page: the page follows, without being reloaded.
  await page.evaluate(() => { window.notReloaded = true; });
  const edited = replaced(moved, "gauge03=Standby, 700, 70, 73, 120", "gauge03=Standby, 690, 60, 73, 120");
  writeFileSync(cfg, edited);
  const followed = await showsLine(page, "gauge03", "gauge03=Standby, 690, 60, 73, 120");
  check(followed !== null, `an edit made elsewhere shows on the page (after ${followed} ms)`);
  const left = await waitFor(page, () => document.querySelector('[data-gauge="gauge03"]').style.left === "690px", 5000);
  check(left !== null && (await page.evaluate(() => window.notReloaded === true)), "its gauge moves there, the page not reloaded");

  // An unsaved move survives a change on disk, and its save keeps that change.
  const c0 = await boxOf(page, "gauge00");
  await drag(page, { x: c0.x + 40, y: c0.y + 40 }, 5, 0);
  const elsewhere = replaced(edited, "gauge02=Ostlin,623,100,58,113", "gauge02=Ostlin,600,100,58,113");
  writeFileSync(cfg, elsewhere);
  check((await showsLine(page, "gauge02", "gauge02=Ostlin,600,100,58,113")) !== null &&
        (await lineOf(page, "gauge00")) === "gauge00=Verrack, 60, 81", "an unsaved move is kept while the page follows the file");
  await save(page);
  check(disk() === replaced(elsewhere, "gauge00=Verrack, 55, 81", "gauge00=Verrack, 60, 81"),
        "saving over an edit made elsewhere keeps that edit");

  // Changed on both sides: refused, naming the line; the file keeps the other side's edit.
  const c1 = await boxOf(page, "gauge00");
  await drag(page, { x: c1.x + 40, y: c1.y + 40 }, 0, 10);
  const theirs = replaced(disk(), "gauge00=Verrack, 60, 81", "gauge00=Verrack, 64, 81");
  writeFileSync(cfg, theirs);
  const refused = await save(page);
  check(/Not saved: .*line 9: gauge00 was changed in the file/.test(refused), "a line changed on both sides is refused by name: " + refused);
  check(disk() === theirs, "and the file is left as the other side wrote it");
  await page.focus('[data-gauge="gauge00"]');
  await page.keyboard.press("Escape");
  check((await showsLine(page, "gauge00", "gauge00=Verrack, 64, 81")) !== null,
        "Escape drops the selected gauge's unsaved move, the line then as the other side wrote it");

  // A module rebuilt: the new gauge is drawn.
  copyFileSync(verrack, join(gauges, "Standby.gau"));
  const rebuilt = await frameBecomesPanel(page, values);
  check(rebuilt !== null, `a replaced module is drawn anew (on screen ${rebuilt} ms after panelsim panel drew it)`);

  // The other window, where a unit is half a pixel, at zoom 2.
  await page.select("#picker", "1");
  await waitFor(page, () => document.querySelectorAll("[data-gauge]").length === 1, 5000);
  await page.select("#zoom", "2");
  await settled(page);
  const w1 = await boxOf(page, "gauge00");
  await drag(page, { x: w1.x + 10, y: w1.y + 10 }, 20, 40);
  check((await lineOf(page, "gauge00")) === "gauge00=Ostlin, 15, 20",
        "in Window01 at zoom 2, 20 by 40 CSS pixels are 5 by 10 units: " + (await lineOf(page, "gauge00")));
  await page.keyboard.press("Escape");
  await settled(page);
  await page.setViewport({ width: 2300, height: 1100 });  // the window whole in its pane
  check((await windowDiffers(page, panelPng(["--window", "1", "--scale", "2", ...values]))) === 0,
        "the other window on screen, at zoom 2, is what panelsim panel --window 1 --scale 2 draws");
  await page.setViewport({ width: 1400, height: 760 });
  await page.select("#zoom", "1");
  await page.select("#picker", "0");
  await waitFor(page, () => document.querySelectorAll("[data-gauge]").length === 4, 5000);
  await settled(page);

  // Variable changed on the page: the time until its frame is on screen.
  const timings = await changeTimes(page, "152", Array.from({ length: 60 }, (_, i) => String(20000 + i * 700)));
  console.log(`report: live panel, 4 gauges, 800 x 420: variable changed to frame on screen over ${timings.list.length} changes: ` +
              `median ${median(timings.list).toFixed(1)} ms, 95th percentile ${percentile(timings.list, 0.95).toFixed(1)} ms (aim: 25 ms, 40 ms)`);
  console.log(`report: of which the layers' request and answer ${median(timings.fetched).toFixed(1)} ms, the server's time ` +
              `${median(timings.server).toFixed(1)} ms, the modules' updates and draws ${median(timings.draw).toFixed(1)} ms (medians)`);
  await settled(page);
  check((await windowDiffers(page, panelPng(["--set", "152=61300", "--set", "331=1", "--set", "349=24000"]))) === 0,
        "after the changes the frame on screen is what panelsim panel draws");

  check(problems.length === 0, "the page raised no error and loaded nothing from elsewhere" + (problems.length ? ": " + problems.join("; ") : ""));

  const stopped = await stopViewer(viewer);
  check(stopped.code === 0 && stopped.output.includes("panelsim: stopped; panel.cfg released"),
        `Ctrl-C with the page open releases the gauges (exit ${stopped.code})`);
  await page.close();
}

// The single-gauge page while its module is rebuilt: the new build's frame and controls appear
// without the page being reloaded, and a broken build is told while the last good frame stays.
async function rebuiltModule(browser) {
  const module = join(scratch, "Gauge.gau");
  copyFileSync(verrack, module);
  const viewer = await startViewer([module]);
  const page = await browser.newPage();
  await page.goto(viewer.url);
  await settled(page);
  const before = await page.$eval("#frame", (img) => img.naturalWidth);
  await page.evaluate(() => { window.notReloaded = true; });
  copyFileSync(ostlin, module);
  const shown = await waitFor(page, () => document.querySelector('[data-var="349"]') !== null &&
                                          document.getElementById("frame").naturalWidth < 100, 10000);
  check(shown !== null && before > 100 && (await page.evaluate(() => window.notReloaded === true)),
        `a rebuilt module shows on its page with its own variables (after ${shown} ms), the page not reloaded`);
  await settled(page);  // the new build's frames all drawn before it is broken
  writeFileSync(module, "MZ");
  const told = await waitFor(page, () => document.getElementById("status").textContent.includes("cannot be loaded"), 10000);
  check(told !== null && (await page.$eval("#frame", (img) => img.naturalWidth)) > 0,
        "a broken rebuild is told on the page, the last frame kept: " + (await page.$eval("#status", (p) => p.textContent)) +
        " " + (await page.$eval("#frame", (img) => img.naturalWidth)));
  await stopViewer(viewer);
  await page.close();
}

// Moves across windows, in a panel of its own: a drag back to where it began is no move, the
// picker marks a window with unsaved moves, Save writes every window's, and leaving the page with
// moves unsaved asks first.
async function everyWindowsMoves(browser) {
  const folder = join(scratch, "Aircraft", "Edit", "Panel");
  mkdirSync(folder, { recursive: true });
  copyFileSync(bitmap, join(folder, "panel.bmp"));
  const file = join(folder, "panel.cfg");
  writeFileSync(file, original);
  const viewer = await startViewer(["Aircraft/Edit/Panel/panel.cfg", ...values]);
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  await page.setViewport({ width: 1400, height: 760 });
  await page.goto(viewer.url);
  await settled(page);

  const box = await boxOf(page, "gauge00");
  await page.mouse.move(box.x + 20, box.y + 20);
  await page.mouse.down();
  await page.mouse.move(box.x + 45, box.y + 35, { steps: 4 });
  await page.mouse.move(box.x + 20, box.y + 20, { steps: 4 });
  await page.mouse.up();
  await settled(page);
  check((await lineOf(page, "gauge00")) === "gauge00=Verrack, 30, 66" &&
        !(await page.$eval('[data-gauge="gauge00"]', (el) => el.classList.contains("moved"))),
        "a drag back to the pixel it began at leaves no move: " + (await lineOf(page, "gauge00")));

  await page.focus('[data-gauge="gauge00"]');
  await page.keyboard.press("ArrowRight");
  await page.select("#picker", "1");
  await waitFor(page, () => document.querySelectorAll("[data-gauge]").length === 1, 5000);
  await settled(page);
  const marks = await page.$$eval("#picker option", (options) => options.map((o) => o.dataset.unsaved));
  check(marks.join(" ") === "true false", "the picker marks the window left with an unsaved move: " + marks.join(" "));
  // The element of the same key kept its focus across the switch: the arrow keys move it here.
  check((await page.evaluate(() => document.activeElement.dataset.gauge)) === "gauge00", "gauge00 keeps the focus");
  await page.keyboard.press("ArrowDown");
  const status = await save(page);
  const both = replaced(replaced(original, "gauge00=Verrack, 30, 66", "gauge00=Verrack, 31, 66"),
                        "gauge00=Ostlin, 10, 10", "gauge00=Ostlin, 10, 11");
  check(/^Saved 2 lines of Window01, Window00 to /.test(status) && readFileSync(file, "latin1") === both,
        "Save writes the moves of every window, the one on screen and the one left: " + status);

  await page.focus('[data-gauge="gauge00"]');
  await page.keyboard.press("ArrowDown");
  const asking = new Promise((resolve) => page.once("dialog", async (dialog) => { await dialog.dismiss(); resolve(dialog.type()); }));
  await page.close({ runBeforeUnload: true });
  const asked = await Promise.race([asking, new Promise((resolve) => setTimeout(() => resolve(null), 5000))]);
  check(asked === "beforeunload", "leaving the page with a move unsaved asks first (" + asked + ")");
  check(problems.length === 0, "the page raised no error" + (problems.length ? ": " + problems.join("; ") : ""));
  await stopViewer(viewer);
  await page.close();
}

// A window as large as a real aircraft's main panel, 1280 x 960, with 30 gauges: 29 copies of
// Verrack (each reads 152) and one Ostlin (the one gauge reading 349), on a bitmap of bands of
// colour with a band of pure black.
function writeRealPanel() {
  const folder = join(scratch, "Real");
  const panel = join(folder, "Aircraft", "Big", "Panel");
  mkdirSync(join(folder, "Gauges"), { recursive: true });
  mkdirSync(panel, { recursive: true });
  const [width, height] = [1280, 960];
  const row = Math.ceil((width * 3) / 4) * 4;
  const bmp = Buffer.alloc(54 + row * height);
  bmp.write("BM", 0);
  bmp.writeUInt32LE(bmp.length, 2);
  bmp.writeUInt32LE(54, 10);
  bmp.writeUInt32LE(40, 14);
  bmp.writeInt32LE(width, 18);
  bmp.writeInt32LE(height, 22);
  bmp.writeUInt16LE(1, 26);
  bmp.writeUInt16LE(24, 28);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const at = 54 + (height - 1 - y) * row + x * 3;  // rows bottom up, B G R
      const black = y >= 300 && y < 320;
      bmp[at] = black ? 0 : 40 + (x % 64);
      bmp[at + 1] = black ? 0 : 50 + (y % 48);
      bmp[at + 2] = black ? 0 : 60;
    }
  writeFileSync(join(panel, "panel.bmp"), bmp);
  const lines = ["[Window Titles]", "Window00=Main Panel", "", "[Window00]", "file=panel.bmp", "size_mm=1280"];
  for (let i = 0; i < 30; ++i) {
    const name = i === 29 ? "Ostlin" : "V" + String(i).padStart(2, "0");
    copyFileSync(i === 29 ? ostlin : verrack, join(folder, "Gauges", name + ".gau"));
    const [x, y] = [10 + (i % 6) * 210, 10 + Math.floor(i / 6) * 190];
    lines.push(`gauge${String(i).padStart(2, "0")}=${name}, ${x}, ${y}` + (i === 29 ? "" : ", 170"));
  }
  writeFileSync(join(panel, "panel.cfg"), lines.join("\r\n") + "\r\n");
  return { folder, cfg: "Aircraft/Big/Panel/panel.cfg" };
}

// The 30-gauge window: composed as panel draws it, a drag that asks the server nothing and moves
// the layer in the frame after the pointer's, and the time from a change to the screen.
async function realPanel(browser) {
  const { folder, cfg: bigCfg } = writeRealPanel();
  const bigValues = ["--set", "152=45000", "--set", "331=1", "--set", "349=24000"];
  const bigPanel = (args) => panelPicture(panelsim, bigCfg, args, folder);

  const viewer = await startPanelsimView(panelsim, [bigCfg, ...bigValues], folder);
  const page = await browser.newPage();
  const asked = [];
  page.on("request", (request) => asked.push(request.url()));
  await page.setViewport({ width: 1800, height: 1100 });
  await page.goto(viewer.url);
  await settled(page);
  check((await page.$$('[data-role="window"] canvas[data-layer]')).length === 30, "the 1280 x 960 window has a layer for each of its 30 gauges");
  check((await windowDiffers(page, bigPanel(bigValues))) === 0, "the 30-gauge window on screen is what panelsim panel draws");

  // A drag: no request from the press to the release, the layer following the pointer.
  await page.evaluate(() => {
    window.dragTimes = [];
    document.addEventListener("pointermove", (event) => {
      const at = event.timeStamp;
      requestAnimationFrame(() => window.dragTimes.push(performance.now() - at));
    }, true);
  });
  const box = await boxOf(page, "gauge07");
  await page.mouse.move(box.x + 50, box.y + 50);
  await page.mouse.down();
  const before = asked.length;
  for (let i = 1; i <= 120; ++i) {
    await page.mouse.move(box.x + 50 + i, box.y + 50 + (i >> 1));
    if (i % 4 === 0) await new Promise((r) => setTimeout(r, 16));
  }
  const during = asked.slice(before);
  await page.mouse.up();
  check(during.length === 0, `a drag over 120 pointer steps asks the server nothing (${during.length} requests: ${during.slice(0, 3).join(" ")})`);
  const placed = await page.evaluate(() => [document.querySelector('[data-gauge="gauge07"]').style.left,
                                            document.querySelector('canvas[data-layer="gauge07"]').style.left]);
  check(placed[0] === placed[1], `the dragged gauge's layer is where its outline is (${placed.join(", ")})`);
  const dragTimes = await page.evaluate(() => window.dragTimes);
  console.log(`report: 30 gauges, 1280 x 960: pointer event to the frame that shows the layer moved, over ${dragTimes.length} events: ` +
              `median ${median(dragTimes).toFixed(1)} ms, 95th percentile ${percentile(dragTimes, 0.95).toFixed(1)} ms (aim: 95th percentile 17 ms)`);
  await page.keyboard.press("Escape");
  await settled(page);

  const one = await changeTimes(page, "349", Array.from({ length: 60 }, (_, i) => String(10000 + i * 500)));
  console.log(`report: 30 gauges, 1280 x 960: a variable one gauge reads (349), changed to painted over ${one.list.length} changes: ` +
              `median ${median(one.list).toFixed(1)} ms, 95th percentile ${percentile(one.list, 0.95).toFixed(1)} ms (aim: 20 ms, 35 ms); ` +
              `server ${median(one.server).toFixed(1)} ms (aim: 3 ms), of which the module ${median(one.draw).toFixed(1)} ms (medians)`);
  const every = await changeTimes(page, "152", Array.from({ length: 60 }, (_, i) => String(20000 + i * 700)));
  console.log(`report: 30 gauges, 1280 x 960: a variable 29 of them read (152), changed to painted over ${every.list.length} changes: ` +
              `median ${median(every.list).toFixed(1)} ms, 95th percentile ${percentile(every.list, 0.95).toFixed(1)} ms (aim: 40 ms, 70 ms); ` +
              `server ${median(every.server).toFixed(1)} ms, of which the modules ${median(every.draw).toFixed(1)} ms (medians)`);
  await settled(page);
  check((await windowDiffers(page, bigPanel(["--set", "152=61300", "--set", "331=1", "--set", "349=39500"]))) === 0,
        "after the changes the 30-gauge window on screen is what panelsim panel draws");

  // The page opened as /?window=0&outlines=0 shows the window's pixels alone.
  const bare = await browser.newPage();
  await bare.setViewport({ width: 1800, height: 1100 });
  await bare.goto(viewer.url + "?window=0&outlines=0");
  await settled(bare);
  const shot = await (await bare.$('[data-role="window"]')).screenshot();
  await page.bringToFront();
  await bare.close();
  check((await page.evaluate(async (base64) => {
    const image = await createImageBitmap(new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], { type: "image/png" }));
    return image.width + " x " + image.height;
  }, Buffer.from(shot).toString("base64"))) === "1280 x 960", "/?window=0&outlines=0 shows the window at its own size");
  await stopViewer(viewer);
  await page.close();
}

// A window [Window Titles] does not list: the picker marks it as one the simulator never opens.
async function unopenedWindow(browser) {
  const closed = join(scratch, "Aircraft", "Closed", "Panel");
  mkdirSync(closed, { recursive: true });
  copyFileSync(bitmap, join(closed, "panel.bmp"));
  writeFileSync(join(closed, "panel.cfg"), ["[Window Titles]", "Window00=Main", "[Window00]", "file=panel.bmp",
                                            "[Window01]", "file=panel.bmp", ""].join("\r\n"));
  const viewer = await startViewer(["Aircraft/Closed/Panel/panel.cfg"]);
  const page = await browser.newPage();
  await page.goto(viewer.url);
  await settled(page);
  const names = await page.$$eval("#picker option", (options) => options.map((o) => o.textContent));
  check(names.length === 2 && !names[0].includes("never opened") && names[1].includes("never opened by the simulator"),
        "the picker marks the window the simulator never opens: " + names.join(" | "));
  await stopViewer(viewer);
  await page.close();
}

// The README's sample, with no variables file beside its modules: the variables named and spanned
// as panelsim knows them, the switches as boxes, --range and the slider's ends set on the page; a
// value typed is sent only once it is one the viewer takes and is settled, a refused one
// explained by its field while the frame stays that of the last value sent.
async function variableControls(browser) {
  const sample = join(scratch, "Sample");
  cpSync(join(dirname(bitmap), "..", "..", ".."), sample, { recursive: true });
  rmSync(join(sample, "Gauges", "variables.txt"), { force: true });
  writeFileSync(join(sample, "step.txt"), "0 152=50000\n");
  const viewer = await startViewer([join(sample, "Aircraft", "BrisvelTwin", "Panel", "panel.cfg"), ...values, "--range", "349=0:40000",
                                    "--script", join(sample, "step.txt")]);
  const page = await browser.newPage();
  const problems = [];
  const asked = [];
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("request", (request) => { if (request.url().includes("/layers?")) asked.push(decodeURIComponent(request.url())); });
  await page.setViewport({ width: 1400, height: 900 });
  await page.goto(viewer.url);
  await settled(page);
  const controls = (id) => page.$eval(`[data-var="${id}"]`, (div) => {
    const slider = div.querySelector("input[type=range]");
    return { label: div.querySelector("label").textContent, box: div.querySelector("input[type=checkbox]") !== null,
             slider: slider ? slider.min + ".." + slider.max : null,
             ends: [...div.querySelectorAll(".low, .high")].map((e) => e.value).join(".."),
             reasons: [...div.querySelectorAll(".reason")].map((e) => e.textContent).join("") };
  });
  const v152 = await controls("152"), v331 = await controls("331"), v60 = await controls("60"), v349 = await controls("349");
  check(v152.label === "manifold pressure, inHg/1000 (152)" && v152.slider === "0..90000" && v152.ends === "0..90000",
        "with no variables file, 152 is named and spanned as panelsim knows it: " + JSON.stringify(v152));
  check(v331.box && v60.box && v331.label === "indexer enable (331)", "the indexer's enable and inhibit are switches, shown as boxes");
  check(v349.slider === "0..40000" && v349.ends === "0..40000", "--range sets 349's slider on the live panel: " + JSON.stringify(v349));

  // 45000 retyped as 45k, key by key, then Enter: nothing sent, the reason by the field.
  const shownValues = () => page.$eval('[data-role="window"]', (w) => w.dataset.values);
  const field = '[data-var="152"] input.value';
  const before = asked.length;
  await page.$eval(field, (f) => { f.focus(); f.select(); });
  await page.keyboard.type("45k");
  await page.keyboard.press("Enter");
  await settled(page);
  const refusal = await (await fetch(viewer.url + "layers?window=0&152=45k")).text();
  const typed = await controls("152");
  check(typed.reasons === refusal.trim() && refusal.includes("'45k' is not a number"),
        "a refused value is explained by its field in the viewer's own words: " + typed.reasons);
  check(asked.slice(before).length === 0 && ("&" + (await shownValues()) + "&").includes("&152=45000&"),
        "no keystroke was sent and the frame is still of 45000: " + asked.slice(before).join(" "));
  await page.screenshot({ path: screenshot.replace(/\.png$/, "_variables.png") });
  // Left with its reason, then set by the script: the value shown and drawn, the reason gone.
  await page.keyboard.press("Tab");
  await page.click("#step");
  await settled(page);
  const stepped = await controls("152");
  check(stepped.reasons === "" && (await page.$eval(field, (f) => f.value + " " + f.getAttribute("aria-invalid"))) === "50000 false" &&
        ("&" + (await shownValues()) + "&").includes("&152=50000&"),
        "a value the script sets replaces a refused one, and its reason goes: " + JSON.stringify(stepped));
  const afterStep = asked.length;
  await page.$eval(field, (f) => { f.focus(); f.select(); });
  await page.keyboard.type("30000");
  check(asked.slice(afterStep).length === 0, "a good value is not sent while it is being typed");
  await page.keyboard.press("Enter");
  await settled(page);
  check(asked.slice(afterStep).length === 1 && ("&" + (await shownValues()) + "&").includes("&152=30000&") &&
        (await controls("152")).reasons === "", "Enter sends it, once: " + asked.slice(afterStep).join(" "));

  // The slider's ends edited on the page; the slider, live, reaches the new end.
  const ends = async (low, high) => {
    for (const [which, text] of [["low", low], ["high", high]]) {
      await page.$eval(`[data-var="152"] .${which}`, (e) => { e.focus(); e.select(); });
      await page.keyboard.type(text);
    }
  };
  await ends("20000", "abc");
  const bad = await controls("152");
  check(bad.slider === "20000..90000" && bad.reasons !== "",
        "an end that is not a number leaves the slider as the last good ends set it, and says why: " + bad.slider + ", " + bad.reasons);
  await ends("20000", "60000");
  await page.focus('[data-var="152"] input[type=range]');
  await page.keyboard.press("End");
  await settled(page);
  check((await controls("152")).slider === "20000..60000" && ("&" + (await shownValues()) + "&").includes("&152=60000&"),
        "the slider's ends edited on the page, the slider at its new end is drawn: " + (await shownValues()));

  // The page judges a value as the viewer does, in its words, whatever the text.
  const texts = ["", "+", "-", ".", "5e", "5e+", "0x10", "1,5", "45 000", "infinity", "1e999", "-1e999",
                 "1e-999", ".5", "5.", "+6.5E4", "-inf", "NaN", "+nan"];
  const differ = [];
  for (const text of texts) {
    const answer = await fetch(viewer.url + "layers?window=0&152=" + encodeURIComponent(text));
    const server = answer.status === 200 ? null : (await answer.text()).trim();
    const judged = await page.evaluate((t) => valueProblem("152", t), text);
    if (judged !== server) differ.push(JSON.stringify(text) + ": page " + judged + ", viewer " + server);
  }
  check(differ.length === 0, `the page refuses exactly what the viewer refuses, with its reason (${texts.length} texts)` +
        (differ.length ? ": " + differ.join("; ") : ""));
  check(problems.length === 0, "the page raised no error" + (problems.length ? ": " + problems.join("; ") : ""));
  await stopViewer(viewer);
  await page.close();
}

const textOf = (page, id) => page.evaluate((i) => { const el = document.getElementById(i); return el ? el.textContent : null; }, id);

// A panel of its own at two units a pixel, for the edges of editing: a resize of a gauge of its
// default size, a gauge dragged wholly out of the window and grabbed again, windows without their
// bitmap, and a viewer that stops answering.
async function editingEdges(browser) {
  const folder = join(scratch, "Aircraft", "Edges", "Panel");
  mkdirSync(folder, { recursive: true });
  copyFileSync(bitmap, join(folder, "panel.bmp"));
  const file = join(folder, "panel.cfg");
  const lines = ["[Window Titles]", "Window00=Main", "Window01=Gone", "Window02=None", "",
                 "[Window00]", "file=panel.bmp", "size_mm=1600", "gauge00=Ostlin, 200, 200", "gauge01=Verrack, 900, 100, 400", "",
                 "[Window01]", "file=gone.bmp", "", "[Window02]", "size_mm=100", ""];
  writeFileSync(file, lines.join("\r\n"));
  const viewer = await startViewer(["Aircraft/Edges/Panel/panel.cfg"]);
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  await page.setViewport({ width: 1400, height: 760 });
  await page.goto(viewer.url);
  await settled(page);

  // One unit wider is one unit wider: 57 x 114 units, drawn 29 x 57 pixels, becomes 58 x 114.
  await page.focus('[data-gauge="gauge00"]');
  await page.keyboard.down("Alt");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.up("Alt");
  const wider = await lineOf(page, "gauge00");
  check(wider === "gauge00=Ostlin, 200, 200, 58, 114", "a gauge of its default size resized by a unit grows by a unit: " + wider);
  await page.keyboard.press("Escape");
  await settled(page);

  // Dragged wholly off the window's top left, then found in the room around the window (the pane
  // scrolled there as a person would), grabbed and brought back to where it was.
  const start = await boxOf(page, "gauge00");
  await drag(page, { x: start.x + 10, y: start.y + 10 }, -150, -160);
  await settled(page);
  const away = await lineOf(page, "gauge00");
  await page.$eval("#pane", (pane) => { pane.scrollLeft = 0; pane.scrollTop = 0; });
  const off = await boxOf(page, "gauge00");
  const grabbed = await page.evaluate((x, y) => { const el = document.elementFromPoint(x, y); return el && el.closest("[data-gauge]") ? el.closest("[data-gauge]").dataset.gauge : null; },
                                      off.x + off.width / 2, off.y + off.height / 2);
  check(away === "gauge00=Ostlin, -100, -120" && grabbed === "gauge00",
        `a gauge dragged out of the window's top left can be grabbed where it is drawn (${away}; under the pointer: ${grabbed})`);
  await page.screenshot({ path: screenshot.replace(/\.png$/, "_outside.png") });
  await drag(page, { x: off.x + 10, y: off.y + 10 }, 150, 160);
  await settled(page);
  const back = await lineOf(page, "gauge00");
  check(back === "gauge00=Ostlin, 200, 200" && !(await page.$eval('[data-gauge="gauge00"]', (el) => el.classList.contains("moved"))),
        "grabbed outside the window and dragged back, it is where it was, no move: " + back);

  // A window whose bitmap is missing says so, and why, where its size would be.
  for (const [number, title, wanted] of [["1", "Gone", /^no bitmap: .*gone\.bmp/], ["2", "None", /^no bitmap: the window has no file= line$/]]) {
    await page.select("#picker", number);
    await waitFor(page, (t) => document.getElementById("name").textContent === t, 5000, title);
    const size = await textOf(page, "size");
    check(wanted.test(size) && !size.includes("0 \u00d7 0"), `window ${number} without its bitmap says why: ${size}`);
  }
  await page.select("#picker", "0");
  await waitFor(page, () => document.querySelectorAll("[data-gauge]").length === 2, 5000);
  await settled(page);

  // A viewer only slow to give the state (as when a worker starts on a busy machine) still answers:
  // the page's state requests held back 8 s here, past the 5 s a state may take before the page
  // asks whether the viewer answers at all.
  await page.evaluate(() => {
    const real = window.fetch;
    window.stateHeldMs = 8000;
    window.fetch = (url, options) => String(url).startsWith("/state.json") && window.stateHeldMs
      ? new Promise((resolve) => setTimeout(resolve, window.stateHeldMs)).then(() => real(url, options))
      : real(url, options);
  });
  const slowTold = await waitFor(page, () => document.body.dataset.answers === "false", 10000);
  await page.evaluate(() => { window.stateHeldMs = 0; });
  await settled(page);
  check(slowTold === null, "a viewer slow to give the state is not told as one that does not answer: " + await textOf(page, "silent"));

  // A viewer stopped (SIGSTOP to its Wine processes, which then answer nothing) refuses moves and
  // says so until it answers again; one ended refuses them too.
  const group = Number(execFileSync("pgrep", ["-P", String(viewer.child.pid)]).toString().trim().split("\n")[0]);
  const tries = async () => {
    const box = await boxOf(page, "gauge01");
    await drag(page, { x: box.x + 20, y: box.y + 20 }, 15, 10);
    await page.focus('[data-gauge="gauge01"]');
    await page.keyboard.press("ArrowDown");
    return lineOf(page, "gauge01");
  };
  process.kill(-group, "SIGSTOP");
  let told = null, refused = "", after = "";
  try {
    told = await waitFor(page, () => !document.getElementById("silent").hidden && document.body.dataset.answers === "false", 20000);
    refused = await tries();
  } finally {
    process.kill(-group, "SIGCONT");
  }
  check(told !== null && refused === "gauge01=Verrack, 900, 100, 400",
        `a stopped viewer is told and the gauges cannot be moved: ${refused}; ${await textOf(page, "silent")}`);
  const answering = await waitFor(page, () => document.getElementById("silent").hidden && document.body.dataset.answers === "true", 15000);
  after = await tries();
  check(answering !== null && after === "gauge01=Verrack, 930, 121, 400", "once it answers again, the gauges move: " + after);
  await page.keyboard.press("Escape");
  await settled(page);
  await stopViewer(viewer);
  const ended = await waitFor(page, () => document.body.dataset.answers === "false", 10000);
  check(ended !== null && (await tries()) === "gauge01=Verrack, 900, 100, 400", "an ended viewer refuses moves too");
  check(problems.length === 0, "the page raised no error" + (problems.length ? ": " + problems.join("; ") : ""));
  await page.close();
}

// A panel borrowed through alias=, written in another case than the disk's: the page names the
// file its lines are numbered in and a save writes, as the disk spells it, before the save.
async function borrowedPanel(browser) {
  const borrower = join(scratch, "Aircraft", "Borrower", "Panel");
  mkdirSync(borrower, { recursive: true });
  writeFileSync(join(borrower, "panel.cfg"), "[fltsim]\r\nalias=EDGES\\PANEL\r\n[Window00]\r\nfile=mine.bmp\r\n");
  const lent = join(scratch, "Aircraft", "Edges", "Panel", "panel.cfg");
  const before = readFileSync(lent, "latin1");
  const viewer = await startViewer(["Aircraft/Borrower/Panel/panel.cfg"]);
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 760 });
  await page.goto(viewer.url);
  await settled(page);
  const shown = { cfg: await textOf(page, "cfg"), borrowed: await textOf(page, "borrowed"), target: await textOf(page, "target") };
  check(shown.cfg === "Aircraft/Edges/Panel/panel.cfg" && shown.borrowed === "borrowed through alias= of Aircraft/Borrower/Panel/panel.cfg" &&
        shown.target === "Save writes Aircraft/Edges/Panel/panel.cfg, the file panel.cfg borrows",
        "the header and the Save button name the borrowed file, as the disk spells it: " + JSON.stringify(shown));
  const numbered = await page.$eval('[data-line="gauge00"]', (li) => li.textContent);
  const passedOver = await page.$$eval("#findings button", (list) => list.map((b) => b.textContent).filter((t) => t.includes("passed over")));
  check(/^\s*9  gauge00=/.test(numbered) && passedOver.length === 1 && passedOver[0].startsWith("Aircraft/Borrower/Panel/panel.cfg line 3: "),
        `lines are numbered as the borrowed file's, a finding of the borrowing file names it: ${numbered} | ${passedOver}`);
  await page.focus('[data-gauge="gauge00"]');
  await page.keyboard.press("ArrowRight");
  const said = await save(page);
  check(readFileSync(lent, "latin1") === replaced(before, "gauge00=Ostlin, 200, 200", "gauge00=Ostlin, 201, 200") &&
        said.includes(" to Aircraft/Edges/Panel/panel.cfg"), "the save wrote the file it named: " + said);
  await stopViewer(viewer);
  await page.close();
}

// The page recovering by itself as the files change under it, in a panel of its own: a move
// whose line went is set aside with a note while the other moves still save, a window removed
// gives way to the first, a line changed on both sides is a conflict shown as soon as the file
// is read and settled by the user, and each status line says what is true now.
async function recoveringPage(browser) {
  const folder = join(scratch, "Recover");
  const panelFolder = join(folder, "Aircraft", "Recover", "Panel");
  mkdirSync(join(folder, "Gauges"), { recursive: true });
  mkdirSync(panelFolder, { recursive: true });
  for (const name of ["Verrack", "Right"]) copyFileSync(verrack, join(folder, "Gauges", name + ".gau"));
  for (const name of ["Ostlin", "Standby"]) copyFileSync(ostlin, join(folder, "Gauges", name + ".gau"));
  const panelBmp = join(panelFolder, "panel.bmp");
  copyFileSync(bitmap, panelBmp);
  const file = join(panelFolder, "panel.cfg");
  const fileArg = "Aircraft/Recover/Panel/panel.cfg";
  const onDisk = () => readFileSync(file, "latin1");
  writeFileSync(file, original);
  const drawn = (args = values) => panelPicture(panelsim, fileArg, args, folder);

  const viewer = await startPanelsimView(panelsim, [fileArg, ...values], folder);
  const problems = [];
  const open = async () => {
    const page = await browser.newPage();
    page.on("pageerror", (error) => problems.push(error.message));
    await page.setViewport({ width: 1400, height: 760 });
    await page.goto(viewer.url);
    await settled(page);
    return page;
  };
  const nudge = async (page, key, arrow) => {
    await page.focus(`[data-gauge="${key}"]`);
    await page.keyboard.press(arrow);
  };
  const statusText = (page) => page.$eval("#status", (p) => p.textContent);
  const noteOf = (page, name) => page.$eval(`#set-aside li[data-set-aside="${name}"]`, (li) => li.textContent).catch(() => "");
  // The page's requests held back, or failing as when the network is down.
  const gate = (page) => page.evaluate(() => {
    const fetchNow = window.fetch;
    window.fetch = async (...args) => {
      while (window.held) await new Promise((resolve) => setTimeout(resolve, 20));
      if (window.offline) throw new TypeError("the network is down");
      return fetchNow(...args);
    };
  });
  const toWindow = async (page, number, gauges) => {
    await page.select("#picker", String(number));
    await waitFor(page, (n) => document.querySelectorAll("[data-gauge]").length === n, 5000, gauges);
    await settled(page);
  };

  // A line with an unsaved move broken or deleted in the editor: the page shows the file as it
  // is, sets that move aside with a note naming the line, and the other move still saves. Once
  // the line is back the move can be put back: as it was if the line reads as the page read it,
  // else as a conflict to settle.
  const orphaning = [
    { edit: "its Y made 7O", to: (text) => replaced(text, "gauge02=Ostlin,620,90", "gauge02=Ostlin,620,7O"),
      mend: (text) => replaced(text, "gauge02=Ostlin,620,7O", "gauge02=Ostlin,620,90"), mended: "gauge02=Ostlin,620,90", conflict: false },
    { edit: "its line deleted", to: (text) => replaced(text, "gauge02=Ostlin,620,90\r\n", ""),
      mend: (text) => replaced(text, "gauge03=", "gauge02=Ostlin,600,80 // again\r\ngauge03="), mended: "gauge02=Ostlin,600,80 // again",
      conflict: true },
  ];
  for (const row of orphaning) {
    writeFileSync(file, original);
    const page = await open();
    const box = await boxOf(page, "gauge02");
    await drag(page, { x: box.x + 10, y: box.y + 10 }, 12, 6);
    await nudge(page, "gauge00", "ArrowRight");
    await settled(page);
    const theirs = row.to(original);
    writeFileSync(file, theirs);
    const shown = await waitFor(page, () => !document.querySelector('[data-line="gauge02"]') &&
                                            document.querySelector('#set-aside li[data-set-aside="gauge02"]') !== null, 10000);
    const note = await noteOf(page, "gauge02");
    check(shown !== null && note.includes("[Window00] gauge02 is no longer a gauge line of the file") &&
          note.includes("made on: gauge02=Ostlin,620,90"),
          `${row.edit}: the page drops the line and sets its move aside with a note naming it: ${note}`);
    const told = await statusText(page);
    check(!/does not answer|cannot show/.test(told) && (await lineOf(page, "gauge00")) === "gauge00=Verrack, 31, 66",
          `${row.edit}: the other move is still shown, and no failure is claimed: ${told}`);
    const status = await save(page);
    check(/^Saved 1 line of Window00 to /.test(status) && onDisk() === replaced(theirs, "gauge00=Verrack, 30, 66", "gauge00=Verrack, 31, 66"),
          `${row.edit}: the other move saves, the edit made elsewhere kept: ${status}`);
    await settled(page);
    check((await windowDiffers(page, drawn())) === 0, `${row.edit}: the window on screen is what panelsim panel draws of the file`);

    const back = row.mend(onDisk());
    writeFileSync(file, back);
    const offered = await waitFor(page, () => document.querySelector('#set-aside li[data-set-aside="gauge02"] [data-action="put-back"]') !== null, 10000);
    await page.click('#set-aside li[data-set-aside="gauge02"] [data-action="put-back"]').catch(() => {});
    const putBack = await waitFor(page, (conflict) => {
      const li = document.querySelector('[data-line="gauge02"]');
      return li && li.classList.contains("moved") && (li.dataset.conflict === "true") === conflict;
    }, 5000, row.conflict);
    check(offered !== null && putBack !== null && (await noteOf(page, "gauge02")) === "",
          `${row.edit}: the line back, its move is put back` + (row.conflict ? ", a conflict since the line reads otherwise" : ""));
    if (row.conflict) await page.click('[data-line="gauge02"] [data-action="keep-mine"]');
    await save(page);
    check(onDisk() === replaced(back, row.mended, row.mended.replace(/,\d+,\d+/, ",632,96")),
          `${row.edit}: and saved: ${onDisk().split("\r\n").find((l) => l.startsWith("gauge02"))}`);
    await page.close();
  }

  // A file caught half-written is no edit: the moves of the lines and of the window it lacks
  // stay. The page's requests are held from the moment it has seen the cut file until the file
  // is whole again, so that it sees the cut file only once.
  writeFileSync(file, original);
  {
    const page = await open();
    await gate(page);
    await toWindow(page, 1, 1);
    await nudge(page, "gauge00", "ArrowRight");
    await toWindow(page, 0, 4);
    await nudge(page, "gauge02", "ArrowDown");
    await settled(page);
    writeFileSync(file, original.slice(0, original.indexOf("gauge02=Ostlin") + 10));
    const cut = await waitFor(page, () => !document.querySelector('[data-line="gauge02"]'), 10000);
    await page.evaluate(() => { window.held = true; });
    writeFileSync(file, original);
    await page.evaluate(() => { window.held = false; });
    const whole = await waitFor(page, () => document.querySelector('[data-line="gauge02"]')?.textContent.endsWith("gauge02=Ostlin,620,91"), 10000);
    const marks = await page.$$eval("#picker option", (options) => options.map((o) => o.dataset.unsaved));
    check(cut !== null && whole !== null && (await page.$eval("#set-aside", (s) => s.hidden)) && marks.join(" ") === "true true",
          "a file seen half-written sets no move aside: " + (await page.$eval("#set-aside", (s) => s.textContent.trim())) + " " + marks.join(" "));
    const both = await save(page);
    check(/^Saved 2 lines of Window00, Window01 to /.test(both) &&
          onDisk() === replaced(replaced(original, "gauge02=Ostlin,620,90", "gauge02=Ostlin,620,91"), "gauge00=Ostlin, 10, 10", "gauge00=Ostlin, 11, 10"),
          "and both moves save: " + both);
    await page.close();
  }

  // The window on screen removed in the editor: the first is shown with a note, the picker
  // rebuilt, the removed window's move set aside and the other window's saved.
  writeFileSync(file, original);
  const page = await open();
  await nudge(page, "gauge00", "ArrowDown");
  await toWindow(page, 1, 1);
  await nudge(page, "gauge00", "ArrowRight");
  await settled(page);
  const oneWindow = replaced(original.slice(0, original.indexOf("[Window01]")), "Window01=Standby\r\n", "");
  writeFileSync(file, oneWindow);
  const fellBack = await waitFor(page, () => document.querySelectorAll("[data-gauge]").length === 4 &&
                                             document.getElementById("picker").options.length === 1, 10000);
  const windowNote = await noteOf(page, "Window01");
  const moveNote = await noteOf(page, "gauge00");
  check(fellBack !== null && (await page.$eval("#name", (h) => h.textContent)) === "Main Panel" &&
        /Window01 is no longer in panel\.cfg; Window00 is shown instead/.test(windowNote) &&
        /Window01 gauge00: its move was set aside: Window01 is no longer in panel\.cfg\s+made on: gauge00=Ostlin, 10, 10/.test(moveNote),
        `a removed window gives way to the first, with a note naming it and its move set aside: ${windowNote} | ${moveNote}`);
  check(!/does not answer|no such window/.test(await statusText(page)), "and the status claims no failure: " + (await statusText(page)));
  const kept = await save(page);
  check(/^Saved 1 line of Window00 to /.test(kept) && onDisk() === replaced(oneWindow, "gauge00=Verrack, 30, 66", "gauge00=Verrack, 30, 67"),
        "the move of the window left saves: " + kept);
  await settled(page);
  check((await windowDiffers(page, drawn())) === 0, "the window on screen is Window00 as panelsim panel draws it");
  for (const button of await page.$$('#set-aside [data-action="dismiss"]')) await button.click().catch(() => {});
  await waitFor(page, () => document.getElementById("set-aside").hidden, 5000);

  // A line changed in the editor while moved on the page: flagged at once with both versions;
  // Save writes the other window's move and refuses this one's until it is settled.
  writeFileSync(file, original);
  await waitFor(page, () => document.getElementById("picker").options.length === 2, 10000);
  await toWindow(page, 1, 1);
  await nudge(page, "gauge00", "ArrowDown");
  await toWindow(page, 0, 4);
  await nudge(page, "gauge02", "ArrowRight");
  await page.keyboard.press("ArrowRight");
  await settled(page);
  const byHand = replaced(original, "gauge02=Ostlin,620,90", "gauge02=Ostlin,640,95 // placed by hand");
  writeFileSync(file, byHand);
  const flagged = await waitFor(page, () => document.querySelector('[data-line="gauge02"][data-conflict="true"]') !== null, 10000);
  const both = await page.$eval('[data-line="gauge02"]', (li) => li.textContent);
  check(flagged !== null && both.includes("the file's: gauge02=Ostlin,640,95 // placed by hand\n") &&
        both.includes("yours:      gauge02=Ostlin,622,90 // placed by hand\n     (moved from gauge02=Ostlin,620,90)") &&
        (await page.$eval('[data-gauge="gauge02"]', (el) => el.classList.contains("conflict"))),
        "a line changed on both sides is flagged when the file is read, with both versions: " + both);
  const refused = await save(page);
  const withStandby = replaced(byHand, "gauge00=Ostlin, 10, 10", "gauge00=Ostlin, 10, 11");
  check(/^Saved 1 line of Window01 to .*Not saved: Window00: line 11: gauge02 was changed in the file as well as moved here: keep yours or take the file's first$/.test(refused) &&
        onDisk() === withStandby, "Save writes the window without a conflict and names the one with it: " + refused);
  await page.click('[data-line="gauge02"] [data-action="keep-mine"]');
  const settledMine = await waitFor(page, () => !document.getElementById("saved").textContent.includes("Not saved") &&
                                                !document.querySelector("[data-conflict]"), 5000);
  check(settledMine !== null && (await lineOf(page, "gauge02")) === "gauge02=Ostlin,622,90 // placed by hand",
        "keep mine: the move made on the file's line, and the Not saved line goes: " + (await page.$eval("#saved", (p) => p.textContent)));
  const mine = await save(page);
  check(/^Saved 1 line of Window00 to /.test(mine) &&
        onDisk() === replaced(withStandby, "gauge02=Ostlin,640,95 // placed by hand", "gauge02=Ostlin,622,90 // placed by hand"),
        "and Save then writes it: " + mine);

  // Take the file's: the move dropped. A conflict only the save finds (the file changed just
  // before it) is flagged once the state shows it, and its Not saved line goes once settled.
  await nudge(page, "gauge02", "ArrowDown");
  await settled(page);
  const theirs = replaced(onDisk(), "gauge02=Ostlin,622,90 // placed by hand", "gauge02=Ostlin,600,80 // placed by hand");
  writeFileSync(file, theirs);
  await waitFor(page, () => document.querySelector('[data-line="gauge02"][data-conflict="true"]') !== null, 10000);
  await page.click('[data-line="gauge02"] [data-action="take-file"]');
  const taken = await waitFor(page, () => !document.querySelector("[data-conflict]") &&
                                          !document.querySelector('[data-gauge="gauge02"]').classList.contains("moved"), 5000);
  check(taken !== null && (await lineOf(page, "gauge02")) === "gauge02=Ostlin,600,80 // placed by hand" &&
        /^Nothing to save/.test(await save(page)) && onDisk() === theirs, "take the file's: the move dropped, the file as the editor left it");
  await nudge(page, "gauge03", "ArrowRight");
  await settled(page);
  const raced = replaced(theirs, "gauge03=Standby, 700, 70, 63, 126", "gauge03=Standby, 710, 70, 63, 126");
  writeFileSync(file, raced);
  const late = await save(page);
  check(/Not saved: Window00: .*line 12: gauge03 was changed in the file/.test(late) && onDisk() === raced,
        "a conflict found by the save is refused by name: " + late);
  await waitFor(page, () => document.querySelector('[data-line="gauge03"][data-conflict="true"]') !== null, 10000);
  await page.click('[data-line="gauge03"] [data-action="keep-mine"]');
  const gone = await waitFor(page, () => !document.getElementById("saved").textContent.includes("Not saved"), 5000);
  check(gone !== null, "once settled, its Not saved line goes: " + (await page.$eval("#saved", (p) => p.textContent)));
  await save(page);
  check(onDisk() === replaced(raced, "gauge03=Standby, 710, 70,", "gauge03=Standby, 701, 70,"), "and the move kept saves");

  // The status says what is true now: a reload with its time, a failure to answer cleared by
  // the next answer, and each file broken and mended told and then cleared, the window redrawn.
  writeFileSync(file, original);
  const reloadedAt = await waitFor(page, () => /Read again from disk at \d\d:\d\d:\d\d: panel\.cfg changed/.test(document.getElementById("status").textContent), 10000);
  check(reloadedAt !== null, "a reload is said with its time: " + (await statusText(page)));
  await gate(page);
  await page.evaluate(() => { window.offline = true; });
  const lost = await waitFor(page, () => (document.getElementById("silent").textContent +
                                          document.getElementById("status").textContent).includes("The viewer does not answer"), 5000);
  await page.evaluate(() => { window.offline = false; });
  const back = await waitFor(page, () => !(document.getElementById("silent").textContent +
                                           document.getElementById("status").textContent).includes("does not answer"), 5000);
  check(lost !== null && back !== null, "a failure to answer is told, and cleared by the next answer");
  // Whether the window on screen becomes what panelsim panel draws now: a module put back runs in
  // a new worker, which may take a moment.
  const redrawn = async (page) => {
    const png = drawn();
    for (let tries = 0; tries < 100; ++tries) {
      await settled(page);
      if ((await windowDiffers(page, png)) === 0) return true;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    return false;
  };
  const standby = join(folder, "Gauges", "Standby.gau");
  const breakages = [
    { what: "panel.cfg made an alias of itself", where: "#status", told: "the aliases go round in a loop", stale: true,
      undo: () => writeFileSync(file, original), make: () => writeFileSync(file, "[fltsim]\r\nalias=Recover\\Panel\r\n") },
    { what: "the window's bitmap emptied", where: "#status", told: "bitmap cannot be read",
      undo: () => copyFileSync(bitmap, panelBmp), make: () => writeFileSync(panelBmp, "") },
    { what: "a placed module deleted", where: "#findings", told: "line 12: gauge03: no Standby.gau",
      undo: () => copyFileSync(ostlin, standby), make: () => rmSync(standby) },
  ];
  for (const row of breakages) {
    row.make();
    const broken = await waitFor(page, (where, t) => document.querySelector(where).textContent.includes(t), 10000, row.where, row.told);
    const said = await statusText(page);
    check(broken !== null && !said.includes("does not answer"), `${row.what}: told as it is: ` +
          (await page.$eval(row.where, (el) => el.textContent.slice(0, 200))));
    if (row.stale) check(await page.evaluate(() => document.body.dataset.stale === "true"), `${row.what}: the window as last read is shown dimmed`);
    row.undo();
    const mended = await waitFor(page, (where, t) => document.getElementById("status").className !== "bad" &&
                                                     !document.querySelector(where).textContent.includes(t) &&
                                                     document.querySelectorAll("[data-gauge]").length === 4, 10000, row.where, row.told);
    check(mended !== null && (await redrawn(page)),
          `${row.what}, then mended: the status cleared and the window redrawn: ${await statusText(page)}`);
  }
  // A gauge line deleted and put back as it was: its gauge is drawn again.
  writeFileSync(file, replaced(original, "gauge01=Right, 372, 120, 200 // right engine\r\n", ""));
  const without = await waitFor(page, () => !document.querySelector('[data-line="gauge01"]'), 10000);
  await settled(page);
  writeFileSync(file, original);
  const with01 = await waitFor(page, () => document.querySelector('[data-line="gauge01"]') !== null, 10000);
  check(without !== null && with01 !== null && (await redrawn(page)), "a gauge line deleted and put back is drawn again");
  const quiet = await waitFor(page, () => !document.getElementById("status").textContent.includes("Read again"), 20000);
  check(quiet !== null, "a reload is no longer said once it is no longer news");
  check(problems.length === 0, "the page raised no error" + (problems.length ? ": " + problems.join("; ") : ""));
  await stopViewer(viewer);
  await page.close();
}

await runInBrowser("live panel browser test", scratch, async (browser) => {
  await variableControls(browser);
  await unopenedWindow(browser);
  await livePanel(browser);
  await everyWindowsMoves(browser);
  await realPanel(browser);
  await rebuiltModule(browser);
  await editingEdges(browser);
  await borrowedPanel(browser);
  await recoveringPage(browser);
});
