// The JavaScript BMP modules, each decoding to its own output and encoding
// 24-bit files from its own input, as their users call them; and each one's
// pixels as red, green, blue bytes, to check against tavbmp's (never timed).

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

// Read where npm put it: not every module exports its package.json.
function versionOf(name) {
  return JSON.parse(readFileSync(new URL(`../node_modules/${name}/package.json`, import.meta.url))).version;
}

function rgbFrom(data, width, height, step, red, green, blue) {
  const rgb = Buffer.alloc(width * height * 3);
  for (let k = 0, at = 0; k < width * height; k += 1, at += step) {
    rgb[k * 3] = data[at + red];
    rgb[k * 3 + 1] = data[at + green];
    rgb[k * 3 + 2] = data[at + blue];
  }
  return rgb;
}

// ABGR pixels, as bmp-js and bmp-ts take them, from RGBA rows.
function abgrOf(rgba) {
  const abgr = Buffer.alloc(rgba.length);
  for (let k = 0; k < rgba.length; k += 4) {
    abgr[k] = rgba[k + 3];
    abgr[k + 1] = rgba[k + 2];
    abgr[k + 2] = rgba[k + 1];
    abgr[k + 3] = rgba[k];
  }
  return abgr;
}

export async function loadPeers() {
  const peers = {};
  const bmpJs = require('bmp-js');
  peers['bmp-js'] = {
    version: versionOf('bmp-js'),
    decode: (bytes) => bmpJs.decode(bytes),
    rgb: (image) => rgbFrom(image.data, image.width, image.height, 4, 3, 2, 1),
    // 24-bit files from ABGR pixels.
    encoderInput: (rgba, width, height) => ({ data: abgrOf(rgba), width, height }),
    encode: (input) => bmpJs.encode(input).data,
  };
  const bmpTs = await import('bmp-ts');
  peers['bmp-ts'] = {
    version: versionOf('bmp-ts'),
    decode: (bytes) => bmpTs.decode(bytes),
    rgb: (image) => rgbFrom(image.data, image.width, image.height, 4, 3, 2, 1),
    encoderInput: (rgba, width, height) => ({ data: abgrOf(rgba), width, height, bitPP: 24 }),
    encode: (input) => bmpTs.encode(input).data,
  };
  const decodeBmp = require('decode-bmp');
  peers['decode-bmp'] = {
    version: versionOf('decode-bmp'),
    decode: (bytes) => decodeBmp(bytes),
    rgb: (image) => rgbFrom(image.data, image.width, image.height, 4, 0, 1, 2),
  };
  const fastBmp = await import('fast-bmp');
  peers['fast-bmp'] = {
    version: versionOf('fast-bmp'),
    decode: (bytes) => fastBmp.decode(bytes),
    // 1-bit images come packed, grey ones as one channel.
    rgb: (image) =>
      image.channels >= 3
        ? rgbFrom(image.data, image.width, image.height, image.channels, 0, 1, 2)
        : image.bitsPerPixel === 8
          ? rgbFrom(image.data, image.width, image.height, 1, 0, 0, 0)
          : undefined,
    encoderInput: (rgba, width, height) => ({ data: rgbFrom(rgba, width, height, 4, 0, 1, 2), width, height, channels: 3, components: 3, bitsPerPixel: 24 }),
    encode: (input) => fastBmp.encode(input),
  };
  const jimpBmp = (await import('@jimp/js-bmp')).default();
  peers['@jimp/js-bmp'] = {
    version: versionOf('@jimp/js-bmp'),
    decode: (bytes) => jimpBmp.decode(bytes),
    rgb: (image) => rgbFrom(image.data, image.width, image.height, 4, 0, 1, 2),
    // Its encoder turns the RGBA rows it is given into ABGR in place: each
    // call gets a fresh copy, made before the timing.
    encoderInput: (rgba, width, height) => ({ data: Buffer.from(rgba), width, height }),
    freshInput: true,
    encode: (input) => jimpBmp.encode(input),
  };
  return peers;
}
