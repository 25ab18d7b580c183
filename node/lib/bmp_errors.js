'use strict';
// The errors of BMP data: each an Error whose `code` a program can test,
// with the library's status in `status` and the file's name in `path` when
// there is one.

// The library's statuses, and the addon's own above 0 (addon/call_status.h).
const STATUS = Object.freeze({
  OK: 0,
  FILE: -1,
  READ: -2,
  FORMAT: -3,
  CAPACITY: -4,
  PAST_MAX_PIXELS: 1,
  NO_MEMORY: 2,
  SAVE_REFUSED: 3, // a file past 4 GiB, or an index past the palette
});

function where(path) {
  return path === undefined ? 'BMP data' : `'${path}'`;
}

function bmpError(code, status, message, path) {
  const error = new Error(message);
  error.code = code;
  if (status !== undefined) {
    error.status = status;
  }
  if (path !== undefined) {
    error.path = path;
  }
  return error;
}

// Why the library refused data (-3), told from its first bytes and its
// length (no head: the file could not be looked at again).
function refusal(head, size) {
  if (head === undefined) {
    return 'not a BMP file tavbmp decodes';
  }
  if (size === 0) {
    return 'it is empty, not a BMP file';
  }
  if (head.length < 2 || head[0] !== 0x42 || head[1] !== 0x4d) {
    return "not a BMP file (it does not start with 'BM')";
  }
  const headerSize = head.length >= 18 ? head.readUInt32LE(14) : 0;
  if (size < 18 || (headerSize <= 124 && size < 14 + headerSize)) {
    return 'the data ends inside the BMP headers';
  }
  return (
    'a BMP file tavbmp does not decode: embedded JPEG or PNG data, Huffman compression, ' +
    '64-bit pixels, or header fields that are invalid or out of range'
  );
}

function formatError(path, head, size) {
  return bmpError(
    'ERR_BMP_FORMAT',
    STATUS.FORMAT,
    `${where(path)}: ${refusal(head, size)} (status -3)`,
    path,
  );
}

// Layout 'index' of a file without a palette.
function noPaletteError(path, bitsPerPixel) {
  return bmpError(
    'ERR_BMP_FORMAT',
    STATUS.FORMAT,
    `${where(path)}: a ${bitsPerPixel}-bit file has no palette; layout 'index' reads files of 1, 2, 4 ` +
      "and 8 bits (read this one as 'rgb' or 'gray') (status -3)",
    path,
  );
}

function truncatedError(path, image) {
  const error = bmpError(
    'ERR_BMP_TRUNCATED',
    STATUS.READ,
    `${where(path)}: the data ends, or a read fails, inside the palette or the pixels ` +
      '(error.image holds what was decoded; the rest is zero bytes) (status -2)',
    path,
  );
  error.image = image;
  return error;
}

function tooLargeError(path, width, height, maxPixels) {
  const error = bmpError(
    'ERR_BMP_TOO_LARGE',
    undefined,
    `${where(path)}: an image of ${width} x ${height} pixels, more than maxPixels (${maxPixels}); ` +
      'pass a larger options.maxPixels, or Infinity, to read it',
    path,
  );
  return Object.assign(error, { width, height, maxPixels });
}

function changedError(path) {
  return bmpError(
    'ERR_BMP_CHANGED',
    STATUS.CAPACITY,
    `${where(path)}: the file was replaced by another image every time it was read (status -4)`,
    path,
  );
}

function memoryError(what) {
  return bmpError('ERR_MEMORY_ALLOCATION_FAILED', undefined, `no memory for ${what}`);
}

module.exports = {
  STATUS,
  changedError,
  formatError,
  memoryError,
  noPaletteError,
  tooLargeError,
  truncatedError,
};
