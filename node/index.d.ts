// Types of tavbmp for Node.js: BMP files and their bytes to raw pixels and back.

/// <reference types="node" />

/** The pixel layouts: bytes of a pixel in order, rows top first. */
export type Layout = 'rgb' | 'bgr' | 'rgba' | 'bgra' | 'gray';

/** Bytes a pixel takes in a layout: 1 for 'gray', 3 for 'rgb' and 'bgr', 4 for 'rgba' and 'bgra'. */
export type ChannelsOf<L extends Layout> = L extends 'gray' ? 1 : L extends 'rgb' | 'bgr' ? 3 : 4;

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
export interface ImageInfo<L extends Layout = Layout> {
  width: number;
  height: number;
  channels: ChannelsOf<L>;
  layout: L;
  /** Bits a pixel takes in the file: 1, 2, 4, 8, 16, 24 or 32. */
  bitsPerPixel: number;
  /** The file's horizontal resolution in dots per inch, truncated: a file saved at 96 says 95. */
  dpi: number;
}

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
 * the rows hold blue first.
 */
export interface EncodeInfo {
  width: number;
  height: number;
  channels: number;
  layout?: Layout;
}

export interface EncodeOptions {
  /** The resolution the file states, in dots per inch (default 96). */
  dpi?: number;
  /** Bytes from one row's start to the next's (default: width x channels). */
  stride?: number;
}

/** Pixels to encode: a Buffer, Uint8Array or Uint8ClampedArray. */
export type PixelBytes = Uint8Array | Uint8ClampedArray;

/** Bytes that are not a BMP file tavbmp decodes: not a BMP, a kind it does not decode, invalid fields. */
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
/** The bytes of a BMP file holding `data`: 8-bit grey, 24-bit or 32-bit with alpha, on the thread pool. */
export function encode(data: PixelBytes, info: EncodeInfo, options?: EncodeOptions): Promise<Buffer>;
export function encodeSync(data: PixelBytes, info: EncodeInfo, options?: EncodeOptions): Buffer;
/** Saves `data` as a BMP file, replacing the file whole, on the thread pool. */
export function write(path: FilePath, data: PixelBytes, info: EncodeInfo, options?: EncodeOptions): Promise<void>;
export function writeSync(path: FilePath, data: PixelBytes, info: EncodeInfo, options?: EncodeOptions): void;

/** The five layouts. */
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
  encode: typeof encode;
  encodeSync: typeof encodeSync;
  write: typeof write;
  writeSync: typeof writeSync;
  LAYOUTS: typeof LAYOUTS;
  DEFAULT_MAX_PIXELS: typeof DEFAULT_MAX_PIXELS;
  version: typeof version;
};
export default tavbmp;
