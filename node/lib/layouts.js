'use strict';
// The pixel layouts: their names in options and results, the library's
// BMP_LAYOUT_ codes and the bytes a pixel takes.

const LAYOUTS = Object.freeze({
  gray: Object.freeze({ code: 1, channels: 1 }),
  bgr: Object.freeze({ code: 2, channels: 3 }),
  rgb: Object.freeze({ code: 3, channels: 3 }),
  bgra: Object.freeze({ code: 4, channels: 4 }),
  rgba: Object.freeze({ code: 5, channels: 4 }),
  // A palette file's indices, a byte a pixel, with the palette beside them.
  index: Object.freeze({ code: 6, channels: 1 }),
});

const LAYOUT_NAMES = Object.freeze(['rgb', 'bgr', 'rgba', 'bgra', 'gray', 'index']);

// The layout encode() takes for a channel count when info.layout is absent,
// and the ones it accepts.
const LAYOUTS_OF_CHANNELS = Object.freeze({
  1: Object.freeze(['gray', 'index']),
  3: Object.freeze(['rgb', 'bgr']),
  4: Object.freeze(['rgba', 'bgra']),
});

module.exports = { LAYOUTS, LAYOUT_NAMES, LAYOUTS_OF_CHANNELS };
