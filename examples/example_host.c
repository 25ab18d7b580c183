/*
 * A small host program: it saves a generated image at depths 1, 8 and 24,
 * asks read_BMP_header about each file, loads each back with read_BMP_file,
 * checks every pixel and prints what it did.
 *
 * Usage: example_host OUTPUT_FOLDER
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tavbmp.h"

enum { WIDTH = 123, HEIGHT = 45, DOTS_PER_INCH = 300 };

/* A diagonal pattern: black where (x + y) / 8 is even. */
static int is_dark(int x, int y) { return ((x + y) / 8) % 2 == 0; }
static uint8_t grey_at(int x, int y) { return (uint8_t)((x * 2 + y * 3) & 0xFF); }

static int32_t bgr_row_bytes(int32_t width) { return 4 * ((3 * width + 3) / 4); }

/* Fills `pixels` in the layout save_bmp takes at `depth`; returns the stride. */
static int32_t make_image(int depth, uint8_t *pixels) {
    int32_t stride = depth == 1 ? (WIDTH + 7) / 8 : depth == 8 ? WIDTH : 3 * WIDTH;
    for (int y = 0; y < HEIGHT; ++y) {
        uint8_t *row = pixels + (size_t)y * (size_t)stride;
        for (int x = 0; x < WIDTH; ++x) {
            if (depth == 1) {
                if (is_dark(x, y)) row[x / 8] |= (uint8_t)(0x80 >> (x % 8));
            } else if (depth == 8) {
                row[x] = grey_at(x, y);
            } else {
                row[3 * x] = (uint8_t)(x * 2);
                row[3 * x + 1] = (uint8_t)(y * 5);
                row[3 * x + 2] = grey_at(x, y);
            }
        }
    }
    return stride;
}

/* Compares a loaded buffer with the image that was saved. */
static int pixels_match(int depth, const uint8_t *saved, int32_t stride, const uint8_t *loaded) {
    int32_t loaded_row = depth == 1 ? (WIDTH + 7) / 8 : bgr_row_bytes(WIDTH);
    for (int y = 0; y < HEIGHT; ++y) {
        const uint8_t *in = saved + (size_t)y * (size_t)stride;
        const uint8_t *out = loaded + (size_t)y * (size_t)loaded_row;
        for (int x = 0; x < WIDTH; ++x) {
            if (depth == 1) {
                uint8_t mask = (uint8_t)(0x80 >> (x % 8));
                if ((in[x / 8] & mask) != (out[x / 8] & mask)) return 0;
            } else if (depth == 8) {
                /* Grey images come back as three equal bytes per pixel. */
                if (out[3 * x] != in[x] || out[3 * x + 1] != in[x] || out[3 * x + 2] != in[x]) return 0;
            } else if (memcmp(in + 3 * x, out + 3 * x, 3) != 0) {
                return 0;
            }
        }
    }
    return 1;
}

static long file_size(const char *path) {
    FILE *file = fopen(path, "rb");
    long size = -1;
    if (file != NULL) {
        if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
        fclose(file);
    }
    return size;
}

/* Saves, queries and loads one depth; prints a table row; returns 0 when all went well. */
static int round_trip(const char *folder, int depth) {
    char path[4096];
    snprintf(path, sizeof path, "%s/example-%d-bit.bmp", folder, depth);

    uint8_t *saved = calloc((size_t)3 * WIDTH * HEIGHT, 1);
    uint8_t *loaded = calloc((size_t)bgr_row_bytes(WIDTH) * HEIGHT, 1);
    const char *result = "ok";
    bmp_info info = {0, 0, 0, 0, 0};
    int32_t width = 0, height = 0;
    if (saved == NULL || loaded == NULL) {
        result = "out of memory";
    } else {
        int32_t stride = make_image(depth, saved);
        if (save_bmp(path, saved, WIDTH, HEIGHT, DOTS_PER_INCH, depth, stride) != BMP_OK) {
            result = "save_bmp failed";
        } else if (read_BMP_header(path, &info) != BMP_OK) {
            result = "read_BMP_header failed";
        } else if (read_BMP_file(path, loaded, &width, &height) != BMP_OK) {
            result = "read_BMP_file failed";
        } else if (width != WIDTH || height != HEIGHT || !pixels_match(depth, saved, stride, loaded)) {
            result = "pixels differ";
        }
    }
    printf("%-22s %8ld %5d %9dx%-5d %4d   %s\n", strrchr(path, '/') + 1, file_size(path),
           (int)info.bits_per_pixel, (int)info.width, (int)info.height, (int)info.resolution, result);
    free(saved);
    free(loaded);
    return strcmp(result, "ok") == 0 ? 0 : 1;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    static const int depths[] = {1, 8, 24};
    int failures = 0;
    printf("Saved at %d dpi into %s (a file reports %d dpi: the resolution is stored\n"
           "in whole pixels per metre and truncated both ways)\n\n",
           DOTS_PER_INCH, argv[1], DOTS_PER_INCH - 1);
    printf("%-22s %8s %5s %15s %4s   %s\n", "file", "bytes", "depth", "size", "dpi", "result");
    for (size_t i = 0; i < sizeof depths / sizeof depths[0]; ++i) {
        failures += round_trip(argv[1], depths[i]);
    }
    printf("\n%s\n", failures == 0 ? "All images saved, queried and loaded back unchanged."
                                   : "Some images did not come back unchanged.");
    return failures == 0 ? 0 : 1;
}
