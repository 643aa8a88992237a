// The page's worker, run after the core's script, which defines vantrelCore(),
// and the zip writer's, which defines fflate.
// Once the core has started it says so, with how much of a library's files
// a contact sheet is drawn from:
//   { kind: 'ready', datBytes, namBytes }  or  { kind: 'broken', reason }
// Then it takes one request at a time from the page and answers each:
//   { id, kind: 'sheet', dat, datFileSize, nam, shape }   (nam null without a .NAM;
//       shape 0 square, 1 printed, 2 screen, as vantrel-png --aspect)
//   -> { id, width, height, rgba, graphics, coreMs } rgba: width * height * 4 bytes
//   -> { id, failure }                              when the core could not draw it
//   { id, kind: 'png', dat, datFileSize, nam, shape }  the same, as the PNG file vantrel-png makes
//   -> { id, png }  or  { id, failure }
//   { id, kind: 'booklet', dat, datFileSize, nam, title, letter }
//   -> { id, pdf }  or  { id, failure }   the booklet vantrel-png -o BOOK.pdf makes
//   { id, kind: 'disk', libraries, blocks, twoImg, imageBase }
//       libraries: [{ dat, nam, datName, base, date }] (nam null without a .NAM)
//   -> { id, images: [{ name, bytes }], report, coreMs } the images and vantrel-disk's report
//   -> { id, errors }                               vantrel-disk's messages, when none was made
//   { id, kind: 'dos33', libraries, pages, imageBase }  the same, DOS 3.3 disks
//   { id, kind: 'add', libraries, disk, diskName, replace }
//       disk: the bytes of a disk image named diskName, to add the libraries to
//   -> { id, images, report, coreMs } the disk with them (no image when there was nothing to add)
//   -> { id, errors }            vantrel-disk's messages, when the disk was left as it was
//   { id, kind: 'directory', dat, nam, base, date }  (nam null without a .NAM)
//   -> { id, zip, files, coreMs } the directory base that vantrel makes of the
//      library (its page images and MiniPix files) as a zip of files files,
//      each dated date (milliseconds, as Date counts them)
//   { id, kind: 'import', files: [{ name, bytes }] }
//   -> { id, dat, nam, graphics, errors } the library vantrel-import makes of
//      the MiniPix files and text art among them, in their order; errors: a
//      line for each file it could not take
// coreMs is how long the core's call took (performance.now() around it, and
// for a disk added to, around copying the disk in), in milliseconds: the
// figure that bench/page-vs-native.sh sets against the same call in a
// native build.
'use strict';

// The core's WebAssembly, inflated by the browser from the gzip file the page
// carries as base64 (vantrelWasmGzip, set before this script).
async function coreWasm() {
  const text = atob(vantrelWasmGzip);
  const packed = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i)
    packed[i] = text.charCodeAt(i);
  const inflated = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Uint8Array(await new Response(inflated).arrayBuffer());
}

const core = coreWasm().then((wasmBinary) => vantrelCore({ wasmBinary }));

// The four bytes R, G, B, A of each grey, as one word in the machine's own
// byte order, for ImageData.
const greyToRgba = new Uint32Array(256);
{
  const bytes = new Uint8Array(greyToRgba.buffer);
  for (let grey = 0; grey < 256; ++grey)
    bytes.set([grey, grey, grey, 255], grey * 4);
}

// Copies bytes into the core's memory; gives the address, 0 on failure.
function copyIn(module, bytes) {
  const at = module._malloc(Math.max(bytes.length, 1));
  if (at !== 0)
    module.HEAPU8.set(bytes, at);
  return at;
}

