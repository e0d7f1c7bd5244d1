// What the browser tests share: the built page served from a free port,
// the system's Chromium driven by playwright-core, the native reference
// run of the same input, and the keys and clicks of a script done both ways.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const ROOT = path.resolve(here, '../..');
export const SITE = process.env.KRONTVIX_SITE || path.join(ROOT, 'build-web/site');
export const REFERENCE = process.env.KRONTVIX_WEB_REFERENCE ||
  path.join(ROOT, 'build-tests-normal/tests/browser/krontvix_web_reference');
export const SAMPLE = fs.readFileSync(path.join(ROOT, 'data/SAMPLE.DAT'));
// The clock the page and the reference both show.
export const TIME = '12:34:56';
const FIXED_DATE = new Date(`2026-01-01T${TIME}Z`);

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// A static server of the built page on a free port of the loopback.
export async function serveSite() {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(SITE, name === '/' ? 'index.html' : name);
    if (!file.startsWith(SITE + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

function findChromium() {
  if (process.env.KRONTVIX_CHROMIUM) {
    return process.env.KRONTVIX_CHROMIUM;
  }
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) {
        return candidate;
      }
    }
  }
  throw new Error('no chromium on PATH (set KRONTVIX_CHROMIUM)');
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
}

// A new browser profile (empty IndexedDB).  With a fixed clock the page
// shows the reference's time; the file store needs a clock that runs, as it
// tells changed files by their times.
// Other options go to Playwright (viewport, deviceScaleFactor, hasTouch...).
export async function newContext(browser, { fixedClock = false, ...options } = {}) {
  const context = await browser.newContext({
    viewport: { width: 1400, height: 900 }, timezoneId: 'UTC', acceptDownloads: true, ...options,
  });
  if (fixedClock) {
    await context.clock.setFixedTime(FIXED_DATE);
  }
  return context;
}

export async function openPage(context, url) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  page.errors = errors;
  await page.goto(url);
  await page.waitForFunction(() => window.krontvixFirstFrameMs !== undefined, null, { timeout: 15000 });
  return page;
}

// The program's 640 x 400 image, before the page scales it onto the canvas.
// A page in a new context; the body runs on it, then no error may have
// reached the page.
export async function withPage(browser, url, body, options) {
  const context = await newContext(browser, options);
  try {
    const page = await openPage(context, url);
    await body(page, context);
    assert.deepEqual(page.errors, [], 'errors on the page');
  } finally {
    await context.close();
  }
}

// The served site and one Chromium for the tests of a file: started before
// the first, closed after the last.  open(body, options) is withPage on them.
export function sharedBrowser() {
  const shared = {
    site: null,
    browser: null,
    open: (body, options) => withPage(shared.browser, shared.site.url, body, options),
  };
  before(async () => {
    shared.site = await serveSite();
    shared.browser = await launchBrowser();
  });
  after(async () => {
    await shared.browser?.close();
    shared.site?.server.close();
  });
  return shared;
}

// Rows 1 to 24 compared one by one for a readable failure, then the whole
// screen and the cursor but for the clock.
export function assertSameScreen(actual, expected) {
  for (let row = 1; row <= 24; ++row) {
    assert.equal(rowText(actual, row), rowText(expected, row), `row ${row}`);
  }
  assert.ok(sameScreenButClock(actual, expected), 'characters, attributes and cursor');
}

// A palette item, then a stroke along row 12 of the map.
export const PAINT = [{ click: [72, 6] }, { drag: [10, 12, 20] }];
// F2, the file name as offered, and yes to writing it.
export const SAVE = [{ key: 'F2' }, { key: 'Enter' }, { key: 'y' }];

export async function canvasPixels(page) {
  const data = await page.evaluate(() => {
    const image = window.krontvixImage;
    const pixels = image.getContext('2d').getImageData(0, 0, image.width, image.height).data;
    return Array.from(pixels);
  });
  return Buffer.from(data);
}

// The screen memory, then the cursor's column, row and shape.
export async function screenBytes(page) {
  const data = await page.evaluate(() => {
    const at = Module._krontvix_screen();
    const cursor = Module._krontvix_cursor();
    return [...Module.HEAPU8.subarray(at, at + 4000), cursor & 0xff, (cursor >> 8) & 0xff, cursor >> 16];
  });
  return Buffer.from(data);
}

// The same screens but for the clock's cells (row 25, columns 75 to 79).
export function sameScreenButClock(a, b) {
  const masked = Buffer.from(a);
  b.copy(masked, (24 * 80 + 74) * 2, (24 * 80 + 74) * 2, (24 * 80 + 79) * 2);
  return masked.equals(b);
}

export async function pageFile(page, dosPath) {
  const data = await page.evaluate((p) => Array.from(Module.FS.readFile(p)), dosPath);
  return Buffer.from(data);
}

// The whole screen's characters, a line a row.
export function screenText(screen) {
  return Array.from({ length: 25 }, (_, i) => rowText(screen, i + 1)).join('\n');
}

// The sample levels with level 1 renamed, so that its record is known.
export function levelsNamed(name) {
  const bytes = Buffer.from(SAMPLE);
  bytes.fill(0x20, 1446, 1446 + 23);
  bytes.write(name, 1446, 'latin1');
  return bytes;
}

