/* Loads a BMP file into a buffer of the size it needs, never writing past
 * it, even when another program replaces the file with a larger image
 * between the header query and the load. Usage: bounded_load FILE.bmp */
#include <stdio.h>
#include <stdlib.h>
#include <tavbmp.h>

/* *pixels gets bmp_buffer_size(info) bytes (NULL for none), top row first;
 * the caller frees them, whatever the status. */
static bmp_status load_bmp(const char *file_name, bmp_info *info, uint8_t **pixels, int32_t *width,
                           int32_t *height) {
    *pixels = NULL;
    for (int attempt = 0; attempt < 3; ++attempt) {
        bmp_status status = read_BMP_header(file_name, info);
        if (status != BMP_OK) {
            return status;
        }
        size_t capacity = bmp_buffer_size(info); /* 0 when nothing is placed */
        *pixels = capacity > 0 ? malloc(capacity) : NULL;
        if (capacity > 0 && *pixels == NULL) {
            return BMP_ERR_READ;
        }
        status = read_BMP_file_bounded(file_name, *pixels, capacity, width, height);
        if (status != BMP_ERR_CAPACITY) {
            return status;
        }
        free(*pixels); /* -4: the file grew after the query; nothing was placed */
        *pixels = NULL;
    }
    return BMP_ERR_CAPACITY;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE.bmp\n", argv[0]);
        return 2;
    }
    bmp_info info;
    uint8_t *pixels = NULL;
    int32_t width = 0, height = 0;
    bmp_status status = load_bmp(argv[1], &info, &pixels, &width, &height);
    if (status == BMP_OK) {
        printf("%s: %d x %d, %d bits, %lu bytes of pixels\n", argv[1], (int)width, (int)height,
               (int)info.bits_per_pixel, (unsigned long)bmp_buffer_size(&info));
    } else {
        fprintf(stderr, "%s: status %d\n", argv[1], (int)status);
    }
    free(pixels);
    return status == BMP_OK ? 0 : 1;
}
