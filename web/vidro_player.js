// <vidro-player>: plays an ESC animation file on a canvas with the player's
// own core (VidroCore, WebAssembly) and glyphs rendered by vidro's export.
//
//   <script src="vidro-player.js"></script>
//   <vidro-player src="demo.esc" glyphs="demo.glyphs" autoplay loop></vidro-player>
//
// The canvas holds exactly 80 x 25 cells at the glyphs' cell size; CSS scales
// it to the element (by whole multiples unless scaling="smooth"). Nothing is
// evaluated from strings, so a page with a strict Content-Security-Policy can
// host it: with 'wasm-unsafe-eval' it runs the WebAssembly core; without, the
// same core as JavaScript (vidro-core-script.js, loaded from beside this
// script, or from the core-script attribute's URL).
(function (global) {
  'use strict';

  const COLS = 80;
  const ROWS = 25;
  // The program's speed ladder, which the bundle puts before this script.
  const SPEEDS = global.VIDRO_SPEEDS;
  const DEFAULT_BAUD = 2400;

  // --- data: base64, deflate, the glyph atlas -------------------------------

  function fromBase64(text) {
    const binary = atob(text.replace(/\s+/g, ''));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  async function inflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // Runs a classic script from url (the page's script-src must allow it).
  function loadScript(url, what) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = url;
      script.onload = () => resolve();
      script.onerror = () => reject(new Error('cannot load ' + what + ' ' + url));
      document.head.appendChild(script);
    });
  }

  async function fetchBytes(url, what) {
    let response;
    try {
      response = await fetch(url);
    } catch (e) {
      throw new Error('cannot load ' + what + ' ' + url + ': ' + e.message);
    }
    if (!response.ok && response.status !== 0) {
      throw new Error('cannot load ' + what + ' ' + url + ': ' + response.status + ' ' + response.statusText);
    }
    return new Uint8Array(await response.arrayBuffer());
  }

  // The core bundled with this script (vidro-player.js), compiled once for
  // all the page's players, starting as the script runs. It is not deflated:
  // a DecompressionStream takes some tasks of the page to finish, while the
  // compiler works beside it.
  // A page whose policy refuses WebAssembly gets the core as JavaScript.
  const wasmAllowed = global.VidroCore.wasmAllowed();
  const bundledCore = global.VIDRO_CORE_WASM && wasmAllowed ?
    WebAssembly.compile(fromBase64(global.VIDRO_CORE_WASM)) : null;
  // A failure shows in each player that waits for it.
  if (bundledCore) bundledCore.catch(() => {});

  // The atlas vidro --export writes (deflated): "VGA1", cell width and
  // height (16 bits each), the antialiasing flag and the glyph count (32
  // bits), the codes (16 bits each, ascending), then each glyph's alpha mask,
  // one or two cells wide, row by row.
  function parseAtlas(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    if (bytes.length < 16 || view.getUint32(0, true) !== 0x31414756) throw new Error('not a glyph atlas');
    const width = view.getUint16(4, true);
    const height = view.getUint16(6, true);
    const antialias = view.getUint32(8, true) !== 0;
    const count = view.getUint32(12, true);
    const glyphs = new Map();
    let at = 16 + 2 * count;
    for (let i = 0; i < count; ++i) {
      const code = view.getUint16(16 + 2 * i, true);
      const cells = code > 0xff ? 2 : 1;
      const size = cells * width * height;
      if (at + size > bytes.length) throw new Error('the glyph atlas is cut short');
      glyphs.set(code, { mask: bytes.subarray(at, at + size), stride: cells * width });
      at += size;
    }
    return { width, height, antialias, glyphs };
  }

  // --- the element ---------------------------------------------------------

  const STYLE = `
:host { display: block; position: relative; background: #000; color: #ddd;
  font: 12px/1.4 system-ui, sans-serif; outline: none; }
:host(:focus-visible) { box-shadow: 0 0 0 2px #48f; }
.stage { display: flex; justify-content: center; align-items: center; overflow: hidden; }
canvas { display: block; image-rendering: pixelated; }
:host([scaling="smooth"]) canvas { image-rendering: auto; }
.bar { display: flex; gap: 6px; align-items: center; padding: 4px 6px; background: #1b1b1b; }
.bar button, .bar select { background: #333; color: #eee; border: 1px solid #555; border-radius: 3px;
  font: inherit; padding: 1px 6px; cursor: pointer; }
.progress { flex: 1; height: 8px; background: #444; border-radius: 4px; cursor: pointer; position: relative; }
.progress > div { position: absolute; inset: 0; background: #4a8; border-radius: 4px;
  transform-origin: left; transform: scaleX(0); will-change: transform; }
.status { white-space: nowrap; font-variant-numeric: tabular-nums; contain: content; }
.error { position: absolute; inset: 0; display: flex; align-items: center; justify-content: center;
  background: #300; color: #fcc; padding: 1em; text-align: center; white-space: pre-wrap; }
.text { position: absolute; inset: 0 0 auto 0; margin: 0; padding: 4px; max-height: 100%; overflow: auto;
  background: rgba(0,0,0,.9); color: #eee; font: 13px/1.2 monospace; white-space: pre; user-select: text; }
[hidden] { display: none !important; }
`;

  function formatTime(ms) {
    const total = Math.max(0, Math.floor(ms / 1000));
    const m = Math.floor(total / 60);
    const s = total % 60;
    return String(m).padStart(2, '0') + ':' + String(s).padStart(2, '0');
  }

  function parseCell(text) {
    const m = /^\s*(\d+)\s*[xX]\s*(\d+)\s*$/.exec(text || '');
    if (!m) return null;
    const w = Number(m[1]);
    const h = Number(m[2]);
    return w >= 1 && w <= 64 && h >= 1 && h <= 64 ? { w, h } : null;
  }

  class VidroPlayer extends HTMLElement {
    static get observedAttributes() {
      return ['speed', 'loop', 'fit', 'scaling'];
    }

    constructor() {
      super();
      this.attachShadow({ mode: 'open' });
      // A constructed style sheet, not a <style> element, so that a page's
      // style-src policy need not allow inline styles.
      if (!VidroPlayer.sheet) {
        VidroPlayer.sheet = new CSSStyleSheet();
        VidroPlayer.sheet.replaceSync(STYLE);
      }
      this.shadowRoot.adoptedStyleSheets = [VidroPlayer.sheet];
      this.shadowRoot.innerHTML =
        '<div class="stage"><canvas part="canvas"></canvas></div>' +
        '<div class="bar" part="controls">' +
        '<button class="play" title="Play / pause (space)">\u25b6</button>' +
        '<div class="progress" title="Seek"><div></div></div>' +
        '<span class="status"></span>' +
        '<select class="speed" title="Speed (+ / -)"></select>' +
        '<button class="copy" title="The screen as text (c)">Text</button>' +
        '<button class="full" title="Full screen (f)">Full</button>' +
        '</div>' +
        '<pre class="text" hidden></pre>' +
        '<div class="error" hidden></div>';
      const $ = (s) => this.shadowRoot.querySelector(s);
      this.canvas = $('canvas');
      this._stage = $('.stage');
      this._playButton = $('.play');
      this._progress = $('.progress');
      this._progressFill = $('.progress > div');
      this._status = $('.status');
      this._speedSelect = $('.speed');
      this._textBox = $('.text');
      this._errorBox = $('.error');
      for (const s of SPEEDS) {
        const option = document.createElement('option');
        option.value = String(s);
        option.textContent = s + '\u00d7';
        this._speedSelect.appendChild(option);
      }
      this._state = 'loading';
      this._speed = 1;
      this._timer = 0;
      this._core = null;
      this._atlas = null;
      this._title = '';
      this._waiters = [];
      this.ready = new Promise((resolve, reject) => {
        this._resolveReady = resolve;
        this._rejectReady = reject;
      });
      // A failed load shows in the element; the promise's rejection is for
      // callers who ask, never an unhandled error of the page.
      this.ready.catch(() => {});
      this._wire();
    }

    connectedCallback() {
      if (!this.hasAttribute('tabindex')) this.tabIndex = 0;
      if (!this._started) {
        this._started = true;
        this._load().catch((e) => this._fail(e));
      }
      if (!this._resize) {
        this._resize = new ResizeObserver(() => this._fit());
        this._resize.observe(this);
      }
    }

    disconnectedCallback() {
      this._stopClock();
      if (this._resize) this._resize.disconnect();
      this._resize = null;
    }

    attributeChangedCallback(name) {
      if (!this._core) return;
      if (name === 'speed') this._applySpeed(Number(this.getAttribute('speed')) || 1);
      if (name === 'loop') this._core.setEndless(this.hasAttribute('loop'));
      if (name === 'fit' || name === 'scaling') this._fit();
    }

    // --- public API (named as asciinema's player names the same things) ---

    get duration() { return this._core ? this._core.duration : 0; }
    get currentTime() { return this._core ? this._core.lineTime(this._core.line) : 0; }
    get line() { return this._core ? this._core.line : 0; }
    get lineCount() { return this._core ? this._core.lineCount : 0; }
    get state() { return this._state; }
    get speed() { return this._speed; }
    set speed(value) { this.setAttribute('speed', String(value)); }

    play() {
      return this.ready.then(() => {
        if (this._state === 'playing') return this._drawn();
        if (this._poster) this._core.seekLine(this._startLine);
        else if (this._core.ended && !this.hasAttribute('loop')) this._core.restart();
        this._poster = false;
        this._setState('playing');
        this._core.resume(performance.now());
        // Only what changed since the picture on the canvas (a poster's or
        // a paused one).
        this._draw();
        this._schedule();
        this.dispatchEvent(new Event('play'));
        return this._drawn();
      });
    }

    pause() {
      this._userActed = true;
      return this.ready.then(() => {
        if (this._state === 'playing') {
          this._setState('paused');
          this._stopClock();
          this.dispatchEvent(new Event('pause'));
        }
        this._draw();
        return this._drawn();
      });
    }

    // location: seconds (a number), "NN%" (a share of the length), or
    // {line: N}.
    seek(location) {
      this._userActed = true;
      return this.ready.then(() => {
        const line = this._lineOf(location);
        this._poster = false;
        this._core.seekLine(line);
        this._core.resume(performance.now());
        if (this._state === 'ended') this._setState('paused');
        this._statusAt = 0;  // a seek shows in the status at once
        this._draw(true);
        return this._drawn();
      });
    }

    getScreenText() {
      return this._core ? this._core.screenText() : '';
    }

    // --- loading --------------------------------------------------------

    async _load() {
      const cell = parseCell(this.getAttribute('cell')) || { w: 8, h: 16 };
      const [core, atlas, file] = await Promise.all([
        this._loadCore(),
        this._loadPart('glyphs', 'glyphs').then((b) => (b ? parseAtlas(b) : null)),
        this._loadPart('file', 'src'),
      ]);
      if (!file) throw new Error('no animation file: give the element a src');
      this._atlas = atlas || { width: cell.w, height: cell.h, antialias: false, glyphs: null };
      this._core = core;
      core.open(file, this._atlas.width, this._atlas.height);
      this.canvas.width = COLS * this._atlas.width;
      this.canvas.height = ROWS * this._atlas.height;
      // A canvas in memory: every picture is put whole from the core's cells,
      // never drawn by the GPU, so uploads stay cheap and read-backs exact.
      this._context = this.canvas.getContext('2d', { willReadFrequently: true });
      this._image = this._context.createImageData(this.canvas.width, this.canvas.height);
      this._pixels = new Uint32Array(this._image.data.buffer);
      const pacing = this._pacing();
      this._speed = Number(this.getAttribute('speed')) || 1;
      core.pacing(pacing.tickMs, this._speed, pacing.baud, performance.now());
      core.setEndless(this.hasAttribute('loop'));
      this._speedSelect.value = String(this._speed);
      this._fit();
      const startAt = this.getAttribute('start-at');
      const poster = this.getAttribute('poster');
      this._startLine = startAt !== null ? this._lineOf(parseLocation(startAt)) : 0;
      core.seekLine(this._startLine);
      if (poster !== null) {
        // A picture shown until play starts, which starts at start-at.
        core.seekLine(this._lineOf(parseLocation(poster.replace(/^npt:/, ''))));
        this._poster = true;
      }
      this._draw(true);
      this._setState('paused');
      this._resolveReady();
      // A pause or a seek asked for before the file was ready wins.
      if (this.hasAttribute('autoplay') && !this._userActed) this.play();
      this._indexLater();
    }

    // Indexes the file's timeline (for the status, the progress bar and
    // seeking) a slice a task after the first picture, unless a question
    // that needs it all came first.
    _indexLater() {
      const slice = () => {
        if (!this._core || this._core.indexed) return;
        if (this._core.index(1 << 18)) {
          this._statusAt = 0;
          this._updateStatus();
        } else {
          setTimeout(slice, 0);
        }
      };
      setTimeout(slice, 0);
    }

    _pacing() {
      const baudModel = (this.getAttribute('pacing') || 'ticks') === 'baud';
      const baud = baudModel ? Number(this.getAttribute('baud')) || DEFAULT_BAUD : 0;
      // 0: the core's own period, the old platform's timer tick.
      const tickMs = Number(this.getAttribute('tick-ms')) || 0;
      return { baud, tickMs, speed: this._speed || 1 };
    }

    async _loadCore() {
      if (!wasmAllowed) return this._loadScriptCore();
      const inline = this.querySelector('script[data-part="core"]');
      let bytes;
      try {
        if (inline) bytes = await this._decode(inline);
        else if (bundledCore) bytes = await bundledCore;
        else bytes = await fetchBytes(this.getAttribute('core') || VidroPlayer.coreUrl, 'the player core');
        return await global.VidroCore.load(bytes);
      } catch (error) {
        // A browser that cannot compile this module (one without
        // WebAssembly's SIMD) plays the core as JavaScript, where it is.
        if (!(error instanceof WebAssembly.CompileError)) throw error;
        return this._loadScriptCore().catch(() => {
          throw error;
        });
      }
    }

    async _loadScriptCore() {
      if (!global.VidroCoreScript) {
        await loadScript(this.getAttribute('core-script') || VidroPlayer.coreScriptUrl, 'the player core as JavaScript');
      }
      return global.VidroCore.loadScript(global.VidroCoreScript);
    }

    // A part given inline (<script type="application/octet-stream"
    // data-part=NAME data-encoding="deflate">base64</script>) or by URL.
    async _loadPart(name, attribute) {
      const inline = this.querySelector('script[data-part="' + name + '"]');
      if (inline) {
        if (inline.dataset.title) this._title = inline.dataset.title;
        return this._decode(inline);
      }
      const url = this.getAttribute(attribute);
      if (!url) return null;
      if (name === 'file') this._title = decodeURIComponent(url.split(/[/?#]/).filter(Boolean).pop() || url);
      const bytes = await fetchBytes(url, name === 'file' ? 'the animation' : 'the glyphs');
      return name === 'glyphs' ? inflate(bytes) : bytes;
    }

    async _decode(script) {
      const bytes = fromBase64(script.textContent);
      return script.dataset.encoding === 'deflate' ? inflate(bytes) : bytes;
    }

    _fail(error) {
      this._setState('error');
      this._stopClock();
      this._errorBox.textContent = 'vidro-player: ' + (error && error.message ? error.message : String(error));
      this._errorBox.hidden = false;
      this._rejectReady(error);
      for (const w of this._waiters.splice(0)) w.reject(error);
    }

    // --- playing --------------------------------------------------------

    _schedule() {
      this._stopClock();
      if (this._state !== 'playing') return;
      // Whole milliseconds, rounded up: a timer that fired before the line
      // is due would cost a task that plays nothing.
      const wait = Math.max(0, Math.min(1000, Math.ceil(this._core.dueInMs())));
      this._timer = setTimeout(() => {
        this._timer = 0;
        this._tick();
      }, wait);
    }

    // A tick draws what it played and the status in its own task, so that
    // the page renders one frame a tick and none between ticks.
    _tick() {
      if (this._state !== 'playing') return;
      const played = this._core.advance(performance.now());
      if (played > 0) this._draw();
      else this._updateStatus();
      if (this._core.ended && !this.hasAttribute('loop')) {
        this._setState('ended');
        this.dispatchEvent(new Event('end'));
        return;
      }
      this._schedule();
    }

    _stopClock() {
      if (this._timer) clearTimeout(this._timer);
      this._timer = 0;
    }

    _applySpeed(speed) {
      // The core keeps it within the ladder's ends.
      this._speed = this._core.setSpeed(speed, performance.now());
      this._speedSelect.value = String(this._speed);
      this._statusAt = 0;
      this._updateStatus();
      this._schedule();
    }

    _lineOf(location) {
      const core = this._core;
      if (location && typeof location === 'object' && 'line' in location) {
        return Math.max(0, Math.min(core.lineCount, Math.floor(Number(location.line)) || 0));
      }
      if (typeof location === 'string' && /%\s*$/.test(location)) {
        const share = Math.max(0, Math.min(100, parseFloat(location))) / 100;
        return core.lineAt(share * core.duration);
      }
      const seconds = Number(location);
      if (!Number.isFinite(seconds)) throw new TypeError('seek takes seconds, "NN%" or {line: N}');
      return core.lineAt(seconds * 1000);
    }

    // --- drawing --------------------------------------------------------

    // Resolves once the picture of now is on the canvas.
    _drawn() {
      return Promise.resolve();
    }

    // Composites the cells that changed (all of them when all is true)
    // from the atlas and puts each row's span of changed cells on the canvas.
    _draw(all) {
      if (!this._core) return;
      const core = this._core;
      const cells = core.cells();
      const changed = all ? null : core.changedCells();
      const count = all ? COLS * ROWS : changed.length;
      const w = this._atlas.width;
      const h = this._atlas.height;
      const pixels = this._pixels;
      const stride = COLS * w;
      // A whole picture starts as the first cell's background, on which
      // the blanks of that background need nothing more.
      let base = -1;
      if (all) {
        base = (0xff000000 | cells[2]) >>> 0;
        pixels.fill(base);
      }
      let spanRow = -1;
      let spanFirst = 0;
      let spanLast = 0;
      const putSpan = () => {
        if (spanRow >= 0) {
          this._context.putImageData(this._image, 0, 0, spanFirst * w, spanRow * h, (spanLast - spanFirst + 1) * w, h);
        }
      };
      for (let k = 0; k < count; ++k) {
        const i = all ? k : changed[k];
        const row = (i / COLS) | 0;
        const col = i - row * COLS;
        if (row !== spanRow) {
          putSpan();
          spanRow = row;
          spanFirst = col;
        }
        spanLast = col;
        const head = cells[3 * i];
        const code = head & 0xffff;
        const half = (head >>> 16) & 0xff;
        const fg = cells[3 * i + 1];
        const bg = cells[3 * i + 2];
        const back = (0xff000000 | bg) >>> 0;
        let glyph = this._glyph(code);
        // A glyph without ink (a blank) is its background.
        if (glyph && glyph.blank === undefined) glyph.blank = glyph.mask.every((alpha) => alpha === 0);
        if (glyph && glyph.blank) glyph = null;
        if (!glyph && back === base) continue;
        const x0 = col * w;
        const y0 = row * h;
        const fr = fg & 0xff, fgG = (fg >>> 8) & 0xff, fb = (fg >>> 16) & 0xff;
        const br = bg & 0xff, bgG = (bg >>> 8) & 0xff, bb = (bg >>> 16) & 0xff;
        const left = half === 2 ? w : 0;
        for (let y = 0; y < h; ++y) {
          let out = (y0 + y) * stride + x0;
          if (!glyph) {
            pixels.fill(back, out, out + w);
            continue;
          }
          let m = y * glyph.stride + left;
          for (let x = 0; x < w; ++x, ++out, ++m) {
            const alpha = glyph.mask[m];
            if (alpha === 0) {
              pixels[out] = back;
            } else {
              // The export's blend: the background plus the share alpha / 255
              // of the way to the foreground, truncated.
              const r = br + (((fr - br) * alpha / 255) | 0);
              const g = bgG + (((fgG - bgG) * alpha / 255) | 0);
              const b = bb + (((fb - bb) * alpha / 255) | 0);
              pixels[out] = (0xff000000 | (b << 16) | (g << 8) | r) >>> 0;
            }
          }
        }
      }
      putSpan();
      this._updateStatus();
    }

    // The atlas's mask of a glyph; without an atlas, one drawn once with the
    // browser's monospace font (close to the export, not its pixels).
    _glyph(code) {
      const a = this._atlas;
      if (a.glyphs) return a.glyphs.get(code) || null;
      if (!a.drawn) a.drawn = new Map();
      let glyph = a.drawn.get(code);
      if (glyph !== undefined) return glyph;
      const cells = code > 0xff ? 2 : 1;
      const text = String.fromCodePoint(this._core.glyphCharacter(code));
      glyph = null;
      if (text.trim()) {
        const canvas = document.createElement('canvas');
        canvas.width = cells * a.width;
        canvas.height = a.height;
        const c = canvas.getContext('2d', { willReadFrequently: true });
        c.fillStyle = '#fff';
        c.textBaseline = 'bottom';
        c.font = Math.round(a.height * 0.9) + 'px monospace';
        const measured = c.measureText(text).width || canvas.width;
        c.setTransform(canvas.width / measured, 0, 0, 1, 0, 0);
        c.fillText(text, 0, a.height);
        const rgba = c.getImageData(0, 0, canvas.width, canvas.height).data;
        const mask = new Uint8Array(canvas.width * canvas.height);
        for (let i = 0; i < mask.length; ++i) mask[i] = rgba[4 * i + 3];
        glyph = { mask, stride: canvas.width };
      }
      a.drawn.set(code, glyph);
      return glyph;
    }

    _fit() {
      if (!this._atlas) return;
      const fit = this.getAttribute('fit') || 'width';
      const wide = this.canvas.width;
      const tall = this.canvas.height;
      const bar = this.shadowRoot.querySelector('.bar').offsetHeight;
      const full = document.fullscreenElement === this;
      const availW = this.clientWidth || wide;
      const availH = (full ? window.innerHeight : this.clientHeight) - bar;
      let scale = 1;
      if (fit === 'none' || fit === 'false') scale = 1;
      else if (fit === 'height' || fit === 'both' || full) {
        scale = Math.min(availW / wide, (availH > 0 ? availH : tall) / tall);
        if (fit === 'height' && !full) scale = (availH > 0 ? availH : tall) / tall;
      } else scale = availW / wide;
      if (this.getAttribute('scaling') !== 'smooth' && scale >= 1) scale = Math.floor(scale);
      scale = Math.max(scale, 0.1);
      this.canvas.style.width = wide * scale + 'px';
      this.canvas.style.height = tall * scale + 'px';
    }

    // --- controls and status --------------------------------------------

    _setState(state) {
      this._state = state;
      this._playButton.textContent = state === 'playing' ? '\u275a\u275a' : '\u25b6';
      this._updateStatus();
    }

    // While playing the status follows once a second, at a tick (each change
    // of its text costs the page a layout, and a change between ticks a
    // frame of its own); a change of state, speed or place shows at once.
    _updateStatus() {
      const core = this._core;
      if (!core) return;
      if (this._state === 'playing') {
        const now = performance.now();
        if (now - (this._statusAt || 0) < 1000) return;
        this._statusAt = now;
      }
      const line = core.line;
      // Until the timeline is indexed, the line alone.
      const count = core.indexed ? core.lineCount : 0;
      const state = this._state === 'playing' && this.hasAttribute('loop') ? 'endless' :
        this._state === 'ended' ? 'at the end' : this._state;
      const where = core.indexed ?
        'line ' + line + ' / ' + count + '  ' + formatTime(core.lineTime(line)) + ' / ' + formatTime(core.duration) :
        'line ' + line + ' / \u2026';
      const text = (this._title ? this._title + '  ' : '') + where + '  ' + this._speed + '\u00d7  ' + state;
      // Only what changed, so that a tick costs no style work otherwise.
      if (text !== this._statusText) this._status.textContent = this._statusText = text;
      const share = 'scaleX(' + (count ? Math.round((1000 * line) / count) / 1000 : 0) + ')';
      if (share !== this._progressShare) this._progressFill.style.transform = this._progressShare = share;
    }

    _wire() {
      this._playButton.addEventListener('click', () => {
        if (this._state === 'playing') this.pause();
        else this.play();
      });
      this._speedSelect.addEventListener('change', () => {
        this.speed = Number(this._speedSelect.value);
      });
      const seekAt = (event) => {
        const box = this._progress.getBoundingClientRect();
        const share = Math.max(0, Math.min(1, (event.clientX - box.left) / box.width));
        this.seek({ line: Math.round(share * this._core.lineCount) });
      };
      this._progress.addEventListener('pointerdown', (event) => {
        if (!this._core) return;
        this._progress.setPointerCapture(event.pointerId);
        seekAt(event);
        const move = (e) => seekAt(e);
        const up = () => {
          this._progress.removeEventListener('pointermove', move);
          this._progress.removeEventListener('pointerup', up);
        };
        this._progress.addEventListener('pointermove', move);
        this._progress.addEventListener('pointerup', up);
      });
      this.shadowRoot.querySelector('.copy').addEventListener('click', () => this._toggleText());
      this.shadowRoot.querySelector('.full').addEventListener('click', () => this._toggleFullscreen());
      document.addEventListener('fullscreenchange', () => this._fit());
      this.addEventListener('keydown', (event) => this._key(event));
    }

    _toggleText() {
      const box = this._textBox;
      if (!box.hidden) {
        box.hidden = true;
        return;
      }
      box.textContent = this.getScreenText();
      box.hidden = false;
      const range = document.createRange();
      range.selectNodeContents(box);
      const selection = this.shadowRoot.getSelection ? this.shadowRoot.getSelection() : window.getSelection();
      if (selection) {
        selection.removeAllRanges();
        selection.addRange(range);
      }
      if (navigator.clipboard && window.isSecureContext) navigator.clipboard.writeText(box.textContent).catch(() => {});
    }

    _toggleFullscreen() {
      if (document.fullscreenElement === this) document.exitFullscreen().catch(() => {});
      else if (this.requestFullscreen) this.requestFullscreen().catch(() => {});
    }

    _key(event) {
      if (!this._core || event.ctrlKey || event.metaKey || event.altKey) return;
      const core = this._core;
      const line = core.line;
      const paused = this._state !== 'playing';
      let handled = true;
      switch (event.key) {
        case ' ':
          if (paused) this.play();
          else this.pause();
          break;
        case 'ArrowLeft':
          this.seek(event.shiftKey ? { line: line - 1 } : { line: core.lineAt(core.lineTime(line) - 5000) });
          break;
        case 'ArrowRight':
          this.seek(event.shiftKey ? { line: line + 1 } : { line: core.lineAt(core.lineTime(line) + 5000) });
          break;
        case ',':
          if (paused) this.seek({ line: line - 1 });
          break;
        case '.':
          if (paused) {
            this._core.step();
            this._draw();
          }
          break;
        case 'Home':
          this.seek({ line: 0 });
          break;
        case 'End':
          this.seek({ line: core.lineCount });
          break;
        case '+':
        case '=':
          this.speed = SPEEDS.find((s) => s > this._speed) || SPEEDS[SPEEDS.length - 1];
          break;
        case '-':
          this.speed = [...SPEEDS].reverse().find((s) => s < this._speed) || SPEEDS[0];
          break;
        case 'f':
          this._toggleFullscreen();
          break;
        case 'c':
          this._toggleText();
          break;
        default:
          if (/^[0-9]$/.test(event.key)) this.seek(Number(event.key) * 10 + '%');
          else handled = false;
      }
      if (handled) event.preventDefault();
    }
  }

  // "12" seconds, "1:30", "12%", or "line:40" / a bare {line} object.
  function parseLocation(text) {
    const s = String(text).trim();
    const line = /^line[:= ]\s*(\d+)$/i.exec(s);
    if (line) return { line: Number(line[1]) };
    if (/%$/.test(s)) return s;
    const parts = s.split(':').map(Number);
    if (parts.some((p) => !Number.isFinite(p))) return 0;
    return parts.reduce((acc, p) => acc * 60 + p, 0);
  }

  // The parts that may come apart, beside this script by default.
  const besideThis = (name) => {
    const script = typeof document !== 'undefined' ? document.currentScript : null;
    return script && script.src ? new URL(name, script.src).href : name;
  };
  VidroPlayer.coreUrl = besideThis('vidro-core.wasm');
  VidroPlayer.coreScriptUrl = besideThis('vidro-core-script.js');

  global.VidroPlayer = VidroPlayer;
  if (!customElements.get('vidro-player')) customElements.define('vidro-player', VidroPlayer);
})(typeof globalThis !== 'undefined' ? globalThis : this);
