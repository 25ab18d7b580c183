#!/usr/bin/env node
// The Node.js package's benchmark (docs/performance.md):
//  1. decodeSync and encodeSync against a C host doing the same work with a
//     fresh buffer each time (bench/c_host.c: malloc, read_BMP_image_mem or
//     save_BMP_image_mem, free), on an A4 page at 300 dpi and an 8000 x 6000
//     image, into 'rgb' and 'rgba', and an 8-bit palette file's indices with
//     their palette ('index': read_BMP_description_mem, save_BMP_indexed_mem);
//  2. what the asynchronous forms add to a call;
//  3. 64 files of 1024 x 768 decoded at once against one at a time;
//  4. the JavaScript BMP modules (bmp-js, bmp-ts, decode-bmp, fast-bmp,
//     @jimp/js-bmp), each decoding to its own output and encoding 24-bit files;
//  5. which files of ../shared/bmpsuite each of them opens (full run only).
// Every result is checked (tavbmp's against the C host's, byte for byte; a
// peer's pixels against tavbmp's, noted); no time is asserted.
//
// Usage: node bench/bench.mjs [--short] [--rounds N] [--no-survey | --survey-only]
//                             [--cpu-time] [--parts 1,4]
//   --short   small images, 3 rounds, no survey: seconds (tests/run_all.sh)
//   --survey-only   only which files each module opens (no timing)
//   --cpu-time      the synchronous calls (parts 1 and 4) and the C host timed
//                   by processor time: on a machine shared with other jobs, the
//                   time spent waiting for a processor is noise
//   --parts         the timed parts to run (default 1,2,3,4)
// The C host is built against TAVBMP_LIBRARY or the checkout's build/libtavbmp.so.1.

import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { Worker } from 'node:worker_threads';
import { cHost } from './c_host.mjs';
import { loadPeers } from './peers.mjs';
import { median, quantile, repsFor, rounds, timeAsync, timeSync } from './timing.mjs';

const require = createRequire(import.meta.url);
const tavbmp = require('..');
const { CORPORA, corpusFiles } = require('../tests/support/corpora.js');

const argv = process.argv.slice(2);
const SHORT = argv.includes('--short');
const ROUNDS = Number(argv[argv.indexOf('--rounds') + 1]) || (SHORT ? 3 : 11);
const SURVEY_ONLY = argv.includes('--survey-only');
const SURVEY = SURVEY_ONLY || (!SHORT && !argv.includes('--no-survey'));
// Milliseconds each contender runs in a round.
const BUDGET = SHORT ? 20 : 300;
const LAYOUT_CODES = { gray: 1, bgr: 2, rgb: 3, bgra: 4, rgba: 5, index: 6 };

const IMAGES = SHORT
  ? [{ name: '320 x 240', width: 320, height: 240 }, { name: '640 x 480', width: 640, height: 480 }]
  : [{ name: 'A4 300 dpi', width: 2480, height: 3508 }, { name: '8000 x 6000', width: 8000, height: 6000 }];
const THROUGHPUT = SHORT ? { count: 64, width: 256, height: 192 } : { count: 64, width: 1024, height: 768 };

let failed = false;
function check(condition, what) {
  if (!condition) {
    console.error(`CHECK FAILED: ${what}`);
    failed = true;
  }
}

const folder = fs.mkdtempSync(path.join(fs.existsSync('/dev/shm') ? '/dev/shm' : os.tmpdir(), 'tavbmp-node-bench-'));
process.on('exit', () => fs.rmSync(folder, { recursive: true, force: true }));

// Pixels of every byte value in a pattern that repeats every 7919 bytes (a
// prime: no row lines up with it), shifted by `seed`.
function pixels(width, height, channels, seed = 0) {
  const pattern = Buffer.alloc(7919);
  for (let k = 0; k < pattern.length; k += 1) {
    pattern[k] = (k * 131 + seed * 71 + (k >> 5)) & 0xff;
  }
  return { data: Buffer.alloc(width * height * channels).fill(pattern), info: { width, height, channels } };
}

