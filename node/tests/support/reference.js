'use strict';
// What the C library gives for each file of a list, through
// reference_decoder.c: the header record and, per layout, status, size and
// pixels of read_BMP_image_mem.

const { execFileSync } = require('node:child_process');
const path = require('node:path');
const { buildCProgram, cLibrary } = require('./c_programs.js');

// The order of the layouts in the program's output: BMP_LAYOUT_GRAY (1) to
// BMP_LAYOUT_RGBA (5), written out here apart from the package's own table.
const LAYOUT_ORDER = ['gray', 'bgr', 'rgb', 'bgra', 'rgba'];

// Map of file -> { header: { status, width, height, bitsPerPixel, dpi },
// layouts: { name: { status, width, height, data } } }.
function referenceResults(files, maxPixels) {
  const { library, missing } = cLibrary();
  if (missing !== undefined) {
    return { missing };
  }
  const program = buildCProgram(path.join(__dirname, 'reference_decoder.c'), library);
  const output = execFileSync(program, [String(maxPixels), ...files], {
    maxBuffer: 2 ** 31 - 1,
  });
  let at = 0;
  const next = () => {
    const value = output.readInt32LE(at);
    at += 4;
    return value;
  };
  const results = new Map();
  for (const file of files) {
    const [status, width, height, bitsPerPixel, dpi] = [next(), next(), next(), next(), next()];
    const layouts = {};
    for (const layout of LAYOUT_ORDER) {
      const [decodeStatus, decodeWidth, decodeHeight, byteCount] = [next(), next(), next(), next()];
      layouts[layout] = {
        status: decodeStatus,
        width: decodeWidth,
        height: decodeHeight,
        data: output.subarray(at, at + byteCount),
      };
      at += byteCount;
    }
    results.set(file, { header: { status, width, height, bitsPerPixel, dpi }, layouts });
  }
  return { results };
}

module.exports = { LAYOUT_ORDER, referenceResults };
