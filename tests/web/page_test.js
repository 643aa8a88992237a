// The browser tests of vantrel.html: Debian's Chromium or Firefox ESR,
// headless, driven by puppeteer-core (Chromium over its DevTools protocol,
// Firefox over WebDriver BiDi), opens the page served from 127.0.0.1 and from disk,
// chooses or drops library files and compares each contact sheet drawn on
// the page with the PNG that vantrel-png, built for this machine, makes of
// the same library, pixel for pixel. The PNG is decoded by pngjs, whatever
// its colour type and depth.
//
// Last it makes the README's picture of the page and compares it with
// docs/vantrel-page.png (see the test's comment for how to make it again).
//
// VANTREL_BROWSER names the browser: chromium (the default), at
// VANTREL_CHROMIUM, which runs every test, or firefox, at VANTREL_FIREFOX,
// which runs, served from 127.0.0.1, the tests of what a browser may do
// otherwise (the tests given to testInEither: the sheets and the files to
// download, and the libraries made of pictures), the others skipped.
//
//   VANTREL_HTML=build/web/vantrel.html VANTREL_PNG=build/release/bin/vantrel-png \
//   VANTREL_CHROMIUM=/usr/bin/chromium VANTREL_EXAMPLES=examples VANTREL_DOCS=docs \
//   VANTREL_SCREENSHOT=build/web/vantrel-page.png node --test page_test.js
//   VANTREL_BROWSER=firefox VANTREL_FIREFOX=/usr/bin/firefox-esr VANTREL_HTML=... node --test page_test.js
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { after, before, describe, test: nodeTest } = require('node:test');
const { PNG } = require('pngjs');
const puppeteer = require('puppeteer-core');
// axe-core, the accessibility checker, run inside the page.
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

// A test run in Chromium alone, and one run in either browser.
function test(name, body) {
  nodeTest(name, { skip: inFirefox ? 'run in Chromium alone' : false }, body);
}
function testInEither(name, body) {
  nodeTest(name, body);
}

function setting(name) {
  const value = process.env[name];
  if (!value)
    throw new Error(name + ' is not set: see the comment at the top of ' + __filename);
  return path.resolve(value);
}

const html = setting('VANTREL_HTML');
const pngProgram = setting('VANTREL_PNG');
const browserName = process.env.VANTREL_BROWSER || 'chromium';
if (browserName !== 'chromium' && browserName !== 'firefox')
  throw new Error('VANTREL_BROWSER is ' + browserName + ', neither chromium nor firefox');
const inFirefox = browserName === 'firefox';
const browserProgram = setting(inFirefox ? 'VANTREL_FIREFOX' : 'VANTREL_CHROMIUM');
const examples = setting('VANTREL_EXAMPLES');
const docs = setting('VANTREL_DOCS');
const screenshot = setting('VANTREL_SCREENSHOT');
// vantrel-disk and vantrel, beside vantrel-png, whose images and directories
// the page's are compared with.
const diskProgram = path.join(path.dirname(pngProgram), 'vantrel-disk');
const vantrelProgram = path.join(path.dirname(pngProgram), 'vantrel');
const importProgram = path.join(path.dirname(pngProgram), 'vantrel-import');
// The zips the page gives are unpacked by CMake's own tar (libarchive),
// a reader that owes nothing to the page's zip writer.
const cmakeProgram = process.env.VANTREL_CMAKE || 'cmake';
// The page's fixed date, 2000-01-01 00:00 UTC, as SOURCE_DATE_EPOCH.
const fixedEpoch = '946684800';

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrel-web-'));
const sampleDat = fs.readFileSync(path.join(examples, 'SAMPLER.DAT'));
const sampleNam = fs.readFileSync(path.join(examples, 'SAMPLER.NAM'));

// Writes the files { name: bytes } into a fresh folder of work and gives
// their paths, in the order given.
let folders = 0;
function writeFiles(files) {
  const folder = path.join(work, 'files' + ++folders);
  fs.mkdirSync(folder);
  return Object.entries(files).map(([name, bytes]) => {
    const file = path.join(folder, name);
    fs.writeFileSync(file, bytes);
    return file;
  });
}

// The contact sheet vantrel-png draws of the library base (a path without
// extension), with options (--aspect printed), as { width, height, rgba, file }.
function pngSheet(base, options = []) {
  const out = base + '.sheet' + options.join('') + '.png';
  execFileSync(pngProgram, options.concat(['-o', out, base]), { stdio: ['ignore', 'ignore', 'inherit'] });
  const file = fs.readFileSync(out);
  const png = PNG.sync.read(file);
  return { width: png.width, height: png.height, rgba: Buffer.from(png.data), file };
}

// The libraries the tests draw, and vantrel-png's sheets of them. TWO is
// the sample's first five graphics and a trailing piece of 100 bytes, with
// the first five names.
const twoDat = Buffer.concat([sampleDat.subarray(0, 5 * 572), Buffer.alloc(100, 0x55)]);
const twoNam = sampleNam.subarray(0, 5 * 16);
// LONG is 1003 graphics, three past the 1000 a sheet shows, which a note
// under the last row counts.
const longDat = Buffer.concat(Array.from({ length: 84 }, () => sampleDat)).subarray(0, 1003 * 572);
// The page shows each sheet at printed proportions (expected) and offers it
// to download square, vantrel-png's default (expectedSquare), and printed.
const expected = {};
const expectedSquare = {};

const sheetFiles = {};
function sheetOf(name, files) {
  const paths = writeFiles(files);
  sheetFiles[name] = paths;
  const base = paths[0].replace(/\.[^.]*$/, '');
  expected[name] = pngSheet(base, ['--aspect', 'printed']);
  expectedSquare[name] = pngSheet(base);
}

// The booklet vantrel-png prints of the library of paths, run where it lies
// and named by its base name, as it titles its pages: on A4, or on Letter.
function pngBooklet(paths, letter) {
  const base = path.basename(paths[0]).replace(/\.[^.]*$/, '');
  const out = base + (letter ? '.letter' : '') + '.pdf';
  execFileSync(pngProgram, ['-o', out].concat(letter ? ['--paper', 'letter'] : []).concat([base]),
               { cwd: path.dirname(paths[0]), stdio: ['ignore', 'ignore', 'inherit'] });
  return fs.readFileSync(path.join(path.dirname(paths[0]), out));
}

// Where two sheets first differ, for a message that says more than "not equal".
function assertSameSheet(got, want, what) {
  assert.equal(got.width + ' x ' + got.height, want.width + ' x ' + want.height, what + ': size');
  const gotBytes = Buffer.from(got.rgba, 'base64');
  if (!gotBytes.equals(want.rgba)) {
    let i = 0;
    while (gotBytes[i] === want.rgba[i])
      ++i;
    const pixel = Math.floor(i / 4);
    assert.fail(what + ': the pixel at (' + (pixel % want.width) + ', ' + Math.floor(pixel / want.width) +
                ') is ' + Array.from(gotBytes.subarray(pixel * 4, pixel * 4 + 4)) + ', vantrel-png has ' +
                Array.from(want.rgba.subarray(pixel * 4, pixel * 4 + 4)));
  }
}

// The pictures the page makes libraries of. The PNG files are pngjs's, an
// encoder that owes nothing to the page or to libpng; the GIF file is
// written here, each pixel a code of its own (the table cleared before it
// grows past 9 bits), which any GIF reader reads.
function pngOf(width, height, pixel, options = {}) {
  const png = new PNG({ width, height, bitDepth: options.bitDepth || 8 });
  if (options.bitDepth === 16) {
    png.data = new Uint16Array(width * height * 4);
    for (let y = 0; y < height; ++y)
      for (let x = 0; x < width; ++x)
        png.data.set(pixel(x, y), (y * width + x) * 4);
  } else {
    for (let y = 0; y < height; ++y)
      for (let x = 0; x < width; ++x)
        png.data.set(pixel(x, y), (y * width + x) * 4);
  }
  return PNG.sync.write(png, Object.assign({ inputHasAlpha: true }, options));
}

function gifOf(screenWidth, screenHeight, image, colours, index, transparent) {
  const bytes = Array.from(Buffer.from('GIF89a', 'latin1'));
  const word = (value) => bytes.push(value & 255, value >> 8);
  word(screenWidth);
  word(screenHeight);
  bytes.push(0xf0 | (Math.log2(colours.length) - 1), 0, 0);
  colours.forEach((colour) => bytes.push(...colour));
  if (transparent >= 0)
    bytes.push(0x21, 0xf9, 4, 1, 0, 0, transparent, 0);
  bytes.push(0x2c);
  [image.left, image.top, image.width, image.height].forEach(word);
  bytes.push(0, 8);
  const codes = [];
  for (let y = 0; y < image.height; ++y)
    for (let x = 0; x < image.width; ++x) {
      if (codes.length % 251 === 0)
        codes.push(256);
      codes.push(index(x, y));
    }
  codes.push(257);
  const packed = [];
  let bits = 0;
  let held = 0;
  for (const code of codes) {
    held |= code << bits;
    for (bits += 9; bits >= 8; bits -= 8, held >>= 8)
      packed.push(held & 255);
  }
  if (bits > 0)
    packed.push(held & 255);
  for (let at = 0; at < packed.length; at += 255) {
    const block = packed.slice(at, at + 255);
    bytes.push(block.length, ...block);
  }
  bytes.push(0, 0x3b);
  return Buffer.from(bytes);
}

