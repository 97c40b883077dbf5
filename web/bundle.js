// Builds vidro-player.js, the one script a page needs: the core (base64, not
// deflated, so that it compiles while the page still loads) and the two
// sources of this folder.
//   node web/bundle.js CORE.wasm OUT.js
'use strict';
const fs = require('fs');
const path = require('path');

const [wasm, out] = process.argv.slice(2);
if (!wasm || !out) {
  console.error('usage: node web/bundle.js CORE.wasm OUT.js');
  process.exit(2);
}
const core = fs.readFileSync(wasm).toString('base64');
const source = (name) => fs.readFileSync(path.join(__dirname, name), 'utf8');
// The speed ladder, as the program's pacing declares it.
const pacing = fs.readFileSync(path.join(__dirname, '..', 'playback', 'pacing.h'), 'utf8');
const ladder = /kSpeedLadder\[\] = \{([0-9., ]+)\};/.exec(pacing);
if (!ladder) {
  console.error('web/bundle.js: no kSpeedLadder in playback/pacing.h');
  process.exit(1);
}
const speeds = ladder[1].split(',').map(Number);
const text =
  '// vidro-player.js: the <vidro-player> element (web/vidro_player.js), its core\n' +
  '// (web/vidro_core.js and web/core, compiled to WebAssembly, below).\n' +
  "globalThis.VIDRO_CORE_WASM = '" + core + "';\n" +
  'globalThis.VIDRO_SPEEDS = ' + JSON.stringify(speeds) + ';\n' +
  source('vidro_core.js') + source('vidro_player.js');
fs.writeFileSync(out + '.tmp', text);
fs.renameSync(out + '.tmp', out);