function bmpFile(name, width, height, channels, seed = 0) {
  const { data, info } = pixels(width, height, channels, seed);
  const file = path.join(folder, `${name}.bmp`);
  tavbmp.writeSync(file, data, info);
  return file;
}

// An 8-bit palette file of 256 entries.
function paletteFile(name, width, height) {
  const { data, info } = pixels(width, height, 1);
  const palette = Array.from({ length: 256 }, (_, k) => [k, (k * 7) & 0xff, 255 - k]);
  const file = path.join(folder, `${name}.bmp`);
  tavbmp.writeSync(file, data, { ...info, palette }, { bitsPerPixel: 8 });
  return file;
}

const ms = (value) => (value >= 100 ? value.toFixed(0) : value >= 10 ? value.toFixed(1) : value.toFixed(3));
const ratioText = ({ median: middle, low, high }) => `${middle.toFixed(2)} (${low.toFixed(2)}-${high.toFixed(2)})`;

function table(title, header, rows) {
  console.log(`\n${title}\n`);
  console.log(`| ${header.join(' | ')} |`);
  console.log(`|${header.map(() => '---').join('|')}|`);
  for (const row of rows) {
    console.log(`| ${row.join(' | ')} |`);
  }
}

function describeMachine() {
  const cpus = os.cpus();
  console.log(`# tavbmp ${tavbmp.version} for Node.js ${process.version} (${process.platform} ${process.arch})`);
  console.log(`${cpus.length} x ${cpus[0]?.model ?? 'unknown processor'}; load average ${os.loadavg().map((v) => v.toFixed(1)).join(' ')}`);
  console.log(`libuv thread pool: ${process.env.UV_THREADPOOL_SIZE ?? 4} threads; ${ROUNDS} rounds; files in ${folder}` +
    `${argv.includes('--cpu-time') ? '; synchronous calls timed by processor time' : ''}`);
}

// 1. decodeSync and encodeSync against the C host.
async function againstCHost(host) {
  const rows = [];
  for (const image of IMAGES) {
    const colour = bmpFile(`host-${image.width}x${image.height}`, image.width, image.height, 3);
    const palette = paletteFile(`host-${image.width}x${image.height}-8`, image.width, image.height);
    for (const [layout, file] of [['rgb', colour], ['rgba', colour], ['index', palette]]) {
      const bytes = fs.readFileSync(file);
      const code = LAYOUT_CODES[layout];
      const out = path.join(folder, 'host-out');
      host('decode', file, code, 1, out);
      const decoded = tavbmp.decodeSync(bytes, { layout });
      check(decoded.data.equals(fs.readFileSync(out)), `decodeSync ${image.name} ${layout}: the C host's pixels`);
      let reps = repsFor(median(timeSync(() => tavbmp.decodeSync(bytes, { layout }), 2)), BUDGET, 1000, 3);
      const decoding = await rounds({
        'C host': async () => median(host('decode', file, code, reps)),
        tavbmp: async () => median(timeSync(() => tavbmp.decodeSync(bytes, { layout }), reps)),
      }, ROUNDS, 'C host');
      rows.push([image.name, 'decodeSync', layout, ms(decoding['C host'].ms), ms(decoding.tavbmp.ms),
        ratioText(decoding.tavbmp.ratio), '1.15']);

      host('encode', file, code, 1, out);
      const { data, info } = decoded;
      check(tavbmp.encodeSync(data, info).equals(fs.readFileSync(out)), `encodeSync ${image.name} ${layout}: the C host's bytes`);
      reps = repsFor(median(timeSync(() => tavbmp.encodeSync(data, info), 2)), BUDGET, 1000, 3);
      const encoding = await rounds({
        'C host': async () => median(host('encode', file, code, reps)),
        tavbmp: async () => median(timeSync(() => tavbmp.encodeSync(data, info), reps)),
      }, ROUNDS, 'C host');
      rows.push([image.name, 'encodeSync', layout, ms(encoding['C host'].ms), ms(encoding.tavbmp.ms),
        ratioText(encoding.tavbmp.ratio), '1.15']);
    }
  }
  table('decodeSync and encodeSync against a C host (malloc, the library call, free), 24-bit files; 8-bit palette files in \'index\'',
    ['image', 'call', 'layout', 'C host ms', 'tavbmp ms', 'tavbmp / C host (quartiles)', 'goal'], rows);
}

