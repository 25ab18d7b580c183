/*
 * tavbmp: move images between a program's memory and uncompressed BMP files,
 * or BMP files held in memory.
 *
 * Every entry point but bmp_buffer_size returns a bmp_status: 0 is success,
 * anything else is a failure whose meaning depends on the entry point (listed
 * with each). A call that takes a file name opens the file, does its work
 * and closes it before it returns; the library keeps no state between calls,
 * so calls from several threads at once are independent.
 *
 * Pixel buffers are owned by the caller and are always top-down (the first
 * row in memory is the top row of the image). Three layouts cross the API of
 * read_BMP_file and save_bmp:
 *   mono  1 bit per pixel, leftmost pixel in the most significant bit,
 *         1 = black, 0 = white;
 *   gray  1 byte per pixel, 0 = black .. 255 = white (save_bmp at depth 8);
 *   BGR   3 bytes per pixel, blue, green, red.
 * Since 1.2, read_BMP_image and save_BMP_image convert any BMP a peer library
 * opens to and from the BMP_LAYOUT_ layouts below. Since 1.3, read_BMP_image
 * also gives a palette file's indices (BMP_LAYOUT_INDEX), read_BMP_description
 * every field of a file's headers and its palette, and save_BMP_indexed and
 * save_BMP_image16 write palette files (plain or run-length coded) and 16-bit
 * ones.
 */
#ifndef TAVBMP_H
#define TAVBMP_H

#include <stddef.h>
#include <stdint.h>

/* The library's version. The build reads these three lines; nothing else
 * states the version. */
#define TAVBMP_VERSION_MAJOR 1
#define TAVBMP_VERSION_MINOR 3
#define TAVBMP_VERSION_PATCH 0
#define TAVBMP_VERSION_TEXT_(number) #number
#define TAVBMP_VERSION_TEXT(number) TAVBMP_VERSION_TEXT_(number)
/* "1.3.0" */
#define TAVBMP_VERSION_STRING                 \
    TAVBMP_VERSION_TEXT(TAVBMP_VERSION_MAJOR) \
    "." TAVBMP_VERSION_TEXT(TAVBMP_VERSION_MINOR) "." TAVBMP_VERSION_TEXT(TAVBMP_VERSION_PATCH)

/* Calling convention: stdcall on 32-bit Windows, the platform default elsewhere. */
#if defined(_WIN32) && !defined(_WIN64)
#define TAVBMP_CALL __stdcall
#else
#define TAVBMP_CALL
#endif

/* Export and import. Define TAVBMP_STATIC when linking the static library. */
#if defined(TAVBMP_STATIC)
#define TAVBMP_API
#elif defined(_WIN32)
#if defined(TAVBMP_BUILDING)
#define TAVBMP_API
#else
#define TAVBMP_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define TAVBMP_API __attribute__((visibility("default")))
#else
#define TAVBMP_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t bmp_status;

#define BMP_OK 0
#define BMP_ERR_FILE (-1)   /* open, create, close or write failed */
#define BMP_ERR_READ (-2)   /* a read failed (or see the entry point) */
#define BMP_ERR_FORMAT (-3) /* not a BMP this library reads (or see the entry point) */
/* The caller's buffer is too small; nothing was written into it. Only the
 * entry points that take a capacity return it, and only when nothing else is
 * wrong: allocate the size they report (or bmp_buffer_size) and call again. */
#define BMP_ERR_CAPACITY (-4)

/* Filled by read_BMP_header. The fifth field repeats the height. */
typedef struct bmp_info {
    int32_t width;          /* biWidth, signed, as in the file */
    int32_t height;         /* biHeight, signed; negative means top-down */
    int32_t bits_per_pixel; /* biBitCount */
    int32_t resolution;     /* horizontal dots per inch, truncated */
    int32_t height_again;   /* biHeight once more */
} bmp_info;

