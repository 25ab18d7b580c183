/* What a C host gets from the library for each file named: the header record
 * of read_BMP_image_header_mem, then for each layout (BMP_LAYOUT_GRAY to
 * BMP_LAYOUT_INDEX) what read_BMP_image_mem places in a buffer the host sizes
 * from the size query, then what read_BMP_description_mem fills. The tests
 * compare the Node.js package with it.
 *
 * Usage: reference_decoder MAX_PIXELS FILE...
 * Writes to standard output, per file, little-endian 32-bit integers:
 *   header status, width, height, bits per pixel, dpi;
 *   per layout: status, width, height, byte count, then the bytes;
 *   description status, then every field of bmp_description after `size`
 *   in its order, the palette as palette_entries entries of 4 bytes
 * An image past MAX_PIXELS is status 1 with its width and height, unread. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tavbmp.h>

static void put(int32_t value) { fwrite(&value, sizeof value, 1, stdout); }

static uint8_t *file_bytes(const char *name, size_t *size) {
    FILE *file = fopen(name, "rb");
    uint8_t *bytes = NULL;
    long length = -1;
    if (file != NULL && fseek(file, 0, SEEK_END) == 0 && (length = ftell(file)) >= 0 &&
        fseek(file, 0, SEEK_SET) == 0) {
        bytes = malloc(length > 0 ? (size_t)length : 1);
        if (bytes != NULL && fread(bytes, 1, (size_t)length, file) != (size_t)length) {
            free(bytes);
            bytes = NULL;
        }
    }
    if (file != NULL) {
        fclose(file);
    }
    *size = length > 0 ? (size_t)length : 0;
    return bytes;
}

static void describe(const uint8_t *bytes, size_t size) {
    bmp_description description;
    memset(&description, 0, sizeof description);
    description.size = (int32_t)sizeof description;
    put(read_BMP_description_mem(bytes, size, &description));
    const int32_t fields[] = {description.width,
                              description.height,
                              description.top_down,
                              description.bits_per_pixel,
                              description.compression,
                              description.info_header_size,
                              description.x_pixels_per_metre,
                              description.y_pixels_per_metre,
                              description.palette_entries};
    for (size_t k = 0; k < sizeof fields / sizeof fields[0]; ++k) {
        put(fields[k]);
    }
    fwrite(description.palette, 4, (size_t)description.palette_entries, stdout);
    for (size_t k = 0; k < 4; ++k) {
        put((int32_t)description.masks[k]);
    }
    put(description.has_alpha);
    put((int32_t)description.color_space);
    put((int32_t)description.profile_offset);
    put((int32_t)description.profile_size);
}

static void decode(const uint8_t *bytes, size_t size, int32_t layout, double max_pixels) {
    int32_t width = 0, height = 0;
    bmp_status status = read_BMP_image_mem(bytes, size, NULL, 0, &width, &height, layout, 0);
    size_t capacity = 0;
    uint8_t *pixels = NULL;
    if (status == BMP_ERR_CAPACITY && (double)width * (double)height > max_pixels) {
        status = 1;
    } else if (status == BMP_ERR_CAPACITY) {
        capacity = bmp_image_size(width, height, layout, 0);
        pixels = calloc(capacity, 1);
        if (pixels == NULL) {
            exit(3);
        }
        status = read_BMP_image_mem(bytes, size, pixels, capacity, &width, &height, layout, 0);
    }
    put(status);
    put(width);
    put(height);
    if (status != BMP_OK && status != BMP_ERR_READ) {
        capacity = 0;
    }
    put((int32_t)capacity);
    fwrite(pixels, 1, capacity, stdout);
    free(pixels);
}

int main(int argc, char **argv) {
    if (argc < 2) {
        return 2;
    }
    const double max_pixels = atof(argv[1]);
    for (int k = 2; k < argc; ++k) {
        size_t size = 0;
        uint8_t *bytes = file_bytes(argv[k], &size);
        if (bytes == NULL) {
            fprintf(stderr, "cannot read %s\n", argv[k]);
            return 1;
        }
        bmp_info info = {0, 0, 0, 0, 0};
        put(read_BMP_image_header_mem(bytes, size, &info));
        put(info.width);
        put(info.height);
        put(info.bits_per_pixel);
        put(info.resolution);
        for (int32_t layout = BMP_LAYOUT_GRAY; layout <= BMP_LAYOUT_INDEX; ++layout) {
            decode(bytes, size, layout, max_pixels);
        }
        describe(bytes, size);
        free(bytes);
    }
    return fflush(stdout) == 0 ? 0 : 1;
}
