'use strict';
// Both corpora, file by file and layout by layout: the package gives the
// status, size and bytes that a C host gets from read_BMP_image_mem, the
// record read_BMP_image_header_mem fills and the description (palette
// included) read_BMP_description_mem fills; the file readers and the
// asynchronous forms give what decodeSync gives; and every palette file's
// indices, encoded with the info decode gives, plain and run-length coded,
// decode to the same indices and palette.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const test = require('node:test');
const tavbmp = require('..');
const { corpusFiles } = require('./support/corpora.js');
const { LAYOUT_ORDER, referenceResults } = require('./support/reference.js');

// The corpora's images past 16 million pixels are hostile headers in files
// of a few hundred bytes: read with this bound, they show the refusal instead
// of filling gigabytes with zeros.
const CORPUS_MAX_PIXELS = 2 ** 24;
const CHANNELS = { gray: 1, bgr: 3, rgb: 3, bgra: 4, rgba: 4, index: 1 };

// { status, width, height, data } of a call, from its result or its error:
// statuses as the reference program writes them (1: past maxPixels).
const STATUS_OF_CODE = { ERR_BMP_TRUNCATED: -2, ERR_BMP_FORMAT: -3, ERR_BMP_TOO_LARGE: 1 };

function outcomeOf(result, error) {
  if (error === undefined) {
    return { status: 0, ...result };
  }
  const status = STATUS_OF_CODE[error.code];
  if (status === undefined) {
    throw error;
  }
  return { status, ...(error.image ?? { data: undefined, info: { width: error.width, height: error.height } }) };
}

function outcome(call) {
  try {
    return outcomeOf(call());
  } catch (error) {
    return outcomeOf(undefined, error);
  }
}

async function outcomeAsync(promise) {
  try {
    return outcomeOf(await promise);
  } catch (error) {
    return outcomeOf(undefined, error);
  }
}

// The C description's palette as the package gives it: [red, green, blue].
function paletteOf(description) {
  const palette = [];
  for (let at = 0; at < description.palette.length; at += 4) {
    palette.push([description.palette[at + 2], description.palette[at + 1], description.palette[at]]);
  }
  return palette;
}

// The differences between a call's outcome and the C host's, as text.
function differences(got, expected, header, layout, palette) {
  if (got.status !== expected.status) {
    return [`status ${got.status}, the C host gets ${expected.status}`];
  }
  const found = [];
  if (got.status === 1 || got.status === 0 || got.status === -2) {
    if (got.info.width !== expected.width || got.info.height !== expected.height) {
      found.push(`${got.info.width} x ${got.info.height}, the C host gets ${expected.width} x ${expected.height}`);
    }
  }
  if (got.status === 0 || got.status === -2) {
    if (!Buffer.isBuffer(got.data) || !got.data.equals(expected.data)) {
      found.push('pixels differ from the C host\'s');
    }
    const { channels, layout: infoLayout, bitsPerPixel, dpi } = got.info;
    if (channels !== CHANNELS[layout] || infoLayout !== layout || bitsPerPixel !== header.bitsPerPixel || dpi !== header.dpi) {
      found.push(`info ${JSON.stringify(got.info)} does not describe the ${layout} image of the header ${JSON.stringify(header)}`);
    }
    if (JSON.stringify(got.info.palette) !== JSON.stringify(layout === 'index' ? palette : undefined)) {
      found.push(`info.palette ${JSON.stringify(got.info.palette)}, read_BMP_description gives ${JSON.stringify(palette)}`);
    }
  }
  return found;
}

// describe()'s result as the C description says it should be.
function describedAs(description) {
  const names = { 0: 'none', 1: 'rle8', 2: 'rle4', 3: 'bitfields', 6: 'alpha_bitfields' };
  const os2Rle24 = description.compression === 4 && description.info_header_size <= 64;
  const space = Buffer.alloc(4);
  space.writeUInt32BE(description.color_space);
  const [red, green, blue, alpha] = description.masks;
  return {
    width: description.width,
    height: description.height,
    topDown: description.top_down === 1,
    bitsPerPixel: description.bits_per_pixel,
    compression: description.compression,
    compressionName: os2Rle24 ? 'rle24' : names[description.compression],
    infoHeaderSize: description.info_header_size,
    xPixelsPerMetre: description.x_pixels_per_metre,
    yPixelsPerMetre: description.y_pixels_per_metre,
    palette: paletteOf(description),
    masks: { red, green, blue, alpha },
    hasAlpha: description.has_alpha === 1,
    colorSpace: ['sRGB', 'Win ', 'LINK', 'MBED'].includes(space.toString('latin1')) ? space.toString('latin1') : null,
    colorSpaceCode: description.color_space,
    profileOffset: description.profile_offset,
    profileSize: description.profile_size,
  };
}