/*
 * read_BMP_header: width, height, depth and resolution of a BMP file, without
 * reading pixels. The record is written only on success (and on -1 from a
 * failed close, after it was filled); otherwise it is left as passed.
 * Resolution is pixels per metre converted with truncation: a file saved at
 * 300 dpi reports 299 (72 -> 71, 600 -> 599; multiples of 127 come back as is).
 *   0   record filled
 *  -1   the file cannot be opened ("ERROR: CreateFile () failed..\n"),
 *       or closing it failed
 *  -2   the 40-byte information header cannot be read ("ERROR: ReadFile () failed..\n")
 *  -3   the 14-byte file header cannot be read ("ERROR: ReadFile () failed..\n"),
 *       the file is not a BMP ("ERROR: NOT BMP file\n"),
 *       or, silently, it is compressed or has a header older than 40 bytes;
 *       also, silently and before the file is opened, a null `info`
 * A null `file_name` is a file that cannot be opened (-1).
 */
TAVBMP_API bmp_status TAVBMP_CALL read_BMP_header(const char *file_name, bmp_info *info);

/*
 * read_BMP_file: load a 1-, 4-, 8- or 24-bit uncompressed BMP into `pixels`
 * and store its width and height. Buffer sizes the caller must provide:
 *   depth 1:        ((width + 7) / 8) * height bytes, mono rows with no padding;
 *   depth 4, 8, 24: 4 * ((3 * width + 3) / 4) * height bytes, BGR rows padded
 *                   to a multiple of 4 bytes.
 * bmp_buffer_size gives this size; read_BMP_file_bounded also checks it
 * against the buffer, which this function cannot do.
 * 1-bit files arrive with 1 = black: the file's bits are complemented when the
 * blue byte of palette entry 0 is 0, copied otherwise. Other depths (2, 16, 32
 * and the rest), top-down files (negative height) and zero-sized images return
 * 0 with width and height stored and no pixel written. Width and height are
 * stored once the information header is read and stay stored on failure, as
 * do the rows placed before it.
 *   0   file read
 *  -1   the file cannot be opened ("ERROR: CreateFile () failed..\n")
 *  -2   the palette or a pixel row cannot be read, no memory, or closing the
 *       file failed (the first two print "ERROR: ReadFile () failed..\n")
 *  -3   the file or information header cannot be read ("ERROR: ReadFile () failed..\n"),
 *       not a BMP ("ERROR: NOT BMP file\n"), or, silently, compressed, a header
 *       older than 40 bytes, a negative width, or sizes past 2^31 - 1 bytes;
 *       also silently: a null `width` or `height` (before the file is opened,
 *       nothing stored), or a null `pixels` when there are rows to place
 *       (width and height stored, no row read; a file with no rows to place
 *       needs no buffer and returns 0)
 * A null `file_name` is a file that cannot be opened (-1).
 */
TAVBMP_API bmp_status TAVBMP_CALL read_BMP_file(const char *file_name, uint8_t *pixels,
                                                int32_t *width, int32_t *height);

/*
 * save_bmp: write a mono (depth 1), gray (8) or BGR (24) image as a BMP file
 * stamped with `dots_per_inch`. Rows are read at pixels + row * stride, and
 * only their pixel bytes are read: (width + 7) / 8, width, or 3 * width bytes.
 * So the buffer needs (height - 1) * |stride| plus one row's pixel bytes.
 * The file's row padding is written as zeros. An existing file is replaced.
 * Never prints. The last-error code (errno on POSIX, GetLastError on Windows)
 * is 0 after a success and the failing operation's code after a failure.
 *   0   file written (width or height 0 gives a header-only file)
 *  -1   the file cannot be created, a write or the final close failed (a full
 *       disk), no memory; or, with the file neither created nor touched and
 *       the code of an invalid parameter, a null `file_name`, a null `pixels`
 *       while width and height are both above 0, a depth other than 1, 8 or
 *       24, a negative width or height, a file larger than 4 GiB or a
 *       resolution past 2^31 - 1 pixels per metre
 */
