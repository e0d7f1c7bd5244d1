// The web build in headless Chromium against the native build on the same
// input: the first frame pixel for pixel, keys and mouse through the
// screen they lead to, saves as downloads, the stored C:\ across a reload,
// files from the user's computer, and the end of the program.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  PAINT, SAMPLE, SAVE, assertSameScreen, canvasPixels, handOver, levelsNamed, pageFile, playInPage, rowText,
  runReference, sameScreenButClock, screenBytes, settle, sharedBrowser,
} from './support.mjs';

const web = sharedBrowser();
const withPage = web.open;

test('the first frame is the native renderer\'s picture of the same screen', async () => {
  const reference = runReference();
  await withPage(async (page) => {
    const pixels = await canvasPixels(page);
    assert.equal(pixels.length, reference.frame.length);
    let differing = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      if (pixels.compare(reference.frame, i, i + 4, i, i + 4) !== 0) {
        ++differing;
      }
    }
    assert.equal(differing, 0, 'pixels that differ');
  }, { fixedClock: true });
});

describe('keys reach the program', () => {
  for (const key of ['F1', 'F4', 'F5', 'Control+d']) {
    test(key, async () => {
      const steps = [{ key }];
      const reference = runReference(steps);
      assert.ok(!reference.screen.equals(runReference().screen), 'the key changes the native screen');
      await withPage(async (page) => {
        await playInPage(page, steps);
        assertSameScreen(await screenBytes(page), reference.screen);
      });
    });
  }
});

test('a click on the palette and a drag on the map paint; F2 Enter Y downloads the levels file', async () => {
  const steps = [...PAINT, ...SAVE];
  const reference = runReference(steps);
  const expected = reference.files['LEVELS.DAT'];
  assert.ok(!expected.equals(SAMPLE), 'the native run painted and saved');
  await withPage(async (page) => {
    await playInPage(page, PAINT);
    const downloaded = page.waitForEvent('download');
    await playInPage(page, SAVE);
    const download = await downloaded;
    assert.equal(download.suggestedFilename(), 'LEVELS.DAT');
    const stream = await download.createReadStream();
    const chunks = [];
    for await (const chunk of stream) {
      chunks.push(chunk);
    }
    assert.ok(Buffer.concat(chunks).equals(expected), 'the downloaded bytes');
    assert.ok((await pageFile(page, '/c/LEVELS.DAT')).equals(expected), 'the page\'s own copy');
    assertSameScreen(await screenBytes(page), reference.screen);

    // The stored C:\ outlives the page.
    await page.reload();
    await page.waitForFunction(() => window.krontvixFirstFrameMs !== undefined);
    assert.ok((await pageFile(page, '/c/LEVELS.DAT')).equals(expected), 'LEVELS.DAT after a reload');
    assert.ok((await pageFile(page, '/c/KRONTVIX.ATR')).length === 72, 'KRONTVIX.ATR after a reload');
  });
});

test('a quick stroke paints every cell between the moves the page reports', async () => {
  await withPage(async (page) => {
    await playInPage(page, [{ click: [72, 6] }]);  // item 2: tile 2, drawn 0xF9 in 0x2A
    const box = await page.locator('#screen').boundingBox();
    const at = (col, row) => [box.x + ((col - 0.5) * box.width) / 80, box.y + ((row - 0.5) * box.height) / 25];
    // 40 cells in four moves, as a fast hand gives them.
    await page.mouse.move(...at(5, 12));
    await page.mouse.down();
    for (const col of [15, 25, 35, 45]) {
      await page.mouse.move(...at(col, 12));
    }
    await page.mouse.up();
    await settle(page);
    const screen = await screenBytes(page);
    const painted = [];
    for (let col = 5; col <= 45; ++col) {
      const cell = ((12 - 1) * 80 + col - 1) * 2;
      if (screen[cell] === 0xf9 && screen[cell + 1] === 0x2a) {
        painted.push(col);
      }
    }
    assert.equal(painted.length, 41, `painted columns ${painted}`);
  });
});

test('Ctrl+G\'s line follows the pointer with no button held', async () => {
  await withPage(async (page) => {
    await playInPage(page, [{ key: 'Control+g' }]);
    const box = await page.locator('#screen').boundingBox();
    await page.mouse.move(box.x + ((21 - 0.5) * box.width) / 80, box.y + ((6 - 0.5) * box.height) / 25);
    await settle(page);
    assert.match(rowText(await screenBytes(page), 24), /^. x 20, y 5: .* infotrons \d+ of \d+ /);
  });
});

test('a file the page creates can be saved over again', async () => {
  const steps = [...PAINT, { key: 'F2' }, ...[...'new.dat'].map((key) => ({ key })), { key: 'Enter' }, ...SAVE];
  const reference = runReference(steps);
  await withPage(async (page) => {
    const downloads = [];
    page.on('download', (download) => downloads.push(download.suggestedFilename()));
    await playInPage(page, steps);
    assert.deepEqual(downloads, ['NEW.DAT', 'NEW.DAT']);
    assert.ok((await pageFile(page, '/c/NEW.DAT')).equals(reference.files['NEW.DAT']));
    assertSameScreen(await screenBytes(page), reference.screen);
  });
});

test('a save the browser cannot store is reported, and still offered as a download', async () => {
  await withPage(async (page) => {
    await page.evaluate(() => {
      IDBObjectStore.prototype.put = () => { throw new DOMException('the quota is used up', 'QuotaExceededError'); };
    });
    await playInPage(page, PAINT);
    const downloaded = page.waitForEvent('download');
    await playInPage(page, SAVE);
    assert.equal((await downloaded).suggestedFilename(), 'LEVELS.DAT');
    const screen = await screenBytes(page);
    const rows = Array.from({ length: 25 }, (_, i) => rowText(screen, i + 1)).join('\n');
    assert.match(rows, /Error writing the file/);
    assert.match(await page.locator('#status').innerText(), /could not store LEVELS\.DAT/);
  });
});

