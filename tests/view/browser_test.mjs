// panelsim view in a real browser (Debian's chromium, driven by puppeteer-core): what a gauge's
// author does with the page, each time checking that the frame on screen is pixel for pixel what
// `panelsim show` draws for the command line the page offers. Reports, without judging them,
// the time from a change in the page to its frame on screen and the server's time per frame.
//
// node browser_test.mjs PANELSIM VERRACK.gau OSTLIN.gau FAULT_ON_DRAW.gau SCREENSHOT.png
// (BROWSER=firefox runs the same in Firefox, at $FIREFOX or /usr/bin/firefox-esr.)
import { execFileSync } from "node:child_process";
import { request as httpRequest, Agent } from "node:http";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";
import { check, differingPixels, runInBrowser, startViewer as startPanelsimView, stopViewer } from "./browser_support.mjs";

const [panelsim, verrack, ostlin, faultOnDraw, screenshot] = process.argv.slice(2);
const scratch = mkdtempSync(join(tmpdir(), "panelsim-view-"));
const startViewer = (args, cwd) => startPanelsimView(panelsim, args, cwd);

// GET from a viewer outside any browser: status, headers and body.
function get(url, agent) {
  return new Promise((resolve, reject) => {
    httpRequest(url, { agent }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
      response.on("error", reject);
    }).on("error", reject).end();
  });
}