const pictures = {
  // Partly transparent: vantrel-import lays each pixel over paper by its alpha.
  rgba: pngOf(61, 37, (x, y) => [(x * 37 + y * 11) & 255, (x * 5 + y * 71) & 255, (x * 13) & 255, (x * 9 + y * 5) & 255]),
  grey: pngOf(100, 40, (x, y) => { const v = (x * x + y * 7) & 255; return [v, v, v, 255]; }, { colorType: 0 }),
  // 16 bits a channel, of which vantrel-import takes the top 8.
  deep: pngOf(50, 30, (x, y) => [(x * 1409 + y * 40503) & 0xffff, (x * 20011) & 0xffff, (y * 3001) & 0xffff,
                                 (x * 2000 + y * 977) & 0xffff], { bitDepth: 16 }),
  // Grey of 16 bits, whose low bytes a browser may round the top byte by.
  deepGrey: pngOf(90, 60, (x, y) => { const v = (x * 733 + y * 2741 + ((x * y) << 7)) & 0xffff; return [v, v, v, 0xffff]; },
                  { bitDepth: 16, colorType: 0 }),
  deepGreyAlpha: pngOf(40, 24, (x, y) => { const v = (x * 3011 + y * 1187) & 0xffff; return [v, v, v, (x * 4099) & 0xffff]; },
                       { bitDepth: 16, colorType: 4 }),
  exact: pngOf(176, 104, (x, y) => { const v = ((x >> 1) ^ (y >> 1)) & 1 ? 30 : 120 + (x & 7) * 10; return [v, v, 255 - v, 255]; }),
  wide: pngOf(20000, 1, () => [0, 0, 0, 255]),
  gif: gifOf(70, 40, { left: 10, top: 5, width: 40, height: 30 }, [[0, 0, 0], [200, 30, 30], [250, 250, 240], [0, 90, 0]],
             (x, y) => (x * 3 + y) % 4, 3),
};

// The pictures the page decodes with vantrel-import's own decoders. PNM and
// BMP files are written here, both formats a header and the pixels as they
// are; the JPEG files are written by libjpeg-turbo's cjpeg
// (libjpeg-turbo-progs) from a PNM file written here, with its options.
function pnmOf(width, height, channels, pixel) {
  const header = Buffer.from((channels === 3 ? 'P6' : 'P5') + '\n# made by the tests\n' + width + ' ' + height +
                             '\n255\n', 'latin1');
  const pixels = Buffer.alloc(width * height * channels);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x)
      pixels.set(pixel(x, y).slice(0, channels), (y * width + x) * channels);
  return Buffer.concat([header, pixels]);
}

// A BMP file of 24 bits a pixel, its rows from the bottom, each padded to 4
// bytes (the header of 40 bytes, BITMAPINFOHEADER).
function bmpOf(width, height, pixel) {
  const row = Math.ceil(width * 3 / 4) * 4;
  const file = Buffer.alloc(54 + row * height);
  file.write('BM', 0, 'latin1');
  file.writeUInt32LE(file.length, 2);
  file.writeUInt32LE(54, 10);
  file.writeUInt32LE(40, 14);
  file.writeInt32LE(width, 18);
  file.writeInt32LE(height, 22);
  file.writeUInt16LE(1, 26);
  file.writeUInt16LE(24, 28);
  file.writeUInt32LE(row * height, 34);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const [r, g, b] = pixel(x, y);
      file.set([b, g, r], 54 + (height - 1 - y) * row + x * 3);
    }
  return file;
}

function jpegOf(pnm, options) {
  return execFileSync('cjpeg', options, { input: pnm, maxBuffer: 1 << 26 });
}

const photo = (x, y) => [(x * 7 + y * 3) & 255, (x * x + y * 5) & 255, (y * 11 + (x >> 2) * 40) & 255];
const photoPnm = pnmOf(123, 77, 3, photo);
const greyPnm = pnmOf(90, 60, 1, (x, y) => { const v = ((x >> 3) ^ (y >> 3)) & 1 ? 40 : 200 + (x & 15); return [v]; });
const decoded = {
  jpeg: jpegOf(photoPnm, ['-quality', '90']),
  jpegGrey: jpegOf(greyPnm, ['-grayscale']),
  jpegProgressive: jpegOf(photoPnm, ['-progressive', '-sample', '1x1', '-quality', '75']),
  jpegArithmetic: jpegOf(photoPnm, ['-arithmetic', '-sample', '2x1', '-restart', '3']),
  ppm: photoPnm,
  pgm: greyPnm,
  bmp: bmpOf(97, 45, photo),
};

// Page images as vantrel makes them: the sample's, and those of a library
// with an all-paper graphic in place 4, which ends in place 6.
function vantrelPages(files, base) {
  const folder = path.dirname(writeFiles(files)[0]);
  execFileSync(vantrelProgram, [base], { cwd: folder, stdio: ['ignore', 'ignore', 'inherit'] });
  const dir = path.join(folder, base);
  return Object.fromEntries(fs.readdirSync(dir).sort().map((name) => [name, fs.readFileSync(path.join(dir, name))]));
}
const samplePages = vantrelPages({ 'SAMPLER.DAT': sampleDat, 'SAMPLER.NAM': sampleNam }, 'SAMPLER');
const minipixNames = Object.keys(samplePages).filter((name) => !/^SET\.[A-Z]$/.test(name));
const pages = {
  named: { 'SET.A': samplePages['SET.A'], 'SET.B': samplePages['SET.B'], [minipixNames[1]]: samplePages[minipixNames[1]],
           [minipixNames[10]]: samplePages[minipixNames[10]] },
  blank: vantrelPages({ 'BLANK.DAT': Buffer.concat([sampleDat.subarray(0, 3 * 572), Buffer.alloc(572),
                                                    sampleDat.subarray(3 * 572, 5 * 572)]) }, 'BLANK')['SET.A'],
  lit: Buffer.alloc(8192, 0x55),
};

// Sets the page's options for making a library: { fit, dither, threshold,
// invert, keepBlank }, each as its control takes it.
async function setImportOptions(page, set) {
  if (set.fit !== undefined)
    await page.select('#make-fit', set.fit);
  if (set.dither !== undefined)
    await page.select('#make-dither', set.dither);
  await page.evaluate((given) => {
    if (given.threshold !== undefined)
      document.getElementById('make-threshold').value = given.threshold;
    document.getElementById('make-invert').checked = given.invert === true;
    document.getElementById('make-keep-blank').checked = given.keepBlank === true;
  }, set);
}

let server;
let servedUrl;
let browser;
let profile;

before(async () => {
  sheetOf('sample', { 'SAMPLER.DAT': sampleDat, 'SAMPLER.NAM': sampleNam });
  sheetOf('sampleWithoutNames', { 'SAMPLER.DAT': sampleDat });
  sheetOf('two', { 'TWO.DAT': twoDat, 'TWO.NAM': twoNam });
  sheetOf('long', { 'LONG.DAT': longDat });
  // Without names the labels lack the MiniPix names: a page that lost the
  // .NAM file would be seen.
  assert.notDeepEqual(expected.sample.rgba, expected.sampleWithoutNames.rgba);

  const page = fs.readFileSync(html);
  server = http.createServer((request, response) => {
    if (request.method === 'GET' && request.url === '/vantrel.html') {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(page);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  servedUrl = 'http://127.0.0.1:' + server.address().port + '/vantrel.html';

  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrel-' + browserName + '-'));
  // The fonts the page is drawn in: DejaVu alone, whatever else the machine has.
  const env = Object.assign({}, process.env, { FONTCONFIG_FILE: path.join(__dirname, 'fonts.conf') });
  if (inFirefox) {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: browserProgram,
      headless: true,
      userDataDir: profile,
      env,
    });
  } else {
    browser = await puppeteer.launch({
      executablePath: browserProgram,
      headless: true,
      args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync'],
      userDataDir: profile,
      env,
    });
  }
});

after(async () => {
  if (browser)
    await browser.close();
  if (server)
    await new Promise((resolve) => server.close(resolve));
  fs.rmSync(work, { recursive: true, force: true });
  if (profile)
    fs.rmSync(profile, { recursive: true, force: true });
});

// Opens the page at url and waits until its worker has started; every
// request the page makes is noted in requests.
async function openPage(url) {
  const page = await browser.newPage();
  // Wide enough for the sheet's nine columns, so that it is the core's sheet
  // itself (the layouts of narrower windows are tested at every width).
  await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: 1 });
  const requests = [];
  const errors = [];
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error')
      errors.push(message.text());
  });
  await page.goto(url);
  await page.waitForSelector('main[data-state="idle"]', { timeout: 20000 });
  return { page, requests, errors };
}

// The serious and critical violations axe-core finds on the page as it is
// now, each as "rule: the elements it names".
async function accessibilityViolations(page) {
  const violations = await page.evaluate(async (source) => {
    if (window.axe === undefined)
      (0, eval)(source);
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.filter((violation) => ['serious', 'critical'].includes(violation.impact))
      .map((violation) => violation.id + ': ' + violation.nodes.map((node) => node.target.join(' ')).join(', '));
  }, axeSource);
  return violations;
}

// Chooses files through the file input and waits until they are done.
async function choose(page, files) {
  await page.evaluate(() => { document.getElementById('vantrel').dataset.state = 'waiting'; });
  const input = await page.$('#files');
  await input.uploadFile(...files);
  await page.waitForSelector('main[data-state="idle"]', { timeout: 20000 });
}

