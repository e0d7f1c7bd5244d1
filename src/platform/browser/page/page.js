// The page around the web build of Krontvix: the canvas the program draws
// into, its keyboard, mouse, finger and pen, the program's C:\ and state
// folder kept file by file in the browser's IndexedDB, files brought in from
// the user's computer, saves handed back as downloads (or written back to
// the user's own file where the browser lets a page do that), and links to
// one level.  browser.cpp calls the functions of Module.page; the program's
// waits sleep in Module.page.wait.
'use strict';

(function () {
  const WIDTH = 640;   // the program's image
  const HEIGHT = 400;
  const COLS = 80;
  const ROWS = 25;
  const CELL_WIDTH = 8;
  const CELL_HEIGHT = 16;
  const LEVELS_FILE_SIZE = 170496;
  const LEVEL_BYTES = 1536;
  const DRIVE_ROOT = '/c';
  const STATE_ROOT = '/state';  // the program's working and recovery copies
  const STORED_FOLDERS = [DRIVE_ROOT, STATE_ROOT];
  const LONG_PRESS_MS = 500;    // a finger held this long erases
  const STORE_AFTER_INPUT_MS = 6000;  // the working copy is written within 5 s of a change
  const LINK_PREFIX = '#level=';

  // Modifier bits as browser.cpp reads them.
  const LEFT_SHIFT = 1;
  const RIGHT_SHIFT = 2;
  const CTRL = 4;
  const LEFT_ALT = 8;
  const RIGHT_ALT = 16;
  const ALT_GRAPH = 32;
  const CAPS_LOCK = 64;
  const NUM_LOCK = 128;
  // Pointer buttons as the program reads them.
  const LEFT_BUTTON = 1;
  const RIGHT_BUTTON = 2;

  const canvas = document.getElementById('screen');
  // Desynchronized: a changed cell reaches the screen without a pass of the
  // page's whole rendering, which keeps an idle page's clock ticks cheap.
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const statusLine = document.getElementById('status');
  const notice = document.getElementById('notice');
  const openButton = document.getElementById('open');
  const linkButton = document.getElementById('link');
  const fullScreenButton = document.getElementById('fullscreen');
  const fileInput = document.getElementById('file');
  const keyBar = document.getElementById('keys');
  const shiftButton = document.getElementById('shift');

  // The program's own image, 640 x 400; the canvas shows it scaled.
  const image = document.createElement('canvas');
  image.width = WIDTH;
  image.height = HEIGHT;
  const imageContext = image.getContext('2d', { alpha: false });
  window.krontvixImage = image;

  let running = false;
  let stored = true;        // false when the browser keeps no IndexedDB for the page
  let wakeWaiter = null;    // resolves the program's current wait
  const userFiles = new Map();  // directory inode/host name -> the user's own file (File System Access)

  // A name from outside as the page shows it: control characters as \xNN.
  function shown(name) {
    return name.replace(/[\u0000-\u001f\u007f-\u009f]/g,
      (c) => '\\x' + c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0'));
  }

  function say(text, link) {
    statusLine.textContent = text;
    if (link) {
      statusLine.append(' ', link);
    }
  }

  // A load or start that failed: what failed, in the page.
  function fail(what) {
    running = false;
    document.body.classList.add('failed');
    const box = document.getElementById('failed');
    box.textContent = what + ' Reload the page to try again.';
    say(what);
    openButton.disabled = true;
    linkButton.disabled = true;
  }

  // ------------------------------------------------------------ screen ---

  // The canvas holds the largest 8:5 area of the stage in device pixels.
  // Each cell is drawn into a whole number of device pixels, without
  // smoothing; cells differ by at most one pixel where the factor is not
  // whole.  A stage smaller than the image shrinks it smoothly, so that no
  // line of a glyph is lost.
  let colEdges = [];
  let rowEdges = [];
  let wholeFactor = 1;
  let shownRatio = 0;

  // Room for the focus ring around the canvas, in CSS pixels.
  const RING = 2;

  // Lengths in device pixels that CSS can give exactly: the layout keeps
  // lengths in 64ths of a CSS pixel, and any other length would make the
  // browser scale the canvas again.  Searches down from `at`, `step` apart.
  function exact(at, ratio, step = 1) {
    const fits = (n) => Math.abs((n / ratio) * 64 - Math.round((n / ratio) * 64)) < 1e-6;
    for (let n = at, tries = 0; tries < 64; n -= step, ++tries) {
      if (fits(n)) return n;
    }
    return at;
  }

  function fitCanvas() {
    const stage = canvas.parentElement;
    const ratio = window.devicePixelRatio || 1;
    const roomWidth = Math.floor((stage.clientWidth - 2 * RING) * ratio);
    const roomHeight = Math.floor((stage.clientHeight - 2 * RING) * ratio);
    let width = Math.min(roomWidth, Math.floor((roomHeight * WIDTH) / HEIGHT));
    let height = Math.floor((width * HEIGHT) / WIDTH);
    for (let w = width, tries = 0; tries < 64; --w, ++tries) {
      const h = Math.floor((w * HEIGHT) / WIDTH);
      if (exact(w, ratio) === w && exact(h, ratio) === h) {
        width = w;
        height = h;
        break;
      }
    }
    width = Math.max(width, COLS);
    height = Math.max(height, ROWS);
    // Centred, its corner on a whole device pixel.
    const box = stage.getBoundingClientRect();
    const left = exact(Math.round((box.left + RING) * ratio) + Math.floor((roomWidth - width) / 2), ratio);
    const top = exact(Math.round((box.top + RING) * ratio) + Math.floor((roomHeight - height) / 2), ratio);
    canvas.style.left = left / ratio - box.left + 'px';
    canvas.style.top = top / ratio - box.top + 'px';
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
    sizeImage(width, height, ratio);
  }

  // The canvas's own pixels, one for each device pixel of its box.
  function sizeImage(width, height, ratio) {
    if (width === canvas.width && height === canvas.height && ratio === shownRatio) {
      return;
    }
    shownRatio = ratio;
    canvas.width = width;
    canvas.height = height;
    colEdges = Array.from({ length: COLS + 1 }, (_, c) => Math.round((c * width) / COLS));
    rowEdges = Array.from({ length: ROWS + 1 }, (_, r) => Math.round((r * height) / ROWS));
    wholeFactor = width % WIDTH === 0 && width / WIDTH === height / HEIGHT ? width / WIDTH : 0;
    context.imageSmoothingEnabled = width < WIDTH;
    showCells(0, 0, COLS, ROWS);
  }

  // Cells [col0, col1) x [row0, row1) of the image onto the canvas.
  function showCells(col0, row0, col1, row1) {
    if (wholeFactor > 0) {
      const k = wholeFactor;
      const x = col0 * CELL_WIDTH;
      const y = row0 * CELL_HEIGHT;
      const w = (col1 - col0) * CELL_WIDTH;
      const h = (row1 - row0) * CELL_HEIGHT;
      context.drawImage(image, x, y, w, h, x * k, y * k, w * k, h * k);
      return;
    }
    for (let r = row0; r < row1; ++r) {
      const y = rowEdges[r];
      const h = rowEdges[r + 1] - y;
      for (let c = col0; c < col1; ++c) {
        const x = colEdges[c];
        context.drawImage(image, c * CELL_WIDTH, r * CELL_HEIGHT, CELL_WIDTH, CELL_HEIGHT, x, y, colEdges[c + 1] - x, h);
      }
    }
  }

  window.addEventListener('resize', fitCanvas);
  if (window.ResizeObserver) {
    new ResizeObserver(fitCanvas).observe(canvas.parentElement);
  }

  // The program's image: all of it, of which the rectangle given changed
  // (whole cells).
  let firstFrame = true;
  function draw(pointer, x, y, width, height) {
    const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, pointer, WIDTH * HEIGHT * 4);
    imageContext.putImageData(new ImageData(pixels, WIDTH, HEIGHT), 0, 0, x, y, width, height);
    showCells(x / CELL_WIDTH, y / CELL_HEIGHT, (x + width) / CELL_WIDTH, (y + height) / CELL_HEIGHT);
    if (firstFrame) {
      firstFrame = false;
      window.krontvixFirstFrameMs = performance.now();
      openButton.disabled = false;
      linkButton.disabled = false;
      say(stored ? '' : 'This browser keeps no files for the page: save to download your work.');
      canvas.focus();
      takeLinkedLevel();
    }
  }

  // ------------------------------------------------------------- input ---

  // The program's entries are called directly while it sleeps (ccall would
  // take a sleeping program for an answer still to come).
  function cString(text) {
    const size = Module.lengthBytesUTF8(text) + 1;
    const at = Module._malloc(size);
    Module.stringToUTF8(text, at, size);
    return at;
  }

  function wake() {
    if (wakeWaiter) {
      const resolve = wakeWaiter;
      wakeWaiter = null;
      resolve();
    }
  }

  function wait(ms) {
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        wakeWaiter = null;
        resolve();
      }, ms);
      wakeWaiter = () => {
        clearTimeout(timer);
        resolve();
      };
    });
  }

  // Which Shift and Alt keys are down: the events tell only that one is.
  const held = new Set();
  const MODIFIER_CODES = ['ShiftLeft', 'ShiftRight', 'AltLeft', 'AltRight', 'ControlLeft', 'ControlRight'];

  function modifiers(event) {
    let bits = 0;
    if (event.shiftKey) {
      bits |= held.has('ShiftRight') && !held.has('ShiftLeft') ? RIGHT_SHIFT : LEFT_SHIFT;
      if (held.has('ShiftRight') && held.has('ShiftLeft')) bits |= RIGHT_SHIFT;
    }
    if (event.ctrlKey) bits |= CTRL;
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    if (altGraph) {
      bits |= ALT_GRAPH;
    } else if (event.altKey) {
      bits |= held.has('AltRight') && !held.has('AltLeft') ? RIGHT_ALT : LEFT_ALT;
    }
    if (event.getModifierState && event.getModifierState('CapsLock')) bits |= CAPS_LOCK;
    if (event.getModifierState && event.getModifierState('NumLock')) bits |= NUM_LOCK;
    return bits;
  }

  function sendKey(code, typed, bits) {
    const name = cString(code);
    Module._krontvix_key(name, typed, bits);
    Module._free(name);
    wake();
    storeSoon();
  }

  // The browser keeps these for itself: F11 (full screen), F12 (its tools)
  // and its zoom keys.
  const BROWSER_KEYS = new Set(['F11', 'F12']);
  const ZOOM_KEYS = new Set(['+', '=', '-', '_', '0']);
  const ZOOM_CODES = new Set(['Equal', 'Minus', 'Digit0', 'NumpadAdd', 'NumpadSubtract', 'Numpad0']);
  function zoomKey(event) {
    return (event.ctrlKey || event.metaKey) && !event.altKey && (ZOOM_KEYS.has(event.key) || ZOOM_CODES.has(event.code));
  }

  // The page's own controls: F6 reaches them from the editor, Tab moves
  // between them and back to the canvas, Enter and Space press them, and
  // Escape goes back to the editor.  Every other key goes to the editor,
  // whatever has the focus.
  function onControl() {
    const at = document.activeElement;
    return at && at !== canvas && at !== document.body && at.matches('button, a, input, [tabindex]');
  }
  function firstControl() {
    return [openButton, linkButton, fullScreenButton].find((b) => !b.disabled && b.offsetParent !== null) ||
      fullScreenButton;
  }

  document.addEventListener('keydown', (event) => {
    if (MODIFIER_CODES.includes(event.code)) {
      held.add(event.code);
      return;
    }
    if (!running || BROWSER_KEYS.has(event.code) || zoomKey(event)) {
      return;
    }
    if (event.code === 'F6') {
      event.preventDefault();
      if (onControl()) {
        canvas.focus();
      } else {
        firstControl().focus();
      }
      return;
    }
    if (onControl()) {
      if (event.code === 'Tab' || event.code === 'Enter' || event.code === 'NumpadEnter' || event.code === 'Space') {
        return;  // the control's own
      }
      if (event.code === 'Escape') {
        event.preventDefault();
        canvas.focus();
        return;
      }
    }
    event.preventDefault();
    if (document.activeElement !== canvas) {
      canvas.focus();
    }
    // The character the key types on the user's layout, when it types one.
    const chars = Array.from(event.key);
    const typed = chars.length === 1 ? chars[0].codePointAt(0) : 0;
    sendKey(event.code, typed, modifiers(event));
  }, true);
  document.addEventListener('keyup', (event) => {
    held.delete(event.code);
  }, true);
  window.addEventListener('blur', () => held.clear());

  // A press anywhere but on a control gives the keys back to the editor.
  document.addEventListener('mousedown', (event) => {
    if (running && !event.target.closest('button, a, input')) {
      event.preventDefault();
      canvas.focus();
    }
  }, true);

  function cellOf(event) {
    const box = canvas.getBoundingClientRect();
    const col = Math.floor(((event.clientX - box.left) / box.width) * COLS) + 1;
    const row = Math.floor(((event.clientY - box.top) / box.height) * ROWS) + 1;
    return [Math.min(COLS, Math.max(1, col)), Math.min(ROWS, Math.max(1, row))];
  }
  function report(col, row, buttons, bits) {
    Module._krontvix_mouse(col, row, buttons & 7, bits);
    wake();
    storeSoon();
  }

  // A finger or a pen: a drag paints as the left button does; held still
  // for LONG_PRESS_MS it erases as the right button does.  The press waits
  // until one or the other is known; a tap is a left click.
  let touch = null;  // { id, col, row, buttons, timer }
  function touchDown(event) {
    const [col, row] = cellOf(event);
    const barrel = (event.buttons & (2 | 32)) !== 0;  // a pen's barrel button or eraser
    touch = { id: event.pointerId, col, row, buttons: barrel ? RIGHT_BUTTON : 0, timer: 0 };
    report(col, row, 0, 0);
    if (touch.buttons !== 0) {
      report(col, row, touch.buttons, 0);
      return;
    }
    touch.timer = setTimeout(() => {
      if (touch && touch.buttons === 0) {
        touch.buttons = RIGHT_BUTTON;
        report(touch.col, touch.row, RIGHT_BUTTON, 0);
      }
    }, LONG_PRESS_MS);
  }
  function touchMove(event) {
    const [col, row] = cellOf(event);
    if (touch.buttons === 0) {
      if (col === touch.col && row === touch.row) {
        return;
      }
      clearTimeout(touch.timer);
      touch.buttons = LEFT_BUTTON;
      report(touch.col, touch.row, LEFT_BUTTON, 0);
    }
    touch.col = col;
    touch.row = row;
    report(col, row, touch.buttons, 0);
  }
  function touchUp(event) {
    clearTimeout(touch.timer);
    const [col, row] = event.type === 'pointercancel' ? [touch.col, touch.row] : cellOf(event);
    if (touch.buttons === 0) {
      report(touch.col, touch.row, LEFT_BUTTON, 0);
    } else if (col !== touch.col || row !== touch.row) {
      report(col, row, touch.buttons, 0);
    }
    report(col, row, 0, 0);
    touch = null;
  }

  function isTouch(event) {
    return event.pointerType === 'touch' || event.pointerType === 'pen';
  }
  // A mouse reports its cell, its buttons and the modifiers; a drag that
  // leaves the canvas reports the nearest cell.
  function reportMouse(event) {
    const [col, row] = cellOf(event);
    report(col, row, event.buttons, modifiers(event));
  }
  // A move or a lift: the finger or pen of the touch under way takes its
  // step, any other touch is passed over, and a mouse reports.
  function pointerEvent(event, touchStep) {
    if (!running) {
      return;
    }
    if (isTouch(event)) {
      if (touch && touch.id === event.pointerId) {
        touchStep(event);
      }
      return;
    }
    reportMouse(event);
  }
  canvas.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    canvas.focus();
    if (!running) {
      return;
    }
    try {
      canvas.setPointerCapture(event.pointerId);
    } catch (error) {
      // the pointer is gone already (lifted as it came)
    }
    if (isTouch(event)) {
      if (!touch) {
        touchDown(event);
      }
      return;
    }
    reportMouse(event);
  });
  // With the pointer captured at a press, a drag goes on outside the canvas.
  canvas.addEventListener('pointermove', (event) => pointerEvent(event, touchMove));
  const pointerUp = (event) => pointerEvent(event, touchUp);
  canvas.addEventListener('pointerup', pointerUp);
  canvas.addEventListener('pointercancel', pointerUp);
  // The pointer's cell is drawn plain once the pointer has gone.
  canvas.addEventListener('pointerleave', (event) => {
    if (running && event.buttons === 0 && !touch) {
      Module._krontvix_pointer_left();
      wake();
    }
  });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  canvas.addEventListener('auxclick', (event) => event.preventDefault());

  // The key bar of a touch screen: each button the key the program knows,
  // Shift held for the next key.
  function showKeyBar() {
    const coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
    document.body.classList.toggle('touch', !!coarse);
    fitCanvas();
  }
  if (window.matchMedia) {
    const query = window.matchMedia('(pointer: coarse)');
    if (query.addEventListener) {
      query.addEventListener('change', showKeyBar);
    }
  }
  keyBar.addEventListener('pointerdown', (event) => event.preventDefault());  // the canvas keeps the focus
  keyBar.addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (!button || !running) {
      return;
    }
    if (button === shiftButton) {
      shiftButton.setAttribute('aria-pressed', shiftButton.getAttribute('aria-pressed') === 'true' ? 'false' : 'true');
      return;
    }
    let bits = button.dataset.ctrl ? CTRL : 0;
    if (shiftButton.getAttribute('aria-pressed') === 'true') {
      bits |= LEFT_SHIFT;
      shiftButton.setAttribute('aria-pressed', 'false');
    }
    const code = button.dataset.code;
    const typed = code.startsWith('Key') ? code.charCodeAt(3) + 32 : 0;
    sendKey(code, typed, bits);
    canvas.focus();
  });

  // ------------------------------------------------------------- files ---

  // The stored folders live in IndexedDB as Emscripten's IDBFS keeps them
  // (one database per folder, one entry per file or directory), but are
  // written file by file: this page puts what it changed and deletes what
  // it removed of what it knew, so that two pages on the same storage
  // never delete or roll back each other's files.
  const known = new Map();  // path -> "mtime size" as last loaded or stored

  function localEntries() {
    const entries = new Map();
    const walk = (path) => {
      for (const name of Module.FS.readdir(path)) {
        if (name === '.' || name === '..') continue;
        const child = path + '/' + name;
        const stat = Module.FS.stat(child);
        entries.set(child, stat);
        if (Module.FS.isDir(stat.mode)) {
          walk(child);
        }
      }
    };
    for (const folder of STORED_FOLDERS) {
      walk(folder);
    }
    return entries;
  }
  function stamp(stat) {
    return stat.mtime.getTime() + ' ' + (Module.FS.isDir(stat.mode) ? 'dir' : stat.size);
  }
  function folderOf(path) {
    return STORED_FOLDERS.find((f) => path === f || path.startsWith(f + '/'));
  }
  function openDatabase(folder) {
    return new Promise((resolve, reject) => {
      Module.IDBFS.getDB(folder, (error, db) => (error ? reject(error) : resolve(db)));
    });
  }

  let storeChain = Promise.resolve(1);
  async function storeNow() {
    const local = localEntries();
    const puts = [];
    const deletes = [];
    for (const [path, stat] of local) {
      if (known.get(path) !== stamp(stat)) {
        puts.push([path, stat]);
      }
    }
    for (const path of known.keys()) {
      if (!local.has(path)) {
        deletes.push(path);
      }
    }
    // Deepest first, so that a folder goes after its files.
    deletes.sort((a, b) => b.length - a.length);
    for (const folder of STORED_FOLDERS) {
      const mine = (path) => folderOf(path) === folder;
      const folderPuts = puts.filter(([path]) => mine(path));
      const folderDeletes = deletes.filter(mine);
      if (folderPuts.length === 0 && folderDeletes.length === 0) {
        continue;
      }
      const db = await openDatabase(folder);
      await new Promise((resolve, reject) => {
        const transaction = db.transaction(['FILE_DATA'], 'readwrite');
        const store = transaction.objectStore('FILE_DATA');
        transaction.oncomplete = resolve;
        transaction.onerror = () => reject(transaction.error);
        transaction.onabort = () => reject(transaction.error || new Error('aborted'));
        for (const [path, stat] of folderPuts) {
          const entry = { timestamp: stat.mtime, mode: stat.mode };
          if (!Module.FS.isDir(stat.mode)) {
            entry.contents = Module.FS.readFile(path);
          }
          store.put(entry, path);
        }
        for (const path of folderDeletes) {
          store.delete(path);
        }
      });
      for (const [path, stat] of folderPuts) {
        known.set(path, stamp(stat));
      }
      for (const path of folderDeletes) {
        known.delete(path);
      }
    }
  }

  // Writes what changed in the stored folders; one write at a time.
  function storeFiles() {
    if (!stored) {
      return Promise.resolve(1);
    }
    storeChain = storeChain.then(() => storeNow().then(() => 1, (error) => {
      console.error('Krontvix: the page could not store its files', error);
      return 0;
    }));
    return storeChain;
  }

  // After input, the stored folders are brought up to date once the
  // program has had time to write its working copy (STORE_AFTER_INPUT_MS
  // after the last input, and at least that often while input goes on); an
  // idle page does nothing.
  let storeTimer = 0;
  let lastInput = 0;
  function storeSoon() {
    lastInput = performance.now();
    if (storeTimer === 0) {
      storeTimer = setTimeout(storeLater, STORE_AFTER_INPUT_MS);
    }
  }
  function storeLater() {
    storeFiles();
    const since = performance.now() - lastInput;
    storeTimer = since < STORE_AFTER_INPUT_MS ? setTimeout(storeLater, STORE_AFTER_INPUT_MS - since) : 0;
  }

  let askedToPersist = false;
  function keepStorage() {
    if (!askedToPersist && navigator.storage && navigator.storage.persist) {
      askedToPersist = true;
      navigator.storage.persist().catch(() => {});
    }
  }

  // What a download is, for the status line.
  function describe(name) {
    return name.toUpperCase() === 'KRONTVIX.ATR' ? name + ', the item looks file,' : name;
  }

  function download(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.textContent = 'Download ' + shown(name) + ' again';
    link.click();
    say('Saved ' + shown(describe(name)) + ' and offered it as a download.', link);
  }

  // After each save: stored in the page, then out to the user.  A save the
  // page cannot store fails in the program (its error box), but the file is
  // still offered, so that the work is not lost with the page.
  async function saved(name, key, bytes, offer) {
    const kept = (await storeFiles()) !== 0;
    if (!offer) {
      return kept ? 1 : 0;  // the program's own files at start-up, its copies
    }
    keepStorage();
    const handle = kept ? userFiles.get(key) : undefined;
    if (handle) {
      try {
        const writable = await handle.createWritable();
        await writable.write(bytes);
        await writable.close();
        say('Saved ' + shown(name) + ' to your file ' + shown(handle.name) + '.');
        return 1;
      } catch (error) {
        console.warn('Krontvix: cannot write back to', handle.name, error);
      }
    }
    download(name, bytes);
    if (!kept) {
      say('The page could not store ' + shown(name) + ': it is offered as a download instead.', statusLine.lastChild);
      return 0;
    }
    return 1;
  }

  // A file from the user's computer: refused unless it has the size of a
  // levels file (nothing is read or copied then), else copied into the
  // current directory and opened by the editor.
  async function handFile(file, handle) {
    if (!running) {
      return;
    }
    if (file.size !== LEVELS_FILE_SIZE) {
      Module._krontvix_refuse_file();
      wake();
      say(shown(file.name) + ': Not valid file');
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    const memory = Module._malloc(bytes.length);
    if (!memory) {
      say(shown(file.name) + ': Fatal: Not enough memory');
      return;
    }
    Module.HEAPU8.set(bytes, memory);
    const userName = cString(file.name);
    const answer = Module.UTF8ToString(Module._krontvix_hand_file(userName, memory, bytes.length));
    Module._free(userName);
    Module._free(memory);
    if (!answer) {
      say(shown(file.name) + ': Can\'t write the file');
      return;
    }
    const cut = answer.indexOf('\n');
    const dosName = answer.slice(0, cut);
    const key = answer.slice(cut + 1);
    if (handle) {
      userFiles.set(key, handle);
    } else {
      userFiles.delete(key);
    }
    say(dosName === file.name ? 'Opened ' + dosName + '.' : 'Opened ' + shown(file.name) + ' as ' + dosName + '.');
    wake();
    await storeFiles();
  }

  const PICKER_TYPES = [{ description: 'Levels files (.dat)', accept: { 'application/octet-stream': ['.dat'] } }];
  openButton.addEventListener('click', async () => {
    if (window.showOpenFilePicker) {
      try {
        const [handle] = await window.showOpenFilePicker({ types: PICKER_TYPES, excludeAcceptAllOption: false });
        await handFile(await handle.getFile(), handle);
      } catch (error) {
        if (error.name !== 'AbortError') {
          console.warn('Krontvix: file picker', error);
        }
      }
    } else {
      fileInput.value = '';
      fileInput.click();
    }
    canvas.focus();
  });
  fileInput.addEventListener('change', async () => {
    if (fileInput.files.length > 0) {
      await handFile(fileInput.files[0], null);
    }
    canvas.focus();
  });

  // A file dropped anywhere on the page opens as one from the button does.
  // Without the program (ended, or not started) a drop does nothing, rather
  // than the browser leaving the page for the file.
  document.addEventListener('dragover', (event) => {
    if (event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files')) {
      event.preventDefault();
      event.dataTransfer.dropEffect = running ? 'copy' : 'none';
    }
  });
  document.addEventListener('drop', (event) => {
    if (!event.dataTransfer) {
      return;
    }
    event.preventDefault();
    if (!running) {
      return;
    }
    const item = Array.from(event.dataTransfer.items || []).find((i) => i.kind === 'file');
    const file = event.dataTransfer.files[0];
    if (!file) {
      return;
    }
    // Where the browser gives one, a handle lets saves go back to the file.
    const handle = item && item.getAsFileSystemHandle ? item.getAsFileSystemHandle().catch(() => null) : null;
    Promise.resolve(handle).then((h) => handFile(file, h && h.kind === 'file' ? h : null)).then(() => canvas.focus());
  });

  // ------------------------------------------------------ level links ---

  function toBase64Url(bytes) {
    let text = '';
    for (const b of bytes) text += String.fromCharCode(b);
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text)) {
      return null;
    }
    try {
      const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
      return Uint8Array.from(binary, (c) => c.charCodeAt(0));
    } catch (error) {
      return null;
    }
  }
  async function transform(bytes, stream) {
    const out = new Response(new Blob([bytes]).stream().pipeThrough(stream));
    return new Uint8Array(await out.arrayBuffer());
  }
  function levelName(record) {
    let name = '';
    for (let i = 1446; i < 1446 + 23 && record[i] !== 0; ++i) name += String.fromCharCode(record[i]);
    return shown(name.trim());
  }

  linkButton.addEventListener('click', async () => {
    if (!running) {
      return;
    }
    const memory = Module._malloc(LEVEL_BYTES);
    const index = Module._krontvix_current_level(memory);
    const record = Module.HEAPU8.slice(memory, memory + LEVEL_BYTES);
    Module._free(memory);
    if (index < 0) {
      return;
    }
    const code = toBase64Url(await transform(record, new CompressionStream('deflate-raw')));
    const url = location.href.split('#')[0] + LINK_PREFIX + code;
    history.replaceState(null, '', url);
    let copied = false;
    try {
      await navigator.clipboard.writeText(url);
      copied = true;
    } catch (error) {
      copied = false;
    }
    const number = String(index + 1).padStart(3, '0');
    say('A link to level ' + number + ' ' + levelName(record) + ' is in the address bar' +
        (copied ? ' and on the clipboard.' : ' (the browser did not let the page copy it).'));
    canvas.focus();
  });

  // A link to a level: the editor asks which level of the file takes it.
  async function takeLinkedLevel() {
    if (!location.hash.startsWith(LINK_PREFIX) || !running) {
      return;
    }
    const code = location.hash.slice(LINK_PREFIX.length);
    history.replaceState(null, '', location.href.split('#')[0]);
    let record = null;
    const packed = fromBase64Url(code);
    if (packed) {
      try {
        record = await transform(packed, new DecompressionStream('deflate-raw'));
      } catch (error) {
        record = null;
      }
    }
    if (!record || record.length !== LEVEL_BYTES) {
      say('This link holds no level: nothing was taken.');
      return;
    }
    const memory = Module._malloc(LEVEL_BYTES);
    Module.HEAPU8.set(record, memory);
    Module._krontvix_take_level(memory);
    Module._free(memory);
    wake();
    say('A level from a link: ' + levelName(record) + '. Choose the level it replaces (Escape takes nothing).');
  }
  window.addEventListener('hashchange', takeLinkedLevel);

  // ------------------------------------------------------- the others ---

  fullScreenButton.addEventListener('click', () => {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
    canvas.focus();
  });

  // Unsaved work: the browser asks before the page goes.
  window.addEventListener('beforeunload', (event) => {
    if (running && Module._krontvix_unsaved && Module._krontvix_unsaved()) {
      event.preventDefault();
      event.returnValue = '';
    }
  });

  // Other pages of the editor on the same storage: a page that finds the
  // first one's lock taken, and the first page told by a later one, say so;
  // the program asks (othersRunning) before it takes a working copy of
  // another run for the work of a page that went.
  const OTHER_PAGE = 'Krontvix is open in another tab too: each keeps its own work, and a reload shows the other\'s saves.';
  let lockedByOther = false;
  const laterPages = new Set();
  let lockAnswered = Promise.resolve();  // resolves once the lock's state is known
  function showOthers() {
    notice.textContent = othersRunning() ? OTHER_PAGE : '';
  }
  function othersRunning() {
    return lockedByOther || laterPages.size > 0;
  }
  function watchOtherPages() {
    const id = Math.random().toString(36).slice(2);
    if (window.BroadcastChannel) {
      const channel = new BroadcastChannel('krontvix-page');
      channel.onmessage = (event) => {
        const [what, from] = Array.isArray(event.data) ? event.data : [];
        if (what === 'opened') {
          laterPages.add(from);
        } else if (what === 'closed') {
          laterPages.delete(from);
        }
        showOthers();
      };
      channel.postMessage(['opened', id]);
      window.addEventListener('pagehide', () => channel.postMessage(['closed', id]));
    }
    if (!navigator.locks) {
      return Promise.resolve();
    }
    return new Promise((answered) => {
      navigator.locks.request('krontvix-page', { ifAvailable: true }, (lock) => {
        answered();
        if (lock) {
          return new Promise(() => {});  // held while this page lives
        }
        lockedByOther = true;
        showOthers();
        // The first page gone, this one holds the lock.
        navigator.locks.request('krontvix-page', () => {
          lockedByOther = false;
          showOthers();
          return new Promise(() => {});
        });
        return undefined;
      }).catch(answered);
    });
  }

  // The end; unsaved work that the program kept comes along as a download.
  function ended(name, bytes) {
    running = false;
    wake();
    storeFiles();
    document.body.classList.add('ended');
    say('');
    if (name) {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      link.download = 'unsaved ' + name;
      link.textContent = 'unsaved ' + name;
      link.click();
      const note = document.getElementById('unsaved');
      note.append('Your unsaved changes are offered as a download: ', link,
        '. The page keeps them too, among its last 20 copies.');
    }
    document.getElementById('again').focus();
  }
  document.getElementById('again').addEventListener('click', () => location.reload());

  // ----------------------------------------------------------- program ---

  window.Module = {
    canvas,
    page: { draw, wait, storeFiles, saved, ended, othersRunning },
    preRun: [() => {
      // The program starts once it can tell whether other pages run.
      Module.addRunDependency('other pages');
      lockAnswered.then(() => Module.removeRunDependency('other pages'));
      // The stored folders; a browser without IndexedDB still runs, with
      // files that last until the page closes.
      for (const folder of STORED_FOLDERS) {
        Module.FS.mkdir(folder);
      }
      if (!window.indexedDB) {
        stored = false;
        return;
      }
      for (const folder of STORED_FOLDERS) {
        Module.FS.mount(Module.IDBFS, {}, folder);
      }
      // The program's fsync of a file asks the folder's file system to
      // sync; IDBFS would write the whole folder, deleting what another
      // page added.  It gets the page's file-by-file store instead.
      const wholeFolder = Module.IDBFS.syncfs;
      Module.IDBFS.syncfs = (mount, populate, done) => {
        if (populate) {
          wholeFolder(mount, populate, done);
        } else {
          storeFiles().then((ok) => done(ok ? null : new Error('the page could not store its files')));
        }
      };
      Module.addRunDependency('stored files');
      Module.FS.syncfs(true, (error) => {
        if (error) {
          console.warn('Krontvix: no stored files', error);
          stored = false;
        } else {
          for (const [path, stat] of localEntries()) {
            known.set(path, stamp(stat));
          }
        }
        Module.removeRunDependency('stored files');
      });
    }],
    onRuntimeInitialized: () => {
      running = true;
    },
    onAbort: (what) => {
      const reason = String(what || 'stopped').replace(/\s*Build with -s ASSERTIONS=1 for more info\.?/, '');
      if (running) {
        fail('The editor stopped (' + reason + ').');
      } else if (/fetching of the wasm failed|failed to load wasm/i.test(reason)) {
        fail('The editor\'s program (krontvix.wasm) could not be loaded.');
      } else if (/CompileError|LinkError|WebAssembly/i.test(reason)) {
        fail('The editor\'s program (krontvix.wasm) is damaged and could not start.');
      } else {
        fail('The editor could not start (' + reason + ').');
      }
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };

  showKeyBar();
  fitCanvas();
  lockAnswered = watchOtherPages();
  if (location.protocol === 'file:') {
    fail('This page must be served, not opened as a file: run scripts/web.sh and open the address it shows.');
    return;
  }
  if (!window.WebAssembly) {
    fail('This browser cannot run WebAssembly, which the editor needs.');
    return;
  }
  window.addEventListener('error', (event) => {
    if (!running && event.filename && /krontvix\.js/.test(event.filename)) {
      fail('The editor\'s program (krontvix.js) is damaged: ' + event.message + '.');
    }
  });
  const script = document.createElement('script');
  script.src = 'krontvix.js';
  script.async = true;
  script.onerror = () => fail('The editor\'s program (krontvix.js) could not be loaded.');
  document.body.append(script);
})();
