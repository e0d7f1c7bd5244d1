// The page as an application: the screen filling the page sharply, zoom
// keys left to the browser, finger and pen, the touch key bar, keyboard
// layouts, failed loads, dropped and refused files, links to a level,
// accessibility, and the pointer leaving the canvas.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { describe, test } from 'node:test';

import {
  PAINT, SAMPLE, SITE, assertSameScreen, downloadBytes, levelsNamed, newContext, pageFile, playInPage, rowText,
  runReference, sameScreenButClock, screenBytes, screenText, settle, sharedBrowser,
} from './support.mjs';

const web = sharedBrowser();
const { open } = web;

const LEVEL_BYTES = 1536;

async function cdp(page) {
  return page.context().newCDPSession(page);
}

// ------------------------------------------------------------- screen ---

describe('the screen takes the largest 8:5 area of the page, every pixel sharp', () => {
  const SIZES = [[1366, 768, 1], [1920, 1080, 1], [800, 600, 1], [1366, 768, 1.25]];
  for (const [width, height, ratio] of SIZES) {
    test(`${width} x ${height} at ${ratio}`, async () => {
      await open(async (page) => {
        const shape = await page.evaluate(() => {
          const canvas = document.getElementById('screen');
          const stage = canvas.parentElement;
          const box = canvas.getBoundingClientRect();
          return {
            width: canvas.width, height: canvas.height, cssWidth: box.width, cssHeight: box.height,
            left: box.left, top: box.top, stageWidth: stage.clientWidth, stageHeight: stage.clientHeight,
          };
        });
        const device = (css) => css * ratio;
        // The canvas's pixels are the device's: nothing scales it again.
        assert.ok(Math.abs(device(shape.cssWidth) - shape.width) < 0.1, 'width in device pixels');
        assert.ok(Math.abs(device(shape.cssHeight) - shape.height) < 0.1, 'height in device pixels');
        // 8:5, and as large as the page allows in one direction, but for
        // the focus ring's room around it and lengths CSS can give exactly
        // (at 1.25, multiples of 5 device pixels).
        assert.ok(Math.abs(shape.width * 5 - shape.height * 8) <= 8, `8:5 (${shape.width} x ${shape.height})`);
        const roomWidth = Math.floor(device(shape.stageWidth));
        const roomHeight = Math.floor(device(shape.stageHeight));
        const ring = Math.ceil(device(4)) + 1 + Math.ceil(roomWidth / 100);
        assert.ok(shape.width <= roomWidth && shape.height <= roomHeight, 'inside the page');
        assert.ok(shape.width >= roomWidth - ring || shape.height >= roomHeight - ring, 'filling the page');

        // What reaches the screen: each device pixel of a cell holds one of
        // that cell's colours in the program's image (no blend of two).
        await page.evaluate(() => document.activeElement.blur());  // the focus ring is no part of the image
        await settle(page);
        // The clock's colon may blink while the screenshot is taken: the
        // screenshot is taken two frames after the program's image was
        // read, and compared with the image as it is then; all again until
        // the image is the one read before.
        const imageText = () => page.evaluate(() => {
          const data = window.krontvixImage.getContext('2d').getImageData(0, 0, 640, 400).data;
          let hash = 0;
          for (let i = 0; i < data.length; ++i) hash = (Math.imul(hash, 31) + data[i]) | 0;
          return hash;
        });
        const place = [Math.round(device(shape.left)), Math.round(device(shape.top)), shape.width, shape.height];
        let result;
        for (let tries = 0; ; ++tries) {
          const before = await imageText();
          await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
          const shot = await page.screenshot();
          result = await page.evaluate(async ([png, [left, top, W, H]]) => {
            const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(png), (c) => c.charCodeAt(0))]));
            const canvas = new OffscreenCanvas(W, H);
            const context = canvas.getContext('2d');
            context.drawImage(bitmap, -left, -top);
            const out = context.getImageData(0, 0, W, H).data;
            const image = window.krontvixImage.getContext('2d').getImageData(0, 0, 640, 400).data;
            const colour = (data, i) => (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
            let wrong = 0;
            const widths = new Set();
            const heights = new Set();
            for (let row = 0; row < 25; ++row) {
              const y0 = Math.round((row * H) / 25);
              const y1 = Math.round(((row + 1) * H) / 25);
              heights.add(y1 - y0);
              for (let col = 0; col < 80; ++col) {
                const x0 = Math.round((col * W) / 80);
                const x1 = Math.round(((col + 1) * W) / 80);
                widths.add(x1 - x0);
                const own = new Set();
                for (let y = row * 16; y < row * 16 + 16; ++y) {
                  for (let x = col * 8; x < col * 8 + 8; ++x) own.add(colour(image, (y * 640 + x) * 4));
                }
                for (let y = y0; y < y1; ++y) {
                  for (let x = x0; x < x1; ++x) {
                    if (!own.has(colour(out, (y * W + x) * 4))) ++wrong;
                  }
                }
              }
            }
            let hash = 0;
            for (let i = 0; i < image.length; ++i) hash = (Math.imul(hash, 31) + image[i]) | 0;
            return { wrong, widths: [...widths], heights: [...heights], hash };
          }, [shot.toString('base64'), place]);
          if (result.hash === before) break;
          assert.ok(tries < 5, 'the program\'s image kept changing while the screenshot was taken');
        }
        assert.equal(result.wrong, 0, 'device pixels with a colour not of their cell');
        assert.ok(Math.max(...result.widths) - Math.min(...result.widths) <= 1, `cell widths ${result.widths}`);
        assert.ok(Math.max(...result.heights) - Math.min(...result.heights) <= 1, `cell heights ${result.heights}`);
      }, { viewport: { width, height }, deviceScaleFactor: ratio });
    });
  }
});