// A file from the user's computer through the page's Open button and the
// browser's file chooser (the picker of the File System Access API hidden).
export async function handOver(page, name, buffer) {
  await page.evaluate(() => { window.showOpenFilePicker = undefined; });
  const chooser = page.waitForEvent('filechooser');
  await page.click('#open');
  await (await chooser).setFiles({ name, mimeType: 'application/octet-stream', buffer });
  await settle(page);
}

// The bytes of a download.
export async function downloadBytes(download) {
  const chunks = [];
  for await (const chunk of await download.createReadStream()) {
    chunks.push(chunk);
  }
  return Buffer.concat(chunks);
}

// Characters of a screen row (1-based), for readable failures.
export function rowText(screen, row) {
  let text = '';
  for (let col = 0; col < 80; ++col) {
    const c = screen[((row - 1) * 80 + col) * 2];
    text += c >= 32 && c < 127 ? String.fromCharCode(c) : '.';
  }
  return text;
}

// The program has taken what was sent and shown the result.
export async function settle(page) {
  await page.waitForTimeout(250);
}

// Keys as Playwright names them, and as the keyboard gives them to the
// program: character, set-1 scan code, shift flags.
const KEYS = {
  F1: [0, 0x3b, 0], F2: [0, 0x3c, 0], F3: [0, 0x3d, 0], F4: [0, 0x3e, 0], F5: [0, 0x3f, 0],
  Enter: [13, 0x1c, 0], Escape: [27, 0x01, 0], 'Control+d': [4, 0x20, 0x04], '.': [0x2e, 0x34, 0],
  a: [0x61, 0x1e, 0], d: [0x64, 0x20, 0], e: [0x65, 0x12, 0], n: [0x6e, 0x31, 0], t: [0x74, 0x14, 0],
  w: [0x77, 0x11, 0], y: [0x79, 0x15, 0],
  ArrowUp: [0, 0x48, 0], ArrowDown: [0, 0x50, 0], ArrowLeft: [0, 0x4b, 0], ArrowRight: [0, 0x4d, 0],
  'Shift+F1': [0, 0x3b, 0x02], 'Control+z': [26, 0x2c, 0x04], 'Control+y': [25, 0x15, 0x04],
};

// One script, done in the page and written for the reference.  Steps:
// {key}, {click: [col, row]}, {rightClick: [col, row]}, {drag: [col, row,
// toCol]} along a row.
export async function playInPage(page, steps) {
  const box = await page.locator('#screen').boundingBox();
  await playSteps(page, box, steps, { pause: (ms) => page.waitForTimeout(ms), settle: () => settle(page) });
}

// The steps with the page's mouse and keyboard, whose calls Playwright and
// Puppeteer share: box is the canvas on the page, key(name) the driver's
// name of a step's key, pause(ms) a wait, and settle() follows each step.
export async function playSteps(page, box, steps, { key = (name) => name, pause, settle: settled }) {
  const at = (col, row) => [box.x + ((col - 0.5) * box.width) / 80, box.y + ((row - 0.5) * box.height) / 25];
  for (const step of steps) {
    if (step.key) {
      await page.keyboard.press(key(step.key));
    } else if (step.click || step.rightClick) {
      const button = step.click ? 'left' : 'right';
      await page.mouse.move(...at(...(step.click || step.rightClick)));
      await page.mouse.down({ button });
      await pause(50);
      await page.mouse.up({ button });
    } else if (step.drag) {
      const [from, row, to] = step.drag;
      await page.mouse.move(...at(from, row));
      await page.mouse.down();
      for (let col = from + 1; col <= to; ++col) {
        await page.mouse.move(...at(col, row));
        await pause(20);
      }
      await page.mouse.up();
    }
    await settled();
  }
}

function scriptText(steps) {
  const lines = [];
  for (const step of steps) {
    if (step.key) {
      lines.push(`key ${KEYS[step.key].join(' ')}`);
    } else if (step.click || step.rightClick) {
      const [col, row] = step.click || step.rightClick;
      const button = step.click ? 1 : 2;
      lines.push(`mouse ${col} ${row} 0`, `mouse ${col} ${row} ${button}`, `mouse ${col} ${row} 0`);
    } else if (step.drag) {
      const [from, row, to] = step.drag;
      lines.push(`mouse ${from} ${row} 0`);
      for (let col = from; col <= to; ++col) {
        lines.push(`mouse ${col} ${row} 1`);
      }
      lines.push(`mouse ${to} ${row} 0`);
    }
    lines.push('idle');
  }
  return lines.join('\n') + '\n';
}

// The native run of the same script in a directory holding what the page
// holds at its first start.  Returns the first frame's pixels, the screen
// at the end and the directory's files.
export function runReference(steps = []) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'krontvix-web-'));
  try {
    fs.writeFileSync(path.join(work, 'LEVELS.DAT'), SAMPLE);
    const frame = path.join(work, '.frame');
    const screen = path.join(work, '.screen');
    const script = path.join(work, '.script');
    fs.writeFileSync(script, scriptText(steps));
    execFileSync(REFERENCE, [path.join(ROOT, 'data'), work, frame, screen, TIME, script]);
    const files = {};
    for (const name of fs.readdirSync(work)) {
      if (!name.startsWith('.')) {
        files[name] = fs.readFileSync(path.join(work, name));
      }
    }
    return { frame: fs.readFileSync(frame), screen: fs.readFileSync(screen), files };
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}
