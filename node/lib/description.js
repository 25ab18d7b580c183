'use strict';
// describe()'s result: every field of the library's bmp_description, named
// in camelCase, with the compression and the colour space also by name.

const { paletteOf } = require('./palette.js');

// biCompression of the files the reader decodes, by the names tavbmp-info
// gives them; OS/2's 24-bit RLE shares its number with JPEG, told apart by
// the OS/2 header (64 bytes at most).
const COMPRESSION_NAMES = { 0: 'none', 1: 'rle8', 2: 'rle4', 3: 'bitfields', 6: 'alpha_bitfields' };
const OS2_HEADER_MOST = 64;
const OS2_RLE24 = 4;

// bV4CSType values that are four characters: the number reads as its name,
// most significant byte first.
const COLOR_SPACE_NAMES = new Set(['sRGB', 'Win ', 'LINK', 'MBED']);

function compressionName(compression, infoHeaderSize) {
  if (compression === OS2_RLE24 && infoHeaderSize <= OS2_HEADER_MOST) {
    return 'rle24';
  }
  return COMPRESSION_NAMES[compression];
}

function colorSpaceName(code) {
  const bytes = Buffer.alloc(4);
  bytes.writeUInt32BE(code);
  const name = bytes.toString('latin1');
  return COLOR_SPACE_NAMES.has(name) ? name : null;
}

// The description of a record whose status is 0.
function descriptionOf(record) {
  const [red, green, blue, alpha] = record.masks;
  return {
    width: record.width,
    height: record.height,
    topDown: record.topDown,
    bitsPerPixel: record.bitsPerPixel,
    compression: record.compression,
    compressionName: compressionName(record.compression, record.infoHeaderSize),
    infoHeaderSize: record.infoHeaderSize,
    xPixelsPerMetre: record.xPixelsPerMetre,
    yPixelsPerMetre: record.yPixelsPerMetre,
    palette: paletteOf(record.palette),
    masks: { red, green, blue, alpha },
    hasAlpha: record.hasAlpha,
    colorSpace: colorSpaceName(record.colorSpace),
    colorSpaceCode: record.colorSpace,
    profileOffset: record.profileOffset,
    profileSize: record.profileSize,
  };
}

module.exports = { descriptionOf };
