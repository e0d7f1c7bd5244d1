// Unsaved work in the page: a file from the user's computer opened over
// changes, the question before the page goes, keys whatever has the focus,
// two pages on the same storage, and the copies kept at the end.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  PAINT, SAMPLE, SAVE, assertSameScreen, downloadBytes, handOver, levelsNamed, newContext, openPage, pageFile,
  playInPage, rowText, runReference, screenBytes, settle, sharedBrowser,
} from './support.mjs';

const web = sharedBrowser();
const { open } = web;

const unsaved = (page) => page.evaluate(() => Module._krontvix_unsaved());
const copyFolders = (page) => page.evaluate(() =>
  Module.FS.readdir('/state/krontvix').filter((n) => /^\d{8}-\d{6}/.test(n)).sort());

test('a file from the computer opened over changes: a copy first, one undo step, and the file itself unchanged', async () => {
  const painted = runReference([...PAINT, ...SAVE]).files['LEVELS.DAT'];
  const paintedScreen = runReference(PAINT).screen;
  await open(async (page) => {
    await playInPage(page, PAINT);
    assert.equal(await unsaved(page), 1);
    const theirs = levelsNamed('THEIRS');
    await handOver(page, 'theirs.dat', theirs);
    // Opened untouched: nothing unsaved, so nothing to ask before the page goes.
    assert.equal(await unsaved(page), 0);
    const copies = await copyFolders(page);
    assert.equal(copies.length, 1, 'a recovery copy of the stroke');
    assert.ok((await pageFile(page, `/state/krontvix/${copies[0]}/LEVELS.DAT`)).equals(painted));

    await page.keyboard.press('Control+z');
    await settle(page);
    assertSameScreen(await screenBytes(page), paintedScreen);
    assert.equal(await unsaved(page), 1, 'the stroke is unsaved again');
    assert.ok((await pageFile(page, '/c/theirs.dat')).equals(theirs), 'the undo wrote nothing');
  });
});

test('the page asks before it goes while work is unsaved, and only then', async () => {
  const context = await newContext(web.browser);
  try {
    const page = await openPage(context, web.site.url);
    const asked = [];
    page.on('dialog', (dialog) => {
      asked.push(dialog.type());
      dialog.accept();
    });
    await page.keyboard.press('F1');
    await page.keyboard.press('Escape');  // the help closed: nothing changed
    await settle(page);
    await page.reload();
    await page.waitForFunction(() => window.krontvixFirstFrameMs !== undefined);
    assert.deepEqual(asked, []);
    await playInPage(page, PAINT);
    await page.close({ runBeforeUnload: true });
    await page.waitForEvent('close');
    assert.deepEqual(asked, ['beforeunload']);
  } finally {
    await context.close();
  }
});

test('a page that went without a word: its working copy is offered at the next load', async () => {
  const painted = runReference([...PAINT, ...SAVE]).files['LEVELS.DAT'];
  const context = await newContext(web.browser);
  try {
    const gone = await openPage(context, web.site.url);
    await playInPage(gone, PAINT);
    await gone.waitForTimeout(7000);  // within 5 s of a change, then stored
    await gone.close({ runBeforeUnload: false });

    const page = await openPage(context, web.site.url);
    await settle(page);
    const screen = await screenBytes(page);
    const text = Array.from({ length: 25 }, (_, i) => rowText(screen, i + 1)).join('\n');
    assert.match(text, /Unsaved changes of \d\d:\d\d/, 'the question');
    await page.keyboard.press('y');
    await settle(page);
    assert.equal(await unsaved(page), 1, 'unsaved changes of LEVELS.DAT');
    assert.ok((await pageFile(page, '/c/LEVELS.DAT')).equals(SAMPLE), 'the file itself as it was');
    await playInPage(page, SAVE);
    assert.ok((await pageFile(page, '/c/LEVELS.DAT')).equals(painted), 'F2 writes the recovered work');
  } finally {
    await context.close();
  }
});

