// The page: takes the chosen or dropped files, names them, pairs each
// library's .DAT file with its .NAM file, has the worker draw each library's
// contact sheet and shows it, right under the files chosen, then offers the
// directory vantrel makes of the library as a zip, the sheet as vantrel-png's
// PNG files and, when asked for, its booklets; says what is wrong with the
// files that are no library.
// Makes disk images of the libraries, or adds them to a disk image of the
// user's, and offers what was made for download. Makes a library of pictures,
// page images, MiniPix files, text art and disk images as vantrel-import
// does, to download.
//
// The page notes its own timings, in milliseconds, where a test or a
// benchmark reads them and no one sees them: data-ready-ms on main, when the
// worker had started and the page took files (counted from the page's
// opening); on each sheet's figure, and on the list of disk images,
// data-core-ms, the core's call in the worker, and data-total-ms, from
// reading the files to the sheet drawn or the links made.
'use strict';

(() => {
  const main = document.getElementById('vantrel');
  const input = document.getElementById('files');
  const drop = document.getElementById('drop');
  const status = document.getElementById('status');
  const problems = document.getElementById('problems');
  const sheets = document.getElementById('sheets');
  const diskSize = document.getElementById('disk-size');
  const diskFormat = document.getElementById('disk-format');
  const diskFixedDate = document.getElementById('disk-fixed-date');
  const diskPages = document.getElementById('disk-pages');
  const diskMake = document.getElementById('disk-make');
  const diskImages = document.getElementById('disk-images');
  const diskReport = document.getElementById('disk-report');
  const diskMakeProblems = document.getElementById('disk-make-problems');
  const addProblems = document.getElementById('add-problems');
  const addDisk = document.getElementById('add-disk');
  const addReplace = document.getElementById('add-replace');
  const addMake = document.getElementById('add-make');
  const chosenNames = document.getElementById('chosen');
  const addChosen = document.getElementById('add-chosen');
  const makeFiles = document.getElementById('make-files');
  const makeChosen = document.getElementById('make-chosen');
  const makeProblems = document.getElementById('make-problems');
  const makeStatus = document.getElementById('make-status');
  const makeFit = document.getElementById('make-fit');
  const makeDither = document.getElementById('make-dither');
  const makeThreshold = document.getElementById('make-threshold');
  const makeInvert = document.getElementById('make-invert');
  const makeKeepBlank = document.getElementById('make-keep-blank');
  const made = document.getElementById('made');
  let madeDownloads = [];
  // What SOURCE_DATE_EPOCH would give for a fixed date: 2000-01-01 00:00 UTC.
  const fixedEpoch = 946684800;
  let chosen = [];
  let downloads = [];
  let sheetDownloads = [];

  function say(text) {
    status.textContent = text;
  }

  function plural(count, one, many) {
    return count + ' ' + (count === 1 ? one : many);
  }

  // The worker: the core's script and the worker's script in one blob, which
  // a page opened from disk may start as well as a served one.
  let worker = null;
  let limits = null;
  let nextId = 1;
  const waiting = new Map();
  let started = null;

  function startWorker() {
    // The core's WebAssembly, gzip's as base64, is handed to the worker as a
    // string it inflates.
    const wasm = document.getElementById('vantrel-wasm').textContent.trim();
    const parts = ['const vantrelWasmGzip = "' + wasm + '";\n',
                   document.getElementById('vantrel-core').textContent, '\n',
                   document.getElementById('vantrel-zip').textContent, '\n',
                   document.getElementById('vantrel-worker').textContent];
    return new Promise((resolve, reject) => {
      const url = URL.createObjectURL(new Blob(parts, { type: 'text/javascript' }));
      try {
        worker = new Worker(url);
      } catch (error) {
        reject(error);
        return;
      }
      worker.onerror = (event) => {
        event.preventDefault();
        const reason = new Error(event.message || 'the worker failed');
        if (limits === null)
          reject(reason);
        for (const pending of waiting.values())
          pending.reject(reason);
        waiting.clear();
      };
      worker.onmessage = (event) => {
        const answer = event.data;
        if (answer.kind === 'ready') {
          limits = answer;
          resolve();
          return;
        }
        if (answer.kind === 'broken') {
          reject(new Error(answer.reason));
          return;
        }
        const pending = waiting.get(answer.id);
        if (pending !== undefined) {
          waiting.delete(answer.id);
          pending.resolve(answer);
        }
      };
    });
  }

  function ask(request, transfer) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      waiting.set(id, { resolve, reject });
      worker.postMessage(Object.assign({ id }, request), transfer || []);
    });
  }

  // A file's name as base name and upper-cased extension: "art.dat" is
  // { base: "art", extension: "DAT" }. A name with no dot, or only one in
  // front, has no extension.
  function splitName(name) {
    const dot = name.lastIndexOf('.');
    if (dot <= 0)
      return { base: name, extension: '' };
    return { base: name.slice(0, dot), extension: name.slice(dot + 1).toUpperCase() };
  }

  // The libraries among files, in the order of their names, and what is
  // wrong with the other files.
  function pairLibraries(files) {
    const sorted = Array.from(files).sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    const libraries = new Map();
    const faults = [];
    for (const file of sorted) {
      const { base, extension } = splitName(file.name);
      if (extension !== 'DAT' && extension !== 'NAM') {
        faults.push(file.name + ': no library: a library is a .DAT file, with its .NAM file when it has one');
        continue;
      }
      const key = base.toUpperCase();
      if (!libraries.has(key))
        libraries.set(key, { base, dat: null, nam: null });
      const library = libraries.get(key);
      const slot = extension === 'DAT' ? 'dat' : 'nam';
      if (library[slot] !== null) {
        faults.push(file.name + ': left out: ' + library[slot].name + ' is the .' + extension +
                    ' file of the same library');
        continue;
      }
      library[slot] = file;
    }
    const found = [];
    for (const library of libraries.values()) {
      if (library.dat === null)
        faults.push(library.nam.name + ': names without their graphics: choose ' + library.base +
                    '.DAT with it');
      else
        found.push(library);
    }
    return { libraries: found, faults };
  }

  function showFault(text) {
    const item = document.createElement('li');
    item.textContent = text;
    problems.append(item);
  }

  function milliseconds(value) {
    return value.toFixed(1);
  }

  // A link that downloads bytes as the file name.
  function downloadLink(bytes, name, text, urls) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    urls.push(url);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.textContent = text;
    return link;
  }

  // The names of files, as the page says them, in their order: "A.DAT,
  // A.NAM and B.DAT".
  function nameList(files) {
    const names = Array.from(files, (file) => file.name).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
    return names.length < 2 ? names.join('') : names.slice(0, -1).join(', ') + ' and ' + names[names.length - 1];
  }

  // The printed sheet's layout, as the core draws it (src/sheet/contact_sheet.h):
  // nine columns of cells, each a graphic 176 x 156 with its two label lines,
  // 192 apart across and 204 down; under the last row, the notes.
  const sheetColumns = 9;
  const columnPitch = 192;
  const rowPitch = 204;
  const graphicRecord = 572;
  // The fewest columns a sheet is laid out in: the notes under the last row
  // need the width of three.
  const fewestColumns = 3;

  // As many columns as a view of width CSS pixels shows with each graphic at
  // least 88 pixels wide, half its width on the sheet.
  // A canvas is no taller than this in every browser; a sheet that would
  // be takes more columns.
  const tallestCanvas = 32000;

  function columnsFor(width, graphics, notes) {
    const columns = Math.max(fewestColumns, Math.min(sheetColumns, Math.floor(width / (columnPitch / 2))));
    const rows = Math.max(1, Math.floor((tallestCanvas - notes) / rowPitch));
    return Math.min(sheetColumns, Math.max(columns, Math.ceil(graphics / rows)));
  }

  // Draws into canvas the cells of the core's sheet whole (graphics of them)
  // in rows of columns, and the notes under them: the core's own pixels,
  // moved, none drawn anew. With nine columns it is the core's sheet itself.
  function layOutSheet(canvas, whole, graphics, columns) {
    if (canvas.dataset.columns === String(columns))
      return;
    const rows = Math.ceil(graphics / sheetColumns);
    const notes = whole.height - rows * rowPitch;
    const laidRows = Math.ceil(graphics / columns);
    canvas.width = columns * columnPitch;
    canvas.height = laidRows * rowPitch + notes;
    canvas.dataset.columns = String(columns);
    const context = canvas.getContext('2d');
    context.imageSmoothingEnabled = false;
    context.fillStyle = '#fff';
    context.fillRect(0, 0, canvas.width, canvas.height);
    for (let i = 0; i < graphics; ++i)
      context.drawImage(whole, (i % sheetColumns) * columnPitch, Math.floor(i / sheetColumns) * rowPitch,
                        columnPitch, rowPitch, (i % columns) * columnPitch, Math.floor(i / columns) * rowPitch,
                        columnPitch, rowPitch);
    const notesWidth = Math.min(canvas.width, whole.width);
    context.drawImage(whole, 0, rows * rowPitch, notesWidth, notes, 0, laidRows * rowPitch, notesWidth, notes);
  }

  // The sheets shown, laid out again when the window's width changes.
  let laidOut = [];
  if (typeof ResizeObserver === 'function')
    new ResizeObserver(() => laidOut.forEach((sheet) => sheet.relay())).observe(sheets);

  // Shows the sheet of library; gives the list its downloads go in.
  function showSheet(library, answer, begun) {
    const figure = document.createElement('figure');
    figure.className = 'sheet';
    figure.dataset.library = library.dat.name;
    figure.dataset.coreMs = milliseconds(answer.coreMs);
    const caption = document.createElement('figcaption');
    const names = library.nam === null ? 'no .NAM file, so no MiniPix names'
                                        : 'names from ' + library.nam.name;
    caption.textContent = library.dat.name + ': ' + plural(answer.graphics, 'graphic', 'graphics') + ', ' + names;
    const view = document.createElement('div');
    view.className = 'sheet-view';
    view.tabIndex = 0;
    view.setAttribute('role', 'region');
    view.setAttribute('aria-label', 'Contact sheet of ' + library.dat.name + ', scrolls with the arrow keys');
    const canvas = document.createElement('canvas');
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', 'Contact sheet of ' + library.dat.name + ': ' +
                        plural(answer.graphics, 'graphic', 'graphics') +
                        ', each with its number, its place on the pages and its MiniPix name');
    // The core's sheet, nine graphics a row, kept off the page; the canvas
    // shown lays its cells out in as many columns as the window has room
    // for, each graphic at least half its size.
    const whole = document.createElement('canvas');
    whole.width = answer.width;
    whole.height = answer.height;
    whole.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(answer.rgba), answer.width, answer.height),
                                        0, 0);
    // The sheet reads as many whole records as the core reads of a .DAT file.
    const drawn = Math.min(answer.graphics, Math.floor(limits.datBytes / graphicRecord));
    view.append(canvas);
    const notes = answer.height - Math.ceil(drawn / sheetColumns) * rowPitch;
    const relay = () => layOutSheet(canvas, whole, drawn, columnsFor(view.clientWidth, drawn, notes));
    relay();
    laidOut.push({ view, relay });
    const offered = document.createElement('ul');
    offered.className = 'downloads';
    offered.setAttribute('aria-label', 'Downloads of ' + library.dat.name);
    figure.append(caption, offered, view);
    sheets.append(figure);
    figure.dataset.totalMs = milliseconds(performance.now() - begun);
    return offered;
  }

  // Offers what the worker answered to request as the file name, in item
  // (a new item of offered when it is not given), or says why it cannot;
  // gives the link, or null.
  async function offer(offered, library, request, take, name, text, fault, item) {
    let answer;
    try {
      answer = await ask(request, [request.dat].concat(request.nam === null ? [] : [request.nam]));
    } catch (error) {
      answer = { failure: error.message };
    }
    if (answer.failure !== undefined) {
      showFault(library.dat.name + ': ' + fault + ': ' + answer.failure);
      if (item !== undefined)
        item.remove();
      return null;
    }
    const link = downloadLink(take(answer), name, text(answer), sheetDownloads);
    if (item === undefined) {
      item = document.createElement('li');
      offered.append(item);
    }
    item.replaceChildren(link);
    return link;
  }

  // The first bytes of a file given to a sheet, or null when it cannot be read.
  async function sheetBytes(file, limit) {
    try {
      return await file.slice(0, limit).arrayBuffer();
    } catch (error) {
      return null;
    }
  }

  async function drawLibrary(library) {
    const begun = performance.now();
    let dat;
    let nam = null;
    try {
      dat = await library.dat.slice(0, limits.datBytes).arrayBuffer();
    } catch (error) {
      showFault(library.dat.name + ': cannot be read: ' + error.message);
      return false;
    }
    if (library.nam !== null) {
      try {
        nam = await library.nam.slice(0, limits.namBytes).arrayBuffer();
      } catch (error) {
        showFault(library.nam.name + ': cannot be read, so the graphics are drawn without names: ' + error.message);
      }
    }
    // Shown at printed proportions, each graphic's pixel 2 wide and 3 high.
    const answer = await ask({ kind: 'sheet', dat, datFileSize: library.dat.size, nam, shape: 1 },
                             nam === null ? [dat] : [dat, nam]);
    if (answer.failure !== undefined) {
      showFault(library.dat.name + ': no contact sheet: ' + answer.failure);
      return false;
    }
    if (nam === null)
      library = Object.assign({}, library, { nam: null });
    const offered = showSheet(library, answer, begun);
    // Then what can be downloaded, from the whole files: first vantrel's
    // directory, which most come for; then the sheet as vantrel-png's PNG
    // files, square (its default) and printed; and the booklet on A4 and on
    // Letter, each made when it is asked for.
    const again = async () => {
      const datAgain = await sheetBytes(library.dat, limits.datBytes);
      const namAgain = library.nam === null ? null : await sheetBytes(library.nam, limits.namBytes);
      return datAgain === null || (library.nam !== null && namAgain === null) ? null
                                                                              : { dat: datAgain, nam: namAgain };
    };
    let whole = null;
    let names = null;
    try {
      whole = await library.dat.arrayBuffer();
      names = library.nam === null ? null : await library.nam.arrayBuffer();
    } catch (error) {
      showFault(library.dat.name + ': no directory to download: ' + error.message);
    }
    if (whole !== null)
      await offer(offered, library, { kind: 'directory', dat: whole, nam: names, base: library.base,
                                      date: library.dat.lastModified },
                  (got) => got.zip, library.base + '.zip',
                  (got) => 'Download ' + library.base + '.zip: the directory ' + library.base +
                           ' that vantrel makes, ' + plural(got.files, 'file', 'files'),
                  'no directory to download');
    const pictures = [
      { request: { kind: 'png', shape: 0 }, take: (got) => got.png, name: library.base + '.png',
        text: 'Download ' + library.base + '.png: the contact sheet as vantrel-png draws it',
        fault: 'no PNG picture of its sheet to download' },
      { request: { kind: 'png', shape: 1 }, take: (got) => got.png, name: library.base + '.printed.png',
        text: 'Download ' + library.base + '.printed.png: this contact sheet, at printed proportions, as ' +
              'vantrel-png --aspect printed draws it',
        fault: 'no PNG picture of its printed sheet to download' },
    ];
    for (const picture of pictures) {
      const read = await again();
      if (read === null) {
        showFault(library.dat.name + ': ' + picture.fault + ': it cannot be read again');
        continue;
      }
      await offer(offered, library, Object.assign({ dat: read.dat, datFileSize: library.dat.size, nam: read.nam },
                                                  picture.request),
                  picture.take, picture.name, () => picture.text, picture.fault);
    }
    const booklets = [
      { request: { kind: 'booklet', title: library.base, letter: false }, name: library.base + '.pdf',
        button: 'Make the booklet to print on A4 (' + library.base + '.pdf)',
        text: 'Download ' + library.base + '.pdf: the booklet to print on A4, as vantrel-png -o ' +
              library.base + '.pdf prints it', fault: 'no booklet to download' },
      { request: { kind: 'booklet', title: library.base, letter: true }, name: library.base + '.letter.pdf',
        button: 'Make the booklet to print on Letter (' + library.base + '.letter.pdf)',
        text: 'Download ' + library.base + '.letter.pdf: the booklet to print on Letter, as vantrel-png ' +
              '--paper letter prints it', fault: 'no booklet on Letter to download' },
    ];
    for (const booklet of booklets) {
      const item = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'booklet';
      button.textContent = booklet.button;
      button.addEventListener('click', () => {
        const focused = document.activeElement === button;
        button.disabled = true;
        busy = busy.then(async () => {
          main.dataset.state = 'busy';
          const read = await again();
          if (read === null) {
            showFault(library.dat.name + ': ' + booklet.fault + ': it cannot be read again');
            item.remove();
          } else {
            const link = await offer(offered, library,
                                     Object.assign({ dat: read.dat, datFileSize: library.dat.size, nam: read.nam },
                                                   booklet.request),
                                     (got) => got.pdf, booklet.name, () => booklet.text, booklet.fault, item);
            // The focus goes from the button to the link that takes its place.
            if (link !== null && focused)
              link.focus();
          }
          main.dataset.state = 'idle';
        });
      });
      item.append(button);
      offered.append(item);
    }
    return true;
  }

  let busy = Promise.resolve();

  function takeFiles(files) {
    busy = busy.then(async () => {
      main.dataset.state = 'busy';
      problems.replaceChildren();
      sheets.replaceChildren();
      laidOut = [];
      sheetDownloads.forEach((url) => URL.revokeObjectURL(url));
      sheetDownloads = [];
      chosenNames.textContent = 'Chosen: ' + nameList(files) + '.';
      const { libraries, faults } = pairLibraries(files);
      faults.forEach(showFault);
      chosen = libraries;
      enableDiskButtons();
      say(libraries.length === 0 ? 'No library among the chosen files.'
                                 : 'Drawing ' + plural(libraries.length, 'library', 'libraries') + '…');
      let drawn = 0;
      try {
        await started;
        for (const library of libraries)
          if (await drawLibrary(library))
            ++drawn;
        if (libraries.length > 0)
          say(plural(drawn, 'contact sheet', 'contact sheets') + ' drawn.');
        // The results in sight, on a phone too: when the first sheet starts
        // in the last quarter of the window or below it, the page goes down
        // to its library.
        const first = sheets.querySelector('figure');
        if (first !== null && first.querySelector('canvas').getBoundingClientRect().top > window.innerHeight * 0.75)
          first.scrollIntoView({ block: 'start' });
      } catch (error) {
        say('The converter failed: ' + error.message);
      }
      main.dataset.state = 'idle';
    });
  }

  // A file's date as a ProDOS clock would have stamped it: its local time,
  // counted in seconds as if it were UTC.
  function localSeconds(milliseconds) {
    return Math.floor(milliseconds / 1000) - new Date(milliseconds).getTimezoneOffset() * 60;
  }

  // Asks the worker for disk images: the chosen libraries read and handed
  // over with what extra (a promise of more of the request) gives; shows the
  // images to download and vantrel-disk's report, or its messages.
  async function diskWork(doing, kind, extra, done, beside) {
    main.dataset.state = 'busy';
    problems.replaceChildren();
    diskMakeProblems.replaceChildren();
    addProblems.replaceChildren();
    diskImages.replaceChildren();
    delete diskImages.dataset.coreMs;
    delete diskImages.dataset.totalMs;
    diskReport.textContent = '';
    downloads.forEach((url) => URL.revokeObjectURL(url));
    downloads = [];
    say(doing);
    const begun = performance.now();
    try {
      await started;
      const libraries = [];
      for (const library of chosen) {
        const dat = await library.dat.arrayBuffer();
        const nam = library.nam === null ? null : await library.nam.arrayBuffer();
        libraries.push({ dat, nam, datName: library.dat.name, base: library.base,
                         date: diskFixedDate.checked ? fixedEpoch : localSeconds(library.dat.lastModified) });
      }
      const transfer = [];
      libraries.forEach((library) => transfer.push(...(library.nam === null ? [library.dat] : [library.dat, library.nam])));
      const request = Object.assign({ kind, libraries }, await extra());
      if (request.disk !== undefined)
        transfer.push(request.disk);
      const answer = await ask(request, transfer);
      if (answer.errors !== undefined) {
        // Said beside the button that was pressed, and among the page's
        // problems at its top.
        for (const line of answer.errors.split('\n'))
          if (line !== '') {
            const text = line.replace(/^vantrel-disk: /, '');
            showFault(text);
            const item = document.createElement('li');
            item.textContent = text;
            beside.append(item);
          }
        say(done(null));
      } else {
        for (const image of answer.images) {
          const item = document.createElement('li');
          item.append(downloadLink(image.bytes, image.name,
                                   'Download ' + image.name + ' (' + image.bytes.byteLength + ' bytes)', downloads));
          diskImages.append(item);
        }
        diskReport.textContent = answer.report;
        diskImages.dataset.coreMs = milliseconds(answer.coreMs);
        diskImages.dataset.totalMs = milliseconds(performance.now() - begun);
        say(done(answer.images.length));
      }
    } catch (error) {
      say('The converter failed: ' + error.message);
    }
    main.dataset.state = 'idle';
  }

  function makeDiskImages() {
    const dos33 = diskFormat.value === 'dsk';
    return diskWork('Making disk images…', dos33 ? 'dos33' : 'disk',
                    async () => (dos33 ? { pages: diskPages.checked, imageBase: chosen[0].base }
                                       : { blocks: Number(diskSize.value), twoImg: diskFormat.value === '2mg',
                                           imageBase: chosen[0].base }),
                    (made) => made === null ? 'No disk image made.'
                                            : plural(made, 'disk image', 'disk images') + ' made.',
                    diskMakeProblems);
  }

  function addToDisk() {
    const disk = addDisk.files[0];
    return diskWork('Adding to ' + disk.name + '…', 'add',
                    async () => ({ disk: await disk.arrayBuffer(), diskName: disk.name, replace: addReplace.checked }),
                    (made) => made === null ? disk.name + ' is left as it was.'
                            : made === 0 ? 'Nothing to add: ' + disk.name + ' is left as it was.'
                                         : 'The libraries are on ' + disk.name + ': download it back.',
                    addProblems);
  }

  function enableDiskButtons() {
    diskMake.disabled = chosen.length === 0;
    addMake.disabled = chosen.length === 0 || addDisk.files.length === 0;
  }

  diskMake.addEventListener('click', () => {
    busy = busy.then(makeDiskImages);
  });
  addMake.addEventListener('click', () => {
    busy = busy.then(addToDisk);
  });
  // A DOS 3.3 disk is 140k, and may hold the page images too.
  function showDiskChoices() {
    const dos33 = diskFormat.value === 'dsk';
    diskSize.disabled = dos33;
    diskPages.disabled = !dos33;
  }
  diskFormat.addEventListener('change', showDiskChoices);
  showDiskChoices();

  addDisk.addEventListener('change', () => {
    addChosen.textContent = addDisk.files.length === 0 ? 'No disk chosen yet.' : 'Chosen: ' + addDisk.files[0].name + '.';
    enableDiskButtons();
  });

  // vantrel-import's options, as the worker takes them; null, said, for a
  // threshold that is not one.
  function importOptions() {
    const threshold = makeThreshold.value.trim();
    if (!/^[0-9]+$/.test(threshold) || Number(threshold) > 255) {
      makeStatus.textContent = 'The threshold is a whole number from 0 to 255: no library made.';
      return null;
    }
    return { fit: Number(makeFit.value), dither: Number(makeDither.value), threshold: Number(threshold),
             invert: makeInvert.checked, keepBlank: makeKeepBlank.checked };
  }

  // The files the library was last made of, made again when an option changes.
  let makeChoice = [];

  // Makes a library of the files, in the order of their names, named after
  // the first, as vantrel-import without -o names it.
  function makeLibrary(files) {
    makeChoice = files;
    busy = busy.then(async () => {
      main.dataset.state = 'busy';
      makeProblems.replaceChildren();
      made.replaceChildren();
      madeDownloads.forEach((url) => URL.revokeObjectURL(url));
      madeDownloads = [];
      const sorted = files.slice().sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
      makeChosen.textContent = 'Chosen: ' + nameList(sorted) + '.';
      makeStatus.textContent = 'Making a library…';
      const options = importOptions();
      if (options === null) {
        main.dataset.state = 'idle';
        return;
      }
      try {
        await started;
        const given = [];
        for (const file of sorted)
          given.push({ name: file.name, bytes: await file.arrayBuffer() });
        const answer = await ask({ kind: 'import', files: given, options }, given.map((file) => file.bytes));
        if (answer.failure !== undefined)
          throw new Error(answer.failure);
        for (const line of answer.errors.split('\n'))
          if (line !== '') {
            const item = document.createElement('li');
            item.textContent = line;
            makeProblems.append(item);
          }
        const base = splitName(sorted[0].name).base;
        if (answer.graphics === 0) {
          makeStatus.textContent = 'No graphics among the files: no library made.';
        } else {
          for (const [bytes, extension] of [[answer.dat, 'DAT'], [answer.nam, 'NAM']]) {
            const item = document.createElement('li');
            item.append(downloadLink(bytes, base + '.' + extension, 'Download ' + base + '.' + extension +
                                     ' (' + bytes.byteLength + ' bytes)', madeDownloads));
            made.append(item);
          }
          makeStatus.textContent = base + '.DAT: ' + plural(answer.graphics, 'graphic', 'graphics') + ', ' +
                                   base + '.NAM: ' + plural(answer.graphics, 'name', 'names') + '.';
        }
      } catch (error) {
        makeStatus.textContent = 'The converter failed: ' + error.message;
      }
      main.dataset.state = 'idle';
    });
  }

  for (const control of [makeFit, makeDither, makeThreshold, makeInvert, makeKeepBlank])
    control.addEventListener('change', () => {
      if (makeChoice.length > 0)
        makeLibrary(makeChoice);
    });

  makeFiles.addEventListener('change', () => {
    const files = Array.from(makeFiles.files);
    makeFiles.value = '';
    if (files.length > 0)
      makeLibrary(files);
  });

  input.addEventListener('change', () => {
    const files = Array.from(input.files);
    input.value = '';
    if (files.length > 0)
      takeFiles(files);
  });

  for (const kind of ['dragenter', 'dragover'])
    document.addEventListener(kind, (event) => {
      event.preventDefault();
      drop.classList.add('over');
    });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null)
      drop.classList.remove('over');
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    if (event.dataTransfer.files.length > 0)
      takeFiles(event.dataTransfer.files);
  });

  started = startWorker();
  started.then(() => {
    main.dataset.readyMs = milliseconds(performance.now());
    main.dataset.state = 'idle';
  }, (error) => {
    say('The converter could not start in this browser: ' + error.message);
    main.dataset.state = 'broken';
  });
})();
