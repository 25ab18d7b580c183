/*
 * A host built against an unpacked Linux release (its tavbmp.h and
 * libtavbmp.so) by packaging/check_artifacts.sh: prints the version the
 * header states ("MAJOR.MINOR.PATCH TAVBMP_VERSION_STRING"), then saves a
 * small image into memory and loads it back from there, and from those bytes
 * written to SCRATCH_FILE, through the shipped library, and does the same in
 * memory with an RGBA image through the converting saver and reader, with a
 * run-length coded palette image (its indices and its palette read back)
 * and with a 16-bit image; describes the scratch file: the functions 1.1,
 * 1.2 and 1.3 added link and answer as tavbmp.h says.
 * Usage: release_host SCRATCH_FILE. Exit status 0 when all went well.
 */
#include <stdio.h>
#include <string.h>

#include <tavbmp.h>

enum { WIDTH = 7, HEIGHT = 3, ROW_BYTES = 4 * ((3 * WIDTH + 3) / 4), FILE_BYTES = 54 + 72 };
/* RGBA is saved at 32 bits after a 108-byte header, with no padding. */
enum { RGBA_BYTES = 4 * WIDTH * HEIGHT, RGBA_FILE_BYTES = 14 + 108 + RGBA_BYTES };
/* A palette image of three entries at 8 bits, run-length coded: each row
 * takes at most 2 bytes a pixel and 2 more, the end of the bitmap 2. */
enum { ENTRIES = 3, INDEX_BYTES = WIDTH * HEIGHT };
enum { INDEXED_FILE_BYTES = 14 + 40 + 4 * ENTRIES + (2 * WIDTH + 2) * HEIGHT + 2 };
/* 16 bits (5-6-5): a 40-byte header, the three masks, rows of 2 bytes a
 * pixel padded to 4. */
enum { RGB_BYTES = 3 * WIDTH * HEIGHT, RGB16_FILE_BYTES = 14 + 40 + 12 + 16 * HEIGHT };