// `panelsim trace ARGS`'s lines for each update, by update number.
function traceUpdates(args, cwd) {
  const out = execFileSync(panelsim, ["trace", ...args], { cwd, encoding: "utf8" });
  const updates = new Map();
  for (const line of out.split("\n")) {
    const match = line.match(/^update (\d+) /);
    if (match) updates.set(Number(match[1]), [...(updates.get(Number(match[1])) || []), line]);
  }
  return updates;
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
// Waits until the frame of the settings on screen is the one shown (or refused).
async function settled(page) {
  // Polled by time: a page behind another gets no animation frames to poll by.
  await page.waitForFunction(() => document.body.dataset.busy === "false" && document.getElementById("frame").dataset.query,
                             { timeout: 20000, polling: 50 });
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
  const own = (address) => address.startsWith(url) || address.startsWith("data:") || address.startsWith("blob:" + url.slice(0, -1));
  page.on("request", (request) => { if (!own(request.url())) outside.push(request.url()); });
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

  // Change to frame on screen, over 200 changes, and the server's own time per frame, at zoom 1
  // and at zoom 8: the page enlarges the frame, the server draws it at scale 1 either way.
  const timings = await changeTimes(page);
  const latencies = timings.latencies.sort((a, b) => a - b);
  const [server, draw, png] = [timings.server, timings.draw, timings.png].map((list) => list.sort((a, b) => a - b));
  console.log(`report: change to frame on screen over ${latencies.length} changes: median ${quantile(latencies, 0.5).toFixed(1)} ms, ` +
              `95th percentile ${quantile(latencies, 0.95).toFixed(1)} ms (aim: 30 ms, 60 ms)`);
  console.log(`report: server time per /frame.png at scale 1, Verrack, over ${server.length} frames: median ` +
              `${quantile(server, 0.5).toFixed(2)} ms, 95th percentile ${quantile(server, 0.95).toFixed(2)} ms (aim: median 3 ms); ` +
              `of which update and draw ${quantile(draw, 0.5).toFixed(2)} ms, PNG encoding ${quantile(png, 0.5).toFixed(2)} ms (medians)`);
  await page.select("#zoom", "8");
  await settled(page);
  const zoomed = await changeTimes(page);
  const zoomedLatencies = zoomed.latencies.sort((a, b) => a - b);
  console.log(`report: at zoom 8, change to frame on screen: median ${quantile(zoomedLatencies, 0.5).toFixed(1)} ms, ` +
              `95th percentile ${quantile(zoomedLatencies, 0.95).toFixed(1)} ms; server time median ` +
              `${quantile(zoomed.server.sort((a, b) => a - b), 0.5).toFixed(2)} ms (aim: as at zoom 1)`);
  check(zoomed.scales.every((scale) => scale === "") && timings.scales.every((scale) => scale === ""),
        "at zoom 1 and zoom 8 alike the page asks for frames at scale 1");
  await page.select("#zoom", "1");
  await settled(page);
  check(latencies.length === 200, "200 changes each reached the screen");

  await serverFigures(viewer);

  // Named from the variables file beside the module.
  check((await page.$eval('label[for="var-152"]', (e) => e.textContent)) === "manifold pressure, inHg/1000 (152)",
        "variable 152 is named and given its unit from variables.txt");

  // A value the server refuses: its reason beside the field, the last good frame kept, and the
  // command line box still that frame's.
  await typeInto(page, field("152"), "45000");
  await settled(page);
  const goodCommand = await page.$eval("#command", (e) => e.textContent);
  for (const [typed, reason] of [["abc", "variable 152: 'abc' is not a number"], ["1e999", "is out of range"]]) {
    // Pasted whole: typed a key at a time, "1" of "1e999" would be a value drawn.
    await page.$eval(field("152"), (e, text) => { e.value = text; e.dispatchEvent(new Event("input", { bubbles: true })); }, typed);
    await settled(page);
    const shownReason = await page.$eval('[data-var="152"] .reason', (e) => e.textContent);
    check(shownReason.includes(reason), `typing ${typed}: the server's reason stands beside the field: "${shownReason}"`);
    check((await page.$eval("#command", (e) => e.textContent)) === goodCommand, `typing ${typed}: the command line box keeps the last frame's command`);
    const differ = await differingPixels(page, runShownCommand(goodCommand, viewer.cwd));
    check(differ === 0, `typing ${typed}: the last good frame stays on screen (${differ} pixels differ)`);
  }
  await typeInto(page, field("152"), "45000");
  await settled(page);
  check((await page.$eval('[data-var="152"] .reason', (e) => e.textContent)) === "", "a value taken clears the reason");

  // Stepping over the widest span stays finite, and the server takes every value it makes.
  await typeInto(page, `[data-var="128"] .low`, "-1e308");
  await typeInto(page, `[data-var="128"] .high`, "1e308");
  await typeInto(page, field("128"), "1e308");
  for (const control of ['[data-var="128"] .step-up', '[data-var="128"] .step-up', '[data-var="128"] .step-down']) await page.click(control);
  await page.focus(field("128"));
  await page.keyboard.press("ArrowUp");
  await settled(page);
  const stepped = await valueOf(page, field("128"));
  check(Number.isFinite(Number(stepped)) && (await page.$eval('[data-var="128"] .reason', (e) => e.textContent)) === "",
        `stepping from 1e308 across a span of -1e308 to 1e308 gives a value the server takes: ${stepped}`);
  await typeInto(page, field("128"), "0");

  // End reaches the slider's end, which is no whole number of its steps from the start.
  await typeInto(page, `[data-var="136"] .high`, "65535");
  await page.focus(slider("136"));
  await page.keyboard.press("End");
  check((await valueOf(page, field("136"))) === "65535", "End on the slider reaches 65535");
  await page.keyboard.press("Home");
  check((await valueOf(page, field("136"))) === "0", "Home on the slider reaches 0");
  await settled(page);
  for (const [selector, text] of [['[data-var="128"] .low', "-4000"], ['[data-var="128"] .high', "4000"], ['[data-var="136"] .high', "6000"]])
    await typeInto(page, selector, text);

  await twoPagesAtOnce(browser, viewer, page);

  // At zoom 3 in a 1280-pixel window the controls stay beside the gauge, which scrolls in its pane.
  await page.setViewport({ width: 1280, height: 800 });
  await page.select("#zoom", "3");
  await settled(page);
  const [pane, controls] = await Promise.all(["#pane", "#controls"].map(async (id) => (await page.$(id)).boundingBox()));
  check(controls.x >= pane.x + pane.width && controls.y < pane.y + pane.height,
        `at zoom 3 the controls stand beside the frame's pane (pane ${Math.round(pane.x)}+${Math.round(pane.width)}, controls at ${Math.round(controls.x)},${Math.round(controls.y)})`);
  await page.screenshot({ path: screenshot.replace(/\.png$/, "-zoom3.png") });
  await page.select("#zoom", "1");
  await settled(page);

  await typeInto(page, field("152"), "45000");
  await settled(page);
  await page.setViewport({ width: 1400, height: 540 });
  await page.$eval(field("152"), (e) => e.blur());
  await page.screenshot({ path: screenshot });
  check(page.outsideRequests.length === 0, "the page asked nothing of any other address: " + page.outsideRequests.join(" "));

  // Stopped with the page open: the page keeps the last frame and says so.
  const stopped = await stopViewer(viewer);
  check(stopped.code === 0 && stopped.output.includes("panelsim: stopped; Verrack.gau released"),
        `Ctrl-C releases the gauge and ends the viewer (exit ${stopped.code}): ${stopped.output.trim()}`);
  // Untouched, the page finds it out by itself.
  await page.waitForFunction(() => document.body.dataset.stopped === "true", { timeout: 20000, polling: 50 });
  const [status, width] = await page.evaluate(() => [document.getElementById("status").textContent, document.getElementById("frame").naturalWidth]);
  check(status.includes("The viewer has stopped") && width > 0, `the stopped viewer's page keeps its frame (${width} wide) and says: ${status}`);
  await page.close();
}

// Two pages on one viewer, changing their values at the same time: each shows its own frame's
// element values and calls, never the other's.
// 200 changes of variable 152 by its slider, each waited for on screen (the frame's data-values
// naming the value, then the animation frame that paints it), and the server's own times.
async function changeTimes(page) {
  return page.evaluate(async () => {
    const frame = document.getElementById("frame");
    const input = document.querySelector('[data-var="152"] .slider');
    performance.clearResourceTimings();
    performance.setResourceTimingBufferSize(1000);
    const latencies = [];
    for (let i = 0; i < 200; ++i) {
      const value = String(10000 + ((i * 2770) % 60000));
      const shown = new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          if (("&" + frame.dataset.values + "&").includes("&152=" + value + "&")) { observer.disconnect(); resolve(); }
        });
        observer.observe(frame, { attributes: true, attributeFilter: ["data-values"] });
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
    const scales = frames.map((e) => new URL(e.name).searchParams.get("scale") ?? "");
    return { latencies, server: server("frame"), draw: server("draw"), png: server("png"), scales };
  });
}

