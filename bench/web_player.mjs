// The web player's figures in Debian's chromium (headless):
// - play: the WebAssembly core playing a synthetic stream line by line
//   (drawing onto its cells), against the native vidro --dump of the same
//   file (median of 3 runs each);
// - first picture: on the exported demo page from file://, the time from the
//   page's load event to the first picture (the autoplay's play event);
// - CPU: the share of a core the demo page's main thread takes while it
//   plays at the default pace (the renderer's task time over 10 s).
//
//   node bench/web_player.mjs VIDRO CORE_SCRIPT STREAM DEMO_HTML
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const require = createRequire(import.meta.url);
const here = path.dirname(new URL(import.meta.url).pathname);
const puppeteer = require(path.join(here, '..', 'tests', 'web', 'node_modules', 'puppeteer-core'));
const [vidro, script, stream, demoPage] = process.argv.slice(2);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function nativeDumpSeconds() {
  const runs = [];
  for (let i = 0; i < 3; ++i) {
    const start = process.hrtime.bigint();
    execFileSync(vidro, ['--dump', stream], { stdio: ['ignore', 'ignore', 'inherit'] });
    runs.push(Number(process.hrtime.bigint() - start) / 1e9);
  }
  return median(runs);
}

// A page of its own origin serving the script and the stream.
const server = http.createServer((request, response) => {
  const files = { '/player.js': script, '/stream.esc': stream };
  if (request.url === '/') {
    response.setHeader('content-type', 'text/html');
    response.end('<!DOCTYPE html><meta charset="utf-8"><script src="player.js"></script>');
  } else if (files[request.url]) {
    response.end(fs.readFileSync(files[request.url]));
  } else {
    response.statusCode = 404;
    response.end();
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = 'http://127.0.0.1:' + server.address().port;

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
});

const page = await browser.newPage();
await page.goto(origin + '/', { waitUntil: 'load' });
const play = await page.evaluate(async () => {
  const bytes = new Uint8Array(await (await fetch('stream.esc')).arrayBuffer());
  const stream = new Blob([Uint8Array.from(atob(globalThis.VIDRO_CORE_WASM), (c) => c.charCodeAt(0))])
    .stream().pipeThrough(new DecompressionStream('deflate'));
  const wasm = await new Response(stream).arrayBuffer();
  const runs = [];
  let open = 0;
  let lines = 0;
  for (let round = 0; round < 3; ++round) {
    const core = await VidroCore.load(wasm);
    const t0 = performance.now();
    core.open(bytes, 8, 16);
    const t1 = performance.now();
    lines = 0;
    while (core.step()) ++lines;
    const t2 = performance.now();
    open = t1 - t0;
    runs.push((t2 - t1) / 1000);
  }
  runs.sort((a, b) => a - b);
  return { seconds: runs[1], openSeconds: open / 1000, lines };
});
await page.close();

const demo = await browser.newPage();
await demo.evaluateOnNewDocument(() => {
  document.addEventListener('play', (e) => { window.firstPicture = performance.now(); }, true);
});
await demo.goto(pathToFileURL(demoPage).href, { waitUntil: 'load' });
await demo.waitForFunction(() => window.firstPicture !== undefined, { timeout: 10000 });
const first = await demo.evaluate(() => window.firstPicture - performance.getEntriesByType('navigation')[0].loadEventStart);
const before = await demo.metrics();
await new Promise((r) => setTimeout(r, 10000));
const after = await demo.metrics();
const cpu = (after.TaskDuration - before.TaskDuration) / ((after.Timestamp - before.Timestamp) || 10);
const playing = await demo.evaluate(() => document.querySelector('vidro-player').state);
await browser.close();
server.close();

const native = nativeDumpSeconds();
const mb = fs.statSync(stream).size / 1e6;
console.log('stream: ' + mb.toFixed(1) + ' MB, ' + play.lines + ' lines');
console.log('native --dump: ' + native.toFixed(3) + ' s (' + (mb / native).toFixed(1) + ' MB/s)');
console.log('core in chromium, playing: ' + play.seconds.toFixed(3) + ' s (' + (mb / play.seconds).toFixed(1) +
  ' MB/s), ' + (native / play.seconds).toFixed(2) + ' of native (goal: at least 0.33)');
console.log('core in chromium, opening (timeline index with drawn keyframes): ' + play.openSeconds.toFixed(3) + ' s');
console.log('demo page: first picture ' + first.toFixed(1) + ' ms after the load event (goal: at most 100)');
console.log('demo page playing (' + playing + '): main thread ' + (100 * cpu).toFixed(2) + ' % of a core (goal: under 3)');
const ok = native / play.seconds >= 1 / 3 && first <= 100 && cpu < 0.03;
process.exit(ok ? 0 : 1);