static int fails(const char *what) {
    fprintf(stderr, "release host: %s\n", what);
    return 1;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s SCRATCH_FILE\n", argv[0]);
        return 2;
    }
    printf("%d.%d.%d %s\n", TAVBMP_VERSION_MAJOR, TAVBMP_VERSION_MINOR, TAVBMP_VERSION_PATCH,
           TAVBMP_VERSION_STRING);

    uint8_t saved[HEIGHT * ROW_BYTES] = {0};
    for (int i = 0; i < HEIGHT * ROW_BYTES; ++i) {
        if (i % ROW_BYTES < 3 * WIDTH) {
            saved[i] = (uint8_t)(i * 11 + 3);
        }
    }
    uint8_t file[FILE_BYTES + 1];
    size_t size = 0;
    if (save_bmp_mem(NULL, 0, &size, saved, WIDTH, HEIGHT, 96, 24, ROW_BYTES) != BMP_ERR_CAPACITY ||
        size != FILE_BYTES) {
        return fails("save_bmp_mem does not ask for the file's size");
    }
    if (save_bmp_mem(file, sizeof file, &size, saved, WIDTH, HEIGHT, 96, 24, ROW_BYTES) != BMP_OK ||
        size != FILE_BYTES) {
        return fails("save_bmp_mem does not save into memory");
    }

    bmp_info info;
    if (read_BMP_header_mem(file, size, &info) != BMP_OK || info.width != WIDTH ||
        info.height != HEIGHT || info.bits_per_pixel != 24 || info.resolution != 95 ||
        bmp_buffer_size(&info) != sizeof saved) {
        return fails("read_BMP_header_mem or bmp_buffer_size disagrees with what was saved");
    }
    uint8_t loaded[HEIGHT * ROW_BYTES];
    int32_t width = 0, height = 0;
    if (read_BMP_file_mem(file, size, loaded, sizeof loaded - 1, &width, &height) !=
            BMP_ERR_CAPACITY ||
        width != WIDTH || height != HEIGHT) {
        return fails("read_BMP_file_mem loads into a buffer one byte short");
    }
    if (read_BMP_file_mem(file, size, loaded, sizeof loaded, &width, &height) != BMP_OK ||
        memcmp(saved, loaded, sizeof saved) != 0) {
        return fails("read_BMP_file_mem gives back other pixels");
    }

    uint8_t rgba[RGBA_BYTES], rgba_file[RGBA_FILE_BYTES], rgba_loaded[RGBA_BYTES];
    for (int i = 0; i < RGBA_BYTES; ++i) {
        rgba[i] = (uint8_t)(i * 13 + 5);
    }
    size_t rgba_size = 0;
    if (save_BMP_image_mem(rgba_file, sizeof rgba_file, &rgba_size, rgba, WIDTH, HEIGHT, 96,
                           BMP_LAYOUT_RGBA, 0) != BMP_OK ||
        rgba_size != RGBA_FILE_BYTES) {
        return fails("save_BMP_image_mem does not save RGBA into memory");
    }
    if (read_BMP_image_mem(rgba_file, rgba_size, rgba_loaded, sizeof rgba_loaded, &width, &height,
                           BMP_LAYOUT_RGBA, 0) != BMP_OK ||
        width != WIDTH || height != HEIGHT || memcmp(rgba, rgba_loaded, sizeof rgba) != 0) {
        return fails("read_BMP_image_mem gives back other RGBA pixels than were saved");
    }

    uint8_t indices[INDEX_BYTES], indexed_file[INDEXED_FILE_BYTES], indices_loaded[INDEX_BYTES];
    static const uint8_t palette[4 * ENTRIES] = {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0};
    for (int i = 0; i < INDEX_BYTES; ++i) {
        indices[i] = (uint8_t)(i % WIDTH < 4 ? i / WIDTH % ENTRIES : i % ENTRIES);
    }
    size_t indexed_size = 0;
    bmp_description description;
    description.size = (int32_t)sizeof description;
    if (save_BMP_indexed_mem(NULL, 0, &indexed_size, indices, WIDTH, HEIGHT, 96, 0, palette,
                             ENTRIES, 8, BMP_COMPRESSION_RLE) != BMP_ERR_CAPACITY ||
        indexed_size > sizeof indexed_file ||
        save_BMP_indexed_mem(indexed_file, sizeof indexed_file, &indexed_size, indices, WIDTH,
                             HEIGHT, 96, 0, palette, ENTRIES, 8, BMP_COMPRESSION_RLE) != BMP_OK) {
        return fails("save_BMP_indexed_mem does not save an RLE8 palette image into memory");
    }
    if (read_BMP_description_mem(indexed_file, indexed_size, &description) != BMP_OK ||
        description.width != WIDTH || description.height != HEIGHT ||
        description.bits_per_pixel != 8 || description.compression != 1 ||
        description.palette_entries != ENTRIES ||
        memcmp(description.palette, palette, sizeof palette) != 0) {
        return fails("read_BMP_description_mem does not describe the RLE8 palette image");
    }
    if (read_BMP_image_mem(indexed_file, indexed_size, indices_loaded, sizeof indices_loaded,
                           &width, &height, BMP_LAYOUT_INDEX, 0) != BMP_OK ||
        memcmp(indices, indices_loaded, sizeof indices) != 0) {
        return fails("read_BMP_image_mem gives back other indices than were saved");
    }

    /* Channels of 0 and 255 come back as they were saved. */
    uint8_t rgb[RGB_BYTES], rgb16_file[RGB16_FILE_BYTES], rgb_loaded[RGB_BYTES];
    for (int i = 0; i < RGB_BYTES; ++i) {
        rgb[i] = (uint8_t)(i % 7 < 3 ? 255 : 0);
    }
    size_t rgb16_size = 0;
    if (save_BMP_image16_mem(rgb16_file, sizeof rgb16_file, &rgb16_size, rgb, WIDTH, HEIGHT, 96,
                             BMP_LAYOUT_RGB, 0, BMP_SAVE_565) != BMP_OK ||
        rgb16_size != RGB16_FILE_BYTES) {
        return fails("save_BMP_image16_mem does not save a 5-6-5 image into memory");
    }
    if (read_BMP_description_mem(rgb16_file, rgb16_size, &description) != BMP_OK ||
        description.bits_per_pixel != 16 || description.compression != 3 ||
        description.masks[0] != 0xF800 || description.masks[1] != 0x07E0 ||
        description.masks[2] != 0x001F || description.masks[3] != 0 ||
        read_BMP_image_mem(rgb16_file, rgb16_size, rgb_loaded, sizeof rgb_loaded, &width, &height,
                           BMP_LAYOUT_RGB, 0) != BMP_OK ||
        memcmp(rgb, rgb_loaded, sizeof rgb) != 0) {
        return fails("the 5-6-5 image is not described or read back as saved");
    }

    FILE *scratch = fopen(argv[1], "wb");
    if (scratch == NULL || fwrite(file, 1, size, scratch) != size || fclose(scratch) != 0) {
        return fails("cannot write the scratch file");
    }
    memset(loaded, 0, sizeof loaded);
    if (read_BMP_file_bounded(argv[1], loaded, sizeof loaded, &width, &height) != BMP_OK ||
        memcmp(saved, loaded, sizeof saved) != 0) {
        return fails("read_BMP_file_bounded gives back other pixels than were saved into memory");
    }
    if (read_BMP_description(argv[1], &description) != BMP_OK || description.width != WIDTH ||
        description.height != HEIGHT || description.bits_per_pixel != 24 ||
        description.compression != 0 || description.palette_entries != 0) {
        return fails("read_BMP_description does not describe the scratch file");
    }
    return 0;
}