TAVBMP_API bmp_status TAVBMP_CALL save_bmp(const char *file_name, const uint8_t *pixels,
                                           int32_t width, int32_t height, int32_t dots_per_inch,
                                           int32_t bits_per_pixel, int32_t stride);

/* Since 1.1: a load that never writes past the caller's buffer. */

/*
 * bmp_buffer_size: the bytes read_BMP_file places for the image `info`
 * describes (the sizes listed with read_BMP_file), from the record that
 * read_BMP_header or read_BMP_header_mem filled. 0 when it places nothing (a
 * depth that is not loaded, a width or height of 0 or less) or refuses the
 * image (sizes past 2^31 - 1 bytes), and for a null `info`.
 */
TAVBMP_API size_t TAVBMP_CALL bmp_buffer_size(const bmp_info *info);

/*
 * read_BMP_file_bounded: read_BMP_file into a buffer of `capacity` bytes, with
 * its codes and messages, and one more:
 *  -4   the image needs more than `capacity` bytes: width and height stored,
 *       nothing placed, nothing printed. Checked after the headers and before
 *       the palette and the rows are read, so a file that fails later (cut
 *       short, say) can give -4 first and its own code on the next call.
 * `pixels` may be null when `capacity` is 0 (a call that only asks); a null
 * `pixels` with a capacity above 0 is -3 before the file is opened.
 */
TAVBMP_API bmp_status TAVBMP_CALL read_BMP_file_bounded(const char *file_name, uint8_t *pixels,
                                                        size_t capacity, int32_t *width,
                                                        int32_t *height);

/* Since 1.1: BMP files held in memory, `size` bytes at `data`. These never
 * print, never touch the last-error code and never read past data + size. */

/*
 * read_BMP_header_mem: read_BMP_header over a BMP file held in memory: the
 * same codes (silently), where data that ends early is a read that failed:
 *   0   record filled
 *  -2   the data ends within the 40-byte information header
 *  -3   the data ends within the 14-byte file header, is not a BMP, is
 *       compressed or has a header older than 40 bytes; a null `info`, or a
 *       null `data` with a size above 0 (before anything is read)
 * Never -1: there is no file to open or close.
 */
TAVBMP_API bmp_status TAVBMP_CALL read_BMP_header_mem(const uint8_t *data, size_t size,
                                                      bmp_info *info);

/*
 * read_BMP_file_mem: read_BMP_file_bounded over a BMP file held in memory,
 * with the codes, cells and pixels that reader gives for a file of the same
 * bytes, silently; data that ends early is a read that failed (-3 within the
 * headers, -2 within the palette or the rows). Never -1. Also -3 for a null
 * `data` with a size above 0, before anything is stored.
 */
TAVBMP_API bmp_status TAVBMP_CALL read_BMP_file_mem(const uint8_t *data, size_t size,
                                                    uint8_t *pixels, size_t capacity,
                                                    int32_t *width, int32_t *height);

/*
 * save_bmp_mem: the bytes save_bmp writes into a file for the same arguments,
 * into `out`, with their count in *size.
 *   0   written; *size is the count
 *  -1   what save_bmp refuses before it creates a file (a null `pixels` while
 *       width and height are both above 0, a depth other than 1, 8 or 24, a
 *       negative width or height, more than 4 GiB, a resolution past 2^31 - 1
 *       pixels per metre), a null `size`, or a null `out` with a capacity
 *       above 0: nothing written, *size left as it was
 *  -4   the bytes need more than `capacity`: *size is the count they need,
 *       nothing written (so a capacity of 0 asks for the size)
 */
TAVBMP_API bmp_status TAVBMP_CALL save_bmp_mem(uint8_t *out, size_t capacity, size_t *size,
                                               const uint8_t *pixels, int32_t width, int32_t height,
                                               int32_t dots_per_inch, int32_t bits_per_pixel,
                                               int32_t stride);