async function twoPagesAtOnce(browser, viewer, first) {
  const second = await openPage(browser, viewer.url);
  const own = [[first, "46700"], [second, "18840"]];
  const readings = new Map(own.map(([, value]) => {
    const lines = traceUpdates([verrack, "--set", "152=" + value], viewer.cwd).get(0);
    return [value, lines.find((line) => line.includes("value of")).split(" = ")[1]];
  }));
  await Promise.all(own.map(([page, value]) => page.evaluate(async (mine) => {
    const field = document.querySelector('[data-var="152"] .value');
    for (let i = 0; i < 30; ++i) {
      field.value = i % 2 ? mine : String(10000 + i * 1000);
      field.dispatchEvent(new Event("input", { bubbles: true }));
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    field.value = mine;
    field.dispatchEvent(new Event("input", { bubbles: true }));
  }, value)));
  for (const [page, value] of own) {
    await settled(page);
    const table = await page.$eval("#elements tbody", (e) => e.textContent);
    const trace = await page.$eval("#trace", (e) => e.textContent);
    check(table.includes("needle" + readings.get(value)), `two pages at once: the page at 152=${value} shows its own reading ${readings.get(value)}: ${table}`);
    check(trace.includes("value of needle") && trace.endsWith("DrawElements(0x10002080) -> 1") &&
          trace.includes("= " + readings.get(value)), `two pages at once: the page at 152=${value} shows its own frame's calls`);
    await expectFrameIsShow(page, viewer, `two pages at once, 152=${value}`, ["--set 152=" + value]);
  }
  await second.close();
}

// Frames per second and the server's time per frame, one client alone and eight together.
async function serverFigures(viewer) {
  const round = async (clients, frames) => {
    const timings = [];
    const start = performance.now();
    await Promise.all([...Array(clients).keys()].map(async (c) => {
      const agent = new Agent({ keepAlive: true, maxSockets: 1 });
      for (let i = 0; i < frames; ++i) {
        const answer = await get(`${viewer.url}frame.png?152=${10000 + ((i * 2770 + c * 977) % 60000)}`, agent);
        const frame = /frame;dur=([\d.]+)/.exec(answer.headers["server-timing"] || "");
        if (answer.status === 200 && frame) timings.push(Number(frame[1]));
      }
      agent.destroy();
    }));
    const seconds = (performance.now() - start) / 1000;
    timings.sort((a, b) => a - b);
    return { rate: timings.length / seconds, median: quantile(timings, 0.5), count: timings.length };
  };
  const one = await round(1, 200), eight = await round(8, 50);
  console.log(`report: one client: ${one.rate.toFixed(0)} frames/s, server time per frame median ${one.median.toFixed(2)} ms; ` +
              `eight clients together: ${eight.rate.toFixed(0)} frames/s, median ${eight.median.toFixed(2)} ms (waiting for the module included)`);
  check(one.count === 200 && eight.count === 400, "every frame of one client and of eight together was drawn");
}

// A script that sets only variables the gauge does not read: a warning on the page and on stderr.
async function unreadScriptSession(browser) {
  const script = join(scratch, "unread.txt");
  writeFileSync(script, "0 349=18000\n");
  const viewer = await startViewer([verrack, "--script", script], scratch);
  const page = await openPage(browser, viewer.url);
  const warning = "sets variable 349, which Verrack.gau does not read (it reads 152, 128 and 136)";
  const shown = await page.$eval("#warnings", (e) => e.textContent);
  check(shown.includes(warning), `a script of variables the gauge does not read is warned of on the page: ${shown}`);
  check(viewer.errors().includes("panelsim view: warning: " + script + " " + warning), `and on stderr: ${viewer.errors()}`);
  await page.close();
  await stopViewer(viewer);
}

// TERM while a frame is being drawn: that frame is answered whole, then the gauge released as
// Ctrl-C releases it; HUP (the terminal closed) likewise.
async function signalSession() {
  const slow = await startViewer([faultOnDraw], scratch);
  const answer = get(`${slow.url}frame.png?1=3`);
  await new Promise((resolve) => setTimeout(resolve, 300));
  const stopped = stopViewer(slow, "SIGTERM");
  const frame = await answer.catch((error) => ({ status: 0, body: Buffer.from(String(error)) }));
  check(frame.status === 200 && frame.body.subarray(1, 4).toString() === "PNG" && frame.body.subarray(-8, -4).toString() === "IEND",
        `SIGTERM while a frame is drawn: the frame is answered whole (status ${frame.status}, ${frame.body.length} bytes)`);
  const termed = await stopped;
  check(termed.code === 0 && termed.output.includes("panelsim: stopped; FaultOnDraw.gau released"),
        `SIGTERM releases the gauge and ends the viewer (exit ${termed.code}): ${termed.output.trim()}`);

  const idle = await startViewer([verrack], scratch);
  const hung = await stopViewer(idle, "SIGHUP");
  check(hung.code === 0 && hung.output.includes("panelsim: stopped; Verrack.gau released"),
        `SIGHUP releases the gauge and ends the viewer (exit ${hung.code}): ${hung.output.trim()}`);
}

// A long status (a rebuild that cannot be loaded, naming a long path) wraps inside its box under
// the frame at every zoom: the column does not widen, the side panel stays where it stood.
async function longStatusSession(browser) {
  const copy = join(scratch, "AModuleWithANameLongEnoughToMakeItsMessagesRunPastAnyColumn.gau");
  writeFileSync(copy, readFileSync(verrack));
  const viewer = await startViewer([copy], scratch);
  const page = await openPage(browser, viewer.url);
  await page.setViewport({ width: 1280, height: 800 });
  const layout = () => page.evaluate(() => {
    const box = (id) => { const { left, right } = document.getElementById(id).getBoundingClientRect(); return { left, right }; };
    const status = document.getElementById("status");
    return { side: Math.round(box("side").left), view: box("view"), status: box("status"),
             overflows: status.scrollWidth > status.clientWidth, text: status.textContent };
  });
  const statusSays = (start) => page.waitForFunction((text) => document.getElementById("status").textContent.startsWith(text),
                                                     { timeout: 20000, polling: 50 }, start);
  for (let zoom = 1; zoom <= 8; ++zoom) {
    // The module mended and its frame shown at this zoom, then a rebuild cut short.
    if (zoom > 1) {
      writeFileSync(copy, readFileSync(verrack));
      await page.waitForFunction(() => !document.getElementById("status").textContent.startsWith("The rebuilt"),
                                 { timeout: 20000, polling: 50 });
    }
    await page.select("#zoom", String(zoom));
    await settled(page);
    const before = await layout();
    writeFileSync(copy, readFileSync(verrack).subarray(0, 100));
    await statusSays("The rebuilt module cannot be loaded");
    const now = await layout();
    check(now.side === before.side && !now.overflows && now.status.right <= now.view.right + 1,
          `at zoom ${zoom} the long status wraps in its box (side panel at ${now.side}, ${before.side} before; status ` +
          `${Math.round(now.status.left)}..${Math.round(now.status.right)} in ${Math.round(now.view.left)}..${Math.round(now.view.right)})`);
  }
  await page.close();
  await stopViewer(viewer);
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
  // 331 is a switch in variables.txt: a box, off its LOW and on its HIGH.
  await page.click("#var-331");
  await settled(page);
  check((await valueOf(page, field("331"))) === "0" && (await litPixels()) === 0, "the indexer's enable box, cleared, sets 331 to 0 and darkens the lamps");
  await page.click("#var-331");
  await settled(page);
  check((await valueOf(page, field("331"))) === "1" && (await litPixels()) > 0, "ticked again, it sets 331 to 1");

  // Each step is the update trace runs: its calls and values line for line, steps that set
  // nothing included.
  const traced = traceUpdates([ostlin, "--set", "331=1", "--set", "349=24000", "--script", script], scratch);
  let differing = [];
  for (let k = 0; k <= 8; ++k) {
    await page.click("#step");
    await page.waitForFunction((n) => document.getElementById("trace").dataset.update === String(n) &&
                                     document.body.dataset.busy === "false", { timeout: 20000, polling: 50 }, k);
    const shown = (await page.$eval("#trace", (e) => e.textContent)).split("\n");
    if (shown.join("\n") !== traced.get(k).join("\n")) differing.push(`update ${k}: ${shown.join(" | ")} against ${traced.get(k).join(" | ")}`);
    if (k === 0) {
      check((await valueOf(page, field("349"))) === "18000" && (await valueOf(page, field("60"))) === "0",
            "the script's first step sets its update-0 values");
      await expectFrameIsShow(page, viewer, "script update 0", ["--set 349=18000", "--set 331=1", "--set 60=0"]);
    }
    if (k === 4) {
      check((await valueOf(page, field("349"))) === "23500", "four steps later update 4 has set 23500");
      await expectFrameIsShow(page, viewer, "script update 4", ["--set 349=23500"]);
    }
  }
  check(differing.length === 0 && traced.size === 9, "stepped through, the script's updates are trace --script's, line for line: " + differing.join("; "));
  check((await page.$eval("#script-position", (e) => e.textContent)) === "update 8 of 0 to 8", "the page says which update it is at");
  await page.click("#rewind");
  await page.click("#play");
  await page.waitForFunction(() => document.getElementById("step").disabled, { timeout: 20000, polling: 50 });
  check((await valueOf(page, field("349"))) === "26000" && (await valueOf(page, field("60"))) === "1",
        "played to its end, the script has set its last values");
  await expectFrameIsShow(page, viewer, "script played to its end", ["--set 349=26000", "--set 60=1"]);

  // Stopped while the page is still open, holding its connections.
  const stopped = await stopViewer(viewer);
  check(stopped.code === 0 && stopped.output.includes("panelsim: stopped; Ostlin.gau released"),
        `Ctrl-C with the page open releases the gauge and ends the viewer (exit ${stopped.code})`);
  await page.close();
}

await runInBrowser("browser test", scratch, async (browser) => {
  await verrackSession(browser);
  await ostlinSession(browser);
  await unreadScriptSession(browser);
  await longStatusSession(browser);
  await signalSession();
});
