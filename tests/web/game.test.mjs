// The browser build played as a phone's player would: in Debian's Chromium, by touch (a second
// finger ignored), the sound started by the first touch, with the profile kept by the browser
// across a reload and a restart, a second tab refused, damaged game files named on the page,
// and the installed site started again with the network cut.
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
    // A phone's rule: no sound until the player touches the page (headless plays at once).
    "--autoplay-policy=document-user-activation-required",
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

// A page of the game that counts its frames, measures the sound it plays and collects its errors.
async function open(browser, url, prepare) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  await page.setViewport(PHONE);
  await page.evaluateOnNewDocument(() => {
    window.roadgunnerFrames = 0;
    // The longest frame so far: a load that does not come in slices shows here.
    window.roadgunnerLongestFrame = 0;
    let begun = 0;
    // The game's main loop calls these before and after each of its frames.
    Object.defineProperty(window, "Module", {
      configurable: true,
      set(m) {
        m.preMainLoop = () => {
          begun = performance.now();
          if (window.roadgunnerFrames++ === 0) window.roadgunnerFirstFrame = begun;
        };
        m.postMainLoop = () => {
          const now = performance.now();
          window.roadgunnerFirstPicture ??= now;
          window.roadgunnerLongestFrame = Math.max(window.roadgunnerLongestFrame, now - begun);
        };
        Object.defineProperty(window, "Module", { value: m, writable: true, configurable: true });
      },
    });
    // The game's mixer fills the buffers of a script processor: its loudest sample so far.
    window.roadgunnerAudio = { buffers: 0, peak: 0 };
    const create = AudioContext.prototype.createScriptProcessor;
    AudioContext.prototype.createScriptProcessor = function (...args) {
      const node = create.apply(this, args);
      let fill = null;
      node.addEventListener("audioprocess", (e) => {
        if (!fill) return;
        fill.call(node, e);
        const audio = window.roadgunnerAudio;
        audio.buffers++;
        for (let c = 0; c < e.outputBuffer.numberOfChannels; c++)
          for (const v of e.outputBuffer.getChannelData(c)) audio.peak = Math.max(audio.peak, Math.abs(v));
      });
      Object.defineProperty(node, "onaudioprocess", { get: () => fill, set: (f) => { fill = f; } });
      return node;
    };
  });
  if (prepare) await prepare(page);
  await page.goto(url);
  return { page, errors };
}

// A look into the page that is not a user's gesture, as puppeteer's evaluate is: one of those
// would let the page play sound before any touch.
const sessions = new WeakMap();
async function peek(page, fn, ...args) {
  if (!sessions.has(page)) sessions.set(page, await page.createCDPSession());
  const { result, exceptionDetails } = await sessions.get(page).send("Runtime.evaluate", {
    expression: `(${fn})(...${JSON.stringify(args)})`, returnByValue: true, awaitPromise: true });
  if (exceptionDetails) throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
  return result.value;
}