/* Since 1.2: a converting reader and saver, for every BMP other libraries
 * open (RLE, bit fields, 16 and 32 bits, top-down rows, OS/2 headers). */

/* Pixel layouts of the converting reader and saver. Rows are top-down; a row holds
 * width pixels of this many bytes, then whatever the stride leaves. */
#define BMP_LAYOUT_GRAY 1 /* 1 byte: luma, 0 black .. 255 white */
#define BMP_LAYOUT_BGR 2  /* 3 bytes: blue, green, red */
#define BMP_LAYOUT_RGB 3  /* 3 bytes: red, green, blue */
#define BMP_LAYOUT_BGRA 4 /* 4 bytes: blue, green, red, alpha (255 opaque; not premultiplied) */
#define BMP_LAYOUT_RGBA 5 /* 4 bytes: red, green, blue, alpha */
/* Since 1.3: 1 byte, the palette index as the file stores it, for files with
 * a palette (depths 1, 2, 4 and 8, RLE4 and RLE8); read_BMP_image refuses
 * any other file in this layout (-3). Indices past the palette stay as they
 * are: read_BMP_description gives the palette and its entry count. */
#define BMP_LAYOUT_INDEX 6

/*
 * bmp_image_size: the bytes read_BMP_image places for an image of `width` x
 * `height` pixels in `layout`, row r at pixels + r * stride:
 * (height - 1) * stride + width * bytes per pixel, where a stride of 0 means
 * tight rows (width * bytes per pixel). 0 for an empty image (width or height
 * 0 or less), an unknown layout, a negative stride or a positive one smaller
 * than a row's pixels, and a size no buffer can have: past PTRDIFF_MAX
 * bytes (so also one that does not fit a size_t).
 */
TAVBMP_API size_t TAVBMP_CALL bmp_image_size(int32_t width, int32_t height, int32_t layout,
                                             int32_t stride);

/*
 * read_BMP_image: decode any BMP file other image libraries open into
 * `pixels`, `capacity` bytes, in `layout`, top row first: row r at
 * pixels + r * stride (0: tight rows). Headers of 12 (OS/2 1.x), 16 to 64
 * (OS/2 2.x), 40, 52, 56, 108 and 124 bytes (other sizes past 40 read for
 * their first 40 bytes, as read_BMP_file reads them); 1-, 2-, 4- and 8-bit
 * palette images, RLE8 and RLE4; 16-, 24- and 32-bit pixels, plain or with bit fields
 * (alpha from an alpha mask only); OS/2's 24-bit RLE; rows bottom-up or
 * top-down. Width and height (both positive, a top-down file's height too)
 * are stored once the headers are read. Bytes between rows are never
 * written; pixels that RLE codes skip, or that a file cut short does not
 * reach, are zero bytes (black, and alpha 0 where the layout has alpha;
 * index 0 in BMP_LAYOUT_INDEX). Since 1.3, a file whose last row lacks only
 * its padding bytes is whole (0). Never prints and never changes the
 * last-error code (errno, GetLastError).
 *   0   every pixel of the image placed (an image with no pixels: none)
 *  -1   the file cannot be opened
 *  -2   the file ends, or a read fails, inside the palette or the pixels: the
 *       pixels decoded before that stay placed, the rest are zero bytes
 *  -3   not a BMP, a kind of BMP it does not decode (embedded JPEG or PNG,
 *       Huffman, 64 bits), invalid or hostile fields, a file cut inside its
 *       headers, an image no buffer can hold (bmp_image_size 0); an unknown
 *       layout; a negative stride, or a positive one smaller than a row's
 *       pixels, or BMP_LAYOUT_INDEX of a file without a palette (width and
 *       height stored); a null `width` or `height`, or a null `pixels` with
 *       a capacity above 0
 *  -4   the image needs more than `capacity` bytes (bmp_image_size):
 *       width and height stored, nothing placed. A null `pixels` with a
 *       capacity of 0 asks for the size this way.
 * A null `file_name` is a file that cannot be opened (-1).
 */
