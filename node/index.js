'use strict';
// tavbmp for Node.js: BMP files and their bytes to raw pixels and back,
// through the tavbmp library (compiled into the addon). This layer checks
// the arguments, hands them to the addon and turns what it reports into
// results and errors; every byte of a BMP file is read or written by the
// library's own functions.

const addon = require('./lib/addon.js');
const {
  DEFAULT_MAX_PIXELS,
  bytesArgument,
  decodeOptions,
  imageArguments,
  isDetached,
  pathArgument,
  sourceArgument,
} = require('./lib/arguments.js');
const {
  STATUS,
  changedError,
  formatError,
  memoryError,
  tooLargeError,
  truncatedError,
} = require('./lib/bmp_errors.js');
const { inspectFile, inspectFileSync, saveError, systemError } = require('./lib/file_errors.js');
const { LAYOUT_NAMES } = require('./lib/layouts.js');
const { outOfRange } = require('./lib/node_errors.js');

// What the -3 of bytes in memory is told from: their first bytes and length.
// After an asynchronous call the caller may have transferred them away: the
// reason is then left untold.
function inspectBytes(record, bytes) {
  if (record.status !== STATUS.FORMAT || isDetached(bytes.buffer)) {
    return {};
  }
  const length = Math.min(bytes.byteLength, 14 + 124);
  return { head: Buffer.from(bytes.buffer, bytes.byteOffset, length), size: bytes.byteLength };
}

// A file is opened again only when the library's status leaves the reason open.
function needsInspection(record, path) {
  return path !== undefined && (record.status === STATUS.FILE || record.status === STATUS.FORMAT);
}

function openFailure(inspection, path) {
  // The file opens now: it was created, or its permissions changed, meanwhile.
  return inspection.error ?? systemError('EIO', 'open', path);
}

// The result of a decode record, or its error. `inspection` says why a file
// gave -1 or -3 (inspectFile), or why bytes gave -3 (inspectBytes).
function decodedImage(record, layout, path, inspection) {
  const image = () => ({
    data: record.data,
    info: {
      width: record.width,
      height: record.height,
      channels: layout.channels,
      layout: layout.layout,
      bitsPerPixel: record.bitsPerPixel,
      dpi: record.dpi,
    },
  });
  switch (record.status) {
    case STATUS.OK:
      return image();
    case STATUS.READ:
      throw truncatedError(path, image());
    case STATUS.FILE:
      throw openFailure(inspection, path);
    case STATUS.CAPACITY:
      throw changedError(path);
    case STATUS.PAST_MAX_PIXELS:
      throw tooLargeError(path, record.width, record.height, layout.maxPixels);
    case STATUS.NO_MEMORY:
      throw memoryError(`an image of ${record.width} x ${record.height} pixels in '${layout.layout}'`);
    default:
      throw formatError(path, inspection?.head, inspection?.size);
  }
}

function headerOf(record, path, inspection) {
  switch (record.status) {
    case STATUS.OK:
      return {
        width: record.width,
        height: record.height,
        bitsPerPixel: record.bitsPerPixel,
        dpi: record.dpi,
        topDown: record.topDown,
      };
    case STATUS.FILE:
      throw openFailure(inspection, path);
    case STATUS.READ: // from a file only: closing it failed
      throw systemError('EIO', 'close', path);
    default:
      throw formatError(path, inspection?.head, inspection?.size);
  }
}

function encodedBytes(record, image) {
  if (record.status === STATUS.OK) {
    return record.data;
  }
  const [, width, height] = image.native;
  if (record.status === STATUS.NO_MEMORY) {
    throw memoryError(`a BMP file of ${width} x ${height} pixels`);
  }
  // The arguments were checked; what the saver refuses then is the size.
  throw outOfRange('info', 'an image whose BMP file fits in 4 GiB', `${width} x ${height} in '${image.layout}'`);
}

