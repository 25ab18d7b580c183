/* The C host the Node.js benchmark compares the package with: what a C
 * program pays for the same work, with a fresh buffer each time.
 *
 *   c_host decode FILE LAYOUT REPS [OUT]   malloc, read_BMP_image_mem, free
 *   c_host encode FILE LAYOUT REPS [OUT]   save_BMP_image_mem's size query,
 *                                          malloc, save_BMP_image_mem, free
 *
 * In BMP_LAYOUT_INDEX a decode also reads the palette
 * (read_BMP_description_mem), and an encode saves the indices with it at the
 * file's depth (save_BMP_indexed_mem). FILE is read into memory first; for
 * encode it is decoded once into LAYOUT (a BMP_LAYOUT_ code) to make the
 * pixels. Prints the nanoseconds of each of REPS calls; with OUT, writes the
 * last call's bytes there (untimed). */
#define _POSIX_C_SOURCE 200809L
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tavbmp.h>
#include <time.h>

/* TAVBMP_BENCH_CPU_TIME=1: the process's processor time, which leaves out
 * the time a machine shared with other jobs keeps it waiting. */
static int64_t now_ns(void) {
    static int clock_id = -1;
    if (clock_id < 0) {
        const char *cpu_time = getenv("TAVBMP_BENCH_CPU_TIME");
        clock_id = cpu_time != NULL && strcmp(cpu_time, "1") == 0 ? CLOCK_PROCESS_CPUTIME_ID
                                                                  : CLOCK_MONOTONIC;
    }
    struct timespec at;
    clock_gettime((clockid_t)clock_id, &at);
    return (int64_t)at.tv_sec * 1000000000 + at.tv_nsec;
}

static uint8_t *file_bytes(const char *name, size_t *size) {
    FILE *file = fopen(name, "rb");
    if (file == NULL || fseek(file, 0, SEEK_END) != 0) {
        return NULL;
    }
    long length = ftell(file);
    uint8_t *bytes = length > 0 ? malloc((size_t)length) : NULL;
    if (bytes == NULL || fseek(file, 0, SEEK_SET) != 0 ||
        fread(bytes, 1, (size_t)length, file) != (size_t)length) {
        free(bytes);
        bytes = NULL;
    }
    fclose(file);
    *size = (size_t)length;
    return bytes;
}

static void keep(const char *out, const uint8_t *bytes, size_t size) {
    FILE *file = out != NULL ? fopen(out, "wb") : NULL;
    if (file != NULL) {
        fwrite(bytes, 1, size, file);
        fclose(file);
    }
}

/* The palette of an image in BMP_LAYOUT_INDEX, for its decode and its encode. */
static bmp_description description;

/* One decode as a host makes it: the size from the headers, a buffer, the
 * pixels; and the palette the indices stand for. */
static int decode_once(const uint8_t *bytes, size_t size, int32_t layout, const char *out) {
    int32_t width = 0, height = 0;
    if (read_BMP_image_mem(bytes, size, NULL, 0, &width, &height, layout, 0) != BMP_ERR_CAPACITY) {
        return 1;
    }
    description.size = (int32_t)sizeof description;
    if (layout == BMP_LAYOUT_INDEX && read_BMP_description_mem(bytes, size, &description) != BMP_OK) {
        return 1;
    }
    size_t capacity = bmp_image_size(width, height, layout, 0);
    uint8_t *pixels = malloc(capacity);
    if (pixels == NULL ||
        read_BMP_image_mem(bytes, size, pixels, capacity, &width, &height, layout, 0) != BMP_OK) {
        free(pixels);
        return 1;
    }
    keep(out, pixels, capacity);
    free(pixels);
    return 0;
}

/* The memory saver of the layout: save_BMP_image_mem, or save_BMP_indexed_mem
 * of indices with the palette decode_once read. */
static bmp_status save_mem(uint8_t *file, size_t capacity, size_t *size, const uint8_t *pixels,
                           int32_t width, int32_t height, int32_t layout) {
    if (layout == BMP_LAYOUT_INDEX) {
        return save_BMP_indexed_mem(file, capacity, size, pixels, width, height, 96, 0,
                                    &description.palette[0][0], description.palette_entries,
                                    description.bits_per_pixel, BMP_COMPRESSION_NONE);
    }
    return save_BMP_image_mem(file, capacity, size, pixels, width, height, 96, layout, 0);
}

static int encode_once(const uint8_t *pixels, int32_t width, int32_t height, int32_t layout,
                       const char *out) {
    size_t size = 0;
    if (save_mem(NULL, 0, &size, pixels, width, height, layout) != BMP_ERR_CAPACITY) {
        return 1;
    }
    uint8_t *file = malloc(size);
    if (file == NULL || save_mem(file, size, &size, pixels, width, height, layout) != BMP_OK) {
        free(file);
        return 1;
    }
    keep(out, file, size);
    free(file);
    return 0;
}

int main(int argc, char **argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: c_host decode|encode FILE LAYOUT REPS [OUT]\n");
        return 2;
    }
    const int encode = strcmp(argv[1], "encode") == 0;
    const int32_t layout = atoi(argv[3]);
    const int reps = atoi(argv[4]);
    const char *out = argc > 5 ? argv[5] : NULL;
    size_t size = 0;
    uint8_t *bytes = file_bytes(argv[2], &size);
    int32_t width = 0, height = 0;
    uint8_t *pixels = NULL;
    if (bytes == NULL) {
        return 1;
    }
    if (encode) {
        description.size = (int32_t)sizeof description;
        if (read_BMP_image_mem(bytes, size, NULL, 0, &width, &height, layout, 0) != BMP_ERR_CAPACITY ||
            (pixels = malloc(bmp_image_size(width, height, layout, 0))) == NULL ||
            read_BMP_image_mem(bytes, size, pixels, bmp_image_size(width, height, layout, 0),
                               &width, &height, layout, 0) != BMP_OK ||
            read_BMP_description_mem(bytes, size, &description) != BMP_OK) {
            return 1;
        }
    }
    for (int rep = 0; rep < reps; ++rep) {
        const int last = rep == reps - 1;
        const int64_t start = now_ns();
        const int failed = encode ? encode_once(pixels, width, height, layout, NULL)
                                  : decode_once(bytes, size, layout, NULL);
        const int64_t end = now_ns();
        if (failed) {
            return 1;
        }
        printf("%lld\n", (long long)(end - start));
        if (last && out != NULL) {
            (void)(encode ? encode_once(pixels, width, height, layout, out)
                          : decode_once(bytes, size, layout, out));
        }
    }
    free(pixels);
    free(bytes);
    return 0;
}
