// panelsim view in a real browser (Debian's chromium, driven by puppeteer-core): what a gauge's
// author does with the page, each time checking that the frame on screen is pixel for pixel what
// `panelsim show` draws for the command line the page offers. Reports, without judging them,
// the time from a change in the page to its frame on screen and the server's time per frame.
//
// node browser_test.mjs PANELSIM VERRACK.gau OSTLIN.gau SCREENSHOT.png
// (BROWSER=firefox runs the same in Firefox, at $FIREFOX or /usr/bin/firefox-esr.)
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";
import puppeteer from "puppeteer-core";

const [panelsim, verrack, ostlin, screenshot] = process.argv.slice(2);
const scratch = mkdtempSync(join(tmpdir(), "panelsim-view-"));
const viewers = new Set();
let failures = 0;

function check(condition, what) {
  console.log((condition ? "ok   " : "FAIL ") + what);
  if (!condition) failures += 1;
}

// `panelsim view ARGS` run in `cwd`, once its first line has said where it listens.
function startViewer(args, cwd) {
  return new Promise((resolve, reject) => {
    const child = spawn(panelsim, ["view", ...args], { cwd, stdio: ["ignore", "pipe", "pipe"] });
    viewers.add(child);
    let out = "", err = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const line = out.match(/^panelsim: viewing (\S+) at (http:\/\/\S+\/)\n/);
      if (line) resolve({ child, cwd, url: line[2], output: () => out });
    });
    child.stderr.on("data", (chunk) => (err += chunk));
    child.on("exit", (code) => { viewers.delete(child); reject(new Error(`view exited ${code}: ${err}`)); });
    setTimeout(() => reject(new Error("view did not say where it listens: " + out + err)), 60000);
  });
}

// Ctrl-C, as a user ends it; resolves with what it printed, or with code null if it has not
// ended within 60 s (as when a connection the browser holds open keeps it waiting for ever):
// the wait only keeps such a viewer from hanging the test, far longer than ending takes.
function stopViewer(viewer) {
  return new Promise((resolve) => {
    const late = setTimeout(() => resolve({ code: null, output: viewer.output() }), 60000);
    viewer.child.on("exit", (code) => { clearTimeout(late); resolve({ code, output: viewer.output() }); });
    viewer.child.kill("SIGINT");
  });
}

// Runs the show command line the page offers where the viewer runs, and returns the PNG it writes.
function runShownCommand(command, cwd) {
  const words = command.split(" ");
  if (words[0] !== "panelsim" || words[1] !== "show" || words.at(-2) !== "-o") throw new Error("not a show command: " + command);
  const out = join(scratch, "show.png");
  execFileSync(panelsim, [...words.slice(1, -1), out], { cwd, stdio: ["ignore", "ignore", "inherit"] });
  return readFileSync(out);
}

// The frame on screen against a PNG, decoded alike by the browser: the count of pixels that
// differ, or -1 when the sizes differ.
async function differingPixels(page, png) {
  return page.evaluate(async (base64) => {
    const pixels = (image) => {
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      return context.getImageData(0, 0, image.width, image.height).data;
    };
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const expected = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const shown = document.getElementById("frame");
    if (shown.naturalWidth !== expected.width || shown.naturalHeight !== expected.height) return -1;
    const a = pixels(shown), b = pixels(expected);
    let differ = 0;
    for (let i = 0; i < a.length; i += 4) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) differ += 1;
    return differ;
  }, png.toString("base64"));
}

// Waits until the frame of the settings on screen is the one shown.
async function settled(page) {
  await page.waitForFunction(() => document.body.dataset.busy === "false" &&
      document.getElementById("frame").dataset.shown === document.getElementById("frame").src, { timeout: 20000 });
}

async function expectFrameIsShow(page, viewer, what, mustSay) {
  await settled(page);
  const command = await page.$eval("#command", (e) => e.textContent);
  for (const words of mustSay) check(command.includes(words), `${what}: the command line says ${words}: ${command}`);
  const differ = await differingPixels(page, runShownCommand(command, viewer.cwd));
  check(differ === 0, `${what}: the frame shown is what show draws (${differ} pixels differ)`);
}

const field = (id) => `[data-var="${id}"] .value`;
const slider = (id) => `[data-var="${id}"] .slider`;
const valueOf = (page, selector) => page.$eval(selector, (e) => e.value);