TAVBMP_API bmp_status TAVBMP_CALL read_BMP_image(const char *file_name, uint8_t *pixels,
                                                 size_t capacity, int32_t *width, int32_t *height,
                                                 int32_t layout, int32_t stride);

/*
 * read_BMP_image_mem: read_BMP_image over a BMP file held in memory, `size`
 * bytes at `data`, never read past data + size; the same codes, where data
 * that ends early is a file that ends early. Never -1; -3 also for a null
 * `data` with a size above 0.
 */
TAVBMP_API bmp_status TAVBMP_CALL read_BMP_image_mem(const uint8_t *data, size_t size,
                                                     uint8_t *pixels, size_t capacity,
                                                     int32_t *width, int32_t *height,
                                                     int32_t layout, int32_t stride);

/*
 * read_BMP_image_header: the record read_BMP_header fills (width and height
 * as the file stores them, negative height for top-down rows; bits per
 * pixel; resolution in dots per inch, truncated; the height again), for
 * every file read_BMP_image decodes, after the header checks that reader
 * makes (RLE and OS/2 files included, which read_BMP_header refuses). The
 * record is written only on success. Never prints, never changes the
 * last-error code.
 *   0   record filled
 *  -1   the file cannot be opened
 *  -2   closing the file failed
 *  -3   what read_BMP_image refuses from the headers alone; a null `info`
 */
TAVBMP_API bmp_status TAVBMP_CALL read_BMP_image_header(const char *file_name, bmp_info *info);

/*
 * read_BMP_image_header_mem: read_BMP_image_header over a BMP file held in
 * memory; never -1 or -2; -3 also for a null `data` with a size above 0.
 */
TAVBMP_API bmp_status TAVBMP_CALL read_BMP_image_header_mem(const uint8_t *data, size_t size,
                                                            bmp_info *info);

/*
 * save_BMP_image: write an image in `layout` as a BMP file stamped with
 * `dots_per_inch`, rows read at pixels + row * stride (0: tight rows; a
 * negative stride walks up the buffer), only their pixel bytes. GRAY is
 * saved at 8 bits with a grey palette (the bytes save_bmp writes at depth
 * 8), BGR and RGB at 24 bits, BGRA and RGBA at 32 bits with a 108-byte
 * header and bit-field masks for blue, green, red and alpha. read_BMP_image
 * in the same layout gives back every byte of every pixel. An existing file
 * is replaced. Never prints. The last-error code is 0 after a success and
 * the failing operation's code after a failure.
 *   0   file written (width or height 0 gives a header-only file)
 *  -1   the file cannot be created, a write or the final close failed; or,
 *       with the file neither created nor touched and the code of an invalid
 *       parameter, a null `file_name`, an unknown layout, a null `pixels`
 *       while width and height are both above 0, a negative width or
 *       height, a file larger than 4 GiB or a resolution past 2^31 - 1
 *       pixels per metre
 */
TAVBMP_API bmp_status TAVBMP_CALL save_BMP_image(const char *file_name, const uint8_t *pixels,
                                                 int32_t width, int32_t height,
                                                 int32_t dots_per_inch, int32_t layout,
                                                 int32_t stride);

/*
 * save_BMP_image_mem: the bytes save_BMP_image writes into a file for the
 * same arguments, into `out`, with their count in *size.
 *   0   written; *size is the count
 *  -1   what save_BMP_image refuses before it creates a file, a null `size`,
 *       or a null `out` with a capacity above 0: nothing written, *size
 *       left as it was
 *  -4   the bytes need more than `capacity`: *size is the count they need,
 *       nothing written (so a capacity of 0 asks for the size)
 */