// The core's sheet of the library of a request, or 0, with how long the
// core's call took.
function coreSheet(module, request) {
  const dat = new Uint8Array(request.dat);
  const nam = request.nam === null ? new Uint8Array(0) : new Uint8Array(request.nam);
  const datAt = copyIn(module, dat);
  const namAt = copyIn(module, nam);
  let sheet = 0;
  let coreMs = 0;
  if (datAt !== 0 && namAt !== 0) {
    const begun = performance.now();
    sheet = module._vantrel_web_sheet_shaped(datAt, dat.length, request.datFileSize, namAt, nam.length,
                                             request.nam === null ? 0 : 1, request.shape || 0);
    coreMs = performance.now() - begun;
  }
  module._free(datAt);
  module._free(namAt);
  return { sheet, coreMs };
}

function drawSheet(module, request) {
  const { sheet, coreMs } = coreSheet(module, request);
  if (sheet === 0)
    return { id: request.id, failure: 'there is not enough memory for its contact sheet' };

  const width = module._vantrel_web_sheet_width(sheet);
  const height = module._vantrel_web_sheet_height(sheet);
  const pixels = module._vantrel_web_sheet_pixels(sheet);
  const grey = module.HEAPU8.subarray(pixels, pixels + width * height);
  // Each pixel's four bytes written at once: a quarter of the stores.
  const rgba = new Uint32Array(width * height);
  for (let i = 0; i < grey.length; ++i)
    rgba[i] = greyToRgba[grey[i]];
  const graphics = module._vantrel_web_sheet_graphics(sheet);
  module._vantrel_web_free_sheet(sheet);
  return { id: request.id, width, height, rgba: rgba.buffer, graphics, coreMs };
}

// The sheet of a request as the PNG file vantrel-png makes.
function sheetPng(module, request) {
  const { sheet } = coreSheet(module, request);
  const encoded = sheet === 0 ? 0 : module._vantrel_web_sheet_png(sheet);
  if (sheet !== 0)
    module._vantrel_web_free_sheet(sheet);
  if (encoded === 0)
    return { id: request.id, failure: 'there is not enough memory for it' };
  const at = module._vantrel_web_png_bytes(encoded);
  const png = module.HEAPU8.slice(at, at + module._vantrel_web_png_size(encoded)).buffer;
  module._vantrel_web_free_png(encoded);
  return { id: request.id, png };
}

// The booklet of a request's library as vantrel-png -o BOOK.pdf prints it.
function booklet(module, request) {
  const dat = new Uint8Array(request.dat);
  const nam = request.nam === null ? new Uint8Array(0) : new Uint8Array(request.nam);
  const datAt = copyIn(module, dat);
  const namAt = copyIn(module, nam);
  const titleAt = stringIn(module, request.title);
  let made = 0;
  if (datAt !== 0 && namAt !== 0 && titleAt !== 0)
    made = module._vantrel_web_booklet(datAt, dat.length, request.datFileSize, namAt, nam.length,
                                       request.nam === null ? 0 : 1, titleAt, request.letter ? 1 : 0);
  module._free(datAt);
  module._free(namAt);
  module._free(titleAt);
  if (made === 0)
    return { id: request.id, failure: 'the booklet could not be made' };
  const at = module._vantrel_web_booklet_bytes(made);
  const pdf = module.HEAPU8.slice(at, at + module._vantrel_web_booklet_size(made)).buffer;
  module._vantrel_web_free_booklet(made);
  return { id: request.id, pdf };
}

// A string into the core's memory, as UTF-8 with its 0 byte.
function stringIn(module, text) {
  return copyIn(module, new TextEncoder().encode(text + '\0'));
}

function stringOut(module, at) {
  let end = at;
  while (module.HEAPU8[end] !== 0)
    ++end;
  return new TextDecoder().decode(module.HEAPU8.slice(at, end));
}

