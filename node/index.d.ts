// Types of tavbmp for Node.js: BMP files and their bytes to raw pixels and back.

/// <reference types="node" />

/**
 * The pixel layouts: bytes of a pixel in order, rows top first. 'index' is a
 * palette file's indices, a byte a pixel, with the palette in info.palette.
 */
export type Layout = 'rgb' | 'bgr' | 'rgba' | 'bgra' | 'gray' | 'index';

/** Bytes a pixel takes in a layout: 1 for 'gray' and 'index', 3 for 'rgb' and 'bgr', 4 for 'rgba' and 'bgra'. */
export type ChannelsOf<L extends Layout> = L extends 'gray' | 'index' ? 1 : L extends 'rgb' | 'bgr' ? 3 : 4;

/** A palette entry: red, green and blue, from 0 to 255. */
export type PaletteEntry = [red: number, green: number, blue: number];

/** The bytes of a BMP file. */
export type BmpBytes = Buffer | ArrayBufferView | ArrayBuffer | SharedArrayBuffer;

/** A file name: a string or a file: URL. */
export type FilePath = string | URL;

export interface DecodeOptions<L extends Layout = Layout> {
  /** The layout of `data` (default 'rgb'). */
  layout?: L;
  /**
   * The most pixels (width x height) an image may have, refused before
   * anything is allocated ('ERR_BMP_TOO_LARGE'); Infinity for any. Default
   * 2^28 (DEFAULT_MAX_PIXELS).
   */
  maxPixels?: number;
}

/** What the pixels of a decoded image are: `sharp(data, { raw: info })` takes it as it is. */
export interface PixelInfo<L extends Layout = Layout> {
  width: number;
  height: number;
  channels: ChannelsOf<L>;
  layout: L;
  /** Bits a pixel takes in the file: 1, 2, 4, 8, 16, 24 or 32. */
  bitsPerPixel: number;
  /** The file's horizontal resolution in dots per inch, truncated: a file saved at 96 says 95. */
  dpi: number;
}

/** Indices and the palette they point into: `encode(data, info)` saves them as they came. */
export interface IndexInfo extends PixelInfo<'index'> {
  /** The entries the file supplies, in order (indices past them stay as stored). */
  palette: PaletteEntry[];
}

/** The info of a layout: IndexInfo for 'index'; a union, told apart by `layout`, for a layout chosen at run time. */
export type ImageInfo<L extends Layout = Layout> = L extends 'index' ? IndexInfo : PixelInfo<L>;

/** Tight rows (width x channels bytes), top row first, and their description. */
export interface DecodedImage<L extends Layout = Layout> {
  data: Buffer;
  info: ImageInfo<L>;
}

/** What a BMP file's headers say. */
export interface BmpHeader {
  width: number;
  /** Rows, positive whatever their order in the file. */
  height: number;
  bitsPerPixel: number;
  dpi: number;
  /** Whether the file stores its top row first. */
  topDown: boolean;
}

/**
 * The pixels encode() and write() take: width, height and channels (1 grey,
 * 3 RGB, 4 RGBA); sharp's `OutputInfo` is one. `layout` 'bgr' or 'bgra' says
 * the rows hold blue first; 1 channel with a `palette` (or layout 'index')
 * is palette indices, as decode gives them.
 */
export interface EncodeInfo {
  width: number;
  height: number;
  channels: number;
  layout?: Layout;
  /** The palette indices point into: 1 to 256 entries of [red, green, blue]. */
  palette?: ReadonlyArray<ArrayLike<number>>;
}

export interface EncodeOptions {
  /** The resolution the file states, in dots per inch (default 96). */
  dpi?: number;
  /** Bytes from one row's start to the next's (default: width x channels). */
  stride?: number;
  /**
   * The file's depth. Palette indices: 1, 2, 4 or 8 (default the smallest of
   * 1, 4 and 8 that holds the palette; of 4 and 8 with `rle`). Colour and grey:
   * the layout's own (8, 24 or 32, the default), 16 for 5-6-5 or 15 for 5-5-5,
   * both 16-bit files.
   */
  bitsPerPixel?: 1 | 2 | 4 | 8 | 15 | 16 | 24 | 32;
  /** Run-length codes palette indices: RLE4 at 4 bits, RLE8 at 8 (default false). */
  rle?: boolean;
}

/** biCompression by name, as tavbmp-info gives it ('rle24': OS/2's 24-bit RLE). */
export type CompressionName = 'none' | 'rle8' | 'rle4' | 'bitfields' | 'alpha_bitfields' | 'rle24';

