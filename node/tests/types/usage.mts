// Compiled, never run, by tests/examples.test.js with tsc --strict: the
// declarations of index.d.ts as a program in TypeScript meets them.
import sharp from 'sharp';
import tavbmp, {
  decode,
  decodeSync,
  describe,
  encodeSync,
  header,
  read,
  type BmpDescription,
  type BmpHeader,
  type DecodedImage,
  type Layout,
  type PaletteEntry,
  type TavbmpError,
} from 'tavbmp';

const bytes = Buffer.alloc(0);

// The layout asked for fixes the channels' literal type.
const grey: DecodedImage<'gray'> = decodeSync(bytes, { layout: 'gray' });
const one: 1 = grey.info.channels;
const rgb = decodeSync(new Uint8Array(8).buffer);
const three: 3 = rgb.info.channels;
const chosen: Layout = Math.random() > 0.5 ? 'rgba' : 'bgr';
const either: 3 | 4 | 1 = decodeSync(bytes, { layout: chosen }).info.channels;
// @ts-expect-error: 'cmyk' is no layout
decodeSync(bytes, { layout: 'cmyk' });
// @ts-expect-error: a number is no BMP file
decodeSync(42);
// @ts-expect-error: encode takes 8-bit pixels only
encodeSync(new Float32Array(4), { width: 1, height: 1, channels: 4 });

// 'index' gives the palette beside the indices, which encode takes back as they came.
const indexed = decodeSync(bytes, { layout: 'index' });
const oneIndex: 1 = indexed.info.channels;
const firstEntry: PaletteEntry = indexed.info.palette[0];
const runLength: Buffer = encodeSync(indexed.data, indexed.info, { rle: true });
// @ts-expect-error: a colour layout has no palette
decodeSync(bytes, { layout: 'rgb' }).info.palette;
// A layout chosen at run time: the palette is there once the layout says 'index'.
function entries(layout: Layout): number {
  const { info } = decodeSync(bytes, { layout });
  return info.layout === 'index' ? info.palette.length : 0;
}
// A palette written by hand, and 16-bit files.
encodeSync(bytes, { width: 2, height: 2, channels: 1, palette: [[0, 0, 0], [255, 255, 255]] }, { bitsPerPixel: 1 });
encodeSync(bytes, { width: 2, height: 2, channels: 3 }, { bitsPerPixel: 15 });
// @ts-expect-error: no 12-bit files
encodeSync(bytes, { width: 2, height: 2, channels: 3 }, { bitsPerPixel: 12 });

async function described(file: string): Promise<string> {
  const facts: BmpDescription = await describe(file);
  return `${facts.compressionName}, ${facts.colorSpace ?? 'no colour space'}, ${facts.palette.length} entries, red ${facts.masks.red}`;
}

async function bothSharpDirections(file: string): Promise<Buffer> {
  // tavbmp to sharp: info goes in as raw as it is.
  const { data, info } = await read(new URL(`file://${file}`), { layout: 'rgba' });
  const png: Buffer = await sharp(data, { raw: info }).png().toBuffer();
  // sharp to tavbmp: sharp's { data, info } goes in as it is.
  const raw = await sharp(png).raw().toBuffer({ resolveWithObject: true });
  return tavbmp.encode(raw.data, raw.info, { dpi: 300 });
}

async function errors(): Promise<string> {
  try {
    const facts: BmpHeader = await header('scan.bmp');
    return `${facts.width} x ${facts.height}${facts.topDown ? ', top row first' : ''}`;
  } catch (caught) {
    const error = caught as TavbmpError;
    switch (error.code) {
      case 'ERR_BMP_TRUNCATED':
        return `cut short: ${error.image.info.width} x ${error.image.info.height} shown`;
      case 'ERR_BMP_TOO_LARGE':
        return `${error.width} x ${error.height} is more than ${error.maxPixels} pixels`;
      case 'ERR_BMP_FORMAT':
        return `not a BMP: status ${error.status}`;
      case 'ERR_MEMORY_ALLOCATION_FAILED':
        return error.message;
      default: // ENOENT, EACCES, ... and ERR_BMP_CHANGED: a file's
        return `${error.code}: ${error.path}`;
    }
  }
}

export const uses = [one, three, either, bothSharpDirections, errors, decode, tavbmp.version, oneIndex, firstEntry,
  runLength, entries, described, tavbmp.describeSync];
