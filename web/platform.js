// The page's half of the browser backend (src/platform/web_platform.cpp
// calls these through EM_JS): the canvas, the input queue, the input
// method's element, Web Audio, and the save folder kept in IndexedDB.
// Put before the game's code (emcc --pre-js), so it shares Module and FS.

Module.seirei = (function () {
  'use strict';
  const designWidth = 709;
  const query = new URLSearchParams(location.search);
  let canvas = null, ctx2d = null, ime = null;
  let clientHeight = 380;
  const queue = [];  // the page's events, oldest first
  let waker = null;  // ends the game's current wait early
  let waiting = false, lastDelayEnd = 0;
  let composing = false;
  const api = { saved: 0, state: 'loading', closing: false };

  // --- the command line, from the query string
  const args = [];
  for (const name of ['texthook', 'mute', 'debug']) if (query.has(name)) args.push('--' + name);
  Module.arguments = args;

  // --- input
  const kinds = { quit: 1, move: 2, down: 3, up: 4, key: 5, text: 6, editing: 7, wheel: 8 };
  function push(ev) {
    if (queue.length > 512) queue.shift();  // a page left alone: drop the oldest
    queue.push(ev);
    if (waker) setTimeout(() => { if (waker) waker(); }, 0);
  }
  function toDesign(e) {
    const r = canvas.getBoundingClientRect();
    return {
      x: Math.floor((e.clientX - r.left) * canvas.width / r.width),
      y: Math.floor((e.clientY - r.top) * canvas.height / r.height),
    };
  }
  function pointer(kind) {
    return (e) => {
      if (e.pointerType === 'mouse' && kind !== 'move' && e.button !== 0 && e.button !== 2) return;
      e.preventDefault();
      unlockSound();
      if (kind === 'down') {
        canvas.setPointerCapture(e.pointerId);
        // A touch has no hovering: the pointer moves there first, as a mouse would have.
        if (e.pointerType !== 'mouse') push(Object.assign({ kind: 'move' }, toDesign(e)));
        // The input method's element keeps the keys while the name box has them.
        if (imeRect) setTimeout(() => ime.focus({ preventScroll: true }), 0);
        else canvas.focus({ preventScroll: true });
      }
      push(Object.assign({ kind, button: e.button === 2 ? 3 : 1 }, toDesign(e)));
    };
  }
  function keydown(e) {
    if (api.state !== 'running') return;
    if (e.isComposing || e.keyCode === 229) return;  // the input method's own keys
    unlockSound();
    if (e.key === 'F11' || (e.key === 'Enter' && e.altKey)) {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    if ((e.key === 'm' || e.key === 'M') && e.ctrlKey && !e.altKey && !e.shiftKey) {
      e.preventDefault();
      if (!e.repeat) setMuted(!muted);
      return;
    }
    if (e.ctrlKey || e.metaKey || e.key === 'F12' || e.key === 'F5') return;  // the browser's own
    if (e.target !== ime || e.key.length !== 1) e.preventDefault();
    push({ kind: 'key', key: e.key, shift: e.shiftKey });
  }
  function imeEvents() {
    ime.addEventListener('compositionstart', () => { composing = true; });
    ime.addEventListener('compositionupdate', (e) => push({ kind: 'editing', text: e.data || '' }));
    ime.addEventListener('compositionend', (e) => {
      composing = false;
      if (e.data) push({ kind: 'text', text: e.data }); else push({ kind: 'editing', text: '' });
      ime.value = '';
    });
    ime.addEventListener('input', (e) => {
      if (composing || e.isComposing) return;
      if (ime.value) push({ kind: 'text', text: ime.value });
      ime.value = '';
    });
  }

  api.take = function (numbers, text, textSize) {
    const ev = queue.shift();
    if (!ev) return 0;
    HEAP32[(numbers >> 2) + 0] = ev.x | 0;
    HEAP32[(numbers >> 2) + 1] = ev.y | 0;
    HEAP32[(numbers >> 2) + 2] = ev.kind === 'wheel' ? ev.wheel : (ev.button || 1);
    HEAP32[(numbers >> 2) + 3] = ev.shift ? 1 : 0;
    stringToUTF8(ev.kind === 'key' ? ev.key : (ev.text || ''), text, textSize);
    return kinds[ev.kind];
  };
  api.wait = function (ms) {
    return new Promise((resolve) => {
      const timer = setTimeout(done, ms);
      waiting = true;
      function done() {
        clearTimeout(timer);
        waker = null;
        waiting = false;
        resolve();
      }
      waker = done;
    });
  };
  api.delay = function (ms) {
    return new Promise((resolve) => setTimeout(() => { lastDelayEnd = performance.now(); resolve(); }, ms));
  };
  // True while the game waits for input and has typed nothing for `quietMs`
  // (for the page's tests: the last click has been fully handled).
  api.settled = function (quietMs) {
    return waiting && queue.length === 0 && performance.now() - lastDelayEnd >= quietMs;
  };
  api.quit = function () { push({ kind: 'quit' }); };
  api.push = push;

  // --- the picture
  function fit() {
    if (!canvas) return;
    const bar = document.getElementById('bar');
    const aw = window.innerWidth, ah = window.innerHeight - (bar ? bar.offsetHeight : 0);
    let s = Math.min(aw / designWidth, ah / clientHeight);
    // Whole pixels where they fit; below one, the largest size that fits.
    s = s >= 1 ? Math.floor(s) : Math.max(s, 0.1);
    canvas.style.width = designWidth * s + 'px';
    canvas.style.height = clientHeight * s + 'px';
    if (imeRect) placeIme();
  }
  api.start = function (caption) {
    canvas = document.getElementById('screen');
    ctx2d = canvas.getContext('2d', { alpha: false });
    canvas.width = designWidth;
    canvas.height = clientHeight;
    document.title = caption;
    canvas.addEventListener('pointerdown', pointer('down'));
    canvas.addEventListener('pointerup', pointer('up'));
    canvas.addEventListener('pointermove', pointer('move'));
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    canvas.addEventListener('wheel', (e) => {
      e.preventDefault();
      push(Object.assign({ kind: 'wheel', wheel: e.deltaY < 0 ? 1 : -1 }, lastMouse));
    }, { passive: false });
    canvas.addEventListener('pointermove', (e) => { lastMouse = toDesign(e); });
    window.addEventListener('keydown', keydown);
    window.addEventListener('resize', fit);
    window.addEventListener('pagehide', () => { if (api.state === 'running' && !api.closing) api.quit(); });
    ime = document.getElementById('ime');
    if (ime) imeEvents();
    api.state = 'running';
    fit();
    canvas.focus();
    if (Module.onStart) Module.onStart();
  };
  let lastMouse = { x: 0, y: 0 };
  api.caption = function (caption) { document.title = caption; };
  api.height = function (h) {
    clientHeight = h;
    canvas.height = h;  // clears the canvas: the game draws it all again
    fit();
  };
  api.present = function (ptr, x, y, w, h) {
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, ptr, w * h * 4);
    ctx2d.putImageData(new ImageData(pixels, w, h), x, y);
  };
  let imeRect = null;
  function placeIme() {
    const r = canvas.getBoundingClientRect();
    const s = r.width / designWidth;
    ime.style.left = (r.left + window.scrollX + imeRect.x * s) + 'px';
    ime.style.top = (r.top + window.scrollY + imeRect.y * s) + 'px';
    ime.style.width = Math.max(imeRect.w * s, 20) + 'px';
    ime.style.height = Math.max(imeRect.h * s, 10) + 'px';
    ime.style.fontSize = Math.max(imeRect.h * s * 0.8, 8) + 'px';
  }
  api.textInput = function (x, y, w, h) {
    if (!ime) return;
    imeRect = { x, y, w, h };
    ime.value = '';
    ime.style.display = 'block';
    placeIme();
    ime.focus({ preventScroll: true });
  };
  api.textInputOff = function () {
    if (!ime) return;
    imeRect = null;
    composing = false;
    ime.blur();
    ime.style.display = 'none';
    if (canvas) canvas.focus({ preventScroll: true });
  };
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  }
  api.toggleFullscreen = toggleFullscreen;

  // --- sound: Web Audio, started by the first click or key as browsers require
  let audio = null, master = null, muted = query.has('mute');
  const buffers = new Map();  // file -> Promise of an AudioBuffer (null: cannot be played)
  const channels = [[], [], []];
  const playing = [null, null, null];
  let music = { file: '', source: null, token: 0 };
  function unlockSound() {
    if (audio) return;
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return;
    audio = new AC();
    master = audio.createGain();
    master.connect(audio.destination);
    if (muted) audio.suspend(); else audio.resume();
    if (music.file) startMusic(music.file);
  }
  function buffer(file) {
    if (!buffers.has(file)) {
      let bytes = null;
      try { bytes = FS.readFile(file); } catch (e) { bytes = null; }
      buffers.set(file, bytes ? audio.decodeAudioData(bytes.slice().buffer).catch(() => null)
                              : Promise.resolve(null));
    }
    return buffers.get(file);
  }
  function playNext(ch) {
    if (playing[ch] || channels[ch].length === 0) return;
    const next = channels[ch].shift();
    playing[ch] = next;
    next.then((buf) => {
      if (!buf || muted || playing[ch] !== next) { playing[ch] = null; playNext(ch); return; }
      const src = audio.createBufferSource();
      src.buffer = buf;
      src.connect(master);
      src.onended = () => { playing[ch] = null; playNext(ch); };
      src.start();
    });
  }
  api.wave = function (ch, file) {
    if (!audio || muted) return;  // no sound before the first click, as without a device
    if (channels[ch].length >= 32) return;
    channels[ch].push(buffer(file));
    playNext(ch);
  };
  function startMusic(file) {
    const token = ++music.token;
    buffer(file.replace(/\.mid$/i, '.ogg')).then((buf) => {
      if (!buf || token !== music.token) return;
      const src = audio.createBufferSource();
      src.buffer = buf;
      src.loop = true;
      src.connect(master);
      src.start();
      music.source = src;
    });
  }
  api.music = function (file) {
    ++music.token;
    if (music.source) { music.source.stop(); music.source = null; }
    music.file = file;
    if (file && audio) startMusic(file);
  };
  function setMuted(on) {
    muted = on;
    console.log('seirei: sound ' + (on ? 'muted (Ctrl+M to hear it again)' : 'on'));
    if (!audio) return;
    if (on) {
      for (const q of channels) q.length = 0;
      audio.suspend();  // the music holds its place
    } else {
      audio.resume();
    }
  }

  // --- the data file: every file but the music travels gzipped (the fonts
  // lose 30 %, the pictures nearly all) and is put back byte for byte
  // by the browser's own decompressor before the game starts. This step
  // goes first, so the data file's own one hands its files through here.
  Module.preRun = Module.preRun || [];
  Module.preRun.unshift(() => {
    const create = Module.FS_createDataFile;
    Module.FS_createDataFile = function (parent, name, data, canRead, canWrite, canOwn) {
      const path = name ? parent + '/' + name : String(parent);
      if (!path.endsWith('.gz')) return create(parent, name, data, canRead, canWrite, canOwn);
      const job = 'seirei-unpack ' + path;
      addRunDependency(job);
      // On a failure the game never starts, and the status keeps saying why.
      const fail = (text) => { Module.setStatus(text); Module.setStatus = () => {}; };
      if (typeof DecompressionStream === 'undefined') {
        fail('This browser is too old for the game: it has no DecompressionStream');
        return;
      }
      const stream = new Blob([data]).stream().pipeThrough(new DecompressionStream('gzip'));
      new Response(stream).arrayBuffer().then((bytes) => {
        create(path.slice(0, -3), null, new Uint8Array(bytes), canRead, canWrite, true);
        removeRunDependency(job);
      }, (err) => {
        console.error('seirei: ' + path + ' in the data file is damaged: ' + err);
        fail('The data file is damaged: reload the page');
      });
    };
  });

  // --- the save: /save kept in IndexedDB. The game writes my.dat.new and
  // renames it over my.dat; each rename into /save is made lasting at once.
  let syncing = false, again = false;
  function persist() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.error('seirei: the save could not be kept in the browser: ' + err);
      else api.saved++;
      if (again) { again = false; persist(); }
      else if (api.onSaved) api.onSaved(err);
    });
  }
  api.persist = persist;
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    FS.mkdir('/save');
    FS.mount(IDBFS, {}, '/save');
    const rename = FS.rename;
    FS.rename = function (from, to) {
      rename.call(FS, from, to);
      if (String(to).startsWith('/save/')) persist();
    };
    addRunDependency('seirei-save');
    FS.syncfs(true, (err) => {
      if (err) console.error('seirei: the browser keeps no save: ' + err);
      removeRunDependency('seirei-save');
    });
  });
  api.exportSave = function () {
    try { return FS.readFile('/save/my.dat'); } catch (e) { return null; }
  };
  // Puts bytes in place of the save, in one rename, and keeps them.
  api.importSave = function (bytes, then) {
    api.closing = true;  // the page reloads: the running game must not save over it
    FS.writeFile('/save/my.dat.new', bytes);
    api.onSaved = then;
    FS.rename('/save/my.dat.new', '/save/my.dat');
  };
  api.closed = function () {
    api.state = 'closed';
    if (Module.onClosed) Module.onClosed();
  };
  return api;
})();
