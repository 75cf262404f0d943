// The browser build played as a phone's player would: in Debian's Chromium, by touch, with the
// profile kept by the browser across a reload and a restart, a second tab refused, and the
// installed site started again with the network cut.
//   SITE=build/web/site  CHROMIUM=/usr/bin/chromium  SHOTS=docs/web (the pictures it takes)
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { serve } from "./server.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const require = createRequire(join(root, "build/web/npm/package.json"));
const puppeteer = require("puppeteer-core");
const site = resolve(root, process.env.SITE || "build/web/site");
const shots = resolve(root, process.env.SHOTS || "docs/web");
const work = join(root, "build/web/test");

// A phone held upright: CSS pixels, touch, no mouse.
const PHONE = { width: 412, height: 915, deviceScaleFactor: 1, isMobile: true, hasTouch: true };
// Where the garage's buttons are on that screen, in CSS pixels.
const PLAY = [206, 709];
const EASY_1 = [51, 331];
const AD_CLOSE = [381, 121];
// Scenes by build index.
const MENU = 1, BATTLE = 2;

function launch(userDataDir) {
  const args = ["--headless", "--enable-unsafe-swiftshader", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    `--user-data-dir=${userDataDir}`];
  // Chromium will not start as root with its sandbox; users are not root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true, args, protocolTimeout: 120000 });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(what, check, ms = 60000) {
  const start = Date.now();
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() - start > ms) throw new Error(`timed out waiting for ${what}`);
    await sleep(200);
  }
}

// A page of the game that counts its frames and collects its errors.
async function open(browser, url) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  await page.setViewport(PHONE);
  await page.evaluateOnNewDocument(() => {
    window.roadgunnerFrames = 0;
    // The game's main loop calls this before each of its frames.
    Object.defineProperty(window, "Module", {
      configurable: true,
      set(m) {
        m.preMainLoop = () => {
          if (window.roadgunnerFrames++ === 0) window.roadgunnerFirstFrame = performance.now();
        };
        Object.defineProperty(window, "Module", { value: m, writable: true, configurable: true });
      },
    });
  });
  await page.goto(url);
  return { page, errors };
}

// The game's trace, as far as it has come: the events named.
function traced(page, event) {
  return page.evaluate((event) => {
    try {
      return Module.FS.readFile("/tmp/trace.jsonl", { encoding: "utf8" }).split("\n")
        .filter((l) => l.includes(`"event":"${event}"`)).map((l) => JSON.parse(l));
    } catch {
      return [];
    }
  }, event);
}
// The scenes the game has opened, by build index.
async function scenes(page) {
  return (await traced(page, "scene")).map((e) => e.index);
}
// A full-screen advertisement that is up is closed, as a player closes it; true if one was.
async function adShown(page) {
  const ads = (await traced(page, "ad")).filter((e) => e.kind === "interstitial" &&
    (e.action === "shown" || e.action === "closed"));
  return ads.at(-1)?.action === "shown";
}
async function closeAd(page) {
  if (!(await adShown(page))) return false;
  await page.touchscreen.tap(...AD_CLOSE);
  await sleep(300);
  return true;
}

// Frames a second over `ms` of play.
async function fps(page, ms) {
  const before = await page.evaluate(() => [window.roadgunnerFrames, performance.now()]);
  await sleep(ms);
  const after = await page.evaluate(() => [window.roadgunnerFrames, performance.now()]);
  return (after[0] - before[0]) / ((after[1] - before[1]) / 1000);
}