test('the browser\'s zoom keys are left to the browser', async () => {
  await open(async (page) => {
    await page.evaluate(() => {
      window.zoomKeys = [];
      window.addEventListener('keydown', (event) => {
        if (!['Control', 'Shift'].includes(event.key)) window.zoomKeys.push([event.key, event.defaultPrevented]);
      });
    });
    const before = await screenBytes(page);
    for (const key of ['Control+Equal', 'Control+Shift+Equal', 'Control+Minus', 'Control+Digit0', 'Control+NumpadAdd']) {
      await page.keyboard.press(key);
    }
    await page.keyboard.press('F1');  // the program's own key still is
    await settle(page);
    const seen = await page.evaluate(() => window.zoomKeys);
    assert.deepEqual(seen.map(([, prevented]) => prevented), [false, false, false, false, false, true]);
    assert.ok(!sameScreenButClock(await screenBytes(page), before), 'F1 reached the program');
  });
});

// ------------------------------------------------------ touch and pen ---

async function touchAt(page) {
  const box = await page.locator('#screen').boundingBox();
  return (col, row) => ({ x: box.x + ((col - 0.5) * box.width) / 80, y: box.y + ((row - 0.5) * box.height) / 25 });
}

test('a finger: a tap picks, a drag of 40 cells paints 40, a long press erases', async () => {
  const reference = runReference([{ click: [72, 6] }, { drag: [10, 12, 49] }]);
  const erased = runReference([{ click: [72, 6] }, { drag: [10, 12, 49] }, { rightClick: [30, 12] }]);
  await open(async (page) => {
    const session = await cdp(page);
    const at = await touchAt(page);
    const touch = (type, point) => session.send('Input.dispatchTouchEvent', { type, touchPoints: point ? [point] : [] });
    await touch('touchStart', at(72, 6));
    await touch('touchEnd');
    await settle(page);
    await touch('touchStart', at(10, 12));
    for (let col = 11; col <= 49; ++col) {
      await touch('touchMove', at(col, 12));
      await page.waitForTimeout(10);
    }
    await touch('touchEnd');
    await settle(page);
    assertSameScreen(await screenBytes(page), reference.screen);

    await touch('touchStart', at(30, 12));
    await page.waitForTimeout(800);
    await touch('touchEnd');
    await settle(page);
    assertSameScreen(await screenBytes(page), erased.screen);
  }, { hasTouch: true });
});

