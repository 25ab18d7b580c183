'use strict';
// Nothing a call takes stays behind: thousands of calls of every kind, the
// failing ones included, leave the process's memory where it was. Run in a
// process of its own with --expose-gc, so that collected Buffers are counted
// as gone.

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const test = require('node:test');

const CALLS = `
  const tavbmp = require(process.argv[1]);
  const fs = require('node:fs');
  const os = require('node:os');
  const path = require('node:path');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tavbmp-node-memory-'));
  const data = Buffer.alloc(200 * 150 * 4, 7);
  const info = { width: 200, height: 150, channels: 4 };
  const bytes = tavbmp.encodeSync(data, info);
  const file = path.join(folder, 'image.bmp');
  fs.writeFileSync(file, bytes);
  const cut = bytes.subarray(0, bytes.length - 100);
  const indexed = { width: 200, height: 150, channels: 1, palette: Array.from({ length: 16 }, (_, k) => [k, k, k]) };
  const indices = Buffer.alloc(200 * 150, 5);
  const palettes = tavbmp.encodeSync(indices, indexed, { rle: true });
  const past = Buffer.alloc(200 * 150, 200);
  const settle = (call) => { try { return Promise.resolve(call()).catch(() => {}); } catch { return undefined; } };
  async function round() {
    for (let n = 0; n < 25; n += 1) {
      settle(() => tavbmp.decodeSync(bytes, { layout: 'rgba' }));
      settle(() => tavbmp.decodeSync(cut));
      settle(() => tavbmp.decodeSync(bytes, { maxPixels: 10 }));
      settle(() => tavbmp.decodeSync(Buffer.from('not a bmp')));
      settle(() => tavbmp.readSync(file, { layout: 'gray' }));
      settle(() => tavbmp.readSync(path.join(folder, 'missing.bmp')));
      settle(() => tavbmp.encodeSync(data, info));
      settle(() => tavbmp.writeSync(path.join(folder, 'out.bmp'), data, info));
      settle(() => tavbmp.decodeSync(palettes, { layout: 'index' }));
      settle(() => tavbmp.decodeSync(bytes, { layout: 'index' }));
      settle(() => tavbmp.describeSync(palettes));
      settle(() => tavbmp.encodeSync(past, indexed));
      await Promise.all([
        settle(() => tavbmp.decode(bytes)),
        settle(() => tavbmp.decode(cut)),
        settle(() => tavbmp.read(file)),
        settle(() => tavbmp.read(folder)),
        settle(() => tavbmp.header(file)),
        settle(() => tavbmp.describe(file)),
        settle(() => tavbmp.decode(palettes, { layout: 'index' })),
        settle(() => tavbmp.encode(indices, indexed, { rle: true })),
        settle(() => tavbmp.write(path.join(folder, 'out3.bmp'), data, info, { bitsPerPixel: 15 })),
        settle(() => tavbmp.encode(data, info)),
        settle(() => tavbmp.write(path.join(folder, 'out2.bmp'), data, info)),
        settle(() => tavbmp.write(path.join(folder, 'no', 'out.bmp'), data, info)),
      ]);
    }
  }
  function resident() {
    global.gc();
    return process.memoryUsage().rss;
  }
  (async () => {
    // The allocators settle first: then the resident size wanders by some
    // megabytes either way, but does not climb.
    for (let n = 0; n < 20; n += 1) await round();
    const before = resident();
    for (let n = 0; n < 40; n += 1) await round();
    const after = resident();
    fs.rmSync(folder, { recursive: true, force: true });
    console.log(JSON.stringify({ before, after }));
  })();
`;

test('24,000 calls of every kind, failing ones included, leave the resident memory where it was', () => {
  const output = execFileSync(process.execPath, ['--expose-gc', '-e', CALLS, path.join(__dirname, '..')], {
    encoding: 'utf8',
  });
  const { before, after } = JSON.parse(output);
  // The 24,000 calls measured allocate some 2.5 GB of pixels, files and
  // copies of inputs, 30 to 160 KB at a time: one of them kept per call would
  // pass this bound many times over.
  const grown = (after - before) / 2 ** 20;
  assert.ok(grown < 32, `the resident memory grew by ${grown.toFixed(1)} MiB`);
});
