// Any image sharp reads, as a 1-bit BMP file for an e-paper panel or a label
// printer: sharp flattens it onto white, thresholds it and gives one grey
// channel; tavbmp saves the indices (0 black, 1 white) with their palette.
// Usage: node image_to_1bit.mjs IN OUT.bmp [THRESHOLD]
import sharp from 'sharp';
import { write } from 'tavbmp';

const [source, target, threshold = '128'] = process.argv.slice(2);
if (source === undefined || target === undefined) {
  console.error('usage: image_to_1bit IN OUT.bmp [THRESHOLD]');
  process.exit(2);
}
try {
  // Each pixel 0 or 255, at and above the threshold white.
  const { data, info } = await sharp(source)
    .flatten({ background: '#ffffff' })
    .threshold(Number(threshold))
    .toColourspace('b-w')
    .raw()
    .toBuffer({ resolveWithObject: true });
  const indices = data.map((value) => (value === 0 ? 0 : 1));
  // One channel with a palette is indices: a 2-entry palette fits 1 bit.
  const palette = [[0, 0, 0], [255, 255, 255]];
  await write(target, indices, { ...info, palette }, { bitsPerPixel: 1 });
} catch (error) {
  console.error(`cannot save ${source} as a 1-bit ${target}: ${(error as Error).message}`);
  process.exit(1);
}
