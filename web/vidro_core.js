// VidroCore: the player's WebAssembly core (web/core) and the calls the
// element makes on it. The module is standalone (no generated glue): this
// file instantiates it with the few system calls it imports, so nothing is
// ever evaluated from a string. Works as a classic script (VidroCore on the
// global object) and under Node (module.exports).
(function (global) {
  'use strict';

  const CELL_WORDS = 3; // code | piece << 16 | changed << 24, foreground, background

  function systemCalls(getMemory) {
    const errno = 52; // ENOSYS: the core opens no files
    return {
      env: { emscripten_notify_memory_growth() {} },
      wasi_snapshot_preview1: {
        clock_time_get(id, precision, out) {
          const nanos = BigInt(Math.round((global.performance ? performance.now() : Date.now()) * 1e6));
          new DataView(getMemory().buffer).setBigUint64(out, nanos, true);
          return 0;
        },
        proc_exit(code) { throw new Error('the player core stopped (' + code + ')'); },
        fd_close() { return errno; },
        fd_seek() { return errno; },
        fd_read() { return errno; },
        fd_write() { return errno; },
      },
    };
  }

  class VidroCore {
    // bytes: the module's bytes (ArrayBuffer or typed array), or the module
    // compiled (a WebAssembly.Module, which any number of players share).
    static async load(bytes) {
      let instance = null;
      const imports = systemCalls(() => instance.exports.memory);
      const module = bytes instanceof WebAssembly.Module ? bytes : await WebAssembly.compile(bytes);
      // Calls the core makes only on files (it reads from memory here) fail
      // as a system without them would.
      for (const wanted of WebAssembly.Module.imports(module)) {
        if (wanted.kind !== 'function') continue;
        const space = imports[wanted.module] || (imports[wanted.module] = {});
        if (!space[wanted.name]) space[wanted.name] = () => (wanted.module === 'env' ? -52 : 52);
      }
      instance = await WebAssembly.instantiate(module, imports);
      instance.exports._initialize();
      return new VidroCore(instance.exports);
    }

    // Whether the page may compile WebAssembly: a policy without
    // 'wasm-unsafe-eval' (or 'unsafe-eval') refuses even the empty module.
    static wasmAllowed() {
      try {
        new WebAssembly.Module(new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
        return true;
      } catch (e) {
        return false;
      }
    }

    // The same core as JavaScript (VidroCoreScript, vidro-core-script.js),
    // for a page that refuses WebAssembly. Its imports take a 64-bit
    // argument as two 32-bit halves.
    static loadScript(factory) {
      let exports = null;
      const calls = systemCalls(() => exports.memory).wasi_snapshot_preview1;
      exports = factory({
        emscripten_notify_memory_growth() {},
        abort() { throw new Error('the player core stopped'); },
        clock_time_get: (id, low, high, out) => calls.clock_time_get(id, 0, out),
        proc_exit: calls.proc_exit,
        fd_close: calls.fd_close,
        fd_read: calls.fd_read,
        fd_write: calls.fd_write,
        fd_seek: calls.fd_seek,
      });
      exports._initialize();
      const core = new VidroCore(exports);
      core.script = true;
      return core;
    }

    constructor(exports) {
      this.x = exports;
      this.cellWidth = 8;
      this.cellHeight = 16;
      this.indexed = false;
      this.script = false;  // true for the core as JavaScript
    }

    // Takes the file's bytes and starts play at line 0. Its timeline (the
    // lines' count and times, for seeking) is indexed apart: by index(), or
    // whole by the first question that needs it.
    open(fileBytes, cellWidth, cellHeight) {
      const bytes = fileBytes instanceof Uint8Array ? fileBytes : new Uint8Array(fileBytes);
      const at = this.x.vidro_file_buffer(bytes.length);
      if (at === 0) throw new Error('not enough memory for the file');
      new Uint8Array(this.x.memory.buffer, at, bytes.length).set(bytes);
      this.cellWidth = cellWidth;
      this.cellHeight = cellHeight;
      this.x.vidro_open(cellWidth, cellHeight);
      this.indexed = false;
    }

    // Indexes about maxBytes more of the file (all of it when not given);
    // true once the whole file is indexed.
    index(maxBytes) {
      if (!this.indexed) this.indexed = this.x.vidro_index(maxBytes === undefined ? Infinity : maxBytes) !== 0;
      return this.indexed;
    }

    restart() { this.x.vidro_start(); }
    pacing(tickMs, speed, baud, nowMs) { this.x.vidro_pacing(tickMs, speed, baud | 0, nowMs * 1000); }
    setSpeed(speed, nowMs) { return this.x.vidro_set_speed(speed, nowMs * 1000); }
    resume(nowMs) { this.x.vidro_resume(nowMs * 1000); }
    advance(nowMs) { return this.x.vidro_advance(nowMs * 1000); }
    dueInMs() { return this.x.vidro_due_in() / 1000; }
    step() { return this.x.vidro_step() !== 0; }
    seekLine(n) { return this.x.vidro_seek_line(n); }
    setEndless(on) { this.x.vidro_set_endless(on ? 1 : 0); }
    get line() { return this.x.vidro_line(); }
    get ended() { return this.x.vidro_ended() !== 0; }

    // The timeline at the pace in force, in milliseconds, of the whole file.
    get lineCount() { this.index(); return this.x.vidro_line_count(); }
    get duration() { this.index(); return this.x.vidro_duration() / 1000; }
    lineTime(n) { this.index(); return this.x.vidro_line_time(n) / 1000; }
    lineAt(ms) { this.index(); return this.x.vidro_line_at(ms * 1000); }

    // The drawn cells as a Uint32Array view, CELL_WORDS words a cell, with
    // the changed flag set on those that changed since the last call; valid
    // until the core's memory grows (take it again after each call).
    cells() {
      return new Uint32Array(this.x.memory.buffer, this.x.vidro_cells(), 2000 * CELL_WORDS);
    }

    // The places (row * 80 + column) of the cells the last cells() found
    // changed, ascending.
    changedCells() {
      return new Uint16Array(this.x.memory.buffer, this.x.vidro_changed_cells(), this.x.vidro_changed_count());
    }

    // The stored screen as text, as the command line's --print shows it.
    screenText() { return this.string(this.x.vidro_screen_text()); }

    // The character (a code point) that a glyph's code shows.
    glyphCharacter(code) { return this.x.vidro_glyph_character(code); }

    string(at) {
      const heap = new Uint8Array(this.x.memory.buffer);
      let end = at;
      while (heap[end] !== 0) ++end;
      return new TextDecoder().decode(heap.subarray(at, end));
    }

    traceLine() { return this.string(this.x.vidro_trace_line()); }
  }

  VidroCore.CELL_WORDS = CELL_WORDS;
  if (typeof module === 'object' && module.exports) module.exports = VidroCore;
  else global.VidroCore = VidroCore;
})(typeof globalThis !== 'undefined' ? globalThis : this);
