'use strict';
// The asynchronous forms: their work on the thread pool while the event loop
// runs, many at once giving each its own right pixels, and inputs changed,
// transferred or written by another thread while a call runs.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');
const { Worker } = require('node:worker_threads');
const tavbmp = require('..');
const { gradient } = require('./support/images.js');

let folder;
test.before(() => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tavbmp-node-async-'));
});
test.after(() => fs.rmSync(folder, { recursive: true, force: true }));

// Resolves with the call's result and the number of timer callbacks that ran
// before it settled: none when the call held the event loop to the end.
async function withTicks(promise) {
  let ticks = 0;
  const timer = setInterval(() => {
    ticks += 1;
  }, 1);
  try {
    return { result: await promise, ticks };
  } finally {
    clearInterval(timer);
  }
}

test('timers fire while an 8000 x 6000 file is read, decoded, encoded and written', async () => {
  const width = 8000;
  const height = 6000;
  const pattern = Buffer.from([12, 34, 56, 78, 90, 123, 145]);
  const data = Buffer.alloc(width * height * 3).fill(pattern);
  const info = { width, height, channels: 3 };
  const file = path.join(folder, 'large.bmp');
  const written = await withTicks(tavbmp.write(file, data, info));
  assert.ok(written.ticks > 0, 'write held the event loop');
  const read = await withTicks(tavbmp.read(file));
  assert.ok(read.ticks > 0, 'read held the event loop');
  assert.ok(read.result.data.equals(data));
  const encoded = await withTicks(tavbmp.encode(data, info));
  assert.ok(encoded.ticks > 0, 'encode held the event loop');
  const decoded = await withTicks(tavbmp.decode(encoded.result, { layout: 'rgba' }));
  assert.ok(decoded.ticks > 0, 'decode held the event loop');
  assert.equal(decoded.result.data.length, width * height * 4);
  assert.deepEqual([...decoded.result.data.subarray(-8)], [...data.subarray(-6, -3), 255, ...data.subarray(-3), 255]);
});

test('a thousand calls at once: decode, read, header and encode each give their own image', async () => {
  const images = [];
  for (let k = 0; k < 10; k += 1) {
    const layout = tavbmp.LAYOUTS[k % 5];
    const image = gradient(20 + k * 7, 10 + k * 3, layout, k);
    const bytes = tavbmp.encodeSync(image.data, image.info);
    const file = path.join(folder, `small-${k}.bmp`);
    fs.writeFileSync(file, bytes);
    images.push({ ...image, layout, bytes, file });
  }
  const calls = [];
  for (let n = 0; n < 1000; n += 1) {
    const { data, info, layout, bytes, file } = images[n % images.length];
    const check = (pixels) => assert.ok(pixels.equals(data), `call ${n}`);
    switch (n % 4) {
      case 0:
        calls.push(tavbmp.decode(bytes, { layout }).then((image) => check(image.data)));
        break;
      case 1:
        calls.push(tavbmp.read(file, { layout }).then((image) => check(image.data)));
        break;
      case 2:
        calls.push(tavbmp.header(file).then((facts) => assert.equal(facts.width, info.width)));
        break;
      default:
        calls.push(tavbmp.encode(data, info).then((encoded) => assert.ok(encoded.equals(bytes), `call ${n}`)));
    }
  }
  await Promise.all(calls);
});

test('the caller\'s bytes changed or transferred away during a call: the call works on what they were', async () => {
  const image = gradient(64, 48, 'rgb');
  const bytes = tavbmp.encodeSync(image.data, image.info);
  const overwritten = Buffer.from(bytes);
  const decoding = tavbmp.decode(overwritten);
  overwritten.fill(0);
  assert.ok((await decoding).data.equals(image.data));

  const transferred = new Uint8Array(bytes).buffer;
  const decodingTransferred = tavbmp.decode(transferred);
  const moved = structuredClone(transferred, { transfer: [transferred] });
  new Uint8Array(moved).fill(0xff);
  assert.equal(transferred.byteLength, 0);
  assert.ok((await decodingTransferred).data.equals(image.data));

  const pixels = Buffer.from(image.data);
  const encoding = tavbmp.encode(pixels, image.info);
  pixels.fill(7);
  assert.ok((await encoding).equals(bytes));
});

test('bytes another thread keeps changing: every call gives an image or a BMP error, never a crash', async () => {
  const image = gradient(40, 30, 'rgb');
  const file = tavbmp.encodeSync(image.data, image.info);
  const shared = new SharedArrayBuffer(file.length);
  const view = new Uint8Array(shared);
  view.set(file);
  // The worker flips bits of the headers and the pixels, and flips each back
  // a moment later, until told to stop.
  const stop = new Int32Array(new SharedArrayBuffer(4));
  const worker = new Worker(
    `const { workerData: { shared, stop } } = require('node:worker_threads');
     const bytes = new Uint8Array(shared);
     for (let n = 0; Atomics.load(stop, 0) === 0; n += 1) {
       const at = (n * 7919) % (n % 3 === 0 ? 64 : bytes.length);
       bytes[at] ^= 1 << (n % 8);
       for (let wait = 0; wait < 100; wait += 1) Atomics.load(stop, 0);
       bytes[at] ^= 1 << (n % 8);
     }`,
    { eval: true, workerData: { shared, stop } },
  );
  await new Promise((resolve) => worker.once('online', resolve));
  const outcomes = new Map();
  const count = (what) => outcomes.set(what, (outcomes.get(what) ?? 0) + 1);
  try {
    for (let n = 0; n < 400; n += 1) {
      for (const call of [() => tavbmp.decodeSync(view), () => tavbmp.decode(view), () => tavbmp.headerSync(view)]) {
        try {
          const result = await call();
          count(result.data === undefined ? 'header' : 'image');
        } catch (error) {
          assert.match(error.code, /^ERR_BMP_(FORMAT|TRUNCATED|TOO_LARGE)$/, error.stack);
          count(error.code);
        }
      }
    }
  } finally {
    Atomics.store(stop, 0, 1);
    await worker.terminate();
  }
  assert.ok(outcomes.get('image') > 0, JSON.stringify([...outcomes]));
});
