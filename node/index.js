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
  noPaletteError,
  tooLargeError,
  truncatedError,
} = require('./lib/bmp_errors.js');
const { descriptionOf } = require('./lib/description.js');
const { inspectFile, inspectFileSync, saveError, systemError } = require('./lib/file_errors.js');
const { LAYOUT_NAMES } = require('./lib/layouts.js');
const { outOfRange } = require('./lib/node_errors.js');
const { indexPastPalette, paletteOf } = require('./lib/palette.js');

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
  const image = () => {
    const info = {
      width: record.width,
      height: record.height,
      channels: layout.channels,
      layout: layout.layout,
      bitsPerPixel: record.bitsPerPixel,
      dpi: record.dpi,
    };
    if (record.palette !== undefined) {
      info.palette = paletteOf(record.palette);
    }
    return { data: record.data, info };
  };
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
      // Headers that were read (a depth) and then refused in 'index': no palette.
      if (layout.layout === 'index' && record.bitsPerPixel > 8) {
        throw noPaletteError(path, record.bitsPerPixel);
      }
      throw formatError(path, inspection?.head, inspection?.size);
  }
}

function headerOf(record) {
  return {
    width: record.width,
    height: record.height,
    bitsPerPixel: record.bitsPerPixel,
    dpi: record.dpi,
    topDown: record.topDown,
  };
}

// The result of a header or description record (`resultOf` makes it), or
// its error.
function queried(record, path, inspection, resultOf) {
  switch (record.status) {
    case STATUS.OK:
      return resultOf(record);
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
  const [data, width, height, , stride] = image.native;
  if (record.status === STATUS.NO_MEMORY) {
    throw memoryError(`a BMP file of ${width} x ${height} pixels`);
  }
  // The arguments were checked; what the saver refuses then is an index
  // past the palette, found here only once refused, or the size.
  const past = image.layout === 'index' ? indexPastPalette(data, width, height, stride, image.paletteLength) : undefined;
  if (past !== undefined) {
    throw outOfRange(
      `data[${past.offset}]`,
      `< ${image.paletteLength}, an index into info.palette (row ${past.row}, column ${past.column})`,
      past.value,
    );
  }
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

// A query of the headers (the addon's `name`: header or describe) of a path
// or of bytes, its result made by `resultOf`.
function querySync(name, input, resultOf) {
  const source = sourceArgument(input, 'input', true);
  if (source.bytes !== undefined) {
    const record = addon[`${name}Sync`](source.bytes);
    return queried(record, undefined, inspectBytes(record, source.bytes), resultOf);
  }
  const record = addon[`${name}Sync`](source.path);
  const inspection = needsInspection(record, source.path) ? inspectFileSync(source.path) : undefined;
  return queried(record, source.path, inspection, resultOf);
}

async function query(name, input, resultOf) {
  const source = sourceArgument(input, 'input', true);
  if (source.bytes !== undefined) {
    // The headers of bytes in memory are read at once: a copy of the bytes
    // for the thread pool would cost more than reading them.
    return querySync(name, source.bytes, resultOf);
  }
  const record = await addon[name](source.path);
  const inspection = needsInspection(record, source.path) ? await inspectFile(source.path) : undefined;
  return queried(record, source.path, inspection, resultOf);
}

/** What a BMP file's headers say: { width, height, bitsPerPixel, dpi, topDown }. */
function headerSync(input) {
  return querySync('header', input, headerOf);
}

async function header(input) {
  return query('header', input, headerOf);
}

/** Every field of a BMP file's headers, and its palette. */
function describeSync(input) {
  return querySync('describe', input, descriptionOf);
}

async function describe(input) {
  return query('describe', input, descriptionOf);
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
  describe,
  describeSync,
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