// Runs call with the libraries of the request copied into the core's memory
// (a table of each of the arguments the core's disk functions take) and
// with keep, which frees what it is given once call is done; gives
// vantrel-disk's answer of the disk call gives back.
function withLibraries(module, request, call) {
  const count = request.libraries.length;
  const owned = [];
  const keep = (at) => { owned.push(at); return at; };
  const table = () => keep(module._malloc(Math.max(count, 1) * 8));
  const tables = { count, dats: table(), datSizes: table(), nams: table(), namSizes: table(),
                   datNames: table(), bases: table(), dates: table() };
  request.libraries.forEach((library, i) => {
    const dat = new Uint8Array(library.dat);
    module.HEAPU32[(tables.dats >> 2) + i] = keep(copyIn(module, dat));
    module.HEAP32[(tables.datSizes >> 2) + i] = dat.length;
    const nam = library.nam === null ? null : new Uint8Array(library.nam);
    module.HEAPU32[(tables.nams >> 2) + i] = nam === null ? 0 : keep(copyIn(module, nam));
    module.HEAP32[(tables.namSizes >> 2) + i] = nam === null ? 0 : nam.length;
    module.HEAPU32[(tables.datNames >> 2) + i] = keep(stringIn(module, library.datName));
    module.HEAPU32[(tables.bases >> 2) + i] = keep(stringIn(module, library.base));
    module.HEAPF64[(tables.dates >> 3) + i] = library.date;
  });
  const begun = performance.now();
  const disk = call(tables, keep);
  const coreMs = performance.now() - begun;
  owned.forEach((at) => module._free(at));
  if (disk === 0)
    return { id: request.id, errors: 'vantrel-disk: there is not enough memory for the images\n' };
  let answer;
  if (module._vantrel_web_disk_failed(disk) !== 0) {
    answer = { id: request.id, errors: stringOut(module, module._vantrel_web_disk_errors(disk)) };
  } else {
    const images = [];
    for (let i = 0; i < module._vantrel_web_disk_image_count(disk); ++i) {
      const at = module._vantrel_web_disk_image_bytes(disk, i);
      const size = module._vantrel_web_disk_image_size(disk, i);
      images.push({ name: stringOut(module, module._vantrel_web_disk_image_name(disk, i)),
                    bytes: module.HEAPU8.slice(at, at + size).buffer });
    }
    answer = { id: request.id, images, report: stringOut(module, module._vantrel_web_disk_report(disk)), coreMs };
  }
  module._vantrel_web_free_disk(disk);
  return answer;
}

function makeDisk(module, request) {
  return withLibraries(module, request, (t, keep) =>
    module._vantrel_web_disk_images(t.count, t.dats, t.datSizes, t.nams, t.namSizes, t.datNames, t.bases, t.dates,
                                    request.blocks, request.twoImg ? 1 : 0, keep(stringIn(module, request.imageBase))));
}

function makeDos33(module, request) {
  return withLibraries(module, request, (t, keep) =>
    module._vantrel_web_dos33_images(t.count, t.dats, t.datSizes, t.nams, t.namSizes, t.datNames, t.bases, t.dates,
                                     request.pages ? 1 : 0, keep(stringIn(module, request.imageBase))));
}

function addToDisk(module, request) {
  return withLibraries(module, request, (t, keep) => {
    const image = new Uint8Array(request.disk);
    const imageAt = keep(copyIn(module, image));
    if (imageAt === 0)
      return 0;
    return module._vantrel_web_add_to_disk(t.count, t.dats, t.datSizes, t.nams, t.namSizes, t.datNames, t.bases,
                                           t.dates, imageAt, image.length, keep(stringIn(module, request.diskName)),
                                           request.replace ? 1 : 0);
  });
}

// The directory vantrel makes of a library, zipped: BASE/SET.A, ... with the
// bytes the core made, in the order vantrel makes them.
function zipDirectory(module, request) {
  const dat = new Uint8Array(request.dat);
  const nam = request.nam === null ? new Uint8Array(0) : new Uint8Array(request.nam);
  const datAt = copyIn(module, dat);
  const namAt = copyIn(module, nam);
  let made = 0;
  let coreMs = 0;
  if (datAt !== 0 && namAt !== 0) {
    const begun = performance.now();
    made = module._vantrel_web_convert(datAt, dat.length, namAt, nam.length, request.nam === null ? 0 : 1);
    coreMs = performance.now() - begun;
  }
  module._free(datAt);
  module._free(namAt);
  if (made === 0)
    return { id: request.id, failure: 'there is not enough memory for its files' };
  const entries = {};
  const count = module._vantrel_web_files_count(made);
  for (let i = 0; i < count; ++i) {
    const at = module._vantrel_web_file_bytes(made, i);
    entries[request.base + '/' + stringOut(module, module._vantrel_web_file_name(made, i))] =
      module.HEAPU8.slice(at, at + module._vantrel_web_file_size(made, i));
  }
  module._vantrel_web_free_files(made);
  const zip = fflate.zipSync(entries, { level: 6, mtime: request.date });
  return { id: request.id, zip: zip.buffer, files: count, coreMs };
}

