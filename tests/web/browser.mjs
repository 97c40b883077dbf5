// The web player in Debian's chromium (and Firefox ESR for the pixels),
// headless, from file:// pages that
// vidro --export writes: the canvas against vidro --export x.png --at N,
// pixel for pixel, for several lines of the demo and of every corpus file;
// then pause, seek, speed, the keys, the progress bar, the screen as text,
// the end, and bad files; every page keeps to its own strict
// Content-Security-Policy (no network, no eval). Any console
// error of a good page fails the test.
//
// A page served with a policy that refuses WebAssembly plays the core as
// JavaScript (--core-script names it), with the same pixels.
//
//   node tests/web/browser.mjs VIDRO SOURCE_ROOT [CORPUS_DIR] [--screenshot PNG] [--core-script JS]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const args = process.argv.slice(2);
const shotAt = args.indexOf('--screenshot');
const screenshot = shotAt >= 0 ? args.splice(shotAt, 2)[1] : null;
const coreScriptAt = args.indexOf('--core-script');
const coreScript = coreScriptAt >= 0 ? args.splice(coreScriptAt, 2)[1] : null;
const [vidro, root, corpus] = args;
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'vidro-web-'));
let failures = 0;

function fail(message) {
  ++failures;
  console.log('FAIL: ' + message);
}

function check(ok, message) {
  if (!ok) fail(message);
  return ok;
}

function run(...argv) {
  return execFileSync(vidro, argv, { maxBuffer: 1 << 30 });
}

function animationFiles(dir) {
  if (!dir || !fs.existsSync(dir)) return [];
  const out = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== 'archives') out.push(...animationFiles(full));
    } else if (!/\.md$/i.test(entry.name)) out.push(full);
  }
  return out;
}

let exported = 0;
function exportPage(file) {
  const page = path.join(tmp, 'page' + ++exported + '.html');
  run('--export', page, file, '--quiet');
  return page;
}

// The picture after line n as vidro's PNG export draws it, as RGB bytes.
function exportedPicture(file, n) {
  const png = path.join(tmp, 'at.png');
  run('--export', png, '--at', String(n), file, '--quiet');
  return execFileSync('convert', [png, '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 28 });
}

function lineCount(file) {
  return run('--trace', file).toString().trimEnd().split('\n').length - 1;
}

const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
});

