// The web player's figures in Debian's chromium (headless):
// - play: the WebAssembly core playing a synthetic stream line by line
//   (drawing onto its cells), against the native vidro --dump of the same
//   file: CPU time of the page's main thread and of the native process
//   (medians of 3 runs; wall-clock times beside them);
// - first picture: on the exported demo page from file://, the time from the
//   page's load event to the first picture (the autoplay's play event);
// - CPU: the share of a core that the demo page's renderer takes while it
//   plays at the default pace, in CPU time over 15 s: its main thread (the
//   goal's figure), all its threads, and the browser's GPU process, which
//   composites the frames.
// CPU time, not wall-clock time, so that a loaded machine does not count
// the time a thread waits for a core.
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

// Seconds of CPU of a process's threads (or of one thread), from /proc
// (schedstat: nanoseconds on a core).
function threadSeconds(pid, tid) {
  return Number(fs.readFileSync('/proc/' + pid + '/task/' + tid + '/schedstat', 'utf8').split(' ')[0]) / 1e9;
}
function processSeconds(pid) {
  let sum = 0;
  for (const tid of fs.readdirSync('/proc/' + pid + '/task')) {
    try {
      sum += threadSeconds(pid, tid);
    } catch {
      // a thread that ended meanwhile
    }
  }
  return sum;
}

// The processes below the browser's, with their --type.
function browserProcesses(root) {
  const children = {};
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync('/proc/' + entry + '/stat', 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      (children[parent] ||= []).push(Number(entry));
    } catch {
      // gone
    }
  }
  const out = [];
  const walk = (pid) => {
    for (const child of children[pid] || []) {
      let type = '';
      try {
        const command = fs.readFileSync('/proc/' + child + '/cmdline', 'utf8');
        type = (/--type=([a-z-]+)/.exec(command) || [])[1] || '';
        // The headless browser's own interface has a renderer too.
        if (command.includes('--top-chrome-webui')) type += ' (browser interface)';
      } catch {
        // gone
      }
      out.push({ pid: child, type });
      walk(child);
    }
  };
  walk(root);
  return out;
}

