'use strict';
// sharp both ways, as its users chain them: tavbmp's { data, info } into
// sharp's raw input, and sharp's raw output into tavbmp's encode.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const sharp = require('sharp');
const tavbmp = require('..');
const { CORPORA } = require('./support/corpora.js');
const { gradient } = require('./support/images.js');

test('decode, then sharp to PNG, then sharp decoding that PNG gives the decoded pixels (a palette file\'s indices too)', async (t) => {
  const files = ['g/rgb24.bmp', 'g/pal8rle.bmp', 'g/rgb16-565.bmp', 'q/rgba32-1010102.bmp', 'g/pal1.bmp']
    .map((name) => path.join(CORPORA.bmpsuite, name));
  if (!fs.existsSync(CORPORA.bmpsuite)) {
    t.skip(`${CORPORA.bmpsuite} is missing`);
    return;
  }
  for (const file of files) {
    // Indices go to sharp as one channel, as label maps do.
    for (const layout of ['rgb', 'rgba', 'gray', ...(file.includes('pal') ? ['index'] : [])]) {
      const { data, info } = await tavbmp.read(file, { layout });
      const png = await sharp(data, { raw: info }).png().toBuffer();
      const back = await sharp(png).raw().toBuffer({ resolveWithObject: true });
      // sharp writes grey as grey and reads it back as sRGB: compare in its terms.
      const expected = info.channels === 1 ? Buffer.from([...data].flatMap((v) => [v, v, v])) : data;
      assert.equal(back.info.width, info.width, file);
      assert.ok(back.data.equals(expected), `${file} ${layout}: sharp's PNG holds other pixels`);
    }
  }
});

test('sharp\'s raw output of 1, 3 and 4 channels through encode, then decode, gives it back', async () => {
  for (const channels of [1, 3, 4]) {
    const source = gradient(53, 31, channels);
    let pipeline = sharp(source.data, { raw: source.info });
    pipeline = channels === 1 ? pipeline.toColourspace('b-w') : pipeline;
    const { data, info } = await pipeline.raw().toBuffer({ resolveWithObject: true });
    assert.equal(info.channels, channels);
    const bmp = await tavbmp.encode(data, info);
    const layout = { 1: 'gray', 3: 'rgb', 4: 'rgba' }[channels];
    const back = tavbmp.decodeSync(bmp, { layout });
    assert.deepEqual([back.info.width, back.info.height, back.info.channels], [53, 31, channels]);
    assert.ok(back.data.equals(data), `${channels} channels`);
  }
});

test('sharp refuses BMP input, which is why the package exists', async () => {
  const { data, info } = gradient(8, 8, 3);
  await assert.rejects(sharp(tavbmp.encodeSync(data, info)).raw().toBuffer(), /unsupported image format/);
});