// Drags the slider's thumb, as a hand does, until the slider reads `target`; where no mouse
// position gives it (Firefox takes whole pixels only), the arrow keys nudge it there. Returns the
// number of nudges.
async function dragSlider(page, id, target) {
  const box = await (await page.$(slider(id))).boundingBox();
  const [min, max, now] = await page.$eval(slider(id), (e) => [Number(e.min), Number(e.max), Number(e.value)]);
  const y = box.y + box.height / 2;
  const xOf = (value) => box.x + 8 + ((value - min) / (max - min)) * (box.width - 16);
  await page.mouse.move(xOf(now), y);
  await page.mouse.down();
  let x = xOf(target) - 4;
  await page.mouse.move(x, y, { steps: 10 });
  for (let tries = 0; tries < 64 && Number(await valueOf(page, slider(id))) < target; ++tries) await page.mouse.move((x += 0.125), y);
  for (let tries = 0; tries < 64 && Number(await valueOf(page, slider(id))) > target; ++tries) await page.mouse.move((x -= 1 / 64), y);
  await page.mouse.up();
  let nudges = 0;
  for (let value; nudges < 100 && (value = Number(await valueOf(page, slider(id)))) !== target; ++nudges)
    await page.keyboard.press(value < target ? "ArrowRight" : "ArrowLeft");
  return nudges;
}

// Replaces the text of a field as a user does: select it all, type.
async function typeInto(page, selector, text) {
  await page.focus(selector);
  await page.$eval(selector, (e) => e.select());
  await page.keyboard.type(text);
}

async function openPage(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1360, height: 820 });
  const outside = [];
  page.on("request", (request) => { if (!request.url().startsWith(url) && !request.url().startsWith("data:")) outside.push(request.url()); });
  page.on("pageerror", (error) => check(false, "the page's script failed: " + error.message));
  await page.goto(url);
  await settled(page);
  page.outsideRequests = outside;
  return page;
}

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

async function verrackSession(browser) {
  // Run beside the module, so the page (and the screenshot) names it as a user would.
  const viewer = await startViewer([basename(verrack), "--range", "152=0:90000"], dirname(verrack));
  const page = await openPage(browser, viewer.url);

  const nudges = await dragSlider(page, "152", 45000);
  check((await valueOf(page, field("152"))) === "45000", `dragging the slider for 152 puts 45000 in its field (${nudges} arrow-key nudges after)`);
  await expectFrameIsShow(page, viewer, "slider dragged to 45000", ["--set 152=45000"]);

  await typeInto(page, field("152"), "30000");
  check(Number(await valueOf(page, slider("152"))) === 30000, "typing 30000 moves the slider to 30000");
  await expectFrameIsShow(page, viewer, "30000 typed in the field", ["--set 152=30000"]);

  // Keyboard alone: arrows in the field step by the slider's step, and on the slider itself.
  await page.keyboard.press("ArrowUp");
  check((await valueOf(page, field("152"))) === "30010", "ArrowUp in the field steps to 30010");
  await page.focus(slider("152"));
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowLeft");
  check((await valueOf(page, field("152"))) === "29990", "ArrowLeft on the slider steps to 29990");
  await expectFrameIsShow(page, viewer, "stepped by keyboard", ["--set 152=29990"]);

  await typeInto(page, field("128"), "nan");
  await expectFrameIsShow(page, viewer, "nan typed for 128", ["--set 128=nan"]);
  await typeInto(page, field("128"), "0");

  // Change to frame on screen, over 200 changes, and the server's own time per frame.
  const timings = await page.evaluate(async () => {
    const frame = document.getElementById("frame");
    const input = document.querySelector('[data-var="152"] .slider');
    performance.clearResourceTimings();
    performance.setResourceTimingBufferSize(1000);
    const latencies = [];
    for (let i = 0; i < 200; ++i) {
      const value = String(10000 + ((i * 2770) % 60000));
      const shown = new Promise((resolve) => {
        const done = () => { if (frame.dataset.shown === frame.src && frame.src.includes("152=" + value + "&")) { frame.removeEventListener("load", done); resolve(); } };
        frame.addEventListener("load", done);
      });
      const start = performance.now();
      input.value = value;
      input.dispatchEvent(new Event("input", { bubbles: true }));
      await shown;
      await new Promise((resolve) => requestAnimationFrame(() => resolve()));
      latencies.push(performance.now() - start);
    }
    const frames = performance.getEntriesByType("resource").filter((e) => e.name.includes("/frame.png"));
    const server = (name) => frames.flatMap((e) => e.serverTiming.filter((t) => t.name === name).map((t) => t.duration));
    return { latencies, server: server("frame"), draw: server("draw"), png: server("png") };
  });
  const latencies = timings.latencies.sort((a, b) => a - b);
  const [server, draw, png] = [timings.server, timings.draw, timings.png].map((list) => list.sort((a, b) => a - b));
  console.log(`report: change to frame on screen over ${latencies.length} changes: median ${quantile(latencies, 0.5).toFixed(1)} ms, ` +
              `95th percentile ${quantile(latencies, 0.95).toFixed(1)} ms (aim: 30 ms, 60 ms)`);
  console.log(`report: server time per /frame.png at scale 1, Verrack, over ${server.length} frames: median ` +
              `${quantile(server, 0.5).toFixed(2)} ms, 95th percentile ${quantile(server, 0.95).toFixed(2)} ms (aim: median 3 ms); ` +
              `of which update and draw ${quantile(draw, 0.5).toFixed(2)} ms, PNG encoding ${quantile(png, 0.5).toFixed(2)} ms (medians)`);
  check(latencies.length === 200, "200 changes each reached the screen");

  await typeInto(page, field("152"), "45000");
  await settled(page);
  await page.setViewport({ width: 1400, height: 540 });
  await page.$eval(field("152"), (e) => e.blur());
  await page.screenshot({ path: screenshot });
  check(page.outsideRequests.length === 0, "the page asked nothing of any other address: " + page.outsideRequests.join(" "));
  await page.close();

  const stopped = await stopViewer(viewer);
  check(stopped.code === 0 && stopped.output.includes("panelsim: stopped; Verrack.gau released"),
        `Ctrl-C releases the gauge and ends the viewer (exit ${stopped.code}): ${stopped.output.trim()}`);
}

