// The web build in Debian's firefox-esr, driven over WebDriver BiDi: the
// page loads and draws the native first frame, a click and a drag paint, F1
// opens the help, and a save hands the levels file over as a download.
// Skipped, with the reason, where firefox-esr is not installed.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import puppeteer from 'puppeteer-core';

import {
  PAINT, SAVE, assertSameScreen, playSteps, runReference, screenBytes, serveSite,
} from '../support.mjs';

const FIREFOX = process.env.KRONTVIX_FIREFOX || '/usr/bin/firefox-esr';
const missing = fs.existsSync(FIREFOX) ? false : `no ${FIREFOX} (apt-get install firefox-esr)`;

const HELP = [{ key: 'F1' }];
const CLOSE_HELP = [{ key: 'Escape' }];
// Where the clock is drawn in the 640 x 400 image: the page shows the real
// time, the reference a fixed one.
const CLOCK = { x0: 74 * 8, x1: 79 * 8, y0: 24 * 16, y1: 25 * 16 };

async function play(page, steps) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  await playSteps(page, box, steps, {
    key: (name) => (name === 'y' ? 'KeyY' : name), pause, settle: () => pause(300),
  });
}

test('Firefox: the page loads and draws, a click paints, F1 opens the help, a save downloads', { skip: missing }, async () => {
  const start = runReference();
  const painted = runReference(PAINT);
  const help = runReference([...PAINT, ...HELP]);
  const saved = runReference([...PAINT, ...HELP, ...CLOSE_HELP, ...SAVE]);
  const site = await serveSite();
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: FIREFOX, headless: true, protocol: 'webDriverBiDi',
  });
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error));
    await page.setViewport({ width: 1400, height: 900 });
    await page.goto(site.url);
    await page.waitForFunction(() => window.krontvixFirstFrameMs !== undefined, { timeout: 30000 });

    // The first frame, pixel for pixel but for the clock.
    const pixels = Buffer.from(await page.evaluate(() => {
      const image = window.krontvixImage;
      return Array.from(image.getContext('2d').getImageData(0, 0, image.width, image.height).data);
    }));
    let differing = 0;
    for (let y = 0; y < 400; ++y) {
      for (let x = 0; x < 640; ++x) {
        const i = (y * 640 + x) * 4;
        const clock = x >= CLOCK.x0 && x < CLOCK.x1 && y >= CLOCK.y0 && y < CLOCK.y1;
        if (!clock && pixels.compare(start.frame, i, i + 4, i, i + 4) !== 0) ++differing;
      }
    }
    assert.equal(differing, 0, 'pixels that differ from the native first frame');

    await play(page, PAINT);
    assertSameScreen(await screenBytes(page), painted.screen);
    await play(page, HELP);
    assertSameScreen(await screenBytes(page), help.screen);
    await play(page, CLOSE_HELP);

    // The download: the link the page clicks, and the bytes behind it.
    await page.evaluate(() => {
      window.downloads = [];
      HTMLAnchorElement.prototype.click = function () {
        window.downloads.push(fetch(this.href).then((r) => r.arrayBuffer())
          .then((b) => ({ name: this.download, bytes: Array.from(new Uint8Array(b)) })));
      };
    });
    await play(page, SAVE);
    const downloads = await page.evaluate(() => Promise.all(window.downloads));
    assert.equal(downloads.length, 1);
    assert.equal(downloads[0].name, 'LEVELS.DAT');
    assert.ok(Buffer.from(downloads[0].bytes).equals(saved.files['LEVELS.DAT']), 'the downloaded bytes');
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    site.server.close();
  }
});