test('Escape ends the program with the page\'s end text', async () => {
  await withPage(async (page) => {
    await page.keyboard.press('Escape');
    await page.locator('#ended').waitFor({ state: 'visible' });
    assert.equal(await page.locator('#ended p').first().innerText(), 'Krontvix has ended. Reload to start again.');
    assert.equal(await page.locator('#unsaved').innerText(), '', 'nothing was changed');
    assert.equal(await page.locator('#screen').isVisible(), false);
  });
});

test('unsaved work at the end is offered as a download and kept in the page', async () => {
  await withPage(async (page) => {
    await playInPage(page, PAINT);
    const downloaded = page.waitForEvent('download');
    await page.keyboard.press('Escape');
    const download = await downloaded;
    assert.equal(download.suggestedFilename(), 'unsaved LEVELS.DAT');
    const chunks = [];
    for await (const chunk of await download.createReadStream()) {
      chunks.push(chunk);
    }
    const kept = Buffer.concat(chunks);
    assert.equal(kept.length, SAMPLE.length);
    assert.ok(!kept.equals(SAMPLE), 'the painted stroke is in the copy');
    assert.match(await page.locator('#unsaved').innerText(), /unsaved changes are offered/);
    assert.ok((await pageFile(page, '/c/LEVELS.DAT')).equals(SAMPLE), 'LEVELS.DAT itself untouched');
    await page.reload();
    await page.waitForFunction(() => window.krontvixFirstFrameMs !== undefined);
    const copies = await page.evaluate(() =>
      Module.FS.readdir('/state/krontvix').filter((n) => n[0] !== '.' && n !== 'working'));
    assert.equal(copies.length, 1, 'the copy survives a reload');
  });
});

test('a press outside the canvas does nothing', async () => {
  await withPage(async (page) => {
    const before = await screenBytes(page);
    const box = await page.locator('#screen').boundingBox();
    await page.mouse.click(box.x + box.width + 20, box.y + 100);
    await page.mouse.click(box.x + 200, box.y - 10);
    await settle(page);
    assert.ok(sameScreenButClock(await screenBytes(page), before));
  });
});

describe('a file from the user\'s computer', () => {
  // One level changed, so that the open shows in the level panel's name.
  test('is copied under its own name and opened', async () => {
    await withPage(async (page) => {
      const bytes = levelsNamed('HANDED OVER');
      await handOver(page, 'mine.dat', bytes);
      assert.ok((await pageFile(page, '/c/mine.dat')).equals(bytes));
      assert.equal(await page.locator('#status').innerText(), 'Opened mine.dat as MINE.DAT.');
      const screen = await screenBytes(page);
      assert.match(rowText(screen, 1), /HANDED OVER/);
      assert.ok((await pageFile(page, '/c/LEVELS.DAT')).equals(SAMPLE), 'LEVELS.DAT untouched');
    });
  });

  test('with a long name opens under its alias; a name taken by other bytes gets a free one', async () => {
    await withPage(async (page) => {
      const long = levelsNamed('LONG NAME');
      await handOver(page, 'my best levels.dat', long);
      assert.ok((await pageFile(page, '/c/my best levels.dat')).equals(long));
      assert.equal(await page.locator('#status').innerText(), 'Opened my best levels.dat as MYBEST~1.DAT.');
      assert.match(rowText(await screenBytes(page), 1), /LONG NAME/);
      const clash = levelsNamed('CLASH');
      await handOver(page, 'levels.dat', clash);
      assert.ok((await pageFile(page, '/c/LEVELS~1.DAT')).equals(clash));
      assert.ok((await pageFile(page, '/c/LEVELS.DAT')).equals(SAMPLE), 'the page\'s LEVELS.DAT kept');
      assert.match(rowText(await screenBytes(page), 1), /CLASH/);
    });
  });

  test('of the wrong size gets the program\'s message', async () => {
    await withPage(async (page) => {
      await handOver(page, 'short.dat', Buffer.alloc(1000, 1));
      const screen = await screenBytes(page);
      const rows = Array.from({ length: 25 }, (_, i) => rowText(screen, i + 1)).join('\n');
      assert.match(rows, /Not valid file/);
    });
  });

  test('is written back on save where the browser lets the page keep a handle', async () => {
    await withPage(async (page) => {
      // A stand-in for the user's file behind the File System Access API.
      await page.evaluate((bytes) => {
        window.writtenBack = null;
        const file = new File([new Uint8Array(bytes)], 'theirs.dat');
        window.showOpenFilePicker = async () => [{
          name: 'theirs.dat',
          getFile: async () => file,
          createWritable: async () => {
            const parts = [];
            return {
              write: async (data) => { parts.push(new Uint8Array(data)); },
              close: async () => { window.writtenBack = Array.from(parts[0]); },
            };
          },
        }];
      }, Array.from(levelsNamed('THEIRS')));
      await page.click('#open');
      await settle(page);
      let downloads = 0;
      page.on('download', () => ++downloads);
      await playInPage(page, [...PAINT, ...SAVE]);
      await page.waitForFunction(() => window.writtenBack !== null);
      const written = Buffer.from(await page.evaluate(() => window.writtenBack));
      assert.ok(written.equals(await pageFile(page, '/c/theirs.dat')));
      assert.ok(!written.equals(levelsNamed('THEIRS')), 'the painted stroke went back');
      assert.equal(downloads, 0);
    });
  });
});
