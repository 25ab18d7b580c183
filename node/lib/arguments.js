'use strict';
// The checks of every public function's arguments, and their conversion into
// what the addon takes. The messages say what is accepted.

const { fileURLToPath } = require('node:url');
const { types } = require('node:util');
const { fileFormat } = require('./file_formats.js');
const { LAYOUTS, LAYOUT_NAMES, LAYOUTS_OF_CHANNELS } = require('./layouts.js');
const { invalidType, invalidValue, outOfRange } = require('./node_errors.js');

const INT32_MAX = 2 ** 31 - 1;
// As in the Python package: 16384 x 16384 pixels, 768 MiB in RGB. A header
// may claim any size, and a file of a few bytes ask for gigabytes.
const DEFAULT_MAX_PIXELS = 2 ** 28;
// The file states pixels per metre (dpi * 10000 / 254, truncated) in 32 bits.
const MAX_DPI = Math.floor((INT32_MAX * 254) / 10000);

const BYTES = 'an instance of Buffer, TypedArray, DataView or ArrayBuffer';
const PATH = 'of type string or an instance of URL';

// A detached ArrayBuffer has no bytes left: a transfer moved them elsewhere.
// Only one of length 0 can be one; ArrayBuffer.prototype.detached says so
// from Node 22, and on earlier versions a view cannot be made over one.
function isDetached(arrayBuffer) {
  if (arrayBuffer.byteLength !== 0 || types.isSharedArrayBuffer(arrayBuffer)) {
    return false;
  }
  if ('detached' in ArrayBuffer.prototype) {
    return arrayBuffer.detached;
  }
  try {
    new Uint8Array(arrayBuffer); // eslint-disable-line no-new
    return false;
  } catch {
    return true;
  }
}

function detachedError(name, value) {
  const shown = types.isAnyArrayBuffer(value) ? 'a detached ArrayBuffer' : `a ${value.constructor.name} over a detached ArrayBuffer`;
  return invalidValue(name, 'is backed by a detached ArrayBuffer (its bytes were transferred)', value, shown);
}

// The bytes of a BMP file, as the addon takes them. Bytes another thread may
// change meanwhile (a SharedArrayBuffer) are copied first, so that the
// decoder reads each byte once; the asynchronous forms copy every input in
// the addon.
function bytesArgument(value, name, copyShared) {
  let view;
  if (ArrayBuffer.isView(value)) {
    view = value;
  } else if (types.isAnyArrayBuffer(value)) {
    if (isDetached(value)) {
      throw detachedError(name, value);
    }
    view = new Uint8Array(value);
  } else {
    const error = invalidType(name, BYTES, value);
    if (typeof value === 'string' || value instanceof URL) {
      error.message += ' (read() and readSync() take a file name)';
    }
    throw error;
  }
  if (isDetached(view.buffer)) {
    throw detachedError(name, value);
  }
  if (copyShared && types.isSharedArrayBuffer(view.buffer)) {
    return new Uint8Array(view.buffer, view.byteOffset, view.byteLength).slice();
  }
  return view;
}

// A file name: a string, or a file: URL.
function pathArgument(value, name) {
  let path = value;
  if (value instanceof URL) {
    path = fileURLToPath(value);
  } else if (typeof value !== 'string') {
    const error = invalidType(name, PATH, value);
    if (ArrayBuffer.isView(value) || types.isAnyArrayBuffer(value)) {
      error.message += ' (decode() and decodeSync() take the bytes of a file)';
    }
    throw error;
  }
  if (path.includes('\u0000')) {
    throw invalidValue(name, 'must be a string or URL without null bytes', value);
  }
  if (path.length === 0) {
    throw invalidValue(name, 'must be a non-empty file name', value);
  }
  return path;
}

// A file name or a file's bytes: { path } or { bytes }.
function sourceArgument(value, name, copyShared) {
  if (typeof value === 'string' || value instanceof URL) {
    return { path: pathArgument(value, name) };
  }
  if (ArrayBuffer.isView(value) || types.isAnyArrayBuffer(value)) {
    return { bytes: bytesArgument(value, name, copyShared) };
  }
  throw invalidType(name, `${PATH}, Buffer, TypedArray, DataView or ArrayBuffer`, value);
}

function optionsArgument(options) {
  if (options === undefined) {
    return {};
  }
  if (options === null || typeof options !== 'object') {
    throw invalidType('options', 'of type object', options);
  }
  return options;
}