// The median over rounds of each round's difference, in microseconds.
function addedMicroseconds(results, form, syncForm) {
  return median(results[form].times.map((time, k) => (time - results[syncForm].times[k]) * 1000));
}

// 2. What the asynchronous forms add to a call, awaited one after another.
async function asyncOverhead() {
  const rows = [];
  const sizes = [{ name: '16 x 16', width: 16, height: 16 }, { name: '1024 x 768', width: 1024, height: 768 }, IMAGES[0]];
  for (const size of sizes) {
    const file = bmpFile(`async-${size.width}x${size.height}`, size.width, size.height, 3);
    const bytes = fs.readFileSync(file);
    const { data, info } = tavbmp.decodeSync(bytes);
    const pairs = [
      ['decode', () => tavbmp.decodeSync(bytes), () => tavbmp.decode(bytes)],
      ['read', () => tavbmp.readSync(file), () => tavbmp.read(file)],
      ['encode', () => tavbmp.encodeSync(data, info), () => tavbmp.encode(data, info)],
    ];
    for (const [name, syncCall, asyncCall] of pairs) {
      check((await asyncCall()).length === syncCall().length || (await asyncCall()).data?.equals(syncCall().data),
        `${name} and ${name}Sync agree`);
      const reps = repsFor(median(timeSync(syncCall, 3)), BUDGET, 1000, 3);
      const results = await rounds({
        sync: async () => median(timeSync(syncCall, reps)),
        async: async () => median(await timeAsync(asyncCall, reps)),
      }, ROUNDS, 'sync');
      rows.push([size.name, name, ms(results.sync.ms), ms(results.async.ms),
        addedMicroseconds(results, 'async', 'sync').toFixed(0), '50']);
    }
  }
  table('What the asynchronous forms add to a call (awaited one after another; 24-bit files, RGB)',
    ['image', 'call', 'Sync ms', 'async ms', 'added µs (median of rounds)', 'goal µs'], rows);
}

// 3. Many files at once against one at a time.
async function throughput() {
  const { count, width, height } = THROUGHPUT;
  const files = Array.from({ length: count }, (_, k) => bmpFile(`many-${k}`, width, height, 3, k));
  const contents = files.map((file) => fs.readFileSync(file));
  const expected = contents.map((bytes) => tavbmp.decodeSync(bytes).data);
  const rows = [];
  for (const [name, call] of [['read', (k) => tavbmp.read(files[k])], ['decode', (k) => tavbmp.decode(contents[k])]]) {
    const all = await Promise.all(files.map((_, k) => call(k)));
    check(all.every((image, k) => image.data.equals(expected[k])), `${count} ${name} calls at once`);
    const results = await rounds({
      'one at a time': async () => {
        const start = process.hrtime.bigint();
        for (let k = 0; k < count; k += 1) {
          await call(k);
        }
        return Number(process.hrtime.bigint() - start) / 1e6;
      },
      'all at once': async () => {
        const start = process.hrtime.bigint();
        await Promise.all(files.map((_, k) => call(k)));
        return Number(process.hrtime.bigint() - start) / 1e6;
      },
    }, ROUNDS, 'all at once');
    const speedups = results['one at a time'].times.map((time, k) => time / results['all at once'].times[k]);
    rows.push([name, ms(results['one at a time'].ms), ms(results['all at once'].ms),
      `${median(speedups).toFixed(2)} (${quantile(speedups, 0.25).toFixed(2)}-${quantile(speedups, 0.75).toFixed(2)})`, '1.7']);
  }
  table(`${count} files of ${width} x ${height} (24-bit) decoded into RGB: one at a time against all at once, on ${os.availableParallelism?.() ?? os.cpus().length} processors`,
    ['call', 'one at a time ms', 'all at once ms', 'throughput gained (quartiles)', 'goal'], rows);
}

