// The timings vantrel.html notes of itself (see the top of
// src/web/vantrel_page.js), read in Debian's Chromium, headless, through the
// puppeteer-core of tests/web/ (npm --prefix tests/web ci), with the page
// opened from disk as a user opens it:
//
//   - how long the page took to take files after it was opened, over RUNS
//     openings, each in a new tab;
//   - the contact sheet of LIBRARY, chosen RUNS times in one page: the core's
//     call in the worker, and the whole from reading the files to the sheet
//     drawn;
//   - its disk images of 800k in ProDOS order with the fixed date, made RUNS
//     times in that page, the same two figures;
//   - the same two calls of the core RUNS times back to back in the page's
//     worker, with no pause between them.
//
//   node bench/page_timings.js VANTREL_HTML LIBRARY.DAT LIBRARY.NAM RUNS [PAUSE_MS]
//
// Before each run the page is left PAUSE_MS milliseconds (default 250) to
// finish drawing what the run before showed.
//
// prints, in milliseconds, lines like those of vantrel_page_core_timing:
//   ready: first 310.2 median 120.4 least 90.3
//   sheet: first 9.1 median 4.2
//   sheet whole: first 40.3 median 31.0
//   disk: first ... median ...
//   disk whole: first ... median ...
//   sheet back to back: first ... median ...
//   disk back to back: first ... median ...
// VANTREL_CHROMIUM names another Chromium than /usr/bin/chromium.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { createRequire } = require('node:module');

const fromTests = createRequire(path.join(__dirname, '..', 'tests', 'web', 'package.json'));
const puppeteer = fromTests('puppeteer-core');

const [html, dat, nam, runsText, pauseText] = process.argv.slice(2);
if (!html || !dat || !nam || !runsText) {
  console.error('usage: node bench/page_timings.js VANTREL_HTML LIBRARY.DAT LIBRARY.NAM RUNS [PAUSE_MS]');
  process.exit(2);
}
const runs = Number(runsText);
const pause = pauseText === undefined ? 250 : Number(pauseText);
const url = 'file://' + path.resolve(html);

function summary(what, times) {
  const sorted = times.slice().sort((a, b) => a - b);
  console.log(what + ': first ' + times[0].toFixed(1) + ' median ' + sorted[Math.floor(sorted.length / 2)].toFixed(1) +
              ' least ' + sorted[0].toFixed(1));
}

async function waitIdle(page) {
  await page.waitForSelector('main[data-state="idle"]', { timeout: 60000 });
}

// Lets the page finish drawing what the last run showed (a full sheet is a
// canvas of 1728 x 5018), so that the next run's core call does not share the
// processor with it, then marks the page as waiting for the run's answer.
async function settleAndMarkWaiting(page) {
  await page.evaluate((pause) => new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, pause)));
  }), pause);
  await page.evaluate(() => { document.getElementById('vantrel').dataset.state = 'waiting'; });
}

(async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrel-timings-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.VANTREL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    userDataDir: profile,
  });
  try {
    const ready = [];
    for (let run = 0; run < runs; ++run) {
      const page = await browser.newPage();
      await page.goto(url);
      await waitIdle(page);
      ready.push(Number(await page.$eval('main', (main) => main.dataset.readyMs)));
      await page.close();
    }
    summary('ready', ready);

    const page = await browser.newPage();
    await page.goto(url);
    await waitIdle(page);
    const sheet = [];
    const sheetWhole = [];
    for (let run = 0; run < runs; ++run) {
      await settleAndMarkWaiting(page);
      await (await page.$('#files')).uploadFile(dat, nam);
      await waitIdle(page);
      const figure = await page.$eval('#sheets figure', (shown) => [shown.dataset.coreMs, shown.dataset.totalMs]);
      sheet.push(Number(figure[0]));
      sheetWhole.push(Number(figure[1]));
    }
    summary('sheet', sheet);
    summary('sheet whole', sheetWhole);

    await page.select('#disk-size', '1600');
    await page.select('#disk-format', 'po');
    await page.click('#disk-fixed-date');
    const disk = [];
    const diskWhole = [];
    for (let run = 0; run < runs; ++run) {
      await settleAndMarkWaiting(page);
      await page.click('#disk-make');
      await waitIdle(page);
      const list = await page.$eval('#disk-images', (shown) => [shown.dataset.coreMs, shown.dataset.totalMs]);
      if (list[0] === undefined)
        throw new Error('no disk image made: ' + await page.$eval('#problems', (shown) => shown.textContent));
      disk.push(Number(list[0]));
      diskWhole.push(Number(list[1]));
    }
    summary('disk', disk);
    summary('disk whole', diskWhole);

    // The same two calls back to back in the page's worker, RUNS of each, made
    // here through the core's exported functions, as vantrel_page_core_timing
    // makes them: the core's own speed, with no pause between calls.
    const worker = page.workers()[0];
    const backToBack = await worker.evaluate(async (datText, namText, runs) => {
      const module = await core; // the worker's promise of the core
      const bytesOf = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
      const put = (bytes) => {
        const at = module._malloc(Math.max(bytes.length, 1));
        module.HEAPU8.set(bytes, at);
        return at;
      };
      const word = (value) => {
        const at = module._malloc(8);
        module.HEAPU32[at >> 2] = value;
        return at;
      };
      const dat = bytesOf(datText);
      const nam = bytesOf(namText);
      const datAt = put(dat);
      const namAt = put(nam);
      const sheetDat = Math.min(dat.length, module._vantrel_web_sheet_dat_bytes());
      const sheetNam = Math.min(nam.length, module._vantrel_web_sheet_nam_bytes());
      const sheet = [];
      for (let run = 0; run < runs; ++run) {
        const begun = performance.now();
        const made = module._vantrel_web_sheet(datAt, sheetDat, dat.length, namAt, sheetNam, 1);
        sheet.push(performance.now() - begun);
        module._vantrel_web_free_sheet(made);
      }
      const text = (value) => put(new TextEncoder().encode(value + '\0'));
      const dates = module._malloc(8);
      module.HEAPF64[dates >> 3] = 946684800;
      const args = [word(datAt), word(dat.length), word(namAt), word(nam.length), word(text('FULL.DAT')),
                    word(text('FULL')), dates];
      const base = text('FULL');
      const disk = [];
      for (let run = 0; run < runs; ++run) {
        const begun = performance.now();
        const made = module._vantrel_web_disk_images(1, ...args, 1600, 0, base);
        disk.push(performance.now() - begun);
        if (module._vantrel_web_disk_failed(made) !== 0)
          throw new Error('no disk image made');
        module._vantrel_web_free_disk(made);
      }
      return { sheet, disk };
    }, fs.readFileSync(dat).toString('base64'), fs.readFileSync(nam).toString('base64'), runs);
    summary('sheet back to back', backToBack.sheet);
    summary('disk back to back', backToBack.disk);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
})().catch((error) => {
  console.error('page_timings.js: ' + error.message);
  process.exit(1);
});