test('a pen: a stroke paints, its barrel button erases', async () => {
  const erased = runReference([...PAINT, { rightClick: [15, 12] }]);
  await open(async (page) => {
    await playInPage(page, [PAINT[0]]);
    const at = await touchAt(page);
    const pen = (type, col, buttons) => page.evaluate(([t, p, b]) => {
      document.getElementById('screen').dispatchEvent(new PointerEvent(t, {
        pointerId: 7, pointerType: 'pen', clientX: p.x, clientY: p.y, buttons: b, bubbles: true, cancelable: true,
      }));
    }, [type, at(col, 12), buttons]);
    await pen('pointerdown', 10, 1);
    for (let col = 11; col <= 20; ++col) {
      await pen('pointermove', col, 1);
      await page.waitForTimeout(20);
    }
    await pen('pointerup', 20, 0);
    await settle(page);
    await pen('pointerdown', 15, 2);
    await settle(page);
    await pen('pointerup', 15, 0);
    await settle(page);
    assertSameScreen(await screenBytes(page), erased.screen);
  });
});

describe('the key bar of a touch screen sends the program\'s keys', () => {
  const BAR = [
    ['F1', ['F1']], ['F2', ['F2']], ['F3', ['F3']], ['F4', ['F4']], ['F5', ['F5']], ['Enter', ['Enter']],
    ['Down', ['ArrowDown']], ['Right', ['ArrowRight']], ['Shift', 'F1', ['Shift+F1']],
  ];
  for (const [first, second, keys] of BAR.map((c) => (c.length === 2 ? [c[0], null, c[1]] : c))) {
    test([first, second].filter(Boolean).join(' then '), async () => {
      const reference = runReference(keys.map((key) => ({ key })));
      await open(async (page) => {
        assert.ok(await page.locator('#keys').isVisible(), 'the bar is shown');
        for (const name of [first, second].filter(Boolean)) {
          await page.getByRole('button', { name, exact: true }).tap();
        }
        await settle(page);
        assertSameScreen(await screenBytes(page), reference.screen);
      }, { hasTouch: true, isMobile: true, viewport: { width: 900, height: 600 } });
    });
  }

  test('Ctrl+Z and Ctrl+Y undo and redo a stroke; Esc ends', async () => {
    const undone = runReference([...PAINT, { key: 'Control+z' }]);
    const redone = runReference([...PAINT, { key: 'Control+z' }, { key: 'Control+y' }]);
    await open(async (page) => {
      await playInPage(page, PAINT);
      await page.getByRole('button', { name: 'Undo, Ctrl+Z' }).tap();
      await settle(page);
      assertSameScreen(await screenBytes(page), undone.screen);
      await page.getByRole('button', { name: 'Redo, Ctrl+Y' }).tap();
      await settle(page);
      assertSameScreen(await screenBytes(page), redone.screen);
      await page.getByRole('button', { name: 'Esc' }).tap();
      await page.locator('#ended').waitFor({ state: 'visible' });
    }, { hasTouch: true, isMobile: true, viewport: { width: 900, height: 600 } });
  });

  test('is not shown with a mouse', async () => {
    await open(async (page) => {
      assert.equal(await page.locator('#keys').isVisible(), false);
    });
  });
});

// ---------------------------------------------------- keyboard layouts ---

describe('keyboard layouts: letters count where the layout puts them', () => {
  const CTRL = 2;  // the modifier bit of the DevTools protocol
  // A key as the layout gives it: its position (code) and its letter.
  const key = (code, letter, modifiers = 0) => ({ code, letter, modifiers });
  const CASES = [
    ['German Ctrl+Z undoes', [key('KeyY', 'z', CTRL)], [{ key: 'Control+z' }]],
    ['German Ctrl+Y redoes', [key('KeyY', 'z', CTRL), key('KeyZ', 'y', CTRL)],
      [{ key: 'Control+z' }, { key: 'Control+y' }]],
    ['French Ctrl+Z undoes', [key('KeyW', 'z', CTRL)], [{ key: 'Control+z' }]],
  ];
  async function press(session, { code, letter, modifiers }) {
    const windowsVirtualKeyCode = letter.toUpperCase().charCodeAt(0);
    const text = modifiers === 0 ? letter : '';
    await session.send('Input.dispatchKeyEvent', { type: 'keyDown', code, key: letter, modifiers, windowsVirtualKeyCode, text });
    await session.send('Input.dispatchKeyEvent', { type: 'keyUp', code, key: letter, modifiers, windowsVirtualKeyCode });
  }
  for (const [what, keys, referenceKeys] of CASES) {
    test(what, async () => {
      const reference = runReference([...PAINT, ...referenceKeys]);
      await open(async (page) => {
        await playInPage(page, PAINT);
        const session = await cdp(page);
        for (const k of keys) {
          await press(session, k);
          await settle(page);
        }
        assertSameScreen(await screenBytes(page), reference.screen);
      });
    });
  }

  test('German "y" answers Yes', async () => {
    const reference = runReference([...PAINT, { key: 'F2' }, { key: 'Enter' }, { key: 'y' }]);
    await open(async (page) => {
      await playInPage(page, [...PAINT, { key: 'F2' }, { key: 'Enter' }]);
      const downloaded = page.waitForEvent('download');
      await press(await cdp(page), key('KeyZ', 'y'));
      assert.ok((await downloadBytes(await downloaded)).equals(reference.files['LEVELS.DAT']));
      await settle(page);
      assertSameScreen(await screenBytes(page), reference.screen);
    });
  });
});