function importFiles(module, request) {
  const owned = [];
  const keep = (at) => { owned.push(at); return at; };
  const count = request.files.length;
  const files = keep(module._malloc(Math.max(count, 1) * 4));
  const sizes = keep(module._malloc(Math.max(count, 1) * 4));
  const names = keep(module._malloc(Math.max(count, 1) * 4));
  request.files.forEach((file, i) => {
    const bytes = new Uint8Array(file.bytes);
    module.HEAPU32[(files >> 2) + i] = keep(copyIn(module, bytes));
    module.HEAP32[(sizes >> 2) + i] = bytes.length;
    module.HEAPU32[(names >> 2) + i] = keep(stringIn(module, file.name));
  });
  const made = module._vantrel_web_import(count, files, sizes, names);
  owned.forEach((at) => module._free(at));
  if (made === 0)
    return { id: request.id, failure: 'there is not enough memory for the library' };
  const bytesOf = (at, size) => module.HEAPU8.slice(at, at + size).buffer;
  const answer = {
    id: request.id,
    dat: bytesOf(module._vantrel_web_import_dat(made), module._vantrel_web_import_dat_size(made)),
    nam: bytesOf(module._vantrel_web_import_nam(made), module._vantrel_web_import_nam_size(made)),
    graphics: module._vantrel_web_import_graphics(made),
    errors: stringOut(module, module._vantrel_web_import_errors(made)),
  };
  module._vantrel_web_free_import(made);
  return answer;
}

core.then((module) => {
  self.postMessage({ kind: 'ready', datBytes: module._vantrel_web_sheet_dat_bytes(),
                     namBytes: module._vantrel_web_sheet_nam_bytes() });
}, (error) => {
  self.postMessage({ kind: 'broken', reason: 'the core did not start (' + error + ')' });
});

self.onmessage = (event) => {
  const request = event.data;
  core.then((module) => {
    if (request.kind === 'sheet') {
      const answer = drawSheet(module, request);
      self.postMessage(answer, answer.rgba ? [answer.rgba] : []);
    } else if (request.kind === 'png') {
      const answer = sheetPng(module, request);
      self.postMessage(answer, answer.png ? [answer.png] : []);
    } else if (request.kind === 'booklet') {
      const answer = booklet(module, request);
      self.postMessage(answer, answer.pdf ? [answer.pdf] : []);
    } else if (request.kind === 'disk' || request.kind === 'dos33' || request.kind === 'add') {
      const answer = request.kind === 'disk' ? makeDisk(module, request)
                   : request.kind === 'dos33' ? makeDos33(module, request) : addToDisk(module, request);
      self.postMessage(answer, answer.images ? answer.images.map((image) => image.bytes) : []);
    } else if (request.kind === 'import') {
      const answer = importFiles(module, request);
      self.postMessage(answer, answer.dat ? [answer.dat, answer.nam] : []);
    } else if (request.kind === 'directory') {
      const answer = zipDirectory(module, request);
      self.postMessage(answer, answer.zip ? [answer.zip] : []);
    } else {
      self.postMessage({ id: request.id, failure: 'the core knows no request "' + request.kind + '"' });
    }
  }, (error) => {
    self.postMessage({ id: request.id, failure: 'the core did not start (' + error + ')' });
  });
};