const consoleErrors = [];
async function open(url, { errorsExpected = false, within = browser } = {}) {
  const page = await within.newPage();
  await page.evaluateOnNewDocument(() => {
    window.playerEvents = [];
    for (const name of ['play', 'pause', 'end']) {
      document.addEventListener(name, () => window.playerEvents.push(name), true);
    }
    window.policyViolations = [];
    document.addEventListener('securitypolicyviolation', (e) => window.policyViolations.push(e.violatedDirective));
  });
  if (!errorsExpected) {
    page.on('console', (m) => {
      if (m.type() === 'error') consoleErrors.push(url + ': ' + m.text());
    });
    page.on('pageerror', (e) => consoleErrors.push(url + ': ' + e.message));
  }
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

// Pauses, seeks to line n and reads the canvas back as RGB.
async function canvasAt(page, n) {
  const result = await page.evaluate(async (line) => {
    const e = document.querySelector('vidro-player');
    await e.ready;
    await e.pause();
    await e.seek({ line });
    const c = e.canvas;
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const rgb = new Uint8Array((d.length / 4) * 3);
    for (let i = 0, j = 0; i < d.length; i += 4) {
      rgb[j++] = d[i];
      rgb[j++] = d[i + 1];
      rgb[j++] = d[i + 2];
    }
    let s = '';
    for (let i = 0; i < rgb.length; i += 0x8000) s += String.fromCharCode(...rgb.subarray(i, i + 0x8000));
    return { line: e.line, width: c.width, data: btoa(s) };
  }, n);
  return { ...result, rgb: Buffer.from(result.data, 'base64') };
}

function firstDifference(a, b, width) {
  if (a.length !== b.length) return 'sizes ' + a.length + ' and ' + b.length;
  for (let i = 0; i < a.length; ++i) {
    if (a[i] !== b[i]) {
      const p = Math.floor(i / 3);
      const x = p % width;
      const y = Math.floor(p / width);
      return 'pixel (' + x + ', ' + y + '), cell row ' + Math.floor(y / 16) + ' column ' + Math.floor(x / 8);
    }
  }
  return null;
}

// --- the canvas against the PNG export ------------------------------------

const demo = path.join(root, 'examples', 'demo.esc');
// The cells that each view shows in its own way: 5C and 7E, bytes that are
// no character, bad and user-defined double-byte codes, every box-drawing
// character and boxes of them, lead bytes in the last column.
const edgeCells = path.join(root, 'tests', 'web', 'edge_cells.esc');
const files = [demo, edgeCells, ...animationFiles(corpus)];
// A member of an archive, as ARCHIVE::MEMBER names it.
const member = corpus ? path.join(corpus, 'archives', 'lha213__lh5.lzh') : '';
if (member && fs.existsSync(member)) files.push(member + '::GPL-2');
let pictures = 0;
for (const file of files) {
  const count = lineCount(file);
  const lines = [...new Set([0, 1, Math.floor(count / 3), Math.floor(count / 2), Math.floor((2 * count) / 3), count])]
    .filter((n) => n <= count);
  if (file === demo) lines.push(150, 600, 1200);
  const page = await open(pathToFileURL(exportPage(file)).href);
  for (const n of lines) {
    const got = await canvasAt(page, n);
    const want = exportedPicture(file, n);
    ++pictures;
    const difference = firstDifference(got.rgb, want, got.width);
    check(got.line === n, path.basename(file) + ': the seek reached line ' + got.line + ', not ' + n);
    check(difference === null, path.basename(file) + ' at line ' + n + ': the canvas differs from the PNG at ' + difference);
  }
  // The screen as text, at the last line shown, is the command line's --print.
  const text = await page.evaluate(() => document.querySelector('vidro-player').getScreenText());
  const printed = run('--print', file, '--after', String(lines[lines.length - 1]), '--color=never').toString();
  check(text === printed, path.basename(file) + ': the screen as text differs from --print at line ' + lines[lines.length - 1]);
  const violations = await page.evaluate(() => window.policyViolations);
  check(violations.length === 0, path.basename(file) + ': the page broke its own policy: ' + violations.join(', '));
  await page.close();
}
console.log('pixels: ' + pictures + ' pictures of ' + files.length + ' files compared');

// --- the controls, on the demo page ---------------------------------------

const demoPage = exportPage(demo);
const page = await open(pathToFileURL(demoPage).href);
const state = () =>
  page.evaluate(() => {
    const e = document.querySelector('vidro-player');
    return {
      line: e.line,
      count: e.lineCount,
      time: e.currentTime,
      duration: e.duration,
      state: e.state,
      speed: e.speed,
      events: window.playerEvents.slice(),
      status: e.shadowRoot.querySelector('.status').textContent,
    };
  });
const call = (body, arg) => page.evaluate(body, arg);
const tickMs = 54.925;

await page.evaluate(() => document.querySelector('vidro-player').ready);
// The timeline is indexed after the first picture, in the page's own tasks:
// the status comes to show the file's line count with no call that asks.
const demoLines = lineCount(demo);
await page.waitForFunction(
  (n) => document.querySelector('vidro-player').shadowRoot.querySelector('.status').textContent.includes(' / ' + n + ' '),
  { timeout: 20000 }, demoLines);
await page.waitForFunction(() => document.querySelector('vidro-player').line > 2, { timeout: 20000 });
let s = await state();
check(s.state === 'playing' && s.events[0] === 'play', 'autoplay: playing with a play event, not ' + JSON.stringify(s));

await call(() => document.querySelector('vidro-player').pause());
const pausedAt = (await state()).line;
await call(() => new Promise((r) => setTimeout(r, 300)));
s = await state();
check(s.state === 'paused' && s.line === pausedAt && s.events.includes('pause'), 'pause: stays at line ' + pausedAt + ', got ' + JSON.stringify(s));
check(/paused/.test(s.status) && s.status.includes('line ' + s.line + ' / ' + s.count), 'status shows the line and state: ' + s.status);

// Seeks by share, by seconds and by line land on the line playing to that
// time shows.
await call(() => document.querySelector('vidro-player').seek('50%'));
s = await state();
check(Math.abs(s.time - s.duration / 2) <= tickMs, 'seek 50%: at ' + s.time + ' ms of ' + s.duration);
await call(() => document.querySelector('vidro-player').seek(10));
s = await state();
check(s.time <= 10000 && s.time > 10000 - tickMs, 'seek 10 s: at ' + s.time + ' ms');
await call(() => document.querySelector('vidro-player').seek({ line: 1e9 }));
s = await state();
check(s.line === s.count, 'a seek past the end lands on the last line, got ' + s.line);

// Speed: the same lines in half the time, and the status says so.
const before = s.duration;
await call(() => {
  document.querySelector('vidro-player').speed = 2;
});
s = await state();
check(s.speed === 2 && Math.abs(s.duration - before / 2) < 1 && /2×/.test(s.status), 'speed 2: ' + JSON.stringify(s));
await call(() => {
  document.querySelector('vidro-player').speed = 1;
});

// Keys, with the element focused.
await page.focus('vidro-player');
const key = async (name, modifier) => {
  if (modifier) await page.keyboard.down(modifier);
  await page.keyboard.press(name);
  if (modifier) await page.keyboard.up(modifier);
  return state();
};
s = await key('End');
check(s.line === s.count, 'End: the last line, got ' + s.line);
s = await key('Home');
check(s.line === 0, 'Home: line 0, got ' + s.line);
s = await key('5');
check(Math.abs(s.time - s.duration / 2) <= tickMs, '5: half way, got ' + s.time + ' of ' + s.duration);
const at = s.line;
s = await key('ArrowRight', 'Shift');
check(s.line === at + 1, 'Shift+Right: one line on, got ' + s.line + ' from ' + at);
s = await key(',');
check(s.line === at, ',: one line back, got ' + s.line);
s = await key('.');
check(s.line === at + 1, '.: one line on while paused, got ' + s.line);
// Lines played one by one from a seek draw what the export draws.
await call(() => document.querySelector('vidro-player').seek({ line: 1195 }));
for (let i = 0; i < 5; ++i) await page.keyboard.press('.');
const stepped = await page.evaluate(() => document.querySelector('vidro-player').line);
check(stepped === 1200, 'five steps from line 1195 reach line ' + stepped);
const steppedPicture = await page.evaluate(() => {
  const c = document.querySelector('vidro-player').canvas;
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let s = '';
  for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
  return btoa(s);
});
check(firstDifference(Buffer.from(steppedPicture, 'base64'), exportedPicture(demo, 1200), 640) === null,
  'the picture after stepping to line 1200 differs from the PNG');
await call(() => document.querySelector('vidro-player').seek('50%'));
s = await key('ArrowLeft');
check(s.time <= s.duration / 2 - 5000 + tickMs && s.time >= s.duration / 2 - 5000 - 2 * tickMs, 'Left: 5 s back, got ' + s.time);
s = await key('+');
check(s.speed === 1.5, '+: the next speed, got ' + s.speed);
s = await key('-');
check(s.speed === 1, '-: back, got ' + s.speed);
s = await key(' ');
check(s.state === 'playing', 'space: plays, got ' + s.state);
s = await key(' ');
check(s.state === 'paused', 'space again: pauses, got ' + s.state);

// The progress bar seeks where it is clicked.
const bar = await page.evaluateHandle(() => document.querySelector('vidro-player').shadowRoot.querySelector('.progress'));
const box = await bar.boundingBox();
await page.mouse.click(box.x + box.width * 0.25, box.y + box.height / 2);
s = await state();
check(Math.abs(s.line - s.count / 4) <= s.count / 100 + 1, 'a click at a quarter of the bar: line ' + s.line + ' of ' + s.count);

// The screen as text is the command line's --print of the same line.
const textLine = 900;
const text = await call(async (n) => {
  const e = document.querySelector('vidro-player');
  await e.seek({ line: n });
  return e.getScreenText();
}, textLine);
const printed = run('--print', demo, '--after', String(textLine), '--color=never').toString();
check(text === printed, 'the screen as text differs from --print at line ' + textLine);

// Played to the end, it stops there with an end event.
await call(async () => {
  const e = document.querySelector('vidro-player');
  await e.seek({ line: e.lineCount - 6 });
  await e.play();
});
await page.waitForFunction(() => window.playerEvents.includes('end'), { timeout: 20000 }).catch(() => {});
s = await state();
check(s.events.includes('end') && s.state === 'ended' && s.line === s.count, 'the end: ' + JSON.stringify(s));

if (screenshot) {
  await call(() => document.querySelector('vidro-player').seek({ line: 300 }));
  await page.setViewport({ width: 800, height: 460 });
  await page.screenshot({ path: screenshot });
}
await page.close();

// --- the export's pacing is the page's ------------------------------------

const baudPage = path.join(tmp, 'baud.html');
run('--export', baudPage, demo, '--baud', '2400', '--speed', '2', '--quiet');
const paced = await open(pathToFileURL(baudPage).href);
const pacedState = await paced.evaluate(async () => {
  const e = document.querySelector('vidro-player');
  await e.ready;
  await e.pause();
  return { duration: e.duration, speed: e.speed, pacing: e.getAttribute('pacing') };
});
// At 2400 baud, 240 bytes a second, twice over: the file's bytes up to its
// last line, CRs included, in that time.
const demoBytes = fs.statSync(demo).size;
check(pacedState.pacing === 'baud' && pacedState.speed === 2 &&
  Math.abs(pacedState.duration - (demoBytes / 480) * 1000) < 1000,
  '--baud 2400 --speed 2: ' + JSON.stringify(pacedState) + ' for ' + demoBytes + ' bytes');
await paced.close();

// --- bad files: an error in the element, never a hung page ----------------

const script = path.join(tmp, 'vidro-player.js');
const html = fs.readFileSync(demoPage, 'utf8');
fs.writeFileSync(script, html.slice(html.lastIndexOf('<script>') + 8, html.lastIndexOf('</script>')));
const filePart = /<script[^>]*data-part="file"[^>]*>[^<]*<\/script>/.exec(html)[0];
const badPages = {
  'a missing file': '<vidro-player src="no-such-file.esc"></vidro-player>',
  'a broken glyph atlas':
    '<vidro-player><script type="application/octet-stream" data-part="glyphs" data-encoding="deflate">AAAA</script>' +
    filePart + '</vidro-player>',
  'no file at all': '<vidro-player></vidro-player>',
};
for (const [what, body] of Object.entries(badPages)) {
  const file = path.join(tmp, 'bad' + Object.keys(badPages).indexOf(what) + '.html');
  fs.writeFileSync(file, '<!DOCTYPE html><meta charset="utf-8">' + body + '<script src="vidro-player.js"></script>');
  const bad = await open(pathToFileURL(file).href, { errorsExpected: true });
  const result = await bad.evaluate(async () => {
    const e = document.querySelector('vidro-player');
    const outcome = await Promise.race([
      e.ready.then(() => 'ready', () => 'rejected'),
      new Promise((r) => setTimeout(() => r('hung'), 20000)),
    ]);
    const box = e.shadowRoot.querySelector('.error');
    return { outcome, shown: !box.hidden, text: box.textContent, state: e.state };
  });
  check(result.outcome === 'rejected' && result.shown && result.state === 'error' && result.text.length > 0,
    what + ': ' + JSON.stringify(result));
  await bad.close();
}

// --- attributes and the buttons, on variants of the demo's page -----------

// The demo's page with other attributes on the element (and a width for it:
// the variant drops the page's policy, which pins its style by hash).
function variantPage(name, attributes, width) {
  const file = path.join(tmp, 'variant-' + name + '.html');
  const page = html.replace(/<meta http-equiv="Content-Security-Policy"[^>]*>/, '')
    .replace(/<vidro-player[^>]*>/, '<vidro-player ' + attributes + '>')
    .replace('</style>', 'vidro-player{width:' + (width || 800) + 'px;height:auto}</style>');
  fs.writeFileSync(file, page);
  return pathToFileURL(file).href;
}

// poster and start-at: the poster's picture until play, which starts at start-at.
let v = await open(variantPage('poster', 'poster="line:600" start-at="line:300"'));
let got = await v.$eval('vidro-player', async (e) => {
  await e.ready;
  return { line: e.line, state: e.state };
});
const posterPicture = await canvasAt(v, 600);
check(got.line === 600 && got.state === 'paused' && firstDifference(posterPicture.rgb, exportedPicture(demo, 600), 640) === null,
  'poster: line 600 shown, paused: ' + JSON.stringify(got));
await v.close();
v = await open(variantPage('start', 'poster="line:600" start-at="line:300"'));
got = await v.$eval('vidro-player', async (e) => {
  await e.ready;
  await e.play();
  return { line: e.line, state: e.state };
});
check(got.line >= 300 && got.line < 310 && got.state === 'playing', 'start-at: play starts at line 300: ' + JSON.stringify(got));
await v.close();

// loop: at 16 times the speed the demo ends and starts again, with no end event.
v = await open(variantPage('loop', 'autoplay loop speed="16"'));
got = await v.$eval('vidro-player', async (e) => {
  await e.ready;
  const count = e.lineCount;
  let highest = 0;
  for (let i = 0; i < 2400; ++i) {
    await new Promise((r) => setTimeout(r, 25));
    highest = Math.max(highest, e.line);
    if (highest > count - 60 && e.line < 200) {
      return { again: true, highest, line: e.line, state: e.state, events: window.playerEvents };
    }
  }
  return { again: false, highest, line: e.line, state: e.state };
});
check(got.again && got.state === 'playing' && !got.events.includes('end'), 'loop: the demo starts again: ' + JSON.stringify(got));
await v.close();

// fit and scaling: whole multiples of the canvas, or smooth, in a 1700 px element.
for (const [attributes, width] of [['fit="width"', 1280], ['fit="width" scaling="smooth"', 1700], ['fit="none"', 640]]) {
  v = await open(variantPage('fit' + width, attributes, 1700));
  got = await v.$eval('vidro-player', async (e) => {
    await e.ready;
    return { width: e.canvas.style.width, pixels: e.canvas.width };
  });
  check(got.width === width + 'px' && got.pixels === 640, attributes + ': the canvas shown ' + width + ' px wide: ' + JSON.stringify(got));
  await v.close();
}

// The Text button shows the screen as text; Full asks for the full screen.
v = await open(variantPage('buttons', ''));
got = await v.$eval('vidro-player', async (e) => {
  await e.ready;
  await e.seek({ line: 900 });
  e.shadowRoot.querySelector('.copy').click();
  const box = e.shadowRoot.querySelector('.text');
  return { shown: !box.hidden, same: box.textContent === e.getScreenText(), text: box.textContent.length };
});
check(got.shown && got.same && got.text > 0, 'the Text button shows the screen as text: ' + JSON.stringify(got));
const full = await v.evaluateHandle(() => document.querySelector('vidro-player').shadowRoot.querySelector('.full'));
await full.click();
got = await v.waitForFunction(() => document.fullscreenElement === document.querySelector('vidro-player'), { timeout: 15000 })
  .then(() => true, () => false);
check(got, 'the Full button puts the element in full screen');
await v.close();

// --- without a glyph atlas: the browser's font, in the right cells ---------

// Per cell of 8 x 16: whether any pixel differs from the cell's most common
// colour (its background).
function inkedCells(rgb, width) {
  const inked = [];
  for (let row = 0; row < 25; ++row) {
    for (let col = 0; col < 80; ++col) {
      const seen = new Map();
      for (let y = 0; y < 16; ++y) {
        for (let x = 0; x < 8; ++x) {
          const at = 3 * ((row * 16 + y) * width + col * 8 + x);
          const colour = (rgb[at] << 16) | (rgb[at + 1] << 8) | rgb[at + 2];
          seen.set(colour, (seen.get(colour) || 0) + 1);
        }
      }
      inked.push(seen.size > 1);
    }
  }
  return inked;
}

const noAtlasPage = path.join(tmp, 'no-atlas.html');
fs.writeFileSync(noAtlasPage, '<!DOCTYPE html><meta charset="utf-8"><vidro-player>' + filePart +
  '</vidro-player><script src="vidro-player.js"></script>');
const plain = await open(pathToFileURL(noAtlasPage).href);
const plainLine = 900;
const plainPicture = await canvasAt(plain, plainLine);
const plainInk = inkedCells(plainPicture.rgb, plainPicture.width);
const exportInk = inkedCells(exportedPicture(demo, plainLine), 640);
const agreeing = plainInk.filter((inked, i) => inked === exportInk[i]).length;
check(plainPicture.width === 640 && exportInk.some(Boolean) && agreeing >= 0.95 * plainInk.length,
  'without an atlas: ' + agreeing + ' of ' + plainInk.length + ' cells agree with the PNG on having ink');
console.log('without an atlas: ' + agreeing + ' of ' + plainInk.length + ' cells agree, ' + exportInk.filter(Boolean).length + ' inked in the PNG');
await plain.close();

// --- --export-all --format html: the index plays each page in place ------

const batch = path.join(tmp, 'batch');
run('--export-all', batch, '--format', 'html', demo, edgeCells);
const sheet = await open(pathToFileURL(path.join(batch, 'index.html')).href);
const shown = await sheet.$$eval('a.play', (links) => links.map((a) => a.getAttribute('href')));
check(shown.length === 2, 'the batch index: two pictures that play, got ' + JSON.stringify(shown));
await sheet.click('a.play');
await sheet.waitForSelector('iframe.player');
const framed = sheet.frames().find((f) => f !== sheet.mainFrame());
const inPlace = framed && await framed.evaluate(async () => {
  const e = document.querySelector('vidro-player');
  await e.ready;
  await new Promise((resolve) => {
    const wait = () => (e.line > 2 ? resolve() : setTimeout(wait, 20));
    wait();
  });
  return { state: e.state, line: e.line, url: location.href };
});
check(inPlace && inPlace.state === 'playing' && inPlace.url.endsWith(shown[0]) && sheet.url().endsWith('index.html'),
  'the batch index: a click plays the page in place of its picture: ' + JSON.stringify(inPlace));
await sheet.close();

// --- the page's own policy: nothing from outside, nothing evaluated -------

check(/<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src 'sha256-[^']+' 'wasm-unsafe-eval'; style-src 'sha256-[^']+'">/.test(html),
  'the exported page carries its strict policy');

// --- a host whose policy refuses WebAssembly: the core as JavaScript -------

// Served from its own origin with default-src 'self' and nothing more: no
// inline script, no eval, no WebAssembly. The only console error allowed is
// the browser's own refusal of the element's one test compile.
const refusal = /WebAssembly|wasm|CSP|Content Security Policy|unsafe-eval/i;
let strictServer = null;
let strictUrl = '';
if (!coreScript) {
  fail('no --core-script given: the page that refuses WebAssembly is not tested');
} else {
  const served = path.join(tmp, 'strict');
  fs.mkdirSync(served);
  fs.copyFileSync(script, path.join(served, 'vidro-player.js'));
  fs.copyFileSync(coreScript, path.join(served, 'vidro-core-script.js'));
  fs.copyFileSync(demo, path.join(served, 'demo.esc'));
  run('--export', path.join(served, 'demo.glyphs'), demo, '--quiet');
  fs.writeFileSync(path.join(served, 'index.html'), '<!DOCTYPE html><meta charset="utf-8">' +
    '<vidro-player src="demo.esc" glyphs="demo.glyphs"></vidro-player><script src="vidro-player.js"></script>');
  // A browser that allows WebAssembly but cannot compile the module (one
  // without SIMD), as a module it cannot read stands for it.
  fs.writeFileSync(path.join(served, 'unreadable-core.js'),
    fs.readFileSync(script, 'utf8').replace(/VIDRO_CORE_WASM = '[^']*'/, "VIDRO_CORE_WASM = 'AGFzbQEAAAAB'"));
  fs.writeFileSync(path.join(served, 'unreadable.html'), '<!DOCTYPE html><meta charset="utf-8">' +
    '<vidro-player src="demo.esc" glyphs="demo.glyphs"></vidro-player><script src="unreadable-core.js"></script>');
  strictServer = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, 'http://x').pathname) || 'index.html';
    const file = path.join(served, name);
    response.setHeader('content-security-policy',
      name === 'unreadable.html' ? "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'" : "default-src 'self'");
    if (name === 'favicon.ico') {
      response.statusCode = 204;  // none, and no error for it
      response.end();
      return;
    }
    if (!fs.existsSync(file)) {
      response.statusCode = 404;
      response.end();
      return;
    }
    response.setHeader('content-type', name.endsWith('.html') ? 'text/html' : name.endsWith('.js') ? 'text/javascript' : 'application/octet-stream');
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => strictServer.listen(0, '127.0.0.1', resolve));
  strictUrl = 'http://127.0.0.1:' + strictServer.address().port + '/';
}

