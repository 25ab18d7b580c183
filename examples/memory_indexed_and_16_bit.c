/* Encodes a label map of four labels, with its own palette, as the bytes of an
 * 8-bit run-length coded BMP file in memory, describes and decodes those
 * bytes, then saves the labels' colours as 16-bit 5-6-5 pixels: a channel v
 * in a field of n bits comes back as round(round(v * (2^n - 1) / 255) * 255 /
 * (2^n - 1)). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tavbmp.h>

enum { WIDTH = 64, HEIGHT = 48, LABELS = 4 };

/* A byte stored in a field of `bits` bits and decoded again. */
static int through_field(int value, int bits) {
    int largest = (1 << bits) - 1;
    int stored = (value * largest + 127) / 255;
    return (stored * 255 + largest / 2) / largest;
}

int main(void) {
    static uint8_t labels[HEIGHT * WIDTH]; /* 0 around the edge, 1 to 3 in squares */
    for (int i = 0; i < HEIGHT * WIDTH; ++i) {
        int x = i % WIDTH, y = i / WIDTH;
        labels[i] = (uint8_t)(x < 8 || y < 8 ? 0 : 1 + (x / 16 + y / 16) % 3);
    }
    const uint8_t palette[LABELS * 4] = {
        0,   0,   0,   0, /* blue, green, red, a reserved byte: black */
        0,   128, 255, 0, /* orange */
        255, 96,  0,   0, /* blue */
        128, 128, 128, 0, /* grey */
    };
    size_t size = 0; /* a capacity of 0 asks for the size: -4, with size set */
    bmp_status status = save_BMP_indexed_mem(NULL, 0, &size, labels, WIDTH, HEIGHT, 96, 0, palette,
                                             LABELS, 8, BMP_COMPRESSION_RLE);
    uint8_t *bytes = status == BMP_ERR_CAPACITY ? malloc(size) : NULL;
    if (bytes != NULL) {
        status = save_BMP_indexed_mem(bytes, size, &size, labels, WIDTH, HEIGHT, 96, 0, palette,
                                      LABELS, 8, BMP_COMPRESSION_RLE);
    }
    bmp_description description = {.size = sizeof(bmp_description)}; /* the caller's size */
    if (status == BMP_OK) {
        status = read_BMP_description_mem(bytes, size, &description);
    }
    static uint8_t again[HEIGHT * WIDTH];
    static uint8_t rgb[HEIGHT * WIDTH * 3];
    int32_t width = 0, height = 0;
    if (status == BMP_OK) { /* the indices, as stored */
        status = read_BMP_image_mem(bytes, size, again, sizeof again, &width, &height,
                                    BMP_LAYOUT_INDEX, 0);
    }
    if (status == BMP_OK) { /* the colours they stand for: red, green, blue */
        status =
            read_BMP_image_mem(bytes, size, rgb, sizeof rgb, &width, &height, BMP_LAYOUT_RGB, 0);
    }
    int same = status == BMP_OK && description.compression == 1 /* RLE8 */ &&
               description.palette_entries == LABELS &&
               memcmp(description.palette, palette, sizeof palette) == 0 &&
               memcmp(again, labels, sizeof labels) == 0;
    size_t size16 = 0;
    uint8_t *bytes16 = NULL;
    if (same) {
        status = save_BMP_image16_mem(NULL, 0, &size16, rgb, WIDTH, HEIGHT, 96, BMP_LAYOUT_RGB, 0,
                                      BMP_SAVE_565);
        bytes16 = status == BMP_ERR_CAPACITY ? malloc(size16) : NULL;
    }
    if (bytes16 != NULL) {
        status = save_BMP_image16_mem(bytes16, size16, &size16, rgb, WIDTH, HEIGHT, 96,
                                      BMP_LAYOUT_RGB, 0, BMP_SAVE_565);
    }
    static uint8_t rgb16[HEIGHT * WIDTH * 3];
    if (bytes16 != NULL && status == BMP_OK) {
        status = read_BMP_image_mem(bytes16, size16, rgb16, sizeof rgb16, &width, &height,
                                    BMP_LAYOUT_RGB, 0);
    }
    same = same && bytes16 != NULL && status == BMP_OK;
    for (int i = 0; same && i < HEIGHT * WIDTH * 3; ++i) {
        same = rgb16[i] == through_field(rgb[i], i % 3 == 1 ? 6 : 5); /* green has 6 bits */
    }
    printf("%d x %d labels: %lu bytes run-length coded, %lu bytes at 16 bits: %s\n", (int)width,
           (int)height, (unsigned long)size, (unsigned long)size16,
           same ? "decoded as documented" : "FAILED");
    free(bytes16);
    free(bytes);
    return same ? 0 : 1;
}