test('after a click beside the canvas, keys still go to the editor', async () => {
  const reference = runReference([{ key: 'F5' }]);
  await open(async (page) => {
    await page.evaluate(() => { window.samePage = true; });
    const box = await page.locator('#screen').boundingBox();
    const status = await page.locator('#status').boundingBox();
    for (const [x, y] of [[box.x + box.width + 3, box.y + 50], [status.x + 5, status.y + 5]]) {
      await page.mouse.click(x, y);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    }
    await page.keyboard.press('F5');
    await settle(page);
    assert.equal(await page.evaluate(() => window.samePage), true, 'F5 did not reload the page');
    assertSameScreen(await screenBytes(page), reference.screen);
  });
});

test('two pages on the same storage: the second says so, and neither undoes the other\'s saves', async () => {
  const newFile = runReference([...PAINT, { key: 'F2' }, ...[...'new.dat'].map((key) => ({ key })), { key: 'Enter' }]);
  const levels = runReference([...PAINT, ...SAVE]).files['LEVELS.DAT'];
  const context = await newContext(web.browser);
  try {
    const first = await openPage(context, web.site.url);
    const second = await openPage(context, web.site.url);
    await second.locator('#notice').filter({ hasText: 'open in another tab' }).waitFor();
    assert.equal(first.errors.length + second.errors.length, 0);

    await playInPage(second, [...PAINT, { key: 'F2' }, ...[...'new.dat'].map((key) => ({ key })), { key: 'Enter' }]);
    await playInPage(first, [...PAINT, ...SAVE]);
    await first.waitForTimeout(500);
    await first.close();
    await second.close();

    const third = await openPage(context, web.site.url);
    assert.ok((await pageFile(third, '/c/NEW.DAT')).equals(newFile.files['NEW.DAT']), 'the second page\'s save');
    assert.ok((await pageFile(third, '/c/LEVELS.DAT')).equals(levels), 'the first page\'s save');
  } finally {
    await context.close();
  }
});

test('a second page does not take the first one\'s working copy for work of a page that went', async () => {
  const context = await newContext(web.browser);
  try {
    const first = await openPage(context, web.site.url);
    await playInPage(first, PAINT);
    await first.waitForTimeout(7000);  // the first page's working copy is stored
    const second = await openPage(context, web.site.url);
    await settle(second);
    const screen = await screenBytes(second);
    const text = Array.from({ length: 25 }, (_, i) => rowText(screen, i + 1)).join('\n');
    assert.doesNotMatch(text, /Unsaved changes of/);
    assert.match(text, /The file is open in another editor\./);
    assert.equal(await unsaved(first), 1, 'the first page\'s work is its own still');
  } finally {
    await context.close();
  }
});

test('after Escape: "Start again" and the kept copy; a copy the program removes goes from the page\'s storage', async () => {
  const context = await newContext(web.browser);
  try {
    const page = await openPage(context, web.site.url);
    await playInPage(page, PAINT);
    const downloaded = page.waitForEvent('download');
    await page.keyboard.press('Escape');
    const kept = await downloadBytes(await downloaded);
    assert.ok(!kept.equals(SAMPLE));
    const again = page.getByRole('button', { name: 'Start again' });
    await again.waitFor();
    await page.waitForTimeout(500);
    await again.click();
    await page.waitForFunction(() => window.krontvixFirstFrameMs !== undefined);
    const copies = await copyFolders(page);
    assert.equal(copies.length, 1, 'the copy outlives the page');
    assert.ok((await pageFile(page, `/state/krontvix/${copies[0]}/LEVELS.DAT`)).equals(kept));

    // As the rotation removes an old copy: the stored folder follows.
    await page.evaluate((folder) => {
      const dir = `/state/krontvix/${folder}`;
      for (const name of Module.FS.readdir(dir)) {
        if (name !== '.' && name !== '..') Module.FS.unlink(`${dir}/${name}`);
      }
      Module.FS.rmdir(dir);
      return Module.page.storeFiles();
    }, copies[0]);
    await page.reload();
    await page.waitForFunction(() => window.krontvixFirstFrameMs !== undefined);
    assert.deepEqual(await copyFolders(page), []);
  } finally {
    await context.close();
  }
});

test('the page asks the browser to keep its storage once work is saved', async () => {
  await open(async (page) => {
    await page.evaluate(() => {
      window.persistAsked = 0;
      navigator.storage.persist = async () => { ++window.persistAsked; return true; };
    });
    await playInPage(page, [...PAINT, ...SAVE]);
    assert.equal(await page.evaluate(() => window.persistAsked), 1);
  });
});