// 4. The JavaScript modules.
async function againstPeers(peers) {
  const { width, height } = SHORT ? IMAGES[0] : { width: 2480, height: 3508 };
  const kinds = [['24-bit', 3], ['8-bit grey palette', 1], ['32-bit with alpha', 4]];
  const decodeRows = [];
  for (const [kind, channels] of kinds) {
    const file = bmpFile(`peers-${channels}`, width, height, channels);
    const bytes = fs.readFileSync(file);
    const reference = tavbmp.decodeSync(bytes, { layout: 'rgb' }).data;
    const contenders = {};
    let reps = repsFor(median(timeSync(() => tavbmp.decodeSync(bytes, { layout: 'rgba' }), 2)), BUDGET);
    contenders.tavbmp = async () => median(timeSync(() => tavbmp.decodeSync(bytes, { layout: 'rgba' }), reps));
    const notes = {};
    for (const [name, peer] of Object.entries(peers)) {
      try {
        const image = peer.decode(bytes);
        const rgb = peer.rgb(image);
        notes[name] = rgb === undefined || rgb.equals(reference) ? '' : ' (other pixels)';
      } catch (error) {
        notes[name] = null;
        continue;
      }
      const peerReps = repsFor(median(timeSync(() => peer.decode(bytes), 1)), BUDGET, 50);
      contenders[name] = async () => median(timeSync(() => peer.decode(bytes), peerReps));
    }
    const results = await rounds(contenders, ROUNDS, 'tavbmp');
    decodeRows.push([kind, ms(results.tavbmp.ms), ...Object.keys(peers).map((name) =>
      notes[name] === null ? 'does not open' : `${ms(results[name].ms)}, ${results[name].ratio.median.toFixed(1)}x${notes[name]}`)]);
  }
  table(`Decoding a ${width} x ${height} file (tavbmp: decodeSync into RGBA; each peer into its own output): ms, and times tavbmp's`,
    ['file', 'tavbmp ms', ...Object.entries(peers).map(([name, peer]) => `${name} ${peer.version}`)], decodeRows);

  const { data: rgba } = pixels(width, height, 4);
  const rgb = tavbmp.decodeSync(tavbmp.encodeSync(rgba, { width, height, channels: 4 }), { layout: 'rgb' }).data;
  const rgbInfo = { width, height, channels: 3 };
  const encoders = Object.entries(peers).filter(([, peer]) => peer.encode !== undefined);
  const contenders = {};
  const reps = repsFor(median(timeSync(() => tavbmp.encodeSync(rgb, rgbInfo), 2)), BUDGET);
  contenders.tavbmp = async () => median(timeSync(() => tavbmp.encodeSync(rgb, rgbInfo), reps));
  const notes = {};
  for (const [name, peer] of encoders) {
    const written = peer.encode(peer.encoderInput(rgba, width, height));
    notes[name] = tavbmp.decodeSync(written, { layout: 'rgb' }).data.equals(rgb) ? '' : ' (other pixels)';
    const inputs = Array.from({ length: peer.freshInput ? 50 : 1 }, () => peer.encoderInput(rgba, width, height));
    const peerReps = repsFor(median(timeSync(() => peer.encode(peer.encoderInput(rgba, width, height)), 1)), BUDGET, inputs.length);
    let next = 0;
    contenders[name] = async () => median(timeSync(() => peer.encode(inputs[next++ % inputs.length]), peerReps));
  }
  const results = await rounds(contenders, ROUNDS, 'tavbmp');
  table(`Encoding ${width} x ${height} pixels as a 24-bit file (tavbmp: encodeSync of RGB rows; each peer from its own input): ms, and times tavbmp's`,
    ['tavbmp ms', ...encoders.map(([name, peer]) => `${name} ${peer.version}`)],
    [[ms(results.tavbmp.ms), ...encoders.map(([name]) => `${ms(results[name].ms)}, ${results[name].ratio.median.toFixed(1)}x${notes[name]}`)]]);
}

