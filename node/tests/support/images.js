'use strict';
// Small images made in the tests: raw pixels whose every byte depends on its
// row, column and channel, so that a row or channel out of place shows.

const CHANNELS_OF = { gray: 1, rgb: 3, bgr: 3, rgba: 4, bgra: 4 };

// { data, info } of width x height pixels of `channels` bytes (or of a layout's).
function gradient(width, height, channelsOrLayout, seed = 0) {
  const channels = typeof channelsOrLayout === 'string' ? CHANNELS_OF[channelsOrLayout] : channelsOrLayout;
  const data = Buffer.alloc(width * height * channels);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      for (let c = 0; c < channels; c += 1) {
        data[(y * width + x) * channels + c] = (x * 7 + y * 13 + c * 61 + seed * 29 + ((x * y) >> 3)) & 0xff;
      }
    }
  }
  const info = { width, height, channels };
  if (typeof channelsOrLayout === 'string') {
    info.layout = channelsOrLayout;
  }
  return { data, info };
}

module.exports = { CHANNELS_OF, gradient };