TAVBMP_API bmp_status TAVBMP_CALL save_BMP_image_mem(uint8_t *out, size_t capacity, size_t *size,
                                                     const uint8_t *pixels, int32_t width,
                                                     int32_t height, int32_t dots_per_inch,
                                                     int32_t layout, int32_t stride);

/* Since 1.3: a file's headers and palette described, palette files and
 * 16-bit files saved. */

/* The compression a saver writes (save_BMP_indexed). */
#define BMP_COMPRESSION_NONE 0 /* rows as they are: BI_RGB */
#define BMP_COMPRESSION_RLE 1  /* run-length coded: RLE8 at depth 8, RLE4 at depth 4 */

/*
 * What a BMP file's headers say, as read_BMP_description fills it. The caller
 * sets `size` to sizeof(bmp_description); later versions may add fields at
 * the end and fill only those a caller's size holds.
 */
typedef struct bmp_description {
    int32_t size;             /* set by the caller: sizeof(bmp_description) */
    int32_t width, height;    /* height positive, whatever the row order */
    int32_t top_down;         /* 1 when the file stores the top row first, else 0 */
    int32_t bits_per_pixel;   /* 1, 2, 4, 8, 16, 24 or 32 */
    int32_t compression;      /* biCompression as stored: 0 BI_RGB, 1 RLE8, 2 RLE4,
                               * 3 BITFIELDS, 6 ALPHABITFIELDS; OS/2's 24-bit RLE is 4
                               * with an info_header_size of at most 64 */
    int32_t info_header_size; /* 12, 16 to 64, 40, 52, 56, 108, 124 (or more: read for 40) */
    int32_t x_pixels_per_metre, y_pixels_per_metre; /* as stored */
    int32_t palette_entries; /* entries the file supplies, 0 to 256; 0 without a palette */
    uint8_t palette[256][4]; /* blue, green, red, 0 for each entry as stored (OS/2's
                              * 3-byte entries too); entries past palette_entries 0 */
    uint32_t masks[4];       /* red, green, blue, alpha as the reader uses them: a
                              * bit-field file's masks; a plain 16-bit file's 0x7C00,
                              * 0x03E0, 0x001F, 0; 24- and 32-bit 0xFF0000, 0xFF00,
                              * 0xFF, 0; 0 for palette files. Masks a header stores
                              * but the reader ignores are not given */
    int32_t has_alpha;       /* 1 when the reader uses an alpha mask (decoded alpha may
                              * be other than 255), else 0 */
    uint32_t color_space;    /* bV4CSType as stored: 0x73524742 'sRGB', 0x57696E20
                              * 'Win ', 0x4C494E4B 'LINK', 0x4D424544 'MBED', 0 for
                              * calibrated RGB; 0 for headers shorter than 108 bytes */
    uint32_t profile_offset; /* an embedded profile ('MBED') or a linked profile's file
                              * name ('LINK'): its offset from the start of the file
                              * (the header counts from its own start), as stated,
                              * not checked against the file's size */
    uint32_t profile_size;   /* its bytes; both 0 when there is none */
} bmp_description;

/*
 * read_BMP_description: every field of `description` (see above) for every
 * file read_BMP_image decodes, after the checks it makes of the headers,
 * and the palette (a file that ends inside its palette supplies the entries
 * it holds whole). Written only on success, and only the fields of this
 * version's struct. Never prints, never changes the last-error code.
 *   0   description filled
 *  -1   the file cannot be opened (a null `file_name` too)
 *  -2   closing the file failed
 *  -3   what read_BMP_image refuses from the headers alone; a null
 *       `description` or a `size` smaller than this version's struct
 *       (before the file is opened, nothing written)
 */
TAVBMP_API bmp_status TAVBMP_CALL read_BMP_description(const char *file_name,
                                                       bmp_description *description);

