'use strict';
// The TypeScript examples of examples/node and the declarations' own checks
// (tests/types) compiled with tsc --strict in a project that installs the
// package as users do, then the examples run: a BMP file to a PNG thumbnail,
// an image sharp reads to a BMP file and to a 1-bit palette file, each result
// checked through sharp.

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const sharp = require('sharp');
const tavbmp = require('..');
const { typescriptProject } = require('./support/typescript_project.js');
const { gradient } = require('./support/images.js');

let project;
test.before(() => {
  try {
    project = typescriptProject();
  } catch (error) {
    throw new Error(`tsc --strict fails on the examples or the declarations:\n${error.stdout}${error.stderr}`);
  }
});
test.after(() => fs.rmSync(project, { recursive: true, force: true }));

function runExample(name, ...args) {
  return execFileSync(process.execPath, [path.join(project, 'out', 'examples', name), ...args], {
    cwd: project,
    encoding: 'utf8',
    stdio: 'pipe',
  });
}

test('bmp_thumbnail: a 300 x 200 BMP with alpha becomes a PNG whose pixels sharp scales from the same raw pixels', async () => {
  const image = gradient(300, 200, 4);
  const source = path.join(project, 'source.bmp');
  tavbmp.writeSync(source, image.data, image.info);
  const target = path.join(project, 'thumbnail.png');
  runExample('bmp_thumbnail.mjs', source, target, '64');
  const got = await sharp(target).raw().toBuffer({ resolveWithObject: true });
  const expected = await sharp(image.data, { raw: image.info })
    .resize(64, 64, { fit: 'inside', withoutEnlargement: true })
    .raw()
    .toBuffer({ resolveWithObject: true });
  assert.deepEqual([got.info.width, got.info.height, got.info.channels], [64, 43, 4]);
  assert.ok(got.data.equals(expected.data));
});

test('bmp_thumbnail: a file that is not a BMP fails with the reason and status 1', () => {
  const source = path.join(project, 'not.bmp');
  fs.writeFileSync(source, 'GIF89a');
  assert.throws(() => runExample('bmp_thumbnail.mjs', source, path.join(project, 'x.png')), (error) => {
    assert.equal(error.status, 1);
    assert.match(error.stderr, /ERR_BMP_FORMAT|not a BMP file/);
    return true;
  });
});

test('image_to_bmp: PNGs of 1, 2, 3 and 4 channels become BMP files holding sharp\'s raw pixels', async () => {
  const cases = [
    { channels: 1, bitsPerPixel: 8, layoutChannels: 1 },
    { channels: 2, bitsPerPixel: 32, layoutChannels: 4 }, // grey with alpha: saved as RGBA
    { channels: 3, bitsPerPixel: 24, layoutChannels: 3 },
    { channels: 4, bitsPerPixel: 32, layoutChannels: 4 },
  ];
  for (const { channels, bitsPerPixel, layoutChannels } of cases) {
    const source = path.join(project, `source-${channels}.png`);
    const image = gradient(37, 23, channels);
    // sharp stores a density with an sRGB profile only: the grey files have
    // none, and the example stamps 96 dpi (95 read back).
    const png = sharp(image.data, { raw: image.info });
    if (channels <= 2) {
      await png.toColourspace('b-w').png().toFile(source);
    } else {
      await png.withMetadata({ density: 300 }).png().toFile(source);
    }
    const target = path.join(project, `target-${channels}.bmp`);
    runExample('image_to_bmp.mjs', source, target);
    const facts = tavbmp.headerSync(target);
    const dpi = channels <= 2 ? 95 : 299;
    assert.deepEqual(facts, { width: 37, height: 23, bitsPerPixel, dpi, topDown: false }, `${channels} channels`);
    const layout = { 1: 'gray', 3: 'rgb', 4: 'rgba' }[layoutChannels];
    const decoded = tavbmp.readSync(target, { layout });
    const pipeline = sharp(source);
    const raw = await (channels === 1 ? pipeline.toColourspace('b-w') : pipeline).raw().toBuffer();
    assert.ok(decoded.data.equals(raw), `${channels} channels: the BMP holds sharp's pixels`);
  }
});

test('image_to_1bit: a PNG with alpha becomes a 1-bit file of black and white, thresholded as sharp thresholds it', async () => {
  // Opaque on the left; transparent on the right, which flattens to white.
  const image = gradient(45, 17, 4);
  for (let pixel = 0; pixel < 45 * 17; pixel += 1) {
    image.data[pixel * 4 + 3] = pixel % 45 < 30 ? 255 : 0;
  }
  const source = path.join(project, 'source-alpha.png');
  await sharp(image.data, { raw: image.info }).png().toFile(source);
  const target = path.join(project, 'one-bit.bmp');
  runExample('image_to_1bit.mjs', source, target, '100');
  const { data, info } = tavbmp.readSync(target, { layout: 'index' });
  assert.deepEqual(info, { width: 45, height: 17, channels: 1, layout: 'index', bitsPerPixel: 1, dpi: 95, palette: [[0, 0, 0], [255, 255, 255]] });
  const thresholded = await sharp(source).flatten({ background: '#ffffff' }).threshold(100).toColourspace('b-w').raw().toBuffer();
  assert.ok(data.equals(thresholded.map((value) => value / 255)));
  assert.ok(data.includes(0) && data.includes(1), 'both colours are there');
});