// The game's trace, as far as it has come: the events named.
function traced(page, event) {
  return peek(page, (event) => {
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

// The sound as the page has it: the audio context's state and what the game's mixer played.
function sound(page) {
  return peek(page, () => ({ state: window.Module?.SDL2?.audioContext?.state, ...window.roadgunnerAudio }));
}

// The file the game writes in the browser's storage (the log: roadgunner.log).
function saved(page, name) {
  return page.evaluate((name) => Module.FS.readFile("/save/" + name, { encoding: "utf8" }), name);
}

// Where the player's car is across the screen (CSS pixels): the middle of its blue body in a
// screenshot of the road.
async function carX(page) {
  const png = await page.screenshot({ encoding: "base64" });
  return page.evaluate(async (png) => {
    const picture = await createImageBitmap(await (await fetch("data:image/png;base64," + png)).blob());
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    const g = canvas.getContext("2d");
    g.drawImage(picture, 0, 0);
    const { data, width } = g.getImageData(0, 0, picture.width, picture.height);
    let n = 0, sum = 0;
    // Below the HUD, above the health bar.
    for (let y = 150; y < 785; y++) {
      for (let x = 0; x < width; x++) {
        const i = (y * width + x) * 4;
        if (data[i] < 110 && data[i + 1] > 140 && data[i + 2] > 160) { n++; sum += x; }
      }
    }
    return n > 200 ? sum / n : null;
  }, png);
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
  let silent;
  try {
    await t.test("it starts at the garage", async () => {
      tab = await open(browser, url);
      // Before any touch (an advertisement's close is one): the sound waits.
      silent = await until("the sound device", async () => {
        const now = await sound(tab.page);
        return now.state && now;
      });
      await atGarage(tab.page);
      const [first, picture, longest] = await tab.page.evaluate(() =>
        [window.roadgunnerFirstFrame, window.roadgunnerFirstPicture, window.roadgunnerLongestFrame]);
      assert.ok(first > 0, "no frame ran");
      t.diagnostic(`first frame ${Math.round(first)} ms after the navigation, drawn at ` +
        `${Math.round(picture)} ms; the longest frame up to the garage ${Math.round(longest)} ms`);
      await shot(tab.page, "garage.png");
    });

    await t.test("the first touch starts the sound", async () => {
      const { page } = tab;
      assert.match(await saved(page, "roadgunner.log"), /audio: emscripten, \d+ Hz/);
      assert.equal(silent.state, "suspended", "sound before any touch");
      assert.equal(silent.buffers, 0);
      // The letterbox above the game: a touch that presses nothing.
      await page.touchscreen.tap(206, 40);
      const after = await until("the game's sound", async () => {
        const now = await sound(page);
        return now.state === "running" && now.peak > 0.01 && now;
      }, 10000);
      t.diagnostic(`sound: ${after.buffers} buffers, peak ${after.peak.toFixed(3)}`);
      assert.equal((await scenes(page)).at(-1), MENU, "the touch pressed nothing");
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
      // The car drives to the first finger; a second one, down and moving, is not followed, not
      // even once the first lifts. A finger down again is followed.
      const first = await page.touchscreen.touchStart(100, 700);
      await sleep(1500);
      const held = await carX(page);
      assert.ok(held !== null && held < 160, `the car at ${held} under a finger at 100`);
      const second = await page.touchscreen.touchStart(320, 700);
      for (let i = 0; i < 20; i++) {
        await second.move(320 - (i % 5) * 5, 650 + i * 3);
        await sleep(50);
      }
      const twoDown = await carX(page);
      await first.end();
      await second.move(330, 720);
      await sleep(700);
      const secondAlone = await carX(page);
      await second.end();
      for (const [what, x] of [["two fingers down", twoDown], ["the second alone", secondAlone]])
        assert.ok(x !== null && Math.abs(x - held) < 30, `the car at ${x} with ${what}, ${held} before`);
      const again = await page.touchscreen.touchStart(320, 700);
      await sleep(1500);
      const followed = await carX(page);
      await again.end();
      assert.ok(followed !== null && followed > 260, `the car at ${followed} under a finger at 320`);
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

    await t.test("damaged game files stop the start with the reason on the page", async () => {
      // A browser profile of its own, no service worker: the damaged files reach the game.
      const context = await browser.createBrowserContext();
      try {
        const broken = await open(context, url, async (page) => {
          await page.setBypassServiceWorker(true);
          await page.setRequestInterception(true);
          page.on("request", (req) => {
            if (!req.url().endsWith("/roadgunner.data")) return req.continue();
            const size = readFileSync(join(site, "roadgunner.data")).length;
            req.respond({ status: 200, contentType: "application/octet-stream", body: Buffer.alloc(size) });
          });
        });
        await until("the end", () => broken.page.evaluate(() => window.roadgunnerState === "ended"));
        const text = await broken.page.$eval("#message", (e) => e.textContent);
        assert.match(text, /^The game stopped: .*scenes\/build\.json.*Reload the page/s);
        assert.equal(await broken.page.$eval("#screen", (e) => getComputedStyle(e).display), "flex");
        await shot(broken.page, "damaged-files.png");
      } finally {
        await context.close();
      }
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