// ------------------------------------------------------- failed loads ---

describe('a load that fails says what failed', () => {
  const wasm = fs.readFileSync(path.join(SITE, 'krontvix.wasm'));
  const script = fs.readFileSync(path.join(SITE, 'krontvix.js'));
  const CASES = [
    ['the WebAssembly missing', '**/krontvix.wasm', { status: 404 }, /\(krontvix\.wasm\) could not be loaded/],
    ['the WebAssembly cut short', '**/krontvix.wasm',
      { status: 200, contentType: 'application/wasm', body: wasm.subarray(0, 4096) }, /\(krontvix\.wasm\) is damaged/],
    ['the script missing', '**/krontvix.js', { status: 404 }, /could not be loaded/],
    ['the script cut short', '**/krontvix.js',
      { status: 200, contentType: 'text/javascript', body: script.subarray(0, 3000) }, /damaged/],
  ];
  for (const [what, pattern, response, message] of CASES) {
    test(what, async () => {
      const context = await newContext(web.browser);
      try {
        const page = await context.newPage();
        await context.route(pattern, (route) => route.fulfill(response));
        await page.goto(web.site.url);
        const failed = page.locator('#failed');
        await failed.waitFor({ state: 'visible', timeout: 10000 });
        assert.match(await failed.innerText(), message);
        assert.match(await failed.innerText(), /Reload the page to try again/);
        assert.doesNotMatch(await page.locator('#status').innerText(), /Loading/);
      } finally {
        await context.close();
      }
    });
  }

  test('opened from a file, the page asks to be served', async () => {
    const context = await newContext(web.browser);
    try {
      const page = await context.newPage();
      await page.goto('file://' + path.join(SITE, 'index.html'));
      assert.match(await page.locator('#failed').innerText(), /scripts\/web\.sh/);
    } finally {
      await context.close();
    }
  });

  test('without JavaScript, the page says it needs it', async () => {
    const context = await newContext(web.browser, { javaScriptEnabled: false });
    try {
      const page = await context.newPage();
      await page.goto(web.site.url);
      assert.match(await page.locator('body').innerText(), /runs in this page with JavaScript/);
    } finally {
      await context.close();
    }
  });
});

// -------------------------------------------------------------- files ---

async function driveListing(page) {
  return page.evaluate(() => Module.FS.readdir('/c').filter((n) => n !== '.' && n !== '..').sort());
}

async function dropFile(page, name, bytes) {
  await page.evaluate(([n, b]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(b)], n));
    const target = document.getElementById('screen');
    target.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    target.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, [name, Array.from(bytes)]);
  await settle(page);
}