/*
 * read_BMP_description_mem: read_BMP_description over a BMP file held in
 * memory, never read past data + size; never -1 or -2; -3 also for a null
 * `data` with a size above 0.
 */
TAVBMP_API bmp_status TAVBMP_CALL read_BMP_description_mem(const uint8_t *data, size_t size,
                                                           bmp_description *description);

/*
 * save_BMP_indexed: write a palette image as a BMP file of `bits_per_pixel`
 * 1, 2, 4 or 8, stamped with `dots_per_inch`. `indices` holds one byte a
 * pixel, row r at indices + r * stride (0: tight rows; a negative stride
 * walks up the buffer), only the pixel bytes read. `palette` holds
 * `palette_entries` entries of 4 bytes: blue, green, red, and a reserved
 * byte written as 0. The file holds exactly those entries (biClrUsed is
 * their count, biClrImportant 0). `compression` is BMP_COMPRESSION_NONE, or
 * BMP_COMPRESSION_RLE at depths 4 and 8: runs of one index as encoded runs,
 * other stretches as absolute runs (at depth 4 of even length only), an
 * end-of-line code after each row, end-of-bitmap last; never more than 2
 * bytes a pixel and 2 a row, plus 2. read_BMP_image in BMP_LAYOUT_INDEX
 * gives the indices back. An existing file is replaced. Never prints. The
 * last-error code is 0 after a success and the failing operation's code
 * after a failure.
 *   0   file written (width or height 0 gives the headers and the palette)
 *  -1   the file cannot be created, a write or the final close failed; or,
 *       with the file neither created nor touched and the code of an invalid
 *       parameter, a null `file_name`, a depth other than 1, 2, 4 and 8, a
 *       null `palette`, 0 entries or more than the depth holds (2, 4, 16,
 *       256), a compression the depth cannot have, a null `indices` while
 *       width and height are both above 0, an index past the palette, a
 *       negative width or height, a file larger than 4 GiB or a resolution
 *       past 2^31 - 1 pixels per metre
 */
TAVBMP_API bmp_status TAVBMP_CALL save_BMP_indexed(const char *file_name, const uint8_t *indices,
                                                   int32_t width, int32_t height,
                                                   int32_t dots_per_inch, int32_t stride,
                                                   const uint8_t *palette, int32_t palette_entries,
                                                   int32_t bits_per_pixel, int32_t compression);

/*
 * save_BMP_indexed_mem: the bytes save_BMP_indexed writes into a file for
 * the same arguments, into `out`, with their count in *size.
 *   0   written; *size is the count
 *  -1   what save_BMP_indexed refuses before it creates a file, a null
 *       `size`, or a null `out` with a capacity above 0: nothing written,
 *       *size left as it was
 *  -4   the bytes need more than `capacity`: *size is the count they need,
 *       nothing written (so a capacity of 0 asks for the size)
 */
TAVBMP_API bmp_status TAVBMP_CALL save_BMP_indexed_mem(uint8_t *out, size_t capacity, size_t *size,
                                                       const uint8_t *indices, int32_t width,
                                                       int32_t height, int32_t dots_per_inch,
                                                       int32_t stride, const uint8_t *palette,
                                                       int32_t palette_entries,
                                                       int32_t bits_per_pixel, int32_t compression);

/* The 16-bit files save_BMP_image16 writes. */
#define BMP_SAVE_565 1 /* a 40-byte header, BI_BITFIELDS, the masks 0xF800 0x07E0 0x001F */
#define BMP_SAVE_555 2 /* a 40-byte header, BI_RGB: 5-5-5, the top bit 0 */

/*
 * save_BMP_image16: write an image in `layout` (GRAY, BGR, RGB, BGRA or
 * RGBA; alpha is dropped) as a 16-bit BMP file in `format`, rows read as
 * save_BMP_image reads them. A channel value v becomes
 * round(v * (2^n - 1) / 255) in a field of n bits, which read_BMP_image
 * gives back as round(that * 255 / (2^n - 1)). Codes, the last-error rule
 * and a file replaced whole as with save_BMP_image; -1 also for an unknown
 * `format`.
 */
