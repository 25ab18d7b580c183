/*
 * tavbmp: move images between a program's memory and uncompressed BMP files.
 *
 * Three entry points, all returning a bmp_status: 0 is success, anything else
 * is a failure whose meaning depends on the entry point (listed with each).
 * Every call opens its file, does its work and closes the file before it
 * returns; the library keeps no state between calls, so calls from several
 * threads at once are independent.
 *
 * Pixel buffers are owned by the caller and are always top-down (the first
 * row in memory is the top row of the image). Three layouts cross the API:
 *   mono  1 bit per pixel, leftmost pixel in the most significant bit,
 *         1 = black, 0 = white;
 *   gray  1 byte per pixel, 0 = black .. 255 = white (save_bmp at depth 8);
 *   BGR   3 bytes per pixel, blue, green, red.
 */
#ifndef TAVBMP_H
#define TAVBMP_H

#include <stdint.h>

/* The library's version. The build reads these three lines; nothing else
 * states the version. */
#define TAVBMP_VERSION_MAJOR 1
#define TAVBMP_VERSION_MINOR 0
#define TAVBMP_VERSION_PATCH 0
#define TAVBMP_VERSION_TEXT_(number) #number
#define TAVBMP_VERSION_TEXT(number) TAVBMP_VERSION_TEXT_(number)
/* "1.0.0" */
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

#ifdef __cplusplus
}
#endif

#endif /* TAVBMP_H */
