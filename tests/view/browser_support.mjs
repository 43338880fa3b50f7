// What the viewers' browser tests share: checks counted as they are printed, `panelsim view`
// started and stopped as a user would, the frame on screen compared with a PNG, and one browser
// run whose viewers and scratch folder are cleaned up however it ends.
import { execFileSync, spawn } from "node:child_process";
import { readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import puppeteer from "puppeteer-core";

const viewers = new Set();
let failures = 0;

// Every viewer still running ended at once, with what it started: the launcher script's Wine
// program and the gauges' workers would otherwise serve on after it.
function killViewers() {
  const children = new Map();
  for (const line of execFileSync("ps", ["-e", "-o", "pid=,ppid="], { encoding: "utf8" }).trim().split("\n")) {
    const [pid, ppid] = line.trim().split(/\s+/).map(Number);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(pid);
  }
  const doomed = [];
  const gather = (pid) => { doomed.push(pid); for (const child of children.get(pid) || []) gather(child); };
  for (const child of viewers) gather(child.pid);
  for (const pid of doomed) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // ended meanwhile
    }
  }
}

export function check(condition, what) {
  console.log((condition ? "ok   " : "FAIL ") + what);
  if (!condition) failures += 1;
}

// `PANELSIM view ARGS` run in `cwd`, once its first line has said where it listens.
export function startViewer(panelsim, args, cwd) {
  return new Promise((resolve, reject) => {
    const child = spawn(panelsim, ["view", ...args], { cwd, stdio: ["ignore", "pipe", "pipe"] });
    viewers.add(child);
    let out = "", err = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const line = out.match(/^panelsim: viewing (\S+) at (http:\/\/\S+\/)\n/);
      if (line) resolve({ child, cwd, url: line[2], output: () => out, errors: () => err });
    });
    child.stderr.on("data", (chunk) => (err += chunk));
    child.on("exit", (code) => { viewers.delete(child); reject(new Error(`view exited ${code}: ${err}`)); });
    setTimeout(() => reject(new Error("view did not say where it listens: " + out + err)), 60000);
  });
}

// What `PANELSIM panel CFG ARGS... -o panel.png` draws, run in `cwd`: the PNG's bytes.
export function panelPicture(panelsim, cfg, args, cwd) {
  const out = join(cwd, "panel.png");
  try {
    execFileSync(panelsim, ["panel", cfg, ...args, "-o", out], { cwd, stdio: ["ignore", "ignore", "ignore"] });
  } catch {
    // Exit 1 for a finding in error; the picture is written all the same.
  }
  return readFileSync(out);
}

// Ctrl-C as a user ends it, or another signal; resolves with what it printed, or with code null
// if it has not ended within 60 s (as when a connection the browser holds open keeps it waiting
// for ever): the wait only keeps such a viewer from hanging the test, far longer than ending takes.
export function stopViewer(viewer, signal = "SIGINT") {
  return new Promise((resolve) => {
    const late = setTimeout(() => resolve({ code: null, output: viewer.output() }), 60000);
    viewer.child.on("exit", (code) => { clearTimeout(late); resolve({ code, output: viewer.output() }); });
    viewer.child.kill(signal);
  });
}

// The count of pixels where the single-gauge viewer's frame, as shown at the page's zoom (each
// pixel a square, as image-rendering: pixelated shows it), differs from `png`, -1 when the sizes
// differ. Drawn in the page, not taken from the screen: a page behind another is not painted.
export async function differingPixels(page, png) {
  return page.evaluate(async (base64) => {
    const pixels = (image, width, height) => {
      const canvas = document.createElement("canvas");
      canvas.width = width;
      canvas.height = height;
      const context = canvas.getContext("2d");
      context.imageSmoothingEnabled = false;
      context.drawImage(image, 0, 0, width, height);
      return context.getImageData(0, 0, width, height).data;
    };
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const expected = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const shown = document.getElementById("frame");
    const zoom = Number(document.getElementById("zoom").value);
    if (!shown.complete || shown.naturalWidth * zoom !== expected.width || shown.naturalHeight * zoom !== expected.height) return -1;
    const a = pixels(shown, expected.width, expected.height), b = pixels(expected, expected.width, expected.height);
    let differ = 0;
    for (let i = 0; i < a.length; i += 4) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) differ += 1;
    return differ;
  }, png.toString("base64"));
}

// The count of pixels where a screenshot of the element `selector` differs from `png`, -1 when
// the sizes differ: both decoded by the browser alike.
async function shownDiffers(page, selector, png) {
  const shot = await (await page.$(selector)).screenshot();
  return page.evaluate(async (shown, wanted) => {
    const pixels = async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const image = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      return { width: image.width, height: image.height, data: context.getImageData(0, 0, image.width, image.height).data };
    };
    const a = await pixels(shown), b = await pixels(wanted);
    if (a.width !== b.width || a.height !== b.height) return -1;
    let differ = 0;
    for (let i = 0; i < a.data.length; i += 4)
      if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2]) differ += 1;
    return differ;
  }, Buffer.from(shot).toString("base64"), png.toString("base64"));
}

// Runs `sessions(browser)` in Debian's chromium (BROWSER=firefox: Firefox, at $FIREFOX or
// /usr/bin/firefox-esr), then ends every viewer left and removes `scratch`; exits 1 if a check
// failed. Ended from outside (a test timeout), it ends the viewers too, which would serve on.
export async function runInBrowser(name, scratch, sessions) {
  for (const signal of ["SIGINT", "SIGTERM"])
    process.on(signal, () => { killViewers(); process.exit(1); });
  const browser = process.env.BROWSER === "firefox"
    ? await puppeteer.launch({ browser: "firefox", executablePath: process.env.FIREFOX || "/usr/bin/firefox-esr", headless: true })
    : await puppeteer.launch({
        executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
        headless: true,
        args: [...(process.getuid?.() === 0 ? ["--no-sandbox"] : []), "--disable-gpu", "--disable-background-networking",
               "--no-first-run", "--disable-sync", "--disable-component-update"],
      });
  try {
    await sessions(browser);
  } catch (error) {
    check(false, "the browser test stopped: " + (error.stack || error));
  } finally {
    await browser.close();
    killViewers();
    rmSync(scratch, { recursive: true, force: true });
  }
  console.log(failures ? `${name}: ${failures} checks failed` : `${name}: passed`);
  process.exit(failures ? 1 : 0);
}

// The count of pixels where a screenshot of the live panel's [data-role="window"] differs from
// `png`, -1 when the sizes differ. The window is taken as a person sees it, with nothing drawn
// over it: as /?outlines=0 shows it.
export async function windowDiffers(page, png) {
  const bare = await page.evaluate(() => { const was = document.body.classList.contains("bare"); document.body.classList.add("bare"); return was; });
  const differ = await shownDiffers(page, '[data-role="window"]', png);
  if (!bare) await page.evaluate(() => document.body.classList.remove("bare"));
  return differ;
}