// The profile as the browser keeps it: the database files copied out of the page, read back
// with SQLite's own shell.
async function profileRows(page) {
  const files = await page.evaluate(() => {
    const out = {};
    for (const name of Module.FS.readdir("/save")) {
      if (!name.startsWith("profile.db")) continue;
      const bytes = Module.FS.readFile("/save/" + name);
      let text = "";
      for (let i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      out[name] = btoa(text);
    }
    return out;
  });
  const dir = mkdtempSync(join(work, "profile-"));
  for (const [name, data] of Object.entries(files))
    writeFileSync(join(dir, name), Buffer.from(data, "base64"));
  const rows = execFileSync("sqlite3", [join(dir, "profile.db"),
    "SELECT key || '=' || value FROM profile ORDER BY key"], { encoding: "utf8" });
  rmSync(dir, { recursive: true, force: true });
  return Object.fromEntries(rows.trim().split("\n").map((l) => l.split("=")));
}

// The profile again, as it was kept: every key the same but the play time, which counts on.
function assertKept(now, before) {
  const { TimePlayed: played, ...rest } = now;
  const { TimePlayed: playedBefore, ...restBefore } = before;
  assert.deepEqual(rest, restBefore);
  assert.ok(Number(played) >= Number(playedBefore), `TimePlayed ${played} < ${playedBefore}`);
}

function shot(page, name) {
  mkdirSync(shots, { recursive: true });
  return page.screenshot({ path: join(shots, name) });
}

async function atGarage(page) {
  await until("the garage", async () => {
    await closeAd(page);
    return (await scenes(page)).at(-1) === MENU;
  });
  // The loading screen's closing fade.
  await sleep(1500);
}

test("the game in a browser, by touch, saved by the browser", { timeout: 900000 }, async (t) => {
  rmSync(work, { recursive: true, force: true });
  mkdirSync(work, { recursive: true });
  const userData = join(work, "chromium");
  let server = await serve(site, 0);
  const port = server.address().port;
  const url = `http://127.0.0.1:${port}/?trace`;
  let browser = await launch(userData);
  let tab;
  let played;
  try {
    await t.test("it starts at the garage", async () => {
      tab = await open(browser, url);
      await atGarage(tab.page);
      const first = await tab.page.evaluate(() => window.roadgunnerFirstFrame);
      assert.ok(first > 0, "no frame ran");
      t.diagnostic(`first frame ${Math.round(first)} ms after the navigation`);
      await shot(tab.page, "garage.png");
    });

    await t.test("taps reach Easy 1 and a drag steers through the battle", async () => {
      const { page } = tab;
      await page.touchscreen.tap(...PLAY);
      await sleep(1000);
      await shot(page, "level-select.png");
      await page.touchscreen.tap(...EASY_1);
      await until("the battle", async () => (await scenes(page)).includes(BATTLE));
      await sleep(3000);
      await closeAd(page);
      // One finger down for the whole battle, sweeping across the lower field.
      await page.touchscreen.touchStart(206, 760);
      let rate = 0;
      let step = 0;
      const sweep = async (ms) => {
        // The steering finger comes off to close an advertisement, then goes down again.
        if (await adShown(page)) {
          await page.touchscreen.touchEnd();
          await closeAd(page);
          await page.touchscreen.touchStart(206, 760);
        }
        const end = Date.now() + ms;
        while (Date.now() < end) {
          const x = 206 + 150 * Math.sin(step / 20);
          const y = 700 + 60 * Math.sin(step / 33);
          await page.touchscreen.touchMove(x, y);
          step++;
          await sleep(50);
        }
      };
      await sweep(2000);
      rate = await fps(page, 3000);
      await shot(page, "battle.png");
      const start = Date.now();
      while ((await scenes(page)).at(-1) === BATTLE) {
        assert.ok(Date.now() - start < 600000, "the battle did not end in 10 minutes");
        await sweep(2000);
      }
      await page.touchscreen.touchEnd();
      await sleep(500);
      await closeAd(page);
      t.diagnostic(`${rate.toFixed(1)} frames a second in the battle`);
      assert.ok(rate > 50, `${rate.toFixed(1)} frames a second`);
      await atGarage(page);
      await shot(page, "after-battle.png");
      assert.deepEqual(tab.errors, []);
      // What the battle wrote is in the profile, and synced to the browser's storage.
      played = await profileRows(page);
      const currency = (await traced(page, "profile")).filter((e) => e.key === "Currency");
      assert.equal(Number(played.Currency), currency.at(-1)?.value ?? 0, "the battle's pay");
      await until("the storage sync", () => page.evaluate(() => window.roadgunnerSyncs > 0));
    });

    await t.test("a reload keeps the profile", async () => {
      await tab.page.reload();
      await atGarage(tab.page);
      assertKept(await profileRows(tab.page), played);
    });

    await t.test("a second tab is refused", async () => {
      const second = await open(browser, url);
      await until("the refusal", () => second.page.evaluate(() => window.roadgunnerState === "refused"));
      const text = await second.page.$eval("#message", (e) => e.textContent);
      assert.match(text, /already open in another tab/);
      await shot(second.page, "second-tab.png");
      await second.page.close();
    });

    await t.test("a restarted browser keeps the profile", async () => {
      await browser.close();
      browser = await launch(userData);
      tab = await open(browser, url);
      await atGarage(tab.page);
      assertKept(await profileRows(tab.page), played);
      assert.deepEqual(tab.errors, []);
    });

    await t.test("with the network cut, the installed site starts from its cache", async () => {
      const { page } = tab;
      await page.evaluate(() => navigator.serviceWorker.ready);
      await until("the cached site", () => page.evaluate(async () => {
        const keys = await caches.keys();
        if (keys.length !== 1) return false;
        const cache = await caches.open(keys[0]);
        return (await cache.keys()).length >= 7;
      }));
      await new Promise((r) => { server.closeAllConnections(); server.close(r); });
      await page.reload();
      await atGarage(page);
      assertKept(await profileRows(page), played);
      await shot(page, "offline.png");
    });

    await t.test("a new version of the site replaces the cached one, the profile stays", async () => {
      const { page } = tab;
      const next = join(work, "site-next");
      cpSync(site, next, { recursive: true });
      const worker = join(next, "sw.js");
      writeFileSync(worker, readFileSync(worker, "utf8").replace(/roadgunner-(\w+)/, "roadgunner-$1-next"));
      const [old] = await page.evaluate(() => caches.keys());
      // The same origin: the same port as before.
      server = await serve(next, port);
      await page.reload();
      await atGarage(page);
      await until("the new cache alone", () => page.evaluate(async (old) => {
        const keys = await caches.keys();
        return keys.length === 1 && keys[0] === old + "-next";
      }, old));
      assertKept(await profileRows(page), played);
    });

    await t.test("a turned phone gets the canvas laid out again, sharp", async () => {
      const { page } = tab;
      for (const view of [{ ...PHONE, width: 915, height: 412 }, { ...PHONE, deviceScaleFactor: 2 }]) {
        await page.setViewport(view);
        await sleep(1000);
        const canvas = await page.$eval("#canvas", (c) => [c.width, c.height]);
        assert.deepEqual(canvas, [view.width * view.deviceScaleFactor,
                                  view.height * view.deviceScaleFactor]);
      }
      await shot(page, "garage-hidpi.png");
      assert.deepEqual(tab.errors, []);
    });

    await t.test("the back gesture asks to quit instead of leaving the page", async () => {
      const { page } = tab;
      await page.setViewport(PHONE);
      const before = page.url();
      await page.goBack();
      await sleep(1500);
      assert.equal(page.url(), before);
      assert.equal(await page.evaluate(() => window.roadgunnerState), "running");
      await shot(page, "back-exit-question.png");
    });
  } finally {
    await browser.close();
    server.close();
  }
});