// 5. Which files of the BMP Suite each module opens, and with which pixels.
async function survey(peers) {
  const { files, missing } = corpusFiles('bmpsuite');
  if (missing !== undefined) {
    console.log(`\n${missing}`);
    return;
  }
  const folders = ['g', 'q', 'b'];
  const byFolder = (file) => path.relative(CORPORA.bmpsuite, file).split(path.sep)[0];
  const expected = new Map();
  for (const file of files) {
    try {
      expected.set(file, tavbmp.readSync(file, { layout: 'rgb', maxPixels: 2 ** 24 }));
    } catch {
      expected.set(file, undefined);
    }
  }
  const rows = [['tavbmp', ...folders.map((name) => {
    const inFolder = files.filter((file) => byFolder(file) === name);
    return `${inFolder.filter((file) => expected.get(file) !== undefined).length} of ${inFolder.length}`;
  }), '']];
  const failures = {};
  for (const name of Object.keys(peers)) {
    const outcomes = await surveyPeer(name, files);
    const counts = folders.map((folderName) => {
      const inFolder = files.filter((file) => byFolder(file) === folderName);
      const opened = inFolder.filter((file) => outcomes.get(file).opened);
      const same = opened.filter((file) => {
        const mine = expected.get(file);
        return mine !== undefined && outcomes.get(file).rgb !== undefined && Buffer.from(outcomes.get(file).rgb).equals(mine.data);
      });
      return `${opened.length} (${same.length} as tavbmp)`;
    });
    failures[name] = files.filter((file) => byFolder(file) === 'g' && !outcomes.get(file).opened)
      .map((file) => path.basename(file, '.bmp'));
    const hung = files.filter((file) => outcomes.get(file).hung).map((file) => path.relative(CORPORA.bmpsuite, file));
    rows.push([name, ...counts, hung.length ? `stopped after 10 s: ${hung.join(', ')}` : '']);
  }
  table('Files of ../shared/bmpsuite each module opens (no exception, the image\'s size): g/ good, q/ questionable, b/ bad; in brackets those whose pixels are tavbmp\'s',
    ['module', 'g/', 'q/', 'b/ (opened)', 'notes'], rows);
  console.log('\nFiles of g/ each module does not open:\n');
  for (const [name, names] of Object.entries(failures)) {
    console.log(`- ${name}: ${names.length ? names.join(', ') : 'none'}`);
  }
}

// Sends a peer the files one by one in a worker thread, which is ended and
// started again when a file takes more than 10 seconds.
async function surveyPeer(name, files) {
  const outcomes = new Map();
  let worker;
  const start = () => new Promise((resolve) => {
    worker = new Worker(new URL('survey_worker.mjs', import.meta.url), { workerData: { peer: name }, resourceLimits: { maxOldGenerationSizeMb: 4096 } });
    worker.once('message', resolve);
  });
  await start();
  for (const file of files) {
    const outcome = await new Promise((resolve) => {
      const settle = (result) => {
        clearTimeout(timer);
        worker.off('message', settle);
        worker.off('error', failed);
        resolve(result);
      };
      const failed = (error) => settle({ opened: false, error: String(error) });
      const timer = setTimeout(() => settle({ opened: false, hung: true }), 10000);
      worker.on('message', settle);
      worker.on('error', failed);
      worker.postMessage(file);
    });
    outcomes.set(file, outcome);
    if (outcome.hung || outcome.error?.startsWith('Error: ')) {
      await worker.terminate();
      await start();
    }
  }
  await worker.terminate();
  return outcomes;
}

describeMachine();
const peers = await loadPeers();
const PARTS = argv.includes('--parts') ? argv[argv.indexOf('--parts') + 1].split(',') : ['1', '2', '3', '4'];
if (!SURVEY_ONLY) {
  if (PARTS.includes('1')) await againstCHost(cHost());
  if (PARTS.includes('2')) await asyncOverhead();
  if (PARTS.includes('3')) await throughput();
  if (PARTS.includes('4')) await againstPeers(peers);
}
if (SURVEY) {
  await survey(peers);
}
if (failed) {
  console.error('\nbench: a result was wrong (see CHECK FAILED above)');
  process.exit(1);
}
console.log('\nbench: every result checked');
