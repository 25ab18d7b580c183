/*
 * A host built against an unpacked Linux release (its tavbmp.h and
 * libtavbmp.so) by packaging/check_artifacts.sh: prints the version the
 * header states ("MAJOR.MINOR.PATCH TAVBMP_VERSION_STRING"), then saves a
 * small image into memory and loads it back from there, and from those bytes
 * written to SCRATCH_FILE, through the shipped library, and does the same in
 * memory with an RGBA image through the converting saver and reader: the
 * functions 1.1 and 1.2 added link and answer as tavbmp.h says.
 * Usage: release_host SCRATCH_FILE. Exit status 0 when all went well.
 */
#include <stdio.h>
#include <string.h>

#include <tavbmp.h>

enum { WIDTH = 7, HEIGHT = 3, ROW_BYTES = 4 * ((3 * WIDTH + 3) / 4), FILE_BYTES = 54 + 72 };
/* RGBA is saved at 32 bits after a 108-byte header, with no padding. */
enum { RGBA_BYTES = 4 * WIDTH * HEIGHT, RGBA_FILE_BYTES = 14 + 108 + RGBA_BYTES };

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

    FILE *scratch = fopen(argv[1], "wb");
    if (scratch == NULL || fwrite(file, 1, size, scratch) != size || fclose(scratch) != 0) {
        return fails("cannot write the scratch file");
    }
    memset(loaded, 0, sizeof loaded);
    if (read_BMP_file_bounded(argv[1], loaded, sizeof loaded, &width, &height) != BMP_OK ||
        memcmp(saved, loaded, sizeof saved) != 0) {
        return fails("read_BMP_file_bounded gives back other pixels than were saved into memory");
    }
    return 0;
}
