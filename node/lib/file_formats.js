'use strict';
// The kind of file encode() and write() make, from the layout, info.palette
// and the options bitsPerPixel and rle, checked and turned into the saver's
// arguments that follow the rows (the addon's file_format).

const { paletteEntries } = require('./palette.js');
const { invalidType, invalidValue, outOfRange } = require('./node_errors.js');

const MOST_ENTRIES = 256;
const PALETTE_DEPTHS = [1, 2, 4, 8];
// Run-length coding exists for 4- and 8-bit files only (RLE4, RLE8).
const RLE_DEPTHS = [4, 8];
// Without options.bitsPerPixel a palette gets the smallest depth that holds
// it of those every reader opens (2-bit files are rare, and many refuse them).
const DEFAULT_DEPTHS = [1, 4, 8];
// 16-bit files as the Python package asks for them: 16 for 5-6-5
// (BMP_SAVE_565), 15 for 5-5-5 (BMP_SAVE_555).
const SIXTEEN_BIT_FORMATS = { 16: 1, 15: 2 };
// The depth a colour or grey layout is saved at unless told.
const OWN_DEPTHS = { 1: 8, 3: 24, 4: 32 };
const BMP_COMPRESSION_NONE = 0;
const BMP_COMPRESSION_RLE = 1;

function colourOf(entry, name) {
  if (!(Array.isArray(entry) || ArrayBuffer.isView(entry)) || entry.length !== 3) {
    throw invalidValue(name, 'must be [red, green, blue]', entry);
  }
  for (let channel = 0; channel < 3; channel += 1) {
    const value = entry[channel];
    if (typeof value !== 'number') {
      throw invalidType(`${name}[${channel}]`, 'of type number', value);
    }
    if (!Number.isInteger(value) || value < 0 || value > 255) {
      throw outOfRange(`${name}[${channel}]`, 'an integer >= 0 and <= 255', value);
    }
  }
  return [entry[0], entry[1], entry[2]];
}

// info.palette: 1 to 256 entries of [red, green, blue], as decode() gives it.
function paletteArgument(value) {
  if (!Array.isArray(value)) {
    throw invalidType('info.palette', 'an array of [red, green, blue] entries', value);
  }
  if (value.length < 1 || value.length > MOST_ENTRIES) {
    throw outOfRange('info.palette.length', `>= 1 and <= ${MOST_ENTRIES}`, value.length);
  }
  return value.map((entry, k) => colourOf(entry, `info.palette[${k}]`));
}

function rleOption(rle) {
  if (rle === undefined) {
    return false;
  }
  if (typeof rle !== 'boolean') {
    throw invalidType('options.rle', 'of type boolean', rle);
  }
  return rle;
}

function depthOption(bitsPerPixel, allowed, range) {
  if (typeof bitsPerPixel !== 'number') {
    throw invalidType('options.bitsPerPixel', 'of type number', bitsPerPixel);
  }
  if (!allowed.includes(bitsPerPixel)) {
    throw outOfRange('options.bitsPerPixel', range, bitsPerPixel);
  }
  return bitsPerPixel;
}

// A palette image's file: its depth (given, or the smallest that holds the
// palette) and coding.
function indexedFormat(info, options) {
  const palette = paletteArgument(info.palette);
  const rle = rleOption(options.rle);
  let bits;
  if (options.bitsPerPixel === undefined) {
    bits = (rle ? RLE_DEPTHS : DEFAULT_DEPTHS).find((depth) => palette.length <= 2 ** depth);
  } else {
    const [allowed, range] = rle
      ? [RLE_DEPTHS, '4 or 8 with options.rle (RLE4, RLE8)']
      : [PALETTE_DEPTHS, '1, 2, 4 or 8 for palette indices'];
    bits = depthOption(options.bitsPerPixel, allowed, range);
    if (palette.length > 2 ** bits) {
      throw outOfRange('info.palette.length', `<= ${2 ** bits} for ${bits} bits per pixel`, palette.length);
    }
  }
  const compression = rle ? BMP_COMPRESSION_RLE : BMP_COMPRESSION_NONE;
  return { paletteLength: palette.length, native: [0, paletteEntries(palette), bits, compression] };
}

// A colour or grey image's file: its layout's own depth, or 16 bits.
function colourFormat(layout, channels, options) {
  if (rleOption(options.rle)) {
    throw invalidValue('options.rle', "codes palette indices only (info.layout 'index', with info.palette)", true);
  }
  let sixteenBit = 0;
  if (options.bitsPerPixel !== undefined) {
    const own = OWN_DEPTHS[channels];
    const range =
      `${own}, 16 (5-6-5) or 15 (5-5-5) for '${layout}'` +
      (channels === 1 ? '; 1, 2, 4 and 8 save palette indices, with info.palette' : '');
    const bits = depthOption(options.bitsPerPixel, [own, 16, 15], range);
    sixteenBit = SIXTEEN_BIT_FORMATS[bits] ?? 0;
  }
  return { paletteLength: 0, native: [sixteenBit, null, 0, BMP_COMPRESSION_NONE] };
}

// { paletteLength, native: [sixteenBit, palette entries or null, bitsPerPixel, compression] }
function fileFormat(layout, channels, info, options) {
  if (layout === 'index') {
    return indexedFormat(info, options);
  }
  if (info.palette !== undefined) {
    throw invalidValue('info.palette', `goes with info.layout 'index' (1 channel), not '${layout}'`, info.palette);
  }
  return colourFormat(layout, channels, options);
}

module.exports = { fileFormat };