// CPU seconds of vidro --dump, from bash's times (the children's user and
// system time).
function nativeDump() {
  const cpu = [];
  const wall = [];
  for (let i = 0; i < 3; ++i) {
    const start = process.hrtime.bigint();
    const out = execFileSync('bash', ['-c', '"$0" --dump "$1" >/dev/null; times', vidro, stream]).toString();
    wall.push(Number(process.hrtime.bigint() - start) / 1e9);
    const m = out.trim().split('\n').pop().match(/(\d+)m([\d.]+)s (\d+)m([\d.]+)s/);
    cpu.push(Number(m[1]) * 60 + Number(m[2]) + Number(m[3]) * 60 + Number(m[4]));
  }
  return { cpu: median(cpu), wall: median(wall) };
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
const renderers = () => browserProcesses(browser.process().pid).filter((p) => p.type === 'renderer');
// The renderer of a page: the one that works while the page does.
async function rendererOf(work) {
  const before = renderers().map((p) => ({ ...p, at: processSeconds(p.pid) }));
  await work();
  let best = null;
  for (const p of before) {
    const used = processSeconds(p.pid) - p.at;
    if (!best || used > best.used) best = { ...p, used };
  }
  return best.pid;
}

const page = await browser.newPage();
await page.goto(origin + '/', { waitUntil: 'load' });
await page.evaluate(async () => {
  const bytes = new Uint8Array(await (await fetch('stream.esc')).arrayBuffer());
  window.bench = { bytes, wasm: Uint8Array.from(atob(globalThis.VIDRO_CORE_WASM), (c) => c.charCodeAt(0)) };
});
const playRound = () =>
  page.evaluate(async () => {
    const core = await VidroCore.load(window.bench.wasm);
    const t0 = performance.now();
    core.open(window.bench.bytes, 8, 16);
    core.index();
    const t1 = performance.now();
    let lines = 0;
    while (core.step()) ++lines;
    return { open: (t1 - t0) / 1000, wall: (performance.now() - t1) / 1000, lines };
  });
// A first round finds the page's renderer and lets the engine compile the
// core fully; the three measured rounds open and play only.
const pagePid = await rendererOf(playRound);
const plays = [];
for (let round = 0; round < 3; ++round) {
  const opened = await page.evaluate(async () => {
    window.core = await VidroCore.load(window.bench.wasm);
    const t0 = performance.now();
    window.core.open(window.bench.bytes, 8, 16);
    window.core.index();
    return (performance.now() - t0) / 1000;
  });
  const before = threadSeconds(pagePid, pagePid);
  const played = await page.evaluate(() => {
    const t0 = performance.now();
    let lines = 0;
    while (window.core.step()) ++lines;
    return { wall: (performance.now() - t0) / 1000, lines };
  });
  plays.push({ cpu: threadSeconds(pagePid, pagePid) - before, open: opened, ...played });
}
await page.close();
const play = {
  cpu: median(plays.map((p) => p.cpu)),
  wall: median(plays.map((p) => p.wall)),
  open: median(plays.map((p) => p.open)),
  lines: plays[0].lines,
};

const demo = await browser.newPage();
await demo.evaluateOnNewDocument(() => {
  document.addEventListener('play', () => { window.firstPicture = performance.now(); }, true);
});
let first = 0;
const demoPid = await rendererOf(async () => {
  await demo.goto(pathToFileURL(demoPage).href, { waitUntil: 'load' });
  await demo.waitForFunction(() => window.firstPicture !== undefined, { timeout: 10000 });
  first = await demo.evaluate(() => window.firstPicture - performance.getEntriesByType('navigation')[0].loadEventStart);
});
await new Promise((r) => setTimeout(r, 1000));
const gpu = browserProcesses(browser.process().pid).find((p) => p.type === 'gpu-process');
const seconds = 15;
const cpuBefore = { main: threadSeconds(demoPid, demoPid), all: processSeconds(demoPid), gpu: gpu ? processSeconds(gpu.pid) : 0 };
const wallBefore = performance.now();
await new Promise((r) => setTimeout(r, seconds * 1000));
const wall = (performance.now() - wallBefore) / 1000;
const share = (now, then) => (100 * (now - then)) / wall;
const cpu = {
  main: share(threadSeconds(demoPid, demoPid), cpuBefore.main),
  all: share(processSeconds(demoPid), cpuBefore.all),
  gpu: gpu ? share(processSeconds(gpu.pid), cpuBefore.gpu) : NaN,
};
const playing = await demo.evaluate(() => document.querySelector('vidro-player').state);
await browser.close();
server.close();

const native = nativeDump();
const mb = fs.statSync(stream).size / 1e6;
console.log('stream: ' + mb.toFixed(1) + ' MB, ' + play.lines + ' lines');
console.log('native --dump: ' + native.cpu.toFixed(3) + ' s CPU (' + native.wall.toFixed(3) + ' s wall)');
console.log('core in chromium, playing: ' + play.cpu.toFixed(3) + ' s CPU (' + play.wall.toFixed(3) + ' s wall), ' +
  (native.cpu / play.cpu).toFixed(2) + ' of native in CPU time, ' + (native.wall / play.wall).toFixed(2) +
  ' in wall time (goal: at least 0.33)');
console.log('core in chromium, opening (timeline index with drawn keyframes): ' + play.open.toFixed(3) + ' s');
console.log('demo page: first picture ' + first.toFixed(1) + ' ms after the load event (goal: at most 100)');
console.log('demo page playing (' + playing + '), ' + seconds + ' s: main thread ' + cpu.main.toFixed(2) +
  ' % of a core (goal: under 3); all its threads ' + cpu.all.toFixed(2) + ' %; GPU process ' + cpu.gpu.toFixed(2) + ' %');
const ok = native.cpu / play.cpu >= 1 / 3 && first <= 100 && cpu.main < 3;
process.exit(ok ? 0 : 1);
