'use strict';
// The files other than tavbmp's own depths: palette indices with their
// palette at 1, 2, 4 and 8 bits, plain and run-length coded, and 16-bit
// files of 5-6-5 and 5-5-5 colour; what encode and write make of them, and
// what decode gives back.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');
const { pathToFileURL } = require('node:url');
const tavbmp = require('..');
const { gradient } = require('./support/images.js');

let folder;
test.before(() => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tavbmp-node-formats-'));
});
test.after(() => fs.rmSync(folder, { recursive: true, force: true }));

// A palette of `entries` colours, each channel apart from the others.
function paletteOf(entries) {
  return Array.from({ length: entries }, (_, k) => [(k * 37 + 5) & 0xff, (k * 11) & 0xff, 255 - k]);
}

// Indices with runs (4 pixels of one index) and stretches that change at
// every pixel, both within a palette of `entries`.
function indicesOf(width, height, entries) {
  const data = Buffer.alloc(width * height);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      data[y * width + x] = (x < width / 2 ? (x >> 2) + y : x * 3 + y) % entries;
    }
  }
  return data;
}

test('indices at each depth, plain and run-length coded: decode in \'index\' gives them and the palette back', async () => {
  const cases = [];
  for (const bits of [1, 2, 4, 8]) {
    for (const rle of bits >= 4 ? [false, true] : [false]) {
      // A full palette, and a short one (the file holds exactly its entries).
      for (const entries of [...new Set([2 ** bits, Math.max(2, 2 ** bits - 3)])]) {
        cases.push({ bits, rle, entries });
      }
    }
  }
  for (const { bits, rle, entries } of cases) {
    for (const [width, height] of [[1, 1], [3, 2], [17, 5], [300, 2], [1, 40]]) {
      const data = indicesOf(width, height, entries);
      const info = { width, height, channels: 1, layout: 'index', palette: paletteOf(entries) };
      const options = { bitsPerPixel: bits, rle };
      const name = `${bits} bits, ${entries} entries, rle ${rle}, ${width} x ${height}`;
      const bytes = tavbmp.encodeSync(data, info, options);
      assert.ok(bytes.equals(await tavbmp.encode(data, info, options)), `${name}: encode and encodeSync agree`);
      const back = tavbmp.decodeSync(bytes, { layout: 'index' });
      assert.deepEqual(back.info, { ...info, bitsPerPixel: bits, dpi: 95 }, name);
      assert.ok(back.data.equals(data), name);
      const described = tavbmp.describeSync(bytes);
      assert.equal(described.compressionName, rle ? `rle${bits}` : 'none', name);
      // The colours are the palette's: its bytes went into the file in their order.
      const rgb = tavbmp.decodeSync(bytes).data;
      assert.ok(rgb.equals(Buffer.from([...data].flatMap((index) => info.palette[index]))), `${name}: colours`);
    }
  }
});

test('the depth a palette gets unless told: the smallest of 1, 4 and 8 bits (4 and 8 run-length coded) that holds it', () => {
  const data = Buffer.from([0, 1, 1, 0]);
  const cases = [
    [2, false, 1], [3, false, 4], [16, false, 4], [17, false, 8], [256, false, 8],
    [2, true, 4], [16, true, 4], [17, true, 8],
  ];
  for (const [entries, rle, bits] of cases) {
    const bytes = tavbmp.encodeSync(data, { width: 2, height: 2, channels: 1, palette: paletteOf(entries) }, { rle });
    assert.equal(tavbmp.headerSync(bytes).bitsPerPixel, bits, `${entries} entries, rle ${rle}`);
    assert.equal(tavbmp.describeSync(bytes).palette.length, entries);
  }
});

