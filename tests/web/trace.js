// The WebAssembly core against the native program: for every file named
// (files, or every file under folders), the core under Node must give the
// same --trace as the native vidro, line for line; so must the core as
// JavaScript (vidro-core-script.js) when --script names it.
//   node tests/web/trace.js VIDRO CORE.wasm [--script CORE.js] FILE|DIR...
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const VidroCore = require('../../web/vidro_core.js');

function filesOf(names) {
  const files = [];
  for (const name of names) {
    if (!fs.existsSync(name)) continue;
    if (fs.statSync(name).isDirectory()) {
      for (const entry of fs.readdirSync(name).sort()) {
        const full = path.join(name, entry);
        if (fs.statSync(full).isDirectory()) files.push(...filesOf([full]));
        else if (!/\.(md|lzh|lzs|pma)$/i.test(entry)) files.push(full);
      }
    } else files.push(name);
  }
  return files;
}

async function main() {
  const [vidro, wasm, ...rest] = process.argv.slice(2);
  const bytes = fs.readFileSync(wasm);
  const cores = [['wasm', () => VidroCore.load(bytes)]];
  const script = rest.indexOf('--script');
  if (script >= 0) {
    require(path.resolve(rest[script + 1]));
    cores.push(['script', async () => VidroCore.loadScript(globalThis.VidroCoreScript)]);
    rest.splice(script, 2);
  }
  const files = filesOf(rest);
  if (files.length === 0) throw new Error('no files to compare');
  let failed = 0;
  for (const file of files) {
    const native = execFileSync(vidro, ['--trace', file], { maxBuffer: 1 << 30 }).toString();
    for (const [kind, load] of cores) {
      // A fresh core for every file, as a page has.
      const core = await load();
      core.open(fs.readFileSync(file), 8, 16);
      const lines = [core.traceLine()];
      while (core.step()) lines.push(core.traceLine());
      const web = lines.join('');
      if (web === native) continue;
      ++failed;
      const a = native.split('\n');
      const b = web.split('\n');
      let i = 0;
      while (i < a.length && a[i] === b[i]) ++i;
      console.log('DIFFERS (' + kind + '): ' + file + '\n  native: ' + a[i] + '\n  web:    ' + b[i]);
    }
  }
  const runs = files.length * cores.length;
  console.log('trace: ' + (runs - failed) + ' of ' + runs + ' runs the same (' + files.length + ' files, cores: ' +
    cores.map((c) => c[0]).join(', ') + ')');
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