function descriptionDifferences(got, description) {
  if (description.status !== 0) {
    return got.error?.code === 'ERR_BMP_FORMAT' && got.error.status === description.status
      ? []
      : [`describe: ${got.error?.code ?? 'a description'}, the C host gets ${description.status}`];
  }
  if (got.error !== undefined) {
    return [`describe: ${got.error.code}, the C host gets a description`];
  }
  const expected = describedAs(description);
  return Object.keys(expected)
    .filter((field) => JSON.stringify(got.value[field]) !== JSON.stringify(expected[field]))
    .map((field) => `describe: ${field} ${JSON.stringify(got.value[field])}, the C host gets ${JSON.stringify(expected[field])}`)
    .concat(Object.keys(got.value).length === Object.keys(expected).length ? [] : ['describe: other fields than expected']);
}

// A palette file's indices, encoded with the info decode gives (plain and
// run-length coded), decode to the same indices and palette. Files whose
// indices pass their palette cannot be saved, which the library refuses.
function indexRoundTrips(decoded) {
  const { data, info } = decoded;
  if (data.length === 0 || info.palette.length === 0 || data.some((index) => index >= info.palette.length)) {
    return [];
  }
  const found = [];
  for (const options of [undefined, { rle: true }]) {
    const back = tavbmp.decodeSync(tavbmp.encodeSync(data, info, options), { layout: 'index' });
    if (!back.data.equals(data) || JSON.stringify(back.info.palette) !== JSON.stringify(info.palette)) {
      found.push(`encoded with ${JSON.stringify(options)}, the indices or the palette come back otherwise`);
    }
  }
  return found;
}

function headerDifferences(got, expected) {
  if (expected.status !== 0) {
    return got.error?.code === 'ERR_BMP_FORMAT' && got.error.status === -3
      ? []
      : [`header: ${got.error?.code ?? JSON.stringify(got.value)}, the C host gets ${expected.status}`];
  }
  const wanted = {
    width: expected.width,
    height: Math.abs(expected.height),
    bitsPerPixel: expected.bitsPerPixel,
    dpi: expected.dpi,
    topDown: expected.height < 0,
  };
  return got.error === undefined && JSON.stringify(got.value) === JSON.stringify(wanted)
    ? []
    : [`header ${got.error?.code ?? JSON.stringify(got.value)}, the C host gets ${JSON.stringify(wanted)}`];
}

function settledSync(call) {
  try {
    return { value: call() };
  } catch (error) {
    return { error };
  }
}

async function settled(promise) {
  try {
    return { value: await promise };
  } catch (error) {
    return { error };
  }
}

for (const corpus of ['bmpsuite', 'realworld']) {
  test(`${corpus}: every file in every layout gives what read_BMP_image_mem gives a C host`, async (t) => {
    const { files, missing } = corpusFiles(corpus);
    if (missing !== undefined) {
      t.skip(missing);
      return;
    }
    const { results, missing: noLibrary } = referenceResults(files, CORPUS_MAX_PIXELS);
    if (noLibrary !== undefined) {
      t.skip(noLibrary);
      return;
    }
    const wrong = [];
    let decoded = 0;
    let indexed = 0;
    for (const file of files) {
      const bytes = fs.readFileSync(file);
      const { header, layouts, description } = results.get(file);
      const palette = paletteOf(description);
      const options = (layout) => ({ layout, maxPixels: CORPUS_MAX_PIXELS });
      const calls = LAYOUT_ORDER.map((layout) => [
        `decodeSync ${layout}`, layout, outcome(() => tavbmp.decodeSync(bytes, options(layout))),
      ]);
      // The asynchronous form and the file readers, a layout each.
      calls.push(['decode bgra', 'bgra', await outcomeAsync(tavbmp.decode(bytes.buffer.slice(
        bytes.byteOffset, bytes.byteOffset + bytes.byteLength), options('bgra')))]);
      calls.push(['readSync rgb', 'rgb', outcome(() => tavbmp.readSync(file, options('rgb')))]);
      calls.push(['read gray', 'gray', await outcomeAsync(tavbmp.read(file, options('gray')))]);
      for (const [name, layout, got] of calls) {
        for (const difference of differences(got, layouts[layout], header, layout, palette)) {
          wrong.push(`${file}: ${name}: ${difference}`);
        }
      }
      decoded += layouts.rgb.status === 0 ? 1 : 0;
      if (layouts.index.status === 0) {
        indexed += 1;
        for (const difference of indexRoundTrips(tavbmp.decodeSync(bytes, options('index')))) {
          wrong.push(`${file}: ${difference}`);
        }
      }
      const descriptions = [settledSync(() => tavbmp.describeSync(bytes)), await settled(tavbmp.describe(file))];
      for (const got of descriptions) {
        for (const difference of descriptionDifferences(got, description)) {
          wrong.push(`${file}: ${difference}`);
        }
      }
      const headers = [await settled(tavbmp.header(file)), await settled(Promise.resolve().then(() => tavbmp.headerSync(bytes)))];
      for (const got of headers) {
        for (const difference of headerDifferences(got, header)) {
          wrong.push(`${file}: ${difference}`);
        }
      }
    }
    assert.deepEqual(wrong, []);
    assert.ok(decoded > files.length / 2, `only ${decoded} of ${files.length} files decoded`);
    assert.ok(indexed > files.length / 5, `only ${indexed} of ${files.length} files decoded in 'index'`);
  });
}