function writeOutcome(record, image, path) {
  if (record.status === STATUS.FILE) {
    throw saveError(record.systemError, path);
  }
  encodedBytes(record, image);
}

/** Decodes the bytes of a BMP file into raw pixels: { data, info }. */
function decodeSync(input, options) {
  const bytes = bytesArgument(input, 'input', true);
  const layout = decodeOptions(options);
  const record = addon.decodeSync(bytes, layout.code, layout.maxPixels);
  return decodedImage(record, layout, undefined, inspectBytes(record, bytes));
}

async function decode(input, options) {
  const bytes = bytesArgument(input, 'input', false);
  const layout = decodeOptions(options);
  const record = await addon.decode(bytes, layout.code, layout.maxPixels);
  return decodedImage(record, layout, undefined, inspectBytes(record, bytes));
}

/** Reads a BMP file into raw pixels: { data, info }. */
function readSync(path, options) {
  const file = pathArgument(path, 'path');
  const layout = decodeOptions(options);
  const record = addon.decodeSync(file, layout.code, layout.maxPixels);
  const inspection = needsInspection(record, file) ? inspectFileSync(file) : undefined;
  return decodedImage(record, layout, file, inspection);
}

async function read(path, options) {
  const file = pathArgument(path, 'path');
  const layout = decodeOptions(options);
  const record = await addon.decode(file, layout.code, layout.maxPixels);
  const inspection = needsInspection(record, file) ? await inspectFile(file) : undefined;
  return decodedImage(record, layout, file, inspection);
}

/** What a BMP file's headers say: { width, height, bitsPerPixel, dpi, topDown }. */
function headerSync(input) {
  const source = sourceArgument(input, 'input', true);
  if (source.bytes !== undefined) {
    const record = addon.headerSync(source.bytes);
    return headerOf(record, undefined, inspectBytes(record, source.bytes));
  }
  const record = addon.headerSync(source.path);
  const inspection = needsInspection(record, source.path) ? inspectFileSync(source.path) : undefined;
  return headerOf(record, source.path, inspection);
}

async function header(input) {
  const source = sourceArgument(input, 'input', true);
  if (source.bytes !== undefined) {
    // The headers of bytes in memory are read at once: a copy of the bytes
    // for the thread pool would cost more than reading them.
    const record = addon.headerSync(source.bytes);
    return headerOf(record, undefined, inspectBytes(record, source.bytes));
  }
  const record = await addon.header(source.path);
  const inspection = needsInspection(record, source.path) ? await inspectFile(source.path) : undefined;
  return headerOf(record, source.path, inspection);
}

/** The bytes of a BMP file holding the raw pixels `data` that `info` describes. */
function encodeSync(data, info, options) {
  const image = imageArguments(data, info, options);
  return encodedBytes(addon.encodeSync(...image.native), image);
}

async function encode(data, info, options) {
  const image = imageArguments(data, info, options);
  return encodedBytes(await addon.encode(...image.native), image);
}

/** Saves raw pixels as a BMP file, replacing the file whole. */
function writeSync(path, data, info, options) {
  const file = pathArgument(path, 'path');
  const image = imageArguments(data, info, options);
  writeOutcome(addon.writeSync(file, ...image.native), image, file);
}

async function write(path, data, info, options) {
  const file = pathArgument(path, 'path');
  const image = imageArguments(data, info, options);
  writeOutcome(await addon.write(file, ...image.native), image, file);
}

const tavbmp = {
  decode,
  decodeSync,
  read,
  readSync,
  header,
  headerSync,
  encode,
  encodeSync,
  write,
  writeSync,
  LAYOUTS: LAYOUT_NAMES,
  DEFAULT_MAX_PIXELS,
  version: addon.libraryVersion,
};
// `import tavbmp from 'tavbmp'` and TypeScript's default import of the
// CommonJS module give the same object.
tavbmp.default = tavbmp;
module.exports = tavbmp;
