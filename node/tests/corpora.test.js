'use strict';
// Both corpora, file by file and layout by layout: the package gives the
// status, size and bytes that a C host gets from read_BMP_image_mem, and the
// record read_BMP_image_header_mem fills; the file readers and the
// asynchronous forms give what decodeSync gives.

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
const CHANNELS = { gray: 1, bgr: 3, rgb: 3, bgra: 4, rgba: 4 };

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

// The differences between a call's outcome and the C host's, as text.
function differences(got, expected, header, layout) {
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
    for (const file of files) {
      const bytes = fs.readFileSync(file);
      const { header, layouts } = results.get(file);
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
        for (const difference of differences(got, layouts[layout], header, layout)) {
          wrong.push(`${file}: ${name}: ${difference}`);
        }
      }
      decoded += layouts.rgb.status === 0 ? 1 : 0;
      const headers = [await settled(tavbmp.header(file)), await settled(Promise.resolve().then(() => tavbmp.headerSync(bytes)))];
      for (const got of headers) {
        for (const difference of headerDifferences(got, header)) {
          wrong.push(`${file}: ${difference}`);
        }
      }
    }
    assert.deepEqual(wrong, []);
    assert.ok(decoded > files.length / 2, `only ${decoded} of ${files.length} files decoded`);
  });
}