// What the page shows: its status, its problems and, for each sheet, its
// caption, its canvas's label and its pixels (RGBA, base64), all of them or
// those of the last rows.
function shown(page, lastRows) {
  return page.evaluate((lastRows) => {
    const sheets = Array.from(document.querySelectorAll('#sheets figure')).map((figure) => {
      const canvas = figure.querySelector('canvas');
      const top = lastRows ? canvas.height - lastRows : 0;
      const rgba = canvas.getContext('2d').getImageData(0, top, canvas.width, canvas.height - top).data;
      let text = '';
      for (let i = 0; i < rgba.length; i += 0x8000)
        text += String.fromCharCode.apply(null, rgba.subarray(i, i + 0x8000));
      return {
        caption: figure.querySelector('figcaption').textContent,
        label: canvas.getAttribute('aria-label'),
        width: canvas.width,
        height: canvas.height,
        rgba: btoa(text),
      };
    });
    return {
      status: document.getElementById('status').textContent,
      problems: Array.from(document.querySelectorAll('#problems li')).map((item) => item.textContent),
      sheets,
    };
  }, lastRows || 0);
}

// The timings the page notes of itself (milliseconds, as text): when it
// became ready, and the core's and the whole time of each sheet drawn and of
// the disk images made. Their figures are for bench/page-vs-native.sh; here
// only that they are there and make sense.
function timingsShown(page) {
  return page.evaluate(() => ({
    ready: document.getElementById('vantrel').dataset.readyMs,
    sheets: Array.from(document.querySelectorAll('#sheets figure')).map((figure) =>
      ({ core: figure.dataset.coreMs, total: figure.dataset.totalMs })),
    disk: { core: document.getElementById('disk-images').dataset.coreMs,
            total: document.getElementById('disk-images').dataset.totalMs },
  }));
}

function assertTiming(timing, what) {
  assert.match(String(timing.core), /^\d+\.\d$/, what + ': the core\'s time');
  assert.match(String(timing.total), /^\d+\.\d$/, what + ': the whole time');
  assert.ok(Number(timing.core) <= Number(timing.total), what + ': the core\'s call is part of the whole: ' +
            timing.core + ' ms of ' + timing.total + ' ms');
}

// The last rows of a sheet of vantrel-png's, its size kept.
function bottomOf(sheet, rows) {
  return { width: sheet.width, height: sheet.height, rgba: sheet.rgba.subarray((sheet.height - rows) * sheet.width * 4) };
}

const origins = [
  { name: 'served from 127.0.0.1', url: () => servedUrl },
  { name: 'opened from disk', url: () => 'file://' + html },
].slice(0, inFirefox ? 1 : 2);

