'use strict';
// The addon in worker_threads: loaded in several at once, each with its own
// state, each decoding and encoding right; a worker ended with calls still
// running on the thread pool leaves the process well.

const assert = require('node:assert/strict');
const path = require('node:path');
const test = require('node:test');
const { Worker } = require('node:worker_threads');
const tavbmp = require('..');
const { CHANNELS_OF, gradient } = require('./support/images.js');

const PACKAGE = path.join(__dirname, '..');

// Each worker loads the package, encodes its own image, decodes it in every
// colour layout, synchronously and not, and sends back what it got.
const ROUND_TRIPS = `
  const { parentPort, workerData: { packageFolder, width, height, seed } } = require('node:worker_threads');
  const tavbmp = require(packageFolder);
  const data = Buffer.alloc(width * height * 4);
  for (let k = 0; k < data.length; k += 1) data[k] = (k * 31 + seed * 17) & 0xff;
  (async () => {
    const info = { width, height, channels: 4 };
    const bytes = await tavbmp.encode(data, info);
    const sync = tavbmp.decodeSync(bytes, { layout: 'rgba' }).data;
    const colourLayouts = tavbmp.LAYOUTS.filter((layout) => layout !== 'index');
    const results = await Promise.all(colourLayouts.map((layout) => tavbmp.decode(bytes, { layout })));
    parentPort.postMessage({ same: sync.equals(data), sizes: results.map((r) => r.data.length), bytes });
  })();
`;

function runWorker(source, workerData) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(source, { eval: true, workerData });
    worker.once('message', resolve);
    worker.once('error', reject);
    worker.once('exit', (code) => code !== 0 && reject(new Error(`worker exit ${code}`)));
  });
}

test('a pool of workers loads the addon at once, each decoding and encoding its own image', async () => {
  const jobs = Array.from({ length: 6 }, (_, seed) => ({ packageFolder: PACKAGE, width: 30 + seed, height: 20, seed }));
  const results = await Promise.all(jobs.map((job) => runWorker(ROUND_TRIPS, job)));
  results.forEach((result, seed) => {
    const { width, height } = jobs[seed];
    assert.equal(result.same, true, `worker ${seed}`);
    const colourLayouts = tavbmp.LAYOUTS.filter((layout) => layout !== 'index');
    assert.deepEqual(result.sizes, colourLayouts.map((layout) => width * height * CHANNELS_OF[layout]));
    // The main thread reads what each worker wrote.
    const decoded = tavbmp.decodeSync(Buffer.from(result.bytes), { layout: 'rgba' });
    assert.equal(decoded.info.width, width);
  });
});

test('workers ended with decodes in flight: the process and the other threads go on', async () => {
  const { data, info } = gradient(2000, 1500, 3);
  const bytes = tavbmp.encodeSync(data, info);
  const busy = `
    const { parentPort, workerData: { packageFolder, bytes } } = require('node:worker_threads');
    const tavbmp = require(packageFolder);
    for (let n = 0; n < 16; n += 1) tavbmp.decode(bytes, { layout: 'rgba' }).then(() => {});
    for (let n = 0; n < 4; n += 1) tavbmp.encode(Buffer.alloc(3000 * 1000 * 3), { width: 3000, height: 1000, channels: 3 });
    parentPort.postMessage('started');
  `;
  for (let round = 0; round < 4; round += 1) {
    const worker = new Worker(busy, { eval: true, workerData: { packageFolder: PACKAGE, bytes } });
    await new Promise((resolve) => worker.once('message', resolve));
    await worker.terminate();
  }
  // The main thread's calls, queued behind the ended workers' work, still come back right.
  const decoded = await tavbmp.decode(bytes);
  assert.ok(decoded.data.equals(data));
});