describe('files from the user\'s computer', () => {
  test('a dropped file opens as one from the button does', async () => {
    await open(async (page) => {
      const bytes = levelsNamed('DROPPED');
      await dropFile(page, 'dropped.dat', bytes);
      assert.ok((await pageFile(page, '/c/dropped.dat')).equals(bytes));
      assert.equal(await page.locator('#status').innerText(), 'Opened dropped.dat as DROPPED.DAT.');
      assert.match(rowText(await screenBytes(page), 1), /DROPPED/);
    });
  });

  test('files that are no levels file are refused before they are copied', async () => {
    await open(async (page) => {
      const before = await driveListing(page);
      for (const [name, size, shown] of [['README.txt', 200, 'README.txt'], ['two\nlines.dat', 170495, 'two\\x0Alines.dat']]) {
        await dropFile(page, name, Buffer.alloc(size, 0x41));
        assert.match(screenText(await screenBytes(page)), /Not valid file/, name);
        assert.equal(await page.locator('#status').innerText(), `${shown}: Not valid file`);
        await page.keyboard.press('Enter');  // the box acknowledged
        await settle(page);
      }
      assert.deepEqual(await driveListing(page), before, 'C:\\ as it was');
    });
  });

  test('a 2 GiB file is refused without reading it', async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'krontvix-big-'));
    const big = path.join(dir, 'huge.dat');
    fs.closeSync(fs.openSync(big, 'w'));
    fs.truncateSync(big, 2040 * 1024 * 1024);  // sparse: nothing of it is on the disk
    try {
      await open(async (page) => {
        const before = await driveListing(page);
        await page.evaluate(() => {
          window.showOpenFilePicker = undefined;
          window.reads = 0;
          const read = Blob.prototype.arrayBuffer;
          Blob.prototype.arrayBuffer = function () { ++window.reads; return read.call(this); };
        });
        const chooser = page.waitForEvent('filechooser');
        await page.click('#open');
        await (await chooser).setFiles(big);
        await settle(page);
        assert.equal(await page.evaluate(() => window.reads), 0, 'the file was read');
        assert.equal(await page.locator('#status').innerText(), 'huge.dat: Not valid file');
        assert.deepEqual(await driveListing(page), before);
      });
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  test('a levels file whose name holds a control character keeps it whole', async () => {
    await open(async (page) => {
      const bytes = levelsNamed('NEWLINE');
      await dropFile(page, 'new\nline.dat', bytes);
      assert.ok((await pageFile(page, '/c/new\nline.dat')).equals(bytes));
      assert.equal(await page.locator('#status').innerText(), 'Opened new\\x0Aline.dat as NEWLIN~1.DAT.');
    });
  });

  test('Alt+F2\'s download says it is the item looks file', async () => {
    await open(async (page) => {
      const downloaded = page.waitForEvent('download');
      await page.keyboard.press('Alt+F2');
      assert.equal((await downloaded).suggestedFilename(), 'KRONTVIX.ATR');
      assert.match(await page.locator('#status').innerText(), /KRONTVIX\.ATR, the item looks file,/);
    });
  });
});

// -------------------------------------------------------- level links ---

async function currentLevel(page) {
  return page.evaluate((size) => {
    const at = Module._malloc(size);
    const index = Module._krontvix_current_level(at);
    const bytes = Array.from(Module.HEAPU8.subarray(at, at + size));
    Module._free(at);
    return { index, bytes };
  }, LEVEL_BYTES).then(({ index, bytes }) => ({ index, bytes: Buffer.from(bytes) }));
}

