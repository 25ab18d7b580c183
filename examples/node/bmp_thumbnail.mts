// A PNG thumbnail of any BMP file: tavbmp decodes it (RLE, bit fields, alpha,
// OS/2 and top-down files too), sharp scales the pixels and writes the PNG.
// Usage: node bmp_thumbnail.mjs IN.bmp OUT.png [SIZE]
import sharp from 'sharp';
import { read } from 'tavbmp';

const [source, target, size = '256'] = process.argv.slice(2);
if (source === undefined || target === undefined) {
  console.error('usage: bmp_thumbnail IN.bmp OUT.png [SIZE]');
  process.exit(2);
}
try {
  // RGBA keeps a file's alpha; info is { width, height, channels: 4, ... }.
  const { data, info } = await read(source, { layout: 'rgba' });
  await sharp(data, { raw: info })
    .resize(Number(size), Number(size), { fit: 'inside', withoutEnlargement: true })
    .png()
    .toFile(target);
} catch (error) {
  // ENOENT and the other fs codes; ERR_BMP_FORMAT for a file that is not a
  // BMP tavbmp decodes; ERR_BMP_TRUNCATED for one cut short.
  console.error(`cannot make a thumbnail of ${source}: ${(error as Error).message}`);
  process.exit(1);
}