function layoutOption(layout, name) {
  if (!Object.hasOwn(LAYOUTS, layout)) {
    throw invalidValue(name, `must be one of: ${LAYOUT_NAMES.map((n) => `'${n}'`).join(', ')}`, layout);
  }
  return layout;
}

// { layout, code, channels, maxPixels } of decode()'s and read()'s options.
function decodeOptions(options) {
  const given = optionsArgument(options);
  const layout = given.layout === undefined ? 'rgb' : layoutOption(given.layout, 'options.layout');
  let maxPixels = DEFAULT_MAX_PIXELS;
  if (given.maxPixels !== undefined) {
    maxPixels = given.maxPixels;
    if (typeof maxPixels !== 'number') {
      throw invalidType('options.maxPixels', 'of type number', maxPixels);
    }
    if (!(maxPixels >= 0)) {
      throw outOfRange('options.maxPixels', '>= 0 (Infinity for any size)', maxPixels);
    }
  }
  return { layout, ...LAYOUTS[layout], maxPixels };
}

function integerProperty(value, name, minimum, maximum) {
  if (typeof value !== 'number') {
    throw invalidType(name, 'of type number', value);
  }
  if (!Number.isInteger(value) || value < minimum || value > maximum) {
    throw outOfRange(name, `an integer >= ${minimum} and <= ${maximum}`, value);
  }
  return value;
}

// The pixels, their description and the file's format as the addon's savers
// take them: [pixels, width, height, layout code, stride, dpi, then
// file_formats.js's four], with the layout's name and the palette's length.
function imageArguments(data, info, options) {
  if (!(data instanceof Uint8Array || data instanceof Uint8ClampedArray)) {
    throw invalidType('data', 'an instance of Buffer, Uint8Array or Uint8ClampedArray', data);
  }
  if (isDetached(data.buffer)) {
    throw detachedError('data', data);
  }
  if (info === null || typeof info !== 'object') {
    throw invalidType('info', 'of type object ({ width, height, channels })', info);
  }
  const width = integerProperty(info.width, 'info.width', 1, INT32_MAX);
  const height = integerProperty(info.height, 'info.height', 1, INT32_MAX);
  const channels = info.channels;
  if (typeof channels !== 'number') {
    throw invalidType('info.channels', 'of type number', channels);
  }
  const layouts = LAYOUTS_OF_CHANNELS[channels];
  if (layouts === undefined) {
    throw outOfRange('info.channels', '1 (grey or palette indices), 3 (RGB) or 4 (RGBA)', channels);
  }
  // One channel with a palette is indices, as decode() gives them.
  let layout = channels === 1 && info.palette !== undefined ? 'index' : layouts[0];
  if (info.layout !== undefined) {
    layout = layoutOption(info.layout, 'info.layout');
    if (!layouts.includes(layout)) {
      throw invalidValue(
        'info.layout',
        `does not fit ${channels} channels: it may be ${layouts.map((n) => `'${n}'`).join(' or ')}`,
        layout,
      );
    }
  }
  const given = optionsArgument(options);
  const rowBytes = width * channels;
  if (rowBytes > INT32_MAX) {
    throw outOfRange('info.width', `<= ${Math.floor(INT32_MAX / channels)} for ${channels} channels`, width);
  }
  const stride = given.stride === undefined ? rowBytes : integerProperty(given.stride, 'options.stride', rowBytes, INT32_MAX);
  const dpi = given.dpi === undefined ? 96 : integerProperty(given.dpi, 'options.dpi', 0, MAX_DPI);
  const needed = (height - 1) * stride + rowBytes;
  if (data.byteLength < needed) {
    throw outOfRange(
      'data.byteLength',
      `>= ${needed} for ${width} x ${height} pixels of ${channels} channels, ${stride} bytes a row`,
      data.byteLength,
    );
  }
  const format = fileFormat(layout, channels, info, given);
  return {
    layout,
    paletteLength: format.paletteLength,
    native: [data, width, height, LAYOUTS[layout].code, stride, dpi, ...format.native],
  };
}

module.exports = {
  DEFAULT_MAX_PIXELS,
  bytesArgument,
  decodeOptions,
  imageArguments,
  isDetached,
  pathArgument,
  sourceArgument,
};