TAVBMP_API bmp_status TAVBMP_CALL save_BMP_image16(const char *file_name, const uint8_t *pixels,
                                                   int32_t width, int32_t height,
                                                   int32_t dots_per_inch, int32_t layout,
                                                   int32_t stride, int32_t format);

/*
 * save_BMP_image16_mem: the bytes save_BMP_image16 writes into a file for
 * the same arguments, into `out`, with their count in *size; the codes of
 * save_BMP_image_mem.
 */
TAVBMP_API bmp_status TAVBMP_CALL save_BMP_image16_mem(uint8_t *out, size_t capacity, size_t *size,
                                                       const uint8_t *pixels, int32_t width,
                                                       int32_t height, int32_t dots_per_inch,
                                                       int32_t layout, int32_t stride,
                                                       int32_t format);

#if defined(_WIN32)
/*
 * Since 1.1, Windows only: the functions that take a file name, with the name
 * in UTF-16, passed unchanged to the wide system calls (CreateFileW,
 * _wfopen). Any name Windows can hold opens, whatever the code page, and
 * "\\?\" names reach paths longer than 260 characters. Codes, messages and
 * the last-error rule are those of the function without the W.
 */
TAVBMP_API bmp_status TAVBMP_CALL read_BMP_headerW(const wchar_t *file_name, bmp_info *info);
TAVBMP_API bmp_status TAVBMP_CALL read_BMP_fileW(const wchar_t *file_name, uint8_t *pixels,
                                                 int32_t *width, int32_t *height);
TAVBMP_API bmp_status TAVBMP_CALL read_BMP_file_boundedW(const wchar_t *file_name, uint8_t *pixels,
                                                         size_t capacity, int32_t *width,
                                                         int32_t *height);
TAVBMP_API bmp_status TAVBMP_CALL save_bmpW(const wchar_t *file_name, const uint8_t *pixels,
                                            int32_t width, int32_t height, int32_t dots_per_inch,
                                            int32_t bits_per_pixel, int32_t stride);
/* Since 1.2, Windows only: the converting reader and saver with UTF-16 names. */
TAVBMP_API bmp_status TAVBMP_CALL read_BMP_imageW(const wchar_t *file_name, uint8_t *pixels,
                                                  size_t capacity, int32_t *width, int32_t *height,
                                                  int32_t layout, int32_t stride);
TAVBMP_API bmp_status TAVBMP_CALL save_BMP_imageW(const wchar_t *file_name, const uint8_t *pixels,
                                                  int32_t width, int32_t height,
                                                  int32_t dots_per_inch, int32_t layout,
                                                  int32_t stride);
TAVBMP_API bmp_status TAVBMP_CALL read_BMP_image_headerW(const wchar_t *file_name, bmp_info *info);
/* Since 1.3, Windows only: the description and the new savers with UTF-16 names. */
TAVBMP_API bmp_status TAVBMP_CALL read_BMP_descriptionW(const wchar_t *file_name,
                                                        bmp_description *description);
TAVBMP_API bmp_status TAVBMP_CALL save_BMP_indexedW(const wchar_t *file_name,
                                                    const uint8_t *indices, int32_t width,
                                                    int32_t height, int32_t dots_per_inch,
                                                    int32_t stride, const uint8_t *palette,
                                                    int32_t palette_entries, int32_t bits_per_pixel,
                                                    int32_t compression);
TAVBMP_API bmp_status TAVBMP_CALL save_BMP_image16W(const wchar_t *file_name, const uint8_t *pixels,
                                                    int32_t width, int32_t height,
                                                    int32_t dots_per_inch, int32_t layout,
                                                    int32_t stride, int32_t format);
#endif

#ifdef __cplusplus
}
#endif

#endif /* TAVBMP_H */
