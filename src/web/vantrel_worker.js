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
//   { id, kind: 'import', files: [{ name, bytes }], options }
//       options: { fit, dither, threshold, invert, keepBlank } as the core's
//       vantrel_web_picture and vantrel_web_import take them
//   -> { id, dat, nam, graphics, errors } the library vantrel-import makes of
//      the files, in their order (GIF pictures decoded here by the browser,
//      PNG, JPEG, BMP and PNM by the core); errors: a line for each file it
//      could not take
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
  // Each copy is made before its place in a table is written: a copy that
  // grows the core's memory gives the module new views of it, and a write
  // through the view taken before would be lost.
  request.libraries.forEach((library, i) => {
    const dat = new Uint8Array(library.dat);
    const datAt = keep(copyIn(module, dat));
    const nam = library.nam === null ? null : new Uint8Array(library.nam);
    const namAt = nam === null ? 0 : keep(copyIn(module, nam));
    const datName = keep(stringIn(module, library.datName));
    const base = keep(stringIn(module, library.base));
    module.HEAPU32[(tables.dats >> 2) + i] = datAt;
    module.HEAP32[(tables.datSizes >> 2) + i] = dat.length;
    module.HEAPU32[(tables.nams >> 2) + i] = namAt;
    module.HEAP32[(tables.namSizes >> 2) + i] = nam === null ? 0 : nam.length;
    module.HEAPU32[(tables.datNames >> 2) + i] = datName;
    module.HEAPU32[(tables.bases >> 2) + i] = base;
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

// The size a GIF file's header gives, [width, height], [0, 0] when it gives
// none; null for other bytes.
function pictureHeader(bytes) {
  const start = bytes.length >= 6 ? String.fromCharCode(...bytes.subarray(0, 6)) : '';
  if (start === 'GIF87a' || start === 'GIF89a')
    return bytes.length < 10 ? [0, 0] : [bytes[6] | (bytes[7] << 8), bytes[8] | (bytes[9] << 8)];
  return null;
}

// The pixels of a decoded picture as the file holds them, RGBA not
// premultiplied, or null. WebGL gives them back exactly; a 2D canvas keeps
// them premultiplied, which changes the colour of a partly transparent
// pixel, so from one only pictures without such pixels are taken.
function pixelsOf(bitmap) {
  const { width, height } = bitmap;
  try {
    const gl = new OffscreenCanvas(width, height).getContext('webgl2');
    if (gl && width <= gl.getParameter(gl.MAX_TEXTURE_SIZE) && height <= gl.getParameter(gl.MAX_TEXTURE_SIZE)) {
      gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
      gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
      gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
      gl.bindFramebuffer(gl.FRAMEBUFFER, gl.createFramebuffer());
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, gl.getParameter(gl.TEXTURE_BINDING_2D), 0);
      const rgba = new Uint8Array(width * height * 4);
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
      if (gl.getError() === gl.NO_ERROR)
        return rgba;
    }
  } catch (error) {
    // no WebGL here: the 2D canvas below
  }
  const context = new OffscreenCanvas(width, height).getContext('2d', { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  const rgba = context.getImageData(0, 0, width, height).data;
  for (let i = 3; i < rgba.length; i += 4)
    if (rgba[i] !== 0 && rgba[i] !== 255)
      return null;
  return rgba;
}

// A GIF file decoded by the browser into the core's picture, fitted with
// the request's options; 0 for other bytes, which the core decodes itself.
async function corePicture(module, bytes, options) {
  const header = pictureHeader(bytes);
  if (header === null)
    return 0;
  const picture = module._vantrel_web_picture(header[0], header[1], options.fit, options.dither,
                                              options.threshold, options.invert ? 1 : 0);
  if (picture === 0 || header[0] === 0 || module._vantrel_web_picture_wanted(picture) === 0) {
    if (picture !== 0 && header[0] === 0)
      module._vantrel_web_picture_undecoded(picture, 1);
    return picture;
  }
  let bitmap;
  try {
    bitmap = await createImageBitmap(new Blob([bytes]), { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
  } catch (error) {
    module._vantrel_web_picture_undecoded(picture, 2);
    return picture;
  }
  // A GIF image larger than its screen the browser shows whole; vantrel-import
  // keeps to the screen.
  const rgba = bitmap.width === header[0] && bitmap.height === header[1] ? pixelsOf(bitmap) : null;
  bitmap.close();
  if (rgba === null) {
    module._vantrel_web_picture_undecoded(picture, 3);
    return picture;
  }
  // Handed over some rows at a time, so that the core holds a few of them.
  const rowBytes = header[0] * 4;
  const step = Math.max(1, Math.floor((1 << 22) / rowBytes));
  const at = module._malloc(rowBytes * Math.min(step, header[1]));
  if (at === 0) {
    module._vantrel_web_picture_undecoded(picture, 2);
    return picture;
  }
  for (let y = 0; y < header[1]; y += step) {
    const rows = Math.min(step, header[1] - y);
    module.HEAPU8.set(rgba.subarray(y * rowBytes, (y + rows) * rowBytes), at);
    module._vantrel_web_picture_rows(picture, y, rows, at);
  }
  module._free(at);
  return picture;
}

async function importFiles(module, request) {
  const owned = [];
  const keep = (at) => { owned.push(at); return at; };
  const count = request.files.length;
  const files = keep(module._malloc(Math.max(count, 1) * 4));
  const sizes = keep(module._malloc(Math.max(count, 1) * 4));
  const names = keep(module._malloc(Math.max(count, 1) * 4));
  const pictures = keep(module._malloc(Math.max(count, 1) * 4));
  const made = [];
  for (let i = 0; i < count; ++i) {
    const file = request.files[i];
    const bytes = new Uint8Array(file.bytes);
    const picture = await corePicture(module, bytes, request.options);
    if (picture !== 0)
      made.push(picture);
    // Copied before the tables are written, as in withLibraries.
    const at = keep(copyIn(module, bytes));
    const name = keep(stringIn(module, file.name));
    module.HEAPU32[(pictures >> 2) + i] = picture;
    module.HEAPU32[(files >> 2) + i] = at;
    module.HEAP32[(sizes >> 2) + i] = bytes.length;
    module.HEAPU32[(names >> 2) + i] = name;
  }
  const { fit, dither, threshold, invert, keepBlank } = request.options;
  const library = module._vantrel_web_import(count, files, sizes, names, pictures, keepBlank ? 1 : 0,
                                             fit, dither, threshold, invert ? 1 : 0);
  owned.forEach((at) => module._free(at));
  made.forEach((picture) => module._vantrel_web_free_picture(picture));
  if (library === 0)
    return { id: request.id, failure: 'there is not enough memory for the library' };
  const bytesOf = (at, size) => module.HEAPU8.slice(at, at + size).buffer;
  const answer = {
    id: request.id,
    dat: bytesOf(module._vantrel_web_import_dat(library), module._vantrel_web_import_dat_size(library)),
    nam: bytesOf(module._vantrel_web_import_nam(library), module._vantrel_web_import_nam_size(library)),
    graphics: module._vantrel_web_import_graphics(library),
    errors: stringOut(module, module._vantrel_web_import_errors(library)),
  };
  module._vantrel_web_free_import(library);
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
      importFiles(module, request).then((answer) => {
        self.postMessage(answer, answer.dat ? [answer.dat, answer.nam] : []);
      }, (error) => {
        self.postMessage({ id: request.id, failure: String(error) });
      });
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
