// Any image sharp reads (PNG, JPEG, WebP, TIFF, GIF, AVIF, SVG), saved as a
// BMP file: 8-bit grey, 24-bit colour, or 32-bit with alpha when it has one.
// Usage: node image_to_bmp.mjs IN OUT.bmp
import sharp from 'sharp';
import { write } from 'tavbmp';

const [source, target] = process.argv.slice(2);
if (source === undefined || target === undefined) {
  console.error('usage: image_to_bmp IN OUT.bmp');
  process.exit(2);
}
try {
  const image = sharp(source);
  const { channels, density } = await image.metadata();
  // sharp gives sRGB pixels unless told otherwise: grey stays grey (an 8-bit
  // file); grey with alpha, which a BMP file cannot hold, comes as RGBA.
  const pixels = channels === 1 ? image.toColourspace('b-w') : image;
  // info is sharp's OutputInfo: width, height and channels are all write() needs.
  const { data, info } = await pixels.raw().toBuffer({ resolveWithObject: true });
  await write(target, data, info, { dpi: Math.round(density ?? 96) });
} catch (error) {
  console.error(`cannot save ${source} as ${target}: ${(error as Error).message}`);
  process.exit(1);
}