test('indices from rows at a stride, and to a file and back (a file: URL too), with the palette', async () => {
  const width = 13;
  const data = indicesOf(width, 6, 16);
  const info = { width, height: 6, channels: 1, palette: paletteOf(16) };
  const stride = 20;
  const padded = Buffer.alloc(5 * stride + width, 0xff); // 255: past the palette, never read
  for (let y = 0; y < 6; y += 1) {
    data.copy(padded, y * stride, y * width, (y + 1) * width);
  }
  const tight = tavbmp.encodeSync(data, info, { rle: true });
  assert.ok(tavbmp.encodeSync(padded, info, { rle: true, stride }).equals(tight));
  const file = path.join(folder, 'indices.bmp');
  tavbmp.writeSync(file, padded, info, { rle: true, stride });
  assert.ok(fs.readFileSync(file).equals(tight));
  await tavbmp.write(file, data, info, { rle: true });
  assert.ok(fs.readFileSync(file).equals(tight));
  const read = await tavbmp.read(file, { layout: 'index' });
  assert.ok(read.data.equals(data));
  assert.deepEqual(read.info.palette, info.palette);
  assert.deepEqual((await tavbmp.describe(pathToFileURL(file))).palette, info.palette);
});

// v of 8 bits stored in a field of n bits, then read back: the documented rounding.
function throughBits(value, bits) {
  const most = 2 ** bits - 1;
  const stored = Math.round((value * most) / 255);
  return Math.round((stored * 255) / most);
}

test('16 bits: each channel v comes back as round(round(v (2^n - 1) / 255) 255 / (2^n - 1)), from every colour layout', async () => {
  // Every value in each channel: red rises, green falls, blue jumps.
  const width = 256;
  const rgb = Buffer.alloc(width * 3);
  for (let x = 0; x < width; x += 1) {
    rgb.set([x, 255 - x, (x * 7) & 0xff], x * 3);
  }
  const fields = { 16: [5, 6, 5], 15: [5, 5, 5] };
  const files = {
    16: { compression: 3, compressionName: 'bitfields', masks: { red: 0xf800, green: 0x07e0, blue: 0x001f, alpha: 0 } },
    15: { compression: 0, compressionName: 'none', masks: { red: 0x7c00, green: 0x03e0, blue: 0x001f, alpha: 0 } },
  };
  const pixels = (layout) => {
    const channels = { rgb: [0, 1, 2], bgr: [2, 1, 0], rgba: [0, 1, 2, 'alpha'], bgra: [2, 1, 0, 'alpha'] }[layout];
    return Buffer.from(Array.from({ length: width }, (_, x) =>
      channels.map((c) => (c === 'alpha' ? x & 0x0f : rgb[x * 3 + c]))).flat());
  };
  for (const bitsPerPixel of [16, 15]) {
    const expected = Buffer.from([...rgb].map((value, k) => throughBits(value, fields[bitsPerPixel][k % 3])));
    for (const layout of ['rgb', 'bgr', 'rgba', 'bgra']) {
      const info = { width, height: 1, channels: layout.length, layout };
      const bytes = await tavbmp.encode(pixels(layout), info, { bitsPerPixel });
      const name = `${layout} at ${bitsPerPixel}`;
      assert.ok(tavbmp.decodeSync(bytes).data.equals(expected), name);
      // Alpha is dropped: the file holds none.
      assert.ok(tavbmp.decodeSync(bytes, { layout: 'rgba' }).data.every((value, k) => k % 4 !== 3 || value === 255), name);
      const { bitsPerPixel: depth, compression, compressionName, masks, hasAlpha } = tavbmp.describeSync(bytes);
      assert.deepEqual({ depth, compression, compressionName, masks, hasAlpha }, { depth: 16, ...files[bitsPerPixel], hasAlpha: false }, name);
    }
    // Grey: each of red, green and blue is the grey value.
    const grey = Buffer.from(Array.from({ length: width }, (_, x) => x));
    const bytes = tavbmp.encodeSync(grey, { width, height: 1, channels: 1 }, { bitsPerPixel });
    const [red, green, blue] = fields[bitsPerPixel];
    const expectedGrey = [...grey].flatMap((value) => [throughBits(value, red), throughBits(value, green), throughBits(value, blue)]);
    assert.deepEqual([...tavbmp.decodeSync(bytes).data], expectedGrey, `gray at ${bitsPerPixel}`);
  }
  // A layout's own depth asked for is the file it makes anyway.
  const { data, info } = gradient(5, 3, 'rgb');
  assert.ok(tavbmp.encodeSync(data, info, { bitsPerPixel: 24 }).equals(tavbmp.encodeSync(data, info)));
});