async function ostlinSession(browser) {
  const script = join(scratch, "climb.txt");
  writeFileSync(script, "# enable, then up through the states\n0  331=1 60=0 349=18000\n4  349=23500\n8  349=26000 60=1\n");
  const viewer = await startViewer([ostlin, "--set", "331=1", "--set", "349=24000", "--script", script], scratch);
  const page = await openPage(browser, viewer.url);
  const litPixels = () => page.evaluate(() => {
    const frame = document.getElementById("frame");
    const canvas = document.createElement("canvas");
    canvas.width = frame.naturalWidth;
    canvas.height = frame.naturalHeight;
    const context = canvas.getContext("2d");
    context.drawImage(frame, 0, 0);
    const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let lit = 0;
    for (let i = 0; i < data.length; i += 4) if (Math.max(data[i], data[i + 1], data[i + 2]) > 200) lit += 1;
    return lit;
  });

  await expectFrameIsShow(page, viewer, "Ostlin lit", ["--set 349=24000", "--set 331=1"]);
  check((await litPixels()) > 0, "a lamp is lit before the failure");
  await page.focus('[data-fail="1"]');
  await page.keyboard.press(" ");
  await expectFrameIsShow(page, viewer, "failure 1 toggled on", ["--fail 1"]);
  check((await litPixels()) === 0, "with failure 1 the lamps are dark");
  await page.keyboard.press(" ");
  await settled(page);
  check((await litPixels()) > 0, "failure 1 toggled off lights a lamp again");

  await page.click("#step");
  check((await valueOf(page, field("349"))) === "18000" && (await valueOf(page, field("60"))) === "0",
        "the script's first step sets its update-0 values");
  await expectFrameIsShow(page, viewer, "script update 0", ["--set 349=18000", "--set 331=1", "--set 60=0"]);
  for (let k = 1; k <= 4; ++k) { await page.click("#step"); await settled(page); }
  check((await valueOf(page, field("349"))) === "23500", "four steps later update 4 has set 23500");
  await expectFrameIsShow(page, viewer, "script update 4", ["--set 349=23500"]);
  await page.click("#play");
  await page.waitForFunction(() => document.getElementById("step").disabled, { timeout: 20000 });
  check((await valueOf(page, field("349"))) === "26000" && (await valueOf(page, field("60"))) === "1",
        "played to its end, the script has set its last values");
  await expectFrameIsShow(page, viewer, "script played to its end", ["--set 349=26000", "--set 60=1"]);

  // Stopped while the page is still open, holding its connections.
  const stopped = await stopViewer(viewer);
  check(stopped.code === 0 && stopped.output.includes("panelsim: stopped; Ostlin.gau released"),
        `Ctrl-C with the page open releases the gauge and ends the viewer (exit ${stopped.code})`);
  await page.close();
}

// Ended from outside (a test timeout): end the viewers too, which would otherwise serve on.
for (const signal of ["SIGINT", "SIGTERM"])
  process.on(signal, () => { for (const child of viewers) child.kill("SIGKILL"); process.exit(1); });

const browser = process.env.BROWSER === "firefox"
  ? await puppeteer.launch({ browser: "firefox", executablePath: process.env.FIREFOX || "/usr/bin/firefox-esr", headless: true })
  : await puppeteer.launch({
      executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
      headless: true,
      args: [...(process.getuid() === 0 ? ["--no-sandbox"] : []), "--disable-gpu", "--disable-background-networking",
             "--no-first-run", "--disable-sync", "--disable-component-update"],
    });
try {
  await verrackSession(browser);
  await ostlinSession(browser);
} catch (error) {
  check(false, "the browser test stopped: " + (error.stack || error));
} finally {
  await browser.close();
  for (const child of viewers) child.kill("SIGKILL");
  rmSync(scratch, { recursive: true, force: true });
}
console.log(failures ? `browser test: ${failures} checks failed` : "browser test: passed");
process.exit(failures ? 1 : 0);
