// How soon the site starts, from a cold cache: cold starts in Debian's Chromium, taking turns
// between the sites given (a build before and after a change, on the same loaded machine), and
// the medians of the first frame's start and its picture, the longest frame up to the garage and
// when the garage opened, in ms after the navigation.
//   node tests/web/start-times.mjs RUNS SITE...
import { createRequire } from "node:module";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { serve } from "./server.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const puppeteer = createRequire(join(root, "build/web/npm/package.json"))("puppeteer-core");
const [runs, ...sites] = process.argv.slice(2);
if (!(Number(runs) > 0) || sites.length === 0) {
  console.error("usage: node tests/web/start-times.mjs RUNS SITE...");
  process.exit(2);
}
const GARAGE = 1;

async function start(port) {
  const profile = mkdtempSync(join(tmpdir(), "roadgunner-start-"));
  const args = ["--headless", "--enable-unsafe-swiftshader", `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true, args });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 412, height: 915, isMobile: true, hasTouch: true });
    await page.evaluateOnNewDocument(() => {
      window.frames_ = [];
      let begun = 0;
      Object.defineProperty(window, "Module", { configurable: true, set(m) {
        m.preMainLoop = () => { begun = performance.now(); };
        m.postMainLoop = () => { window.frames_.push([begun, performance.now() - begun]); };
        Object.defineProperty(window, "Module", { value: m, writable: true, configurable: true });
      } });
    });
    await page.goto(`http://127.0.0.1:${port}/?trace`);
    const read = () => page.evaluate((garage) => {
      let opened;
      try {
        opened = Module.FS.readFile("/tmp/trace.jsonl", { encoding: "utf8" }).split("\n")
          .filter((l) => l.includes('"event":"scene"')).map(JSON.parse)
          .find((e) => e.index === garage)?.frame;
      } catch {}
      const f = window.frames_;
      if (!opened || f.length < opened) return null;
      return { first: f[0][0], picture: f[0][0] + f[0][1],
               longest: Math.max(...f.slice(0, opened).map((x) => x[1])), garage: f[opened - 1][0] };
    }, GARAGE);
    for (const end = Date.now() + 60000; Date.now() < end;) {
      const times = await read();
      if (times) return times;
      await new Promise((r) => setTimeout(r, 200));
    }
    throw new Error("the garage did not open in 60 s");
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

const servers = await Promise.all(sites.map((s) => serve(resolve(s), 0)));
const times = sites.map(() => []);
try {
  for (let i = 0; i < Number(runs); i++)
    for (const [k, server] of servers.entries()) times[k].push(await start(server.address().port));
} finally {
  for (const s of servers) s.close();
}
const median = (list, key) => Math.round(list.map((t) => t[key]).sort((a, b) => a - b)[list.length >> 1]);
for (const [k, site] of sites.entries()) {
  const t = times[k];
  console.log(`${site}: first frame ${median(t, "first")}, its picture ${median(t, "picture")}, ` +
    `the longest frame ${median(t, "longest")}, the garage ${median(t, "garage")} (medians of ${t.length})`);
}