/** Every field of a BMP file's headers, and its palette. */
export interface BmpDescription {
  width: number;
  /** Rows, positive whatever their order in the file. */
  height: number;
  /** Whether the file stores its top row first. */
  topDown: boolean;
  bitsPerPixel: number;
  /** biCompression as stored: 0, 1 RLE8, 2 RLE4, 3 bit fields, 6 bit fields with alpha; 4 OS/2's 24-bit RLE. */
  compression: number;
  compressionName: CompressionName;
  /** 12 (OS/2 1.x), 16 to 64 (OS/2 2.x), 40, 52, 56, 108, 124. */
  infoHeaderSize: number;
  xPixelsPerMetre: number;
  yPixelsPerMetre: number;
  /** The entries the file supplies, in order; none for files without a palette. */
  palette: PaletteEntry[];
  /** The bit fields the reader takes each channel from (all 0 for palette files). */
  masks: { red: number; green: number; blue: number; alpha: number };
  /** Whether the reader takes alpha from an alpha mask. */
  hasAlpha: boolean;
  /** bV4CSType by name where it is one of these four; null otherwise (calibrated RGB, an older header). */
  colorSpace: 'sRGB' | 'Win ' | 'LINK' | 'MBED' | null;
  /** bV4CSType as stored, 0 where the header has none. */
  colorSpaceCode: number;
  /** An embedded profile ('MBED') or a linked profile's file name ('LINK'): offset from the file's start; 0 when none. */
  profileOffset: number;
  profileSize: number;
}

/** Pixels to encode: a Buffer, Uint8Array or Uint8ClampedArray. */
export type PixelBytes = Uint8Array | Uint8ClampedArray;

/** Bytes that are not a BMP file tavbmp decodes: not a BMP, a kind it does not decode, invalid fields; no palette in 'index'. */
export interface BmpFormatError extends Error {
  code: 'ERR_BMP_FORMAT';
  status: -3;
  path?: string;
}

/** Data that ends inside the palette or the pixels: `image` holds what it held, the rest zero bytes. */
export interface BmpTruncatedError<L extends Layout = Layout> extends Error {
  code: 'ERR_BMP_TRUNCATED';
  status: -2;
  path?: string;
  image: DecodedImage<L>;
}

/** An image of more pixels than options.maxPixels, refused before any allocation. */
export interface BmpTooLargeError extends Error {
  code: 'ERR_BMP_TOO_LARGE';
  path?: string;
  width: number;
  height: number;
  maxPixels: number;
}

/** A file that was replaced by another image every time it was read. */
export interface BmpChangedError extends Error {
  code: 'ERR_BMP_CHANGED';
  status: -4;
  path: string;
}

/** The names of system errors, as libuv gives them and fs reports them. */
export type SystemErrorCode =
  | 'E2BIG' | 'EACCES' | 'EADDRINUSE' | 'EADDRNOTAVAIL' | 'EAFNOSUPPORT' | 'EAGAIN'
  | 'EAI_ADDRFAMILY' | 'EAI_AGAIN' | 'EAI_BADFLAGS' | 'EAI_BADHINTS' | 'EAI_CANCELED' | 'EAI_FAIL'
  | 'EAI_FAMILY' | 'EAI_MEMORY' | 'EAI_NODATA' | 'EAI_NONAME' | 'EAI_OVERFLOW' | 'EAI_PROTOCOL'
  | 'EAI_SERVICE' | 'EAI_SOCKTYPE' | 'EALREADY' | 'EBADF' | 'EBUSY' | 'ECANCELED' | 'ECHARSET'
  | 'ECONNABORTED' | 'ECONNREFUSED' | 'ECONNRESET' | 'EDESTADDRREQ' | 'EEXIST' | 'EFAULT' | 'EFBIG'
  | 'EFTYPE' | 'EHOSTDOWN' | 'EHOSTUNREACH' | 'EILSEQ' | 'EINTR' | 'EINVAL' | 'EIO' | 'EISCONN'
  | 'EISDIR' | 'ELOOP' | 'EMFILE' | 'EMLINK' | 'EMSGSIZE' | 'ENAMETOOLONG' | 'ENETDOWN'
  | 'ENETUNREACH' | 'ENFILE' | 'ENOBUFS' | 'ENODATA' | 'ENODEV' | 'ENOENT' | 'ENOMEM' | 'ENONET'
  | 'ENOPROTOOPT' | 'ENOSPC' | 'ENOSYS' | 'ENOTCONN' | 'ENOTDIR' | 'ENOTEMPTY' | 'ENOTSOCK'
  | 'ENOTSUP' | 'ENOTTY' | 'ENXIO' | 'EOF' | 'EOVERFLOW' | 'EPERM' | 'EPIPE' | 'EPROTO'
  | 'EPROTONOSUPPORT' | 'EPROTOTYPE' | 'ERANGE' | 'EREMOTEIO' | 'EROFS' | 'ESHUTDOWN'
  | 'ESOCKTNOSUPPORT' | 'ESPIPE' | 'ESRCH' | 'ETIMEDOUT' | 'ETXTBSY' | 'EUNATCH' | 'EXDEV'
  | 'UNKNOWN';