for (const origin of origins) {
  describe('vantrel.html ' + origin.name, () => {
    testInEither('the sample library chosen draws the contact sheet vantrel-png draws, and nothing is fetched', async () => {
      const { page, requests, errors } = await openPage(origin.url());
      await choose(page, writeFiles({ 'SAMPLER.DAT': sampleDat, 'SAMPLER.NAM': sampleNam }));
      const got = await shown(page);
      assert.deepEqual(got.problems, []);
      assert.equal(got.status, '1 contact sheet drawn.');
      assert.equal(got.sheets.length, 1);
      assertSameSheet(got.sheets[0], expected.sample, 'SAMPLER');
      // 12 graphics in two rows of the printed sheet's layout: 204 * 2 + 6 high.
      assert.equal(got.sheets[0].height, 414);
      assert.equal(got.sheets[0].caption, 'SAMPLER.DAT: 12 graphics, names from SAMPLER.NAM');
      // The page itself, then the worker made from it and the core's
      // WebAssembly inside it: nothing else is asked for.
      assert.deepEqual(requests.filter((url) => !url.startsWith('blob:') && !url.startsWith('data:')),
                       [origin.url()]);
      assert.deepEqual(errors, []);
      const timings = await timingsShown(page);
      assert.ok(Number(timings.ready) > 0, 'the time the page became ready: ' + timings.ready);
      assert.equal(timings.sheets.length, 1);
      assertTiming(timings.sheets[0], 'the sheet');
      assert.equal(timings.disk.core, undefined, 'no disk image was made');
      await page.close();
    });

    test('several libraries, in any case, each drawn with its own names, in the order of their names', async () => {
      const { page } = await openPage(origin.url());
      await choose(page, writeFiles({ 'two.nam': twoNam, 'sampler.dat': sampleDat, 'Sampler.Nam': sampleNam,
                                      'two.DAT': twoDat }));
      const got = await shown(page);
      assert.deepEqual(got.problems, []);
      assert.equal(got.status, '2 contact sheets drawn.');
      assert.deepEqual(got.sheets.map((sheet) => sheet.caption),
                       ['sampler.dat: 12 graphics, names from Sampler.Nam',
                        'two.DAT: 5 graphics, names from two.nam']);
      assertSameSheet(got.sheets[0], expected.sample, 'sampler');
      assertSameSheet(got.sheets[1], expected.two, 'two');
      await page.close();
    });

    test('a .DAT file alone is drawn without names', async () => {
      const { page } = await openPage(origin.url());
      await choose(page, writeFiles({ 'SAMPLER.DAT': sampleDat }));
      const got = await shown(page);
      assert.deepEqual(got.problems, []);
      assert.equal(got.sheets[0].caption, 'SAMPLER.DAT: 12 graphics, no .NAM file, so no MiniPix names');
      assertSameSheet(got.sheets[0], expected.sampleWithoutNames, 'SAMPLER without names');
      await page.close();
    });

    test('a library past the 1000 graphics a sheet shows has them counted under its last row', async () => {
      const { page } = await openPage(origin.url());
      await choose(page, writeFiles({ 'LONG.DAT': longDat }));
      const got = await shown(page, 60);
      assert.deepEqual(got.problems, []);
      assert.equal(got.sheets[0].caption, 'LONG.DAT: 1003 graphics, no .NAM file, so no MiniPix names');
      // 112 rows of nine, then one note: 204 * 112 + 18 + 12 high.
      assert.equal(got.sheets[0].height, 22878);
      assertSameSheet(got.sheets[0], bottomOf(expected.long, 60), 'LONG, its last 60 rows');
      await page.close();
    });

    const faults = [
      {
        what: 'a file that is no library',
        files: { 'NOTES.TXT': 'notes' },
        problems: ['NOTES.TXT: no library: a library is a .DAT file, with its .NAM file when it has one'],
        status: 'No library among the chosen files.',
      },
      {
        what: 'a file with no extension',
        files: { SAMPLER: sampleDat },
        problems: ['SAMPLER: no library: a library is a .DAT file, with its .NAM file when it has one'],
        status: 'No library among the chosen files.',
      },
      {
        what: 'a .NAM file without its .DAT file',
        files: { 'ART.nam': sampleNam },
        problems: ['ART.nam: names without their graphics: choose ART.DAT with it'],
        status: 'No library among the chosen files.',
      },
      {
        what: 'two .DAT files of one library',
        files: { 'SAMPLER.DAT': sampleDat, 'sampler.dat': twoDat },
        problems: ['sampler.dat: left out: SAMPLER.DAT is the .DAT file of the same library'],
        status: '1 contact sheet drawn.',
        sheet: 'sampleWithoutNames',
      },
      {
        what: 'bad files beside a library, which is still drawn',
        files: { 'SAMPLER.DAT': sampleDat, 'SAMPLER.NAM': sampleNam, 'OTHER.NAM': twoNam, 'SET.A': 'page' },
        problems: ['SET.A: no library: a library is a .DAT file, with its .NAM file when it has one',
                   'OTHER.NAM: names without their graphics: choose OTHER.DAT with it'],
        status: '1 contact sheet drawn.',
        sheet: 'sample',
      },
    ];
    for (const fault of faults) {
      test('says what is wrong with ' + fault.what, async () => {
        const { page } = await openPage(origin.url());
        await choose(page, writeFiles(fault.files));
        const got = await shown(page);
        assert.deepEqual(got.problems, fault.problems);
        assert.equal(got.status, fault.status);
        assert.equal(got.sheets.length, fault.sheet ? 1 : 0);
        if (fault.sheet)
          assertSameSheet(got.sheets[0], expected[fault.sheet], fault.sheet);
        await page.close();
      });
    }

    test('files dropped on the page are drawn, and a new choice replaces the sheets shown', async () => {
      const { page } = await openPage(origin.url());
      await choose(page, writeFiles({ 'NOTES.TXT': 'notes', 'SAMPLER.DAT': sampleDat }));
      await page.evaluate(() => { document.getElementById('vantrel').dataset.state = 'waiting'; });
      await page.evaluate((dat, nam) => {
        const bytes = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([bytes(dat)], 'TWO.DAT'));
        transfer.items.add(new File([bytes(nam)], 'TWO.NAM'));
        const target = document.getElementById('drop');
        target.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: transfer }));
        target.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer }));
      }, twoDat.toString('base64'), twoNam.toString('base64'));
      await page.waitForSelector('main[data-state="idle"]', { timeout: 20000 });
      const got = await shown(page);
      assert.deepEqual(got.problems, []);
      assert.equal(got.sheets.length, 1);
      assertSameSheet(got.sheets[0], expected.two, 'TWO dropped');
      await page.close();
    });

    test('by keyboard and screen reader: the labelled file input first, then each sheet', async () => {
      const { page } = await openPage(origin.url());
      await choose(page, writeFiles({ 'SAMPLER.DAT': sampleDat, 'SAMPLER.NAM': sampleNam }));
      // The names a screen reader reads, from the browser's accessibility tree.
      const named = [];
      const walk = (node) => {
        if (['button', 'image', 'img', 'region'].includes(node.role) && node.name)
          named.push(node.role + ': ' + node.name);
        (node.children || []).forEach(walk);
      };
      walk(await page.accessibility.snapshot());
      assert.deepEqual(named, [
        'button: Choose libraries: each .DAT file with its .NAM file',
        'region: Contact sheets',
        'button: Make the booklet to print on A4 (SAMPLER.pdf)',
        'button: Make the booklet to print on Letter (SAMPLER.letter.pdf)',
        'region: Contact sheet of SAMPLER.DAT, scrolls with the arrow keys',
        'image: Contact sheet of SAMPLER.DAT: 12 graphics, each with its number, its place on the pages and ' +
          'its MiniPix name',
        'region: Disk images',
        'button: Make disk images',
        'button: Disk image (.po, .hdv, .2mg, .do, .dsk)',
        'button: Add to the disk',
        'region: Make a library',
        'button: Pictures, page images, MiniPix files, text art and disk images',
      ]);
      // Each control's name is its label's text.
      const labelled = await page.evaluate(() => Array.from(document.querySelectorAll('input, select'), (control) =>
        control.id + ': ' + Array.from(control.labels, (label) => label.textContent.trim()).join(' | ')));
      assert.deepEqual(labelled, [
        'files: Choose libraries: each .DAT file with its .NAM file',
        'disk-size: Size',
        'disk-format: Format',
        'disk-pages: Page images too, on a DOS 3.3 disk',
        'disk-fixed-date: Fixed date (2000-01-01), for images that are the same every time',
        'add-disk: Disk image (.po, .hdv, .2mg, .do, .dsk)',
        'add-replace: Replace a subdirectory of the same name',
        'make-fit: Fit (--fit)',
        'make-dither: Dither (--dither)',
        'make-threshold: Threshold (--threshold, 0 to 255)',
        'make-invert: Swap ink and paper in pictures (--invert)',
        'make-keep-blank: Keep the all-paper places of pages (--keep-blank)',
        'make-files: Pictures, page images, MiniPix files, text art and disk images',
      ]);
      const focused = [];
      for (let i = 0; i < 19; ++i) {
        await page.keyboard.press('Tab');
        focused.push(await page.evaluate(() => document.activeElement.id ||
                                                document.activeElement.getAttribute('aria-label') ||
                                                document.activeElement.textContent));
      }
      // The results come right after the files chosen, the directory first;
      // the booklets are made when asked for; the button that adds to a disk
      // waits for the disk to be chosen.
      assert.deepEqual(focused, ['files',
                                 'Download SAMPLER.zip: the directory SAMPLER that vantrel makes, 14 files',
                                 'Download SAMPLER.png: the contact sheet as vantrel-png draws it',
                                 'Download SAMPLER.printed.png: this contact sheet, at printed proportions, as ' +
                                 'vantrel-png --aspect printed draws it',
                                 'Make the booklet to print on A4 (SAMPLER.pdf)',
                                 'Make the booklet to print on Letter (SAMPLER.letter.pdf)',
                                 'Contact sheet of SAMPLER.DAT, scrolls with the arrow keys',
                                 'disk-size', 'disk-format', 'disk-fixed-date', 'disk-make', 'add-disk',
                                 'add-replace', 'make-fit', 'make-dither', 'make-threshold', 'make-invert',
                                 'make-keep-blank', 'make-files']);
      await page.close();
    });

    // 300 graphics: the sample's, over and over, with names of their own.
    const fullDat = Buffer.concat(Array.from({ length: 25 }, () => sampleDat)).subarray(0, 300 * 572);
    const fullNam = Buffer.concat(Array.from({ length: 300 }, (_, i) =>
      Buffer.from(('PIC' + i).padEnd(16, ' '), 'latin1')));

    // Every file under folder, as { 'DIR/NAME': bytes }.
    function tree(folder) {
      const files = {};
      const walk = (at, prefix) => {
        for (const entry of fs.readdirSync(at, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
          if (entry.isDirectory())
            walk(path.join(at, entry.name), prefix + entry.name + '/');
          else
            files[prefix + entry.name] = fs.readFileSync(path.join(at, entry.name));
        }
      };
      walk(folder, '');
      return files;
    }

    // The zips the page offers for the libraries chosen: each link's text,
    // file name and what it unpacks to.
    async function zipsShown(page) {
      const zips = await page.evaluate(async () => {
        const got = [];
        for (const link of document.querySelectorAll('#sheets .downloads a')) {
          if (!link.download.endsWith('.zip'))
            continue;
          const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
          let text = '';
          for (let i = 0; i < bytes.length; i += 0x8000)
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
          got.push({ name: link.download, text: link.textContent, bytes: btoa(text) });
        }
        return got;
      });
      return zips.map((zip) => {
        const folder = fs.mkdtempSync(path.join(work, 'unzipped-'));
        fs.writeFileSync(path.join(folder, zip.name), Buffer.from(zip.bytes, 'base64'));
        execFileSync(cmakeProgram, ['-E', 'tar', 'xf', zip.name], { cwd: folder });
        fs.rmSync(path.join(folder, zip.name));
        return { name: zip.name, text: zip.text, files: tree(folder) };
      });
    }

    // The PNG pictures (or the PDF booklets) the page offers, each link's
    // file name, text and bytes.
    function picturesShown(page, extension = '.png') {
      return page.evaluate(async (extension) => {
        const got = [];
        for (const link of document.querySelectorAll('#sheets .downloads a')) {
          if (!link.download.endsWith(extension))
            continue;
          const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
          let text = '';
          for (let i = 0; i < bytes.length; i += 0x8000)
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
          got.push({ name: link.download, text: link.textContent, bytes: btoa(text) });
        }
        return got;
      }, extension);
    }

    for (const name of ['sample', 'sampleWithoutNames', 'two', 'long']) {
      (name === 'sample' ? testInEither : test)('the sheet of ' + name + ' to download is byte for byte the PNG files vantrel-png makes', async () => {
        const { page } = await openPage(origin.url());
        await choose(page, sheetFiles[name]);
        const pictures = await picturesShown(page);
        const base = path.basename(sheetFiles[name][0]).replace(/\.[^.]*$/, '');
        assert.deepEqual(pictures.map((picture) => picture.name),
                         [base + '.png', base + '.printed.png']);
        assert.ok(Buffer.from(pictures[0].bytes, 'base64').equals(expectedSquare[name].file),
                  base + '.png differs from vantrel-png\'s');
        assert.ok(Buffer.from(pictures[1].bytes, 'base64').equals(expected[name].file),
                  base + '.printed.png differs from vantrel-png --aspect printed\'s');
        await page.close();
      });

      (name === 'sample' ? testInEither : test)('the booklet of ' + name + ' is byte for byte vantrel-png\'s, on A4 and on Letter, made when asked ' +
           'for', async () => {
        const { page } = await openPage(origin.url());
        await choose(page, sheetFiles[name]);
        assert.deepEqual(await picturesShown(page, '.pdf'), [], 'a booklet made before it was asked for');
        // Each button, pressed from the keyboard, gives way to its link,
        // which takes the focus.
        const focused = [];
        for (let i = 0; i < 2; ++i) {
          await page.evaluate(() => { document.getElementById('vantrel').dataset.state = 'waiting'; });
          await page.focus('#sheets button.booklet');
          await page.keyboard.press('Enter');
          await page.waitForSelector('main[data-state="idle"]', { timeout: 20000 });
          focused.push(await page.evaluate(() => document.activeElement.download));
        }
        const base = path.basename(sheetFiles[name][0]).replace(/\.[^.]*$/, '');
        assert.deepEqual(focused, [base + '.pdf', base + '.letter.pdf']);
        assert.equal(await page.$$eval('#sheets button.booklet', (buttons) => buttons.length), 0);
        const booklets = await picturesShown(page, '.pdf');
        assert.deepEqual(booklets.map((booklet) => booklet.name), [base + '.pdf', base + '.letter.pdf']);
        const a4 = pngBooklet(sheetFiles[name], false);
        const letter = pngBooklet(sheetFiles[name], true);
        assert.ok(!a4.equals(letter), 'the papers give the same booklet');
        assert.ok(Buffer.from(booklets[0].bytes, 'base64').equals(a4), base + '.pdf differs from vantrel-png\'s');
        assert.ok(Buffer.from(booklets[1].bytes, 'base64').equals(letter),
                  base + '.letter.pdf differs from vantrel-png --paper letter\'s');
        await page.close();
      });
    }

    // The library made in the page of files, and what vantrel-import makes of
    // the same files in the order of their names.
    const sampleArt = fs.readFileSync(path.join(examples, 'sampler-art.txt'));
    const minipixOf = (i) => Buffer.concat([sampleDat.subarray(i * 572, i * 572 + 572), Buffer.from([255, 255, 255, 255])]);
    // Disk images vantrel-disk makes, which the page takes as vantrel-import
    // does: a ProDOS volume with a library in two parts (FULL and FULL.2),
    // 2IMG, DOS 3.3 disks with the page images and without (MiniPix files
    // alone, as B files), a ProDOS volume in DOS order whose library has an
    // all-paper place, and one that is no volume.
    const diskFolder = fs.mkdtempSync(path.join(work, 'disks-'));
    const blankDat = Buffer.concat([sampleDat.subarray(0, 3 * 572), Buffer.alloc(572), sampleDat.subarray(3 * 572, 5 * 572)]);
    for (const [name, bytes] of [['SAMPLER.DAT', sampleDat], ['SAMPLER.NAM', sampleNam], ['FULL.DAT', fullDat],
                                 ['FULL.NAM', fullNam], ['BLANK.DAT', blankDat]])
      fs.writeFileSync(path.join(diskFolder, name), bytes);
    for (const args of [['-s', '32m', '-o', 'ART.po', 'SAMPLER', 'FULL'], ['-s', '800k', '-o', 'ART.2mg', 'SAMPLER'],
                        ['--dos33', '--pages', '-o', 'D33.dsk', 'SAMPLER'], ['--dos33', '-o', 'D33.do', 'SAMPLER'],
                        ['-s', '140k', '-o', 'SMALL.po', 'BLANK']])
      execFileSync(diskProgram, args, { cwd: diskFolder, stdio: ['ignore', 'ignore', 'inherit'] });
    const madeDisk = (name) => fs.readFileSync(path.join(diskFolder, name));
    const brokenArt = Buffer.from(sampleArt.toString('latin1').replace(/^([#.]{88})$/m, '$1#'), 'latin1');
    const importCases = [
      { what: 'text art', files: { 'sampler-art.txt': sampleArt } },
      { what: 'MiniPix files and text art, names changed and taken from the places',
        files: { HEART: minipixOf(0), 'star.pix': minipixOf(1), 'SET.B': minipixOf(2), '...': minipixOf(3),
                 'zz-art.txt': sampleArt } },
      { what: 'text art with a wrong row beside a MiniPix file, which alone is taken',
        files: { 'bad-art.txt': brokenArt, MOON: minipixOf(2) } },
      { what: 'no file it takes', files: { 'NOTES.TXT': 'notes', 'PAGE': Buffer.alloc(8192) } },
      { pictures: true, what: 'PNG pictures, partly transparent, grey and of 16 bits, and a GIF image on its screen',
        files: { 'Big Cat.png': pictures.rgba, 'grey.png': pictures.grey, 'deep.png': pictures.deep,
                 'spot.gif': pictures.gif } },
      { pictures: true, what: 'grey PNG pictures of 16 bits, with and without alpha, and one in colour, with --dither floyd-steinberg',
        args: ['--dither', 'floyd-steinberg'], set: { dither: '1' },
        files: { 'deep-grey.png': pictures.deepGrey, 'deep-grey-alpha.png': pictures.deepGreyAlpha, 'deep.png': pictures.deep } },
      { pictures: true, what: 'pictures with --fit cover --dither atkinson --invert', args: ['--fit', 'cover', '--dither', 'atkinson', '--invert'],
        set: { fit: '1', dither: '2', invert: true }, files: { 'a.png': pictures.rgba, 'b.gif': pictures.gif } },
      { pictures: true, what: 'pictures with --fit stretch --dither floyd-steinberg', args: ['--fit', 'stretch', '--dither', 'floyd-steinberg'],
        set: { fit: '2', dither: '1' }, files: { 'a.png': pictures.rgba, 'b.png': pictures.grey } },
      { pictures: true, what: 'pictures with --fit none --threshold 90, one of a size it refuses', args: ['--fit', 'none', '--threshold', '90'],
        set: { fit: '3', threshold: '90' }, files: { 'exact.png': pictures.exact, 'odd.png': pictures.rgba } },
      { pictures: true, what: 'a picture too large and one cut short, beside a picture', files: { 'wide.png': pictures.wide,
        'cut.png': pictures.rgba.subarray(0, pictures.rgba.length - 30), 'fine.gif': pictures.gif } },
      { pictures: true, what: 'JPEG pictures in colour, in grey, progressive and arithmetic-coded',
        files: { 'photo.jpg': decoded.jpeg, 'grey.jpeg': decoded.jpegGrey, 'steps.jpg': decoded.jpegProgressive,
                 'coded.jpg': decoded.jpegArithmetic } },
      { pictures: true, what: 'JPEG pictures with --fit cover --dither floyd-steinberg --invert',
        args: ['--fit', 'cover', '--dither', 'floyd-steinberg', '--invert'], set: { fit: '1', dither: '1', invert: true },
        files: { 'photo.jpg': decoded.jpeg, 'steps.jpg': decoded.jpegProgressive } },
      { pictures: true, what: 'BMP and PNM pictures with --threshold 150 --fit stretch', args: ['--threshold', '150', '--fit', 'stretch'],
        set: { threshold: '150', fit: '2' }, files: { 'photo.bmp': decoded.bmp, 'photo.ppm': decoded.ppm, 'grey.pgm': decoded.pgm } },
      { pictures: true, what: 'a JPEG, a BMP and a PNM picture cut short, a PNM picture of text, beside a JPEG picture',
        files: { 'cut.jpg': decoded.jpeg.subarray(0, decoded.jpeg.length >> 1), 'cut.bmp': decoded.bmp.subarray(0, 3000),
                 'cut.pgm': decoded.pgm.subarray(0, 1000), 'text.ppm': Buffer.from('P3\n1 1\n255\n0 0 0\n', 'latin1'),
                 'whole.jpg': decoded.jpegGrey } },
      { what: 'disk images vantrel-disk made, ProDOS, 2IMG and DOS 3.3, with their page images and without',
        files: { 'ART.po': madeDisk('ART.po'), 'ART.2mg': madeDisk('ART.2mg'), 'D33.dsk': madeDisk('D33.dsk'),
                 'D33.do': madeDisk('D33.do') } },
      { what: 'a ProDOS disk in DOS order with --keep-blank, beside a disk that holds no volume',
        args: ['--keep-blank'], set: { keepBlank: true },
        files: { 'SMALL.do': dosOrder(madeDisk('SMALL.po')), 'BAD.hdv': Buffer.alloc(819200) } },
      { what: 'a ProDOS disk in DOS order, its all-paper place left out', files: { 'SMALL.do': dosOrder(madeDisk('SMALL.po')) } },
      { what: 'page images, named from the MiniPix files chosen with them', files: pages.named },
      { what: 'a page image alone, its all-paper place left out', files: { 'SET.A': pages.blank } },
      { what: 'a page image alone with --keep-blank', args: ['--keep-blank'], set: { keepBlank: true },
        files: { 'SET.A': pages.blank } },
      { what: 'a page saved short under a typed name, and a page drawn otherwise',
        files: { 'SCREEN#062000': pages.blank.subarray(0, 8184), 'SET.C': pages.lit } },
    ];
    for (const c of importCases) {
      (c.pictures ? testInEither : test)('a library made of ' + c.what + ' is byte for byte the one vantrel-import makes', async () => {
        const paths = writeFiles(c.files);
        const folder = path.dirname(paths[0]);
        const names = Object.keys(c.files).sort();
        let err = '';
        try {
          execFileSync(importProgram, ['-o', 'WANT'].concat(c.args || [], names),
                       { cwd: folder, stdio: ['ignore', 'ignore', 'pipe'] });
        } catch (failure) {
          err = failure.stderr.toString('latin1');
        }
        const { page } = await openPage(origin.url());
        await page.evaluate(() => { document.getElementById('vantrel').dataset.state = 'waiting'; });
        await setImportOptions(page, c.set || {});
        await (await page.$('#make-files')).uploadFile(...paths);
        await page.waitForSelector('main[data-state="idle"]', { timeout: 20000 });
        const got = await page.evaluate(async () => {
          const links = [];
          for (const link of document.querySelectorAll('#made a')) {
            const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
            let text = '';
            for (let i = 0; i < bytes.length; i += 0x8000)
              text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
            links.push({ name: link.download, bytes: btoa(text) });
          }
          return { links, chosen: document.getElementById('make-chosen').textContent,
                   problems: Array.from(document.querySelectorAll('#make-problems li'), (item) => item.textContent) };
        });
        assert.equal(got.chosen, 'Chosen: ' + (names.length < 2 ? names[0]
                                               : names.slice(0, -1).join(', ') + ' and ' + names[names.length - 1]) + '.');
        const refused = err.split('\n').filter((line) => line !== '' && !line.includes('nothing written') &&
                                                          !line.includes('nothing could be imported'))
          .map((line) => line.replace(/^vantrel-import: /, ''));
        if (!fs.existsSync(path.join(folder, 'WANT.DAT'))) {
          assert.deepEqual(got.links, []);
          assert.equal(got.problems.length, names.length, 'each file refused: ' + got.problems.join('; '));
          await page.close();
          return;
        }
        assert.deepEqual(got.problems, refused);
        const base = names[0].replace(/\.[^.]*$/, '');
        assert.deepEqual(got.links.map((link) => link.name), [base + '.DAT', base + '.NAM']);
        assert.ok(Buffer.from(got.links[0].bytes, 'base64').equals(fs.readFileSync(path.join(folder, 'WANT.DAT'))),
                  'the .DAT file differs from vantrel-import\'s');
        assert.ok(Buffer.from(got.links[1].bytes, 'base64').equals(fs.readFileSync(path.join(folder, 'WANT.NAM'))),
                  'the .NAM file differs from vantrel-import\'s');
        await page.close();
      });
    }

    // A threshold that is none, said before anything is made.
    test('a wrong threshold is said and no library made', async () => {
      const paths = writeFiles({ 'dot.png': pictures.exact });
      const { page } = await openPage(origin.url());
      await page.evaluate(() => { document.getElementById('vantrel').dataset.state = 'waiting'; });
      await (await page.$('#make-files')).uploadFile(...paths);
      await page.waitForSelector('main[data-state="idle"]', { timeout: 20000 });
      const shown = () => page.evaluate(() => ({
        problems: Array.from(document.querySelectorAll('#make-problems li'), (item) => item.textContent),
        links: Array.from(document.querySelectorAll('#made a'), (link) => link.download),
        status: document.getElementById('make-status').textContent }));
      assert.deepEqual(await shown(), { problems: [], links: ['dot.DAT', 'dot.NAM'],
                                        status: 'dot.DAT: 1 graphic, dot.NAM: 1 name.' });
      // A new threshold makes the library again from the same files.
      await page.evaluate(() => { document.getElementById('vantrel').dataset.state = 'waiting'; });
      await page.$eval('#make-threshold', (control) => {
        control.value = '256';
        control.dispatchEvent(new Event('change'));
      });
      await page.waitForSelector('main[data-state="idle"]', { timeout: 20000 });
      assert.deepEqual(await shown(), { problems: [], links: [],
                                        status: 'The threshold is a whole number from 0 to 255: no library made.' });
      await page.close();
    });

    // SAME gives every graphic one name: each MiniPix file replaces the one
    // before, and the directory holds the last.
    const sameNam = Buffer.concat(Array.from({ length: 12 }, () => Buffer.from('SAME'.padEnd(16, ' '), 'latin1')));
    const directoryCases = [
      { what: 'the sample with its names', files: { 'SAMPLER.DAT': sampleDat, 'SAMPLER.NAM': sampleNam },
        base: 'SAMPLER', count: 14 },
      { what: 'the sample without names, page images alone', files: { 'SAMPLER.DAT': sampleDat },
        base: 'SAMPLER', count: 2 },
      { what: '300 graphics, of which vantrel converts 291', files: { 'FULL.DAT': fullDat, 'FULL.NAM': fullNam },
        base: 'FULL', count: 33 + 291 },
      { what: 'twelve graphics of one name', files: { 'same.dat': sampleDat, 'same.nam': sameNam },
        base: 'same', count: 3 },
      { what: 'a library ending in a piece of a graphic', files: { 'TWO.DAT': twoDat, 'TWO.NAM': twoNam },
        base: 'TWO', count: 6 },
    ];
    for (const c of directoryCases) {
      test('the directory of ' + c.what + ', as one zip, holds byte for byte what vantrel makes', async () => {
        const paths = writeFiles(c.files);
        const folder = path.dirname(paths[0]);
        execFileSync(vantrelProgram, [c.base], { cwd: folder, stdio: ['ignore', 'ignore', 'inherit'] });
        const want = tree(path.join(folder, c.base));
        assert.equal(Object.keys(want).length, c.count, 'vantrel made ' + Object.keys(want).join(' '));
        const { page } = await openPage(origin.url());
        await choose(page, paths);
        const zips = await zipsShown(page);
        assert.equal(zips.length, 1);
        assert.equal(zips[0].name, c.base + '.zip');
        assert.equal(zips[0].text, 'Download ' + c.base + '.zip: the directory ' + c.base + ' that vantrel makes, ' +
                     c.count + ' files');
        assert.deepEqual(Object.keys(zips[0].files), Object.keys(want).map((name) => c.base + '/' + name));
        for (const [name, bytes] of Object.entries(want))
          assert.ok(zips[0].files[c.base + '/' + name].equals(bytes), name + ' differs from vantrel\'s');
        await page.close();
      });
    }

    // What the page shows of the disk images it made: each image's name and
    // bytes (read through its link, base64), the report, the problems and the
    // status.
    function diskShown(page) {
      return page.evaluate(async () => {
        const images = [];
        for (const link of document.querySelectorAll('#disk-images a')) {
          const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
          let text = '';
          for (let i = 0; i < bytes.length; i += 0x8000)
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
          images.push({ name: link.download, bytes: btoa(text) });
        }
        return {
          images,
          report: document.getElementById('disk-report').textContent,
          problems: Array.from(document.querySelectorAll('#problems li')).map((item) => item.textContent),
          status: document.getElementById('status').textContent,
          makeProblems: Array.from(document.querySelectorAll('#disk-make-problems li'), (item) => item.textContent),
          addProblems: Array.from(document.querySelectorAll('#add-problems li'), (item) => item.textContent),
          // How far the first refusal beside a button is below it, in CSS
          // pixels, or null when there is none.
          besideGap: (() => {
            for (const [list, button] of [['disk-make-problems', 'disk-make'], ['add-problems', 'add-make']]) {
              const item = document.querySelector('#' + list + ' li');
              if (item !== null)
                return Math.round(item.getBoundingClientRect().top -
                                  document.getElementById(button).getBoundingClientRect().bottom);
            }
            return null;
          })(),
        };
      });
    }

    // Makes the images of the page's chosen libraries and gives what it shows:
    // the images' bytes (read through their links), the report, the problems.
    async function makeImages(page, size, format) {
      await page.select('#disk-size', size);
      await page.select('#disk-format', format);
      if (!(await page.$eval('#disk-fixed-date', (box) => box.checked)))
        await page.click('#disk-fixed-date');
      await page.evaluate(() => { document.getElementById('vantrel').dataset.state = 'waiting'; });
      await page.focus('#disk-make');
      await page.keyboard.press('Enter');
      await page.waitForSelector('main[data-state="idle"]', { timeout: 60000 });
      return diskShown(page);
    }

    for (const [size, format, blocks] of [['800k', '2mg', '1600'], ['32m', 'po', '65535']]) {
      test('disk images of ' + size + ', .' + format + ', byte for byte those of vantrel-disk', async () => {
        const files = writeFiles({ 'FULL.DAT': fullDat, 'FULL.NAM': fullNam,
                                   'SAMPLER.DAT': sampleDat, 'SAMPLER.NAM': sampleNam });
        const folder = path.dirname(files[0]);
        const run = execFileSync(diskProgram, ['-s', size, '-o', 'FULL.' + format, 'FULL', 'SAMPLER'],
                                 { cwd: folder, env: Object.assign({}, process.env, { SOURCE_DATE_EPOCH: fixedEpoch }) });
        const { page } = await openPage(origin.url());
        await choose(page, files);
        const got = await makeImages(page, blocks, format);
        assert.deepEqual(got.problems, []);
        assert.equal(got.report, run.toString('latin1'));
        const written = fs.readdirSync(folder).filter((name) => /\.(po|2mg)$/.test(name)).sort();
        assert.deepEqual(got.images.map((image) => image.name).sort(), written);
        for (const image of got.images)
          assert.ok(Buffer.from(image.bytes, 'base64').equals(fs.readFileSync(path.join(folder, image.name))),
                    image.name + ' differs from vantrel-disk\'s');
        assertTiming((await timingsShown(page)).disk, 'the disk images');
        await page.close();
      });
    }


    for (const pages of [false, true]) {
      test('DOS 3.3 disks' + (pages ? ' with the page images' : '') + ', byte for byte those of vantrel-disk --dos33' +
           (pages ? ' --pages' : ''), async () => {
        const files = writeFiles({ 'FULL.DAT': fullDat, 'FULL.NAM': fullNam,
                                   'SAMPLER.DAT': sampleDat, 'SAMPLER.NAM': sampleNam });
        const folder = path.dirname(files[0]);
        const run = execFileSync(diskProgram, ['--dos33'].concat(pages ? ['--pages'] : [], ['-o', 'FULL.dsk', 'FULL', 'SAMPLER']),
                                 { cwd: folder, env: Object.assign({}, process.env, { SOURCE_DATE_EPOCH: fixedEpoch }) });
        const { page } = await openPage(origin.url());
        await choose(page, files);
        await page.select('#disk-format', 'dsk');
        assert.ok(await page.$eval('#disk-size', (select) => select.disabled), 'a DOS 3.3 disk has one size');
        if ((await page.$eval('#disk-pages', (box) => box.checked)) !== pages)
          await page.click('#disk-pages');
        if (!(await page.$eval('#disk-fixed-date', (box) => box.checked)))
          await page.click('#disk-fixed-date');
        await page.evaluate(() => { document.getElementById('vantrel').dataset.state = 'waiting'; });
        await page.focus('#disk-make');
        await page.keyboard.press('Enter');
        await page.waitForSelector('main[data-state="idle"]', { timeout: 60000 });
        const got = await diskShown(page);
        assert.deepEqual(got.problems, []);
        assert.equal(got.report, run.toString('latin1'));
        const written = fs.readdirSync(folder).filter((name) => /\.dsk$/.test(name)).sort();
        assert.ok(written.length > 1, 'the run spreads over several disks: ' + written);
        assert.deepEqual(got.images.map((image) => image.name).sort(), written);
        for (const image of got.images)
          assert.ok(Buffer.from(image.bytes, 'base64').equals(fs.readFileSync(path.join(folder, image.name))),
                    image.name + ' differs from vantrel-disk\'s');
        await page.close();
      });
    }

    // Adds the chosen libraries to the disk image at diskPath through the
    // page and gives what it shows, as makeImages does, and its status.
    async function addToDisk(page, diskPath, replace) {
      if (!(await page.$eval('#disk-fixed-date', (box) => box.checked)))
        await page.click('#disk-fixed-date');
      if ((await page.$eval('#add-replace', (box) => box.checked)) !== replace)
        await page.click('#add-replace');
      const input = await page.$('#add-disk');
      await input.uploadFile(diskPath);
      await page.waitForFunction(() => !document.getElementById('add-make').disabled);
      assert.equal(await page.$eval('#add-chosen', (chosen) => chosen.textContent),
                   'Chosen: ' + path.basename(diskPath) + '.', 'the disk chosen is named in the page');
      await page.evaluate(() => { document.getElementById('vantrel').dataset.state = 'waiting'; });
      await page.focus('#add-make');
      await page.keyboard.press('Enter');
      await page.waitForSelector('main[data-state="idle"]', { timeout: 60000 });
      return diskShown(page);
    }

    // A 140k image in DOS 3.3 sector order from one in ProDOS order: the
    // halves of block b are DOS sectors {0,13,11,9,7,5,3,1}[b % 8] and
    // {14,12,10,8,6,4,2,15}[b % 8] of track b / 8 (Apple's ProDOS 8
    // Technical Reference, the 5.25-inch disk's sector order).
    function dosOrder(blocks) {
      const first = [0, 13, 11, 9, 7, 5, 3, 1];
      const second = [14, 12, 10, 8, 6, 4, 2, 15];
      const dos = Buffer.alloc(blocks.length);
      for (let b = 0; b < blocks.length / 512; ++b) {
        const track = Math.floor(b / 8) * 4096;
        blocks.copy(dos, track + first[b % 8] * 256, b * 512, b * 512 + 256);
        blocks.copy(dos, track + second[b % 8] * 256, b * 512 + 256, b * 512 + 512);
      }
      return dos;
    }

    // Startup disks of each kind, made by vantrel-disk with one library on
    // them (BOOT, the sample's first graphic), and disks it refuses.
    const startFolder = fs.mkdtempSync(path.join(work, 'start-'));
    fs.writeFileSync(path.join(startFolder, 'BOOT.DAT'), sampleDat.subarray(0, 572));
    fs.writeFileSync(path.join(startFolder, 'SAMPLER.DAT'), sampleDat);
    const native = (args, cwd) => execFileSync(diskProgram, args, {
      cwd, env: Object.assign({}, process.env, { SOURCE_DATE_EPOCH: fixedEpoch }) });
    native(['-s', '800k', '-o', 'START.po', 'BOOT'], startFolder);
    native(['-s', '800k', '-o', 'START.2mg', 'BOOT'], startFolder);
    native(['-s', '140k', '-o', 'SMALL.po', 'BOOT', 'SAMPLER'], startFolder);
    // DOS 3.3 disks, each a catalog of B files: one with BOOT alone, in
    // either name, and one that holds the sample's MiniPix files already.
    native(['--dos33', '-o', 'DOS.dsk', 'BOOT'], startFolder);
    native(['--dos33', '-o', 'DOS.do', 'BOOT'], startFolder);
    native(['--dos33', '-o', 'TAKEN33.dsk', 'SAMPLER'], startFolder);
    const startDisks = {
      'START.po': fs.readFileSync(path.join(startFolder, 'START.po')),
      'START.2mg': fs.readFileSync(path.join(startFolder, 'START.2mg')),
      'START.do': dosOrder(fs.readFileSync(path.join(startFolder, 'SMALL.po'))),
      'START.hdv': fs.readFileSync(path.join(startFolder, 'START.po')),
      // ProDOS's volume directory gone: no ProDOS volume.
      'BLANK.po': Buffer.alloc(819200),
      // The sample is there already.
      'TAKEN.dsk': dosOrder(fs.readFileSync(path.join(startFolder, 'SMALL.po'))),
      'HUGE.po': Buffer.alloc(64 * 1024 * 1024 + 512),
      'DOS.dsk': fs.readFileSync(path.join(startFolder, 'DOS.dsk')),
      'DOS.do': fs.readFileSync(path.join(startFolder, 'DOS.do')),
      'TAKEN33.dsk': fs.readFileSync(path.join(startFolder, 'TAKEN33.dsk')),
    };

    const addCases = [
      { disk: 'START.po', replace: false }, { disk: 'START.2mg', replace: false },
      { disk: 'START.do', replace: false }, { disk: 'START.hdv', replace: false },
      { disk: 'BLANK.po', replace: false }, { disk: 'TAKEN.dsk', replace: false },
      { disk: 'TAKEN.dsk', replace: true }, { disk: 'HUGE.po', replace: false },
      { disk: 'DOS.dsk', replace: false }, { disk: 'DOS.do', replace: false },
      { disk: 'TAKEN33.dsk', replace: false }, { disk: 'TAKEN33.dsk', replace: true },
    ];
    for (const c of addCases) {
      test('the sample added to ' + c.disk + (c.replace ? ' with --replace' : '') +
           ' as vantrel-disk --add-to adds it, or refused as it refuses it', async () => {
        const files = writeFiles({ 'SAMPLER.DAT': sampleDat, 'SAMPLER.NAM': sampleNam, [c.disk]: startDisks[c.disk] });
        const folder = path.dirname(files[0]);
        const diskPath = files[2];
        let out = '', err = '', status = 0;
        try {
          out = native(['--add-to', c.disk].concat(c.replace ? ['--replace'] : [], ['SAMPLER']), folder)
            .toString('latin1');
        } catch (failure) {
          status = failure.status;
          out = failure.stdout.toString('latin1');
          err = failure.stderr.toString('latin1');
        }
        // The page gets the disk as it was before vantrel-disk changed it.
        const [before] = writeFiles({ [c.disk]: startDisks[c.disk] });
        const { page } = await openPage(origin.url());
        await choose(page, files.slice(0, 2));
        const got = await addToDisk(page, before, c.replace);
        assert.equal(got.report, out);
        const refusals = err.split('\n').filter((line) => line !== '').map((line) => line.replace(/^vantrel-disk: /, ''));
        assert.deepEqual(got.problems, refusals);
        // Said beside the button pressed too, just under it.
        assert.deepEqual(got.addProblems, refusals);
        assert.deepEqual(got.makeProblems, []);
        if (refusals.length > 0)
          assert.ok(got.besideGap >= 0 && got.besideGap < 60, 'the refusal is ' + got.besideGap + ' px under the button');
        if (status === 0) {
          assert.equal(got.images.length, 1);
          assert.equal(got.images[0].name, c.disk);
          assert.ok(Buffer.from(got.images[0].bytes, 'base64').equals(fs.readFileSync(diskPath)),
                    c.disk + ' differs from what vantrel-disk --add-to made of it');
          assert.equal(got.status, 'The libraries are on ' + c.disk + ': download it back.');
        } else {
          assert.notEqual(err, '');
          assert.deepEqual(got.images, [], 'nothing to download');
          assert.equal(got.status, c.disk + ' is left as it was.');
          assert.ok(fs.readFileSync(diskPath).equals(startDisks[c.disk]), 'vantrel-disk left it as it was too');
        }
        await page.close();
      });
    }

    test('axe-core finds no serious or critical violation, before and after a library, a disk and a refusal',
         async () => {
      const { page } = await openPage(origin.url());
      const found = {};
      found.opened = await accessibilityViolations(page);
      const files = writeFiles({ 'SAMPLER.DAT': sampleDat, 'SAMPLER.NAM': sampleNam });
      await choose(page, files);
      found.library = await accessibilityViolations(page);
      const made = await makeImages(page, '280', 'po');
      assert.deepEqual(made.images.map((image) => image.name), ['SAMPLER.po']);
      found.disk = await accessibilityViolations(page);
      const [junk] = writeFiles({ 'JUNK.po': Buffer.alloc(1000, 0x55) });
      const refused = await addToDisk(page, junk, false);
      assert.equal(refused.addProblems.length, 1, 'the junk disk is refused');
      found.refusal = await accessibilityViolations(page);
      assert.deepEqual(found, { opened: [], library: [], disk: [], refusal: [] });
      await page.close();
    });
  });
}

// The page is one file of at most 600 KB (600,000 bytes), the core and the
// zip writer inside it.
test('vantrel.html is at most 600,000 bytes', () => {
  const size = fs.statSync(html).size;
  assert.ok(size <= 600000, html + ' is ' + size + ' bytes');
});

// The layout at the widths of a phone, a small window, a laptop and a wide
// screen: the results first, under the files chosen, and named; nothing
// wider than the window; the sheet fitted to the width with square pixels;
// each checkbox on the line of its label's first words.
describe('vantrel.html at every width', () => {
  for (const width of [360, 700, 1280, 1920]) {
    test(width + ' pixels wide: results first and whole, nothing scrolls sideways', async () => {
      const page = await browser.newPage();
      // A phone's window is 360 x 740.
      const height = width === 360 ? 740 : 800;
      await page.setViewport({ width, height, deviceScaleFactor: 1 });
      await page.goto('file://' + html);
      await page.waitForSelector('main[data-state="idle"]', { timeout: 20000 });
      assert.equal(await page.$eval('#chosen', (chosen) => chosen.textContent), 'No files chosen yet.');
      await choose(page, writeFiles({ 'SAMPLER.DAT': sampleDat, 'SAMPLER.NAM': sampleNam, 'NOTES.TXT': 'notes' }));
      const got = await page.evaluate(() => {
        const box = (element) => element.getBoundingClientRect();
        const root = document.documentElement;
        const widest = Array.from(document.querySelectorAll('body *'))
          .map((element) => ({ what: element.tagName + (element.id ? '#' + element.id : ''),
                               right: Math.ceil(box(element).right) }))
          .filter((element) => element.right > root.clientWidth);
        const canvas = document.querySelector('#sheets canvas');
        const view = canvas.parentElement;
        const checks = Array.from(document.querySelectorAll('.check'), (label) => {
          const box1 = box(label.querySelector('input'));
          const words = document.createRange();
          const text = label.querySelector('span').firstChild;
          words.setStart(text, 0);
          words.setEnd(text, 1);
          const first = words.getBoundingClientRect();
          return { id: label.querySelector('input').id, gap: Math.round(first.left - box1.right),
                   sameLine: box1.top < first.bottom && first.top < box1.bottom };
        });
        return {
          scrollWidth: root.scrollWidth,
          clientWidth: root.clientWidth,
          widest,
          chosen: document.getElementById('chosen').textContent,
          order: ['files', 'chosen', 'status', 'problems', 'sheets', 'disk'].map((id) =>
            Math.round(box(document.getElementById(id)).top)),
          canvas: { width: canvas.width, height: canvas.height, shownWidth: box(canvas).width,
                    shownHeight: box(canvas).height, viewWidth: view.clientWidth,
                    rendering: getComputedStyle(canvas).imageRendering, top: Math.round(box(canvas).top) },
          firstDownload: Math.round(box(document.querySelector('#sheets .downloads a')).bottom),
          windowHeight: window.innerHeight,
          checks,
        };
      });
      assert.equal(got.scrollWidth, got.clientWidth, 'the page is wider than the window');
      assert.deepEqual(got.widest, [], 'past the right edge of the window');
      assert.equal(got.chosen, 'Chosen: NOTES.TXT, SAMPLER.DAT and SAMPLER.NAM.');
      for (let i = 1; i < got.order.length; ++i)
        assert.ok(got.order[i - 1] <= got.order[i], 'out of order, from the top: ' + got.order);
      // The sheet: the whole width of its view up to its own 1728 pixels,
      // its proportions kept, drawn with square pixels.
      assert.ok(Math.abs(got.canvas.shownWidth - Math.min(got.canvas.viewWidth, got.canvas.width)) < 1,
                'the sheet is shown ' + got.canvas.shownWidth + ' wide in a view of ' + got.canvas.viewWidth);
      assert.ok(Math.abs(got.canvas.shownHeight - got.canvas.height * got.canvas.shownWidth / got.canvas.width) < 1,
                'the sheet is shown ' + got.canvas.shownWidth + ' x ' + got.canvas.shownHeight);
      assert.equal(got.canvas.rendering, 'pixelated');
      // The results in the window once the sheet is drawn: the first
      // download and the top of the sheet.
      assert.ok(got.firstDownload > 0 && got.firstDownload <= got.windowHeight,
                'the first download ends at ' + got.firstDownload + ' in a window ' + got.windowHeight + ' high');
      assert.ok(got.canvas.top >= 0 && got.canvas.top < got.windowHeight - 100,
                'the sheet starts at ' + got.canvas.top + ' in a window ' + got.windowHeight + ' high');
      // As many columns as leave each graphic (176 of a column's 192 sheet
      // pixels) at least 88 pixels wide, from three to nine.
      const columns = Math.max(3, Math.min(9, Math.floor(got.canvas.viewWidth / 96)));
      assert.equal(got.canvas.width, columns * 192, 'the sheet is laid out in ' + got.canvas.width / 192 + ' columns');
      assert.ok(176 * got.canvas.shownWidth / got.canvas.width >= 88,
                'a graphic is shown ' + 176 * got.canvas.shownWidth / got.canvas.width + ' pixels wide');
      for (const check of got.checks) {
        assert.ok(check.sameLine, check.id + ' is not on the line of its label');
        assert.ok(check.gap >= 0 && check.gap < 16, check.id + ' is ' + check.gap + ' pixels from its label');
      }
      await page.close();
    });
  }
});

// On a phone the sheet's cells wrap: each is vantrel-png's cell of the same
// graphic, pixel for pixel, moved to its place in rows of three; the notes
// under the last row come after them. TWO has a note; LONG, with its 1003
// graphics, would be too tall a picture in three columns and takes more.
describe('the sheet laid out for a narrow window', () => {
  for (const [name, files] of [['sample', { 'SAMPLER.DAT': sampleDat, 'SAMPLER.NAM': sampleNam }],
                               ['two', { 'TWO.DAT': twoDat, 'TWO.NAM': twoNam }],
                               ['long', { 'LONG.DAT': longDat }]]) {
    test('the cells of ' + name + ' at 360 x 740, and after the window widens', async () => {
      const [dat] = writeFiles(files);
      const want = pngSheet(dat.replace(/\.[^.]*$/, ''), ['--aspect', 'printed']);
      const page = await browser.newPage();
      await page.setViewport({ width: 360, height: 740, deviceScaleFactor: 1 });
      await page.goto('file://' + html);
      await page.waitForSelector('main[data-state="idle"]', { timeout: 20000 });
      await choose(page, writeFiles(files));
      const read = () => page.evaluate(() => {
        const canvas = document.querySelector('#sheets canvas');
        const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let text = '';
        for (let i = 0; i < rgba.length; i += 0x8000)
          text += String.fromCharCode.apply(null, rgba.subarray(i, i + 0x8000));
        return { width: canvas.width, height: canvas.height, rgba: btoa(text) };
      });
      const narrow = await read();
      // The graphics the sheet draws: the whole records, up to 1000.
      const graphics = Math.min(1000, Math.floor(Object.values(files)[0].length / 572));
      const rows = Math.ceil(graphics / 9);
      const notes = want.height - rows * 204;
      // LONG's 1000 graphics in three columns would be a canvas 68,000
      // pixels high: it takes as many columns as keep it within 32,000.
      const columns = name === 'long' ? Math.ceil(graphics / Math.floor((32000 - notes) / 204)) : 3;
      assert.equal(narrow.width + ' x ' + narrow.height, columns * 192 + ' x ' + (Math.ceil(graphics / columns) * 204 + notes));
      const got = Buffer.from(narrow.rgba, 'base64');
      const pixel = (rgba, width, x, y) => rgba.readUInt32BE((y * width + x) * 4);
      const sameBlock = (what, fromX, fromY, toX, toY, width, height) => {
        for (let y = 0; y < height; ++y)
          for (let x = 0; x < width; ++x)
            if (pixel(got, narrow.width, toX + x, toY + y) !== pixel(want.rgba, want.width, fromX + x, fromY + y))
              assert.fail(what + ': the pixel (' + x + ', ' + y + ') differs from vantrel-png\'s');
      };
      for (let i = 0; i < graphics; ++i)
        sameBlock('graphic ' + (i + 1), (i % 9) * 192, Math.floor(i / 9) * 204,
                  (i % columns) * 192, Math.floor(i / columns) * 204, 192, 204);
      sameBlock('the notes', 0, rows * 204, 0, Math.ceil(graphics / columns) * 204, Math.min(narrow.width, want.width), notes);
      // Widened, the sheet is the core's own again.
      await page.setViewport({ width: 1920, height: 800, deviceScaleFactor: 1 });
      await page.waitForFunction(() => document.querySelector('#sheets canvas').width === 1728, { timeout: 5000 });
      const wide = await read();
      assertSameSheet(wide, want, name + ' widened');
      await page.close();
    });
  }
});

// The README's picture of the page, docs/vantrel-page.png: the page opened
// from disk in a window of 1100 x 900 at one pixel a CSS pixel, in DejaVu
// Sans (fonts.conf), with the sample library chosen and its 140k image made
// with the fixed date, the mouse and the focus off every control; the whole
// page, not only the window. The picture made is written to
// VANTREL_SCREENSHOT (build/web/vantrel-page.png). When the page has changed,
// look at that picture and, if it is right, make it the README's:
//   cp build/web/vantrel-page.png docs/vantrel-page.png
describe('the README picture of the page', () => {
  test('docs/vantrel-page.png is the page as it is drawn now', async () => {
    assert.ok(fs.existsSync('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'),
              'the picture is drawn in DejaVu Sans: install fonts-dejavu-core');
    const page = await browser.newPage();
    await page.setViewport({ width: 1100, height: 900, deviceScaleFactor: 1 });
    await page.goto('file://' + html);
    await page.waitForSelector('main[data-state="idle"]', { timeout: 20000 });
    await choose(page, writeFiles({ 'SAMPLER.DAT': sampleDat, 'SAMPLER.NAM': sampleNam }));
    await page.click('#disk-fixed-date');
    await page.evaluate(() => { document.getElementById('vantrel').dataset.state = 'waiting'; });
    await page.click('#disk-make');
    await page.waitForSelector('main[data-state="idle"]', { timeout: 20000 });
    assert.equal(await page.$eval('#status', (status) => status.textContent), '1 disk image made.');
    await page.mouse.move(0, 0);
    await page.evaluate(async () => {
      document.activeElement.blur();
      await document.fonts.ready;
    });
    const made = await page.screenshot({ fullPage: true, type: 'png' });
    fs.writeFileSync(screenshot, made);
    await page.close();

    // Pixel for pixel: with these fonts and Chromium's software drawing the
    // same packages draw the same pixels on every machine, and no tolerance
    // tells a changed digit from a browser that draws text a little otherwise
    // (docs/browser.md says more).
    const got = PNG.sync.read(made);
    const want = PNG.sync.read(fs.readFileSync(path.join(docs, 'vantrel-page.png')));
    const stale = 'docs/vantrel-page.png is out of date (drawn by ' + (await browser.version()) + '): look at ' +
                  screenshot + ' and, if it is right, copy it there';
    assert.equal(got.width + ' x ' + got.height, want.width + ' x ' + want.height, stale + '; its size differs');
    let differing = 0;
    const box = { left: got.width, top: got.height, right: -1, bottom: -1 };
    for (let i = 0; i < got.data.length; i += 4) {
      if (got.data.readUInt32BE(i) === want.data.readUInt32BE(i))
        continue;
      ++differing;
      const x = (i / 4) % got.width;
      const y = Math.floor(i / 4 / got.width);
      box.left = Math.min(box.left, x);
      box.right = Math.max(box.right, x);
      box.top = Math.min(box.top, y);
      box.bottom = Math.max(box.bottom, y);
    }
    assert.equal(differing, 0, stale + '; ' + differing + ' pixels differ, between (' + box.left + ', ' + box.top +
                 ') and (' + box.right + ', ' + box.bottom + ')');
  });
});
