'use strict';
// Pixels through encode and back through decode, in every layout and channel
// count, from every kind of byte container, with strides, resolutions and
// files (names outside ASCII, file: URLs, files replaced whole).

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const test = require('node:test');
const tavbmp = require('..');
const { gradient } = require('./support/images.js');

const BITS = { gray: 8, rgb: 24, bgr: 24, rgba: 32, bgra: 32 };

let folder;
test.before(() => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tavbmp-node-round-'));
});
test.after(() => fs.rmSync(folder, { recursive: true, force: true }));

// The layouts of colour and grey; 'index' has its own tests (file_formats.test.js).
const COLOUR_LAYOUTS = tavbmp.LAYOUTS.filter((layout) => layout !== 'index');

test('every colour layout and size: encode, then decode in the same layout, gives every byte back', async () => {
  for (const layout of COLOUR_LAYOUTS) {
    for (const [width, height] of [[1, 1], [3, 2], [17, 5], [64, 1], [1, 40]]) {
      const { data, info } = gradient(width, height, layout);
      const bytes = tavbmp.encodeSync(data, info);
      assert.ok(bytes.equals(await tavbmp.encode(data, info)), 'encode and encodeSync agree');
      assert.deepEqual(tavbmp.headerSync(bytes), { width, height, bitsPerPixel: BITS[layout], dpi: 95, topDown: false });
      const back = tavbmp.decodeSync(bytes, { layout });
      assert.deepEqual(back.info, { ...info, layout, bitsPerPixel: BITS[layout], dpi: 95 });
      assert.ok(back.data.equals(data), `${layout} ${width} x ${height}`);
      assert.ok((await tavbmp.decode(bytes, { layout })).data.equals(data));
    }
  }
});

test('the layouts place red, green, blue, alpha and luma where their names say', () => {
  const rgba = Buffer.from([255, 128, 0, 200]);
  const bytes = tavbmp.encodeSync(rgba, { width: 1, height: 1, channels: 4 });
  const pixel = (layout) => [...tavbmp.decodeSync(bytes, { layout }).data];
  assert.deepEqual(pixel('rgba'), [255, 128, 0, 200]);
  assert.deepEqual(pixel('bgra'), [0, 128, 255, 200]);
  assert.deepEqual(pixel('rgb'), [255, 128, 0]);
  assert.deepEqual(pixel('bgr'), [0, 128, 255]);
  assert.deepEqual(pixel('gray'), [(19595 * 255 + 38470 * 128 + 7471 * 0 + 32768) >> 16]);
  // 'bgr' rows given to encode are blue first; with no layout, 3 channels are RGB.
  const bgr = tavbmp.encodeSync(Buffer.from([1, 2, 3]), { width: 1, height: 1, channels: 3, layout: 'bgr' });
  assert.deepEqual([...tavbmp.decodeSync(bgr).data], [3, 2, 1]);
});

test('the bytes of a BMP file decode from any container and any offset in it', async () => {
  const { data, info } = gradient(9, 4, 3);
  const file = tavbmp.encodeSync(data, info);
  const shared = new SharedArrayBuffer(file.length + 3);
  new Uint8Array(shared).set(file, 3);
  const inside = Buffer.concat([Buffer.from('xyz'), file, Buffer.from('tail')]);
  const containers = {
    Buffer: file,
    Uint8Array: new Uint8Array(file),
    ArrayBuffer: new Uint8Array(file).buffer,
    DataView: new DataView(inside.buffer, inside.byteOffset + 3, file.length),
    'Buffer at an offset': inside.subarray(3, 3 + file.length),
    'SharedArrayBuffer view': new Uint8Array(shared, 3),
    Uint16Array: new Uint16Array(new Uint8Array([...file, ...(file.length % 2 ? [0] : [])]).buffer),
  };
  for (const [name, container] of Object.entries(containers)) {
    assert.ok(tavbmp.decodeSync(container).data.equals(data), `decodeSync of a ${name}`);
    assert.ok((await tavbmp.decode(container)).data.equals(data), `decode of a ${name}`);
    assert.equal(tavbmp.headerSync(container).width, 9, `headerSync of a ${name}`);
  }
});

test('strides: rows read at their stride, only their pixels; padding and bytes past the last row never read', async () => {
  const { data, info } = gradient(5, 3, 4);
  const tight = tavbmp.encodeSync(data, info);
  for (const stride of [20, 21, 32, 1000]) {
    // (height - 1) strides and one row: the last row's padding is not there.
    const padded = Buffer.alloc(2 * stride + 20, 0xee);
    for (let y = 0; y < 3; y += 1) {
      data.copy(padded, y * stride, y * 20, y * 20 + 20);
    }
    assert.ok(tavbmp.encodeSync(padded, info, { stride }).equals(tight), `stride ${stride}`);
    assert.ok((await tavbmp.encode(padded, info, { stride })).equals(tight));
  }
});

test('dpi: stored in pixels per metre and read back truncated', () => {
  const { data, info } = gradient(2, 2, 1);
  for (const [dpi, back] of [[0, 0], [72, 71], [96, 95], [300, 299], [600, 599], [254, 254], [54546084, 54546083]]) {
    assert.equal(tavbmp.headerSync(tavbmp.encodeSync(data, info, { dpi })).dpi, back, `${dpi} dpi`);
  }
  const clamped = new Uint8ClampedArray(data);
  assert.ok(tavbmp.encodeSync(clamped, info).equals(tavbmp.encodeSync(data, info)), 'Uint8ClampedArray');
});

test('files: write then read, names outside ASCII, file: URLs, a longer file replaced whole', async () => {
  const { data, info } = gradient(11, 7, 'bgra');
  const expected = tavbmp.encodeSync(data, info);
  const names = ['plain.bmp', 'ünïcødé ✓ 写真.bmp', 'with space and #hash%20.bmp'];
  for (const name of names) {
    const file = path.join(folder, name);
    fs.writeFileSync(file, Buffer.alloc(expected.length * 3, 1)); // replaced whole, not overwritten in place
    tavbmp.writeSync(file, data, info);
    assert.ok(fs.readFileSync(file).equals(expected), `writeSync ${name}`);
    fs.rmSync(file);
    await tavbmp.write(pathToFileURL(file), data, info);
    assert.ok(fs.readFileSync(file).equals(expected), `write ${name} as a URL`);
    for (const source of [file, pathToFileURL(file)]) {
      assert.ok(tavbmp.readSync(source, { layout: 'bgra' }).data.equals(data), `readSync ${name}`);
      assert.ok((await tavbmp.read(source, { layout: 'bgra' })).data.equals(data), `read ${name}`);
      assert.equal((await tavbmp.header(source)).bitsPerPixel, 32);
      assert.equal(tavbmp.headerSync(source).height, 7);
    }
  }
});