/** A file that cannot be opened, read or created, as fs reports it ('ENOENT', 'EACCES', 'EISDIR', ...). */
export interface FileError extends Error {
  code: SystemErrorCode;
  errno: number;
  syscall: string;
  path: string;
}

/** No memory for the image (or for the copy of an input an asynchronous call takes). */
export interface MemoryError extends Error {
  code: 'ERR_MEMORY_ALLOCATION_FAILED';
}

/** The errors of BMP data, told apart by `code`. */
export type BmpError = BmpFormatError | BmpTruncatedError | BmpTooLargeError | BmpChangedError;

/** Every error a call with valid arguments may give (an argument error is a TypeError or RangeError). */
export type TavbmpError = BmpError | FileError | MemoryError;

/** Decodes the bytes of a BMP file into raw pixels, on the thread pool. */
export function decode<L extends Layout = 'rgb'>(input: BmpBytes, options?: DecodeOptions<L>): Promise<DecodedImage<L>>;
/** Decodes the bytes of a BMP file into raw pixels. */
export function decodeSync<L extends Layout = 'rgb'>(input: BmpBytes, options?: DecodeOptions<L>): DecodedImage<L>;
/** Reads a BMP file into raw pixels, on the thread pool. */
export function read<L extends Layout = 'rgb'>(path: FilePath, options?: DecodeOptions<L>): Promise<DecodedImage<L>>;
/** Reads a BMP file into raw pixels. */
export function readSync<L extends Layout = 'rgb'>(path: FilePath, options?: DecodeOptions<L>): DecodedImage<L>;
/** What the headers of a BMP file (a name) or of its bytes say, without decoding pixels. */
export function header(input: FilePath | BmpBytes): Promise<BmpHeader>;
export function headerSync(input: FilePath | BmpBytes): BmpHeader;
/** Every field of the headers of a BMP file (a name) or of its bytes, and its palette, without decoding pixels. */
export function describe(input: FilePath | BmpBytes): Promise<BmpDescription>;
export function describeSync(input: FilePath | BmpBytes): BmpDescription;
/** The bytes of a BMP file holding `data`: 8-bit grey, 24-bit, 32-bit with alpha, 16-bit, or palette indices; on the thread pool. */
export function encode(data: PixelBytes, info: EncodeInfo, options?: EncodeOptions): Promise<Buffer>;
export function encodeSync(data: PixelBytes, info: EncodeInfo, options?: EncodeOptions): Buffer;
/** Saves `data` as a BMP file, replacing the file whole, on the thread pool. */
export function write(path: FilePath, data: PixelBytes, info: EncodeInfo, options?: EncodeOptions): Promise<void>;
export function writeSync(path: FilePath, data: PixelBytes, info: EncodeInfo, options?: EncodeOptions): void;

/** The six layouts. */
export const LAYOUTS: readonly Layout[];
/** The default of options.maxPixels: 2^28. */
export const DEFAULT_MAX_PIXELS: number;
/** The version of the tavbmp library compiled in, which is the package's. */
export const version: string;

declare const tavbmp: {
  decode: typeof decode;
  decodeSync: typeof decodeSync;
  read: typeof read;
  readSync: typeof readSync;
  header: typeof header;
  headerSync: typeof headerSync;
  describe: typeof describe;
  describeSync: typeof describeSync;
  encode: typeof encode;
  encodeSync: typeof encodeSync;
  write: typeof write;
  writeSync: typeof writeSync;
  LAYOUTS: typeof LAYOUTS;
  DEFAULT_MAX_PIXELS: typeof DEFAULT_MAX_PIXELS;
  version: typeof version;
};
export default tavbmp;
