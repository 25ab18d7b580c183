'use strict';
// What the C library gives for each file of a list, through
// reference_decoder.c: the header record, per layout status, size and pixels
// of read_BMP_image_mem, and what read_BMP_description_mem fills.

const { execFileSync } = require('node:child_process');
const path = require('node:path');
const { buildCProgram, cLibrary } = require('./c_programs.js');

// The order of the layouts in the program's output: BMP_LAYOUT_GRAY (1) to
// BMP_LAYOUT_INDEX (6), written out here apart from the package's own table.
const LAYOUT_ORDER = ['gray', 'bgr', 'rgb', 'bgra', 'rgba', 'index'];

// Map of file -> { header: { status, width, height, bitsPerPixel, dpi },
// layouts: { name: { status, width, height, data } }, description: { status,
// and bmp_description's fields by their C names, palette a Buffer of 4-byte
// entries } }.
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
  const nextUnsigned = () => next() >>> 0;
  const bytes = (count) => {
    at += count;
    return output.subarray(at - count, at);
  };
  const results = new Map();
  for (const file of files) {
    const [status, width, height, bitsPerPixel, dpi] = [next(), next(), next(), next(), next()];
    const layouts = {};
    for (const layout of LAYOUT_ORDER) {
      const [decodeStatus, decodeWidth, decodeHeight, byteCount] = [next(), next(), next(), next()];
      layouts[layout] = { status: decodeStatus, width: decodeWidth, height: decodeHeight, data: bytes(byteCount) };
    }
    const description = { status: next() };
    for (const field of ['width', 'height', 'top_down', 'bits_per_pixel', 'compression', 'info_header_size',
      'x_pixels_per_metre', 'y_pixels_per_metre', 'palette_entries']) {
      description[field] = next();
    }
    description.palette = bytes(description.palette_entries * 4);
    description.masks = [nextUnsigned(), nextUnsigned(), nextUnsigned(), nextUnsigned()];
    description.has_alpha = next();
    for (const field of ['color_space', 'profile_offset', 'profile_size']) {
      description[field] = nextUnsigned();
    }
    results.set(file, { header: { status, width, height, bitsPerPixel, dpi }, layouts, description });
  }
  return { results };
}

module.exports = { LAYOUT_ORDER, referenceResults };
