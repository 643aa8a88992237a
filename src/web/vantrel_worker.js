// The page's worker, run after the core's script, which defines vantrelCore().
// Once the core has started it says so, with how much of a library's files
// a contact sheet is drawn from:
//   { kind: 'ready', datBytes, namBytes }  or  { kind: 'broken', reason }
// Then it takes one request at a time from the page and answers each:
//   { id, kind: 'sheet', dat, datFileSize, nam }   (nam null without a .NAM)
//   -> { id, width, height, rgba, graphics }        rgba: width * height * 4 bytes
//   -> { id, failure }                              when the core could not draw it
'use strict';

const core = vantrelCore();

// Copies bytes into the core's memory; gives the address, 0 on failure.
function copyIn(module, bytes) {
  const at = module._malloc(Math.max(bytes.length, 1));
  if (at !== 0)
    module.HEAPU8.set(bytes, at);
  return at;
}

function drawSheet(module, request) {
  const dat = new Uint8Array(request.dat);
  const nam = request.nam === null ? new Uint8Array(0) : new Uint8Array(request.nam);
  const datAt = copyIn(module, dat);
  const namAt = copyIn(module, nam);
  let sheet = 0;
  if (datAt !== 0 && namAt !== 0)
    sheet = module._vantrel_web_sheet(datAt, dat.length, request.datFileSize, namAt, nam.length,
                                      request.nam === null ? 0 : 1);
  module._free(datAt);
  module._free(namAt);
  if (sheet === 0)
    return { id: request.id, failure: 'there is not enough memory for its contact sheet' };

  const width = module._vantrel_web_sheet_width(sheet);
  const height = module._vantrel_web_sheet_height(sheet);
  const pixels = module._vantrel_web_sheet_pixels(sheet);
  const grey = module.HEAPU8.subarray(pixels, pixels + width * height);
  const rgba = new Uint8ClampedArray(width * height * 4);
  for (let i = 0, j = 0; i < grey.length; ++i, j += 4) {
    rgba[j] = rgba[j + 1] = rgba[j + 2] = grey[i];
    rgba[j + 3] = 255;
  }
  const graphics = module._vantrel_web_sheet_graphics(sheet);
  module._vantrel_web_free_sheet(sheet);
  return { id: request.id, width, height, rgba: rgba.buffer, graphics };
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
    } else {
      self.postMessage({ id: request.id, failure: 'the core knows no request "' + request.kind + '"' });
    }
  }, (error) => {
    self.postMessage({ id: request.id, failure: 'the core did not start (' + error + ')' });
  });
};