// The element on that page, in a browser: the core it runs and the canvas
// against the PNG at a few lines of the demo.
async function strictPage(within, name, url = strictUrl) {
  const page = await open(url, { errorsExpected: true, within });
  const errors = [];
  page.on('console', (m) => {
    if (m.type() === 'error' && !refusal.test(m.text())) errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(e.message));
  const kind = await page.evaluate(async () => {
    const e = document.querySelector('vidro-player');
    await e.ready;
    return { script: e._core.script, wasm: typeof WebAssembly === 'object' };
  });
  check(kind.script === true, name + ', policy without WebAssembly: the element runs the core as JavaScript: ' + JSON.stringify(kind));
  for (const n of [0, 600, 1200]) {
    const got = await canvasAt(page, n);
    const difference = firstDifference(got.rgb, exportedPicture(demo, n), got.width);
    check(got.line === n && difference === null, name + ', the core as JavaScript: the demo at line ' + n + ' differs at ' + difference);
  }
  const violations = await page.evaluate(() => window.policyViolations);
  check(violations.every((v) => /script-src|default-src/.test(v)) && violations.length <= 1,
    name + ': policy violations besides the one test compile: ' + violations.join(', '));
  for (const e of errors) fail(name + ', the core as JavaScript: console: ' + e);
  await page.close();
}
if (strictServer) {
  await strictPage(browser, 'chromium');
  await strictPage(browser, 'chromium, a module it cannot compile', strictUrl + 'unreadable.html');
}

await browser.close();

// --- Firefox: the same pages, the same pixels ------------------------------

const firefoxPath = process.env.FIREFOX || '/usr/bin/firefox-esr';
if (!fs.existsSync(firefoxPath)) {
  fail('no Firefox at ' + firefoxPath + ' (scripts/install-deps.sh installs firefox-esr)');
} else {
  const firefox = await puppeteer.launch({ browser: 'firefox', executablePath: firefoxPath, headless: true });
  let compared = 0;
  for (const file of files.slice(0, 4)) {
    const count = lineCount(file);
    const page = await open(pathToFileURL(exportPage(file)).href, { within: firefox });
    for (const n of [0, Math.floor(count / 2), count]) {
      const got = await canvasAt(page, n);
      ++compared;
      const difference = firstDifference(got.rgb, exportedPicture(file, n), got.width);
      check(difference === null, 'Firefox: ' + path.basename(file) + ' at line ' + n + ' differs at ' + difference);
    }
    await page.close();
  }
  if (strictServer) await strictPage(firefox, 'Firefox');
  await firefox.close();
  console.log('firefox: ' + compared + ' pictures compared');
}
if (strictServer) strictServer.close();

for (const e of consoleErrors) fail('console: ' + e);
fs.rmSync(tmp, { recursive: true, force: true });
console.log(failures === 0 ? 'browser: all passed' : 'browser: ' + failures + ' failed');
process.exit(failures === 0 ? 0 : 1);