describe('a link to a level', () => {
  test('made from a level and opened in a fresh page, it goes into the chosen level, as one undo step', async () => {
    const source = levelsNamed('LINKED LEVEL');
    let link;
    await open(async (page, context) => {
      await context.grantPermissions(['clipboard-read', 'clipboard-write']);
      await dropFile(page, 'mine.dat', source);
      await page.click('#link');
      await settle(page);
      link = page.url();
      assert.match(link, /#level=[A-Za-z0-9_-]+$/);
      assert.ok(link.length < 2000, `${link.length} characters`);
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);
      assert.match(await page.locator('#status').innerText(), /level 001 LINKED LEVEL/);
    });
    const context = await newContext(web.browser);
    try {
      const page = await context.newPage();
      await page.goto(link);
      await page.waitForFunction(() => window.krontvixFirstFrameMs !== undefined);
      await settle(page);
      assert.match(screenText(await screenBytes(page)), /Take the level into/);
      for (let i = 0; i < 4; ++i) await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await settle(page);
      const taken = await currentLevel(page);
      assert.equal(taken.index, 4, 'level 005 shown');
      assert.ok(taken.bytes.equals(source.subarray(0, LEVEL_BYTES)), 'byte for byte');
      await page.keyboard.press('Control+z');
      await settle(page);
      const undone = await currentLevel(page);
      assert.ok(undone.bytes.equals(SAMPLE.subarray(4 * LEVEL_BYTES, 5 * LEVEL_BYTES)));
      assert.equal(await page.evaluate(() => Module._krontvix_unsaved()), 0);
    } finally {
      await context.close();
    }
  });

  test('Escape at the list takes nothing', async () => {
    const context = await newContext(web.browser);
    try {
      const page = await context.newPage();
      // The sample's own level 3, as a link carries it.
      const packed = await page.evaluate(async (b) => {
        const out = new Response(new Blob([new Uint8Array(b)]).stream().pipeThrough(new CompressionStream('deflate-raw')));
        const bytes = new Uint8Array(await out.arrayBuffer());
        return btoa(String.fromCharCode(...bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
      }, Array.from(levelsNamed('OTHER').subarray(0, LEVEL_BYTES)));
      const start = runReference();
      await page.goto(web.site.url + '#level=' + packed);
      await page.waitForFunction(() => window.krontvixFirstFrameMs !== undefined);
      await settle(page);
      await page.keyboard.press('Escape');
      await settle(page);
      assertSameScreen(await screenBytes(page), start.screen);
      assert.equal(await page.evaluate(() => Module._krontvix_unsaved()), 0);
    } finally {
      await context.close();
    }
  });

  for (const [what, code] of [['not base64url', '!!!'], ['no deflate data', 'AAAA'],
    ['a level cut short', zlib.deflateRawSync(SAMPLE.subarray(0, 1000)).toString('base64url')]]) {
    test(`a damaged link is refused: ${what}`, async () => {
      const start = runReference();
      const context = await newContext(web.browser);
      try {
        const page = await context.newPage();
        await page.goto(web.site.url + '#level=' + code);
        await page.waitForFunction(() => window.krontvixFirstFrameMs !== undefined);
        await settle(page);
        assert.match(await page.locator('#status').innerText(), /holds no level/);
        assertSameScreen(await screenBytes(page), start.screen);
        assert.equal(await page.evaluate(() => Module._krontvix_unsaved()), 0);
      } finally {
        await context.close();
      }
    });
  }
});

// ----------------------------------------------------- accessibility ---

test('the canvas and the status line are named; F6 reaches the page\'s buttons and comes back; Full screen', async () => {
  await open(async (page) => {
    const canvas = page.locator('#screen');
    assert.equal(await canvas.getAttribute('role'), 'application');
    assert.match(await canvas.getAttribute('aria-label'), /Krontvix levels editor.*F1 for help/);
    assert.equal(await page.locator('#status').getAttribute('aria-live'), 'polite');

    await page.keyboard.press('F6');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'open');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'link');
    await page.keyboard.press('Shift+Tab');
    await page.evaluate(() => {
      window.presses = 0;
      window.showOpenFilePicker = undefined;
      document.getElementById('open').addEventListener('click', () => ++window.presses);
    });
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => window.presses), 1, 'Enter pressed the button');
    // Escape on a button goes back to the editor, which goes on running.
    await page.keyboard.press('F6');
    await page.keyboard.press('Escape');
    await settle(page);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    assert.equal(await page.locator('#ended').isVisible(), false);
    assert.notEqual(await canvas.evaluate((c) => getComputedStyle(c).outlineStyle), 'none', 'a focus ring');

    await page.getByRole('button', { name: 'Full screen' }).click();
    await page.waitForFunction(() => document.fullscreenElement !== null);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', 'the keys stay with the editor');
  });
});

// ------------------------------------------------------------ pointer ---

test('the pointer\'s cell is drawn plain once the pointer leaves the canvas', async () => {
  await open(async (page) => {
    const box = await page.locator('#screen').boundingBox();
    const at = (col, row) => [box.x + ((col - 0.5) * box.width) / 80, box.y + ((row - 0.5) * box.height) / 25];
    const cell = () => page.evaluate(() => {
      const data = window.krontvixImage.getContext('2d').getImageData(29 * 8, 11 * 16, 8, 16).data;
      return Array.from(data).join(',');
    });
    await page.mouse.move(...at(40, 12));
    await settle(page);
    const plain = await cell();
    await page.mouse.move(...at(30, 12));
    await settle(page);
    assert.notEqual(await cell(), plain, 'the pointer is drawn');
    await page.mouse.move(box.x + 200, box.y - 15);  // onto the bar
    await settle(page);
    assert.equal(await cell(), plain);
  });
});
