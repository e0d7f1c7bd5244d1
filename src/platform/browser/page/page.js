// The page around the web build of Krontvix: the canvas the program draws
// into, its keyboard and mouse, the program's C:\ kept in the browser's
// IndexedDB, files brought in from the user's computer and saves handed
// back as downloads (or written back to the user's own file where the
// browser lets a page do that).  browser.cpp calls the functions of
// Module.page; the program's waits sleep in Module.page.wait.
'use strict';

(function () {
  const WIDTH = 640;
  const HEIGHT = 400;
  const DRIVE_ROOT = '/c';
  const STATE_ROOT = '/state';  // the program's recovery copies

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const statusLine = document.getElementById('status');
  const openButton = document.getElementById('open');
  const fileInput = document.getElementById('file');

  let running = false;
  let stored = true;        // false when the browser keeps no IndexedDB for the page
  let wakeWaiter = null;    // resolves the program's current wait
  let storeChain = Promise.resolve();
  const userFiles = new Map();  // directory inode/host name -> the user's own file (File System Access)

  function say(text, link) {
    statusLine.textContent = text;
    if (link) {
      statusLine.append(' ', link);
    }
  }

  // ------------------------------------------------------------ screen ---

  function fitCanvas() {
    const stage = canvas.parentElement;
    const room = Math.min(stage.clientWidth / WIDTH, stage.clientHeight / HEIGHT);
    const scale = room >= 1 ? Math.floor(room) : Math.max(room, 0.25);
    canvas.style.width = WIDTH * scale + 'px';
    canvas.style.height = HEIGHT * scale + 'px';
    // Whole factors keep every pixel sharp; a page too small for the screen
    // shrinks it smoothly, so that no line of a glyph is lost.
    canvas.style.imageRendering = scale >= 1 ? '' : 'auto';
  }
  window.addEventListener('resize', fitCanvas);
  fitCanvas();

  // The program's image: all of it, of which the rectangle given changed.
  let firstFrame = true;
  function draw(pointer, x, y, width, height) {
    const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, pointer, WIDTH * HEIGHT * 4);
    context.putImageData(new ImageData(pixels, WIDTH, HEIGHT), 0, 0, x, y, width, height);
    if (firstFrame) {
      firstFrame = false;
      window.krontvixFirstFrameMs = performance.now();
      openButton.disabled = false;
      say(stored ? '' : 'This browser keeps no files for the page: save to download your work.');
      canvas.focus();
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
      bits |= held.has('ShiftRight') && !held.has('ShiftLeft') ? 2 : 1;
      if (held.has('ShiftRight') && held.has('ShiftLeft')) bits |= 2;
    }
    if (event.ctrlKey) bits |= 4;
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    if (altGraph) {
      bits |= 32;
    } else if (event.altKey) {
      bits |= held.has('AltRight') && !held.has('AltLeft') ? 16 : 8;
    }
    if (event.getModifierState && event.getModifierState('CapsLock')) bits |= 64;
    if (event.getModifierState && event.getModifierState('NumLock')) bits |= 128;
    return bits;
  }

  // The browser keeps these for itself: F11 (full screen) and F12 (its tools).
  const BROWSER_KEYS = new Set(['F11', 'F12']);

  canvas.addEventListener('keydown', (event) => {
    if (MODIFIER_CODES.includes(event.code)) {
      held.add(event.code);
      return;
    }
    if (!running || BROWSER_KEYS.has(event.code)) {
      return;
    }
    event.preventDefault();
    // The character the key types on the user's layout, when it types one.
    const chars = Array.from(event.key);
    const typed = chars.length === 1 ? chars[0].codePointAt(0) : 0;
    const code = cString(event.code);
    Module._krontvix_key(code, typed, modifiers(event));
    Module._free(code);
    wake();
  });
  canvas.addEventListener('keyup', (event) => {
    held.delete(event.code);
  });
  canvas.addEventListener('blur', () => held.clear());

  function cellOf(event) {
    const box = canvas.getBoundingClientRect();
    const col = Math.floor(((event.clientX - box.left) / box.width) * 80) + 1;
    const row = Math.floor(((event.clientY - box.top) / box.height) * 25) + 1;
    return [Math.min(80, Math.max(1, col)), Math.min(25, Math.max(1, row))];
  }
  function pointer(event) {
    if (!running) {
      return;
    }
    // A drag that leaves the canvas reports the nearest cell.
    const [col, row] = cellOf(event);
    Module._krontvix_mouse(col, row, event.buttons & 7, modifiers(event));
    wake();
  }
  canvas.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    canvas.focus();
    canvas.setPointerCapture(event.pointerId);
    pointer(event);
  });
  // With the pointer captured at a press, a drag goes on outside the canvas.
  canvas.addEventListener('pointermove', pointer);
  canvas.addEventListener('pointerup', pointer);
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  canvas.addEventListener('auxclick', (event) => event.preventDefault());

  // ------------------------------------------------------------- files ---

  // Writes the page's C:\ to IndexedDB; one write at a time.
  function storeFiles() {
    if (!stored) {
      return Promise.resolve(1);
    }
    storeChain = storeChain.then(() => new Promise((resolve) => {
      Module.FS.syncfs(false, (error) => {
        if (error) {
          console.error('Krontvix: the page could not store its files', error);
        }
        resolve(error ? 0 : 1);
      });
    }));
    return storeChain;
  }

  function download(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.textContent = 'Download ' + name + ' again';
    link.click();
    say('Saved ' + name + ' and offered it as a download.', link);
  }

  // After each save: stored in the page, then out to the user.  A save the
  // page cannot store fails in the program (its error box), but the file is
  // still offered, so that the work is not lost with the page.
  async function saved(name, key, bytes, offer) {
    const kept = (await storeFiles()) !== 0;
    if (!offer) {
      return kept ? 1 : 0;  // the program's own files at start-up
    }
    const handle = kept ? userFiles.get(key) : undefined;
    if (handle) {
      try {
        const writable = await handle.createWritable();
        await writable.write(bytes);
        await writable.close();
        say('Saved ' + name + ' to your file ' + handle.name + '.');
        return 1;
      } catch (error) {
        console.warn('Krontvix: cannot write back to', handle.name, error);
      }
    }
    download(name, bytes);
    if (!kept) {
      say('The page could not store ' + name + ': it is offered as a download instead.', statusLine.lastChild);
      return 0;
    }
    return 1;
  }

  // A file from the user's computer, copied into the current directory
  // and opened by the editor.
  async function handFile(file, handle) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const memory = Module._malloc(Math.max(1, bytes.length));
    Module.HEAPU8.set(bytes, memory);
    const userName = cString(file.name);
    const answer = Module.UTF8ToString(Module._krontvix_hand_file(userName, memory, bytes.length));
    Module._free(userName);
    Module._free(memory);
    if (!answer) {
      say('Could not copy ' + file.name + ' into the page.');
      return;
    }
    const [key, dosName] = answer.split('\n');
    if (handle) {
      userFiles.set(key, handle);
    } else {
      userFiles.delete(key);
    }
    say(dosName === file.name ? 'Opened ' + dosName + '.' : 'Opened ' + file.name + ' as ' + dosName + '.');
    await storeFiles();
    wake();
  }

  openButton.addEventListener('click', async () => {
    if (window.showOpenFilePicker) {
      try {
        const [handle] = await window.showOpenFilePicker();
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

  // The end; unsaved work that the program kept comes along as a download.
  function ended(name, bytes) {
    running = false;
    wake();
    document.body.classList.add('ended');
    say('');
    if (name) {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      link.download = 'unsaved ' + name;
      link.textContent = 'unsaved ' + name;
      link.click();
      const note = document.getElementById('unsaved');
      note.append('Your unsaved changes are offered as a download: ', link, '.');
    }
  }

  // ----------------------------------------------------------- program ---

  window.Module = {
    canvas,
    page: { draw, wait, storeFiles, saved, ended },
    preRun: [() => {
      // C:\ is the stored folder; a browser without IndexedDB still runs,
      // with files that last until the page closes.
      Module.FS.mkdir(DRIVE_ROOT);
      Module.FS.mkdir(STATE_ROOT);
      if (!window.indexedDB) {
        stored = false;
        return;
      }
      Module.FS.mount(Module.IDBFS, {}, DRIVE_ROOT);
      Module.FS.mount(Module.IDBFS, {}, STATE_ROOT);
      Module.addRunDependency('stored files');
      Module.FS.syncfs(true, (error) => {
        if (error) {
          console.warn('Krontvix: no stored files', error);
          stored = false;
        }
        Module.removeRunDependency('stored files');
      });
    }],
    onRuntimeInitialized: () => {
      running = true;
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };
})();
