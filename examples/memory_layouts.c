/* Encodes an RGBA image as the bytes of a 32-bit BMP file in memory, then
 * decodes those bytes twice: as RGBA, which gives back every byte, and as
 * grey rows 52 bytes apart, each pixel the luma of its colour. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tavbmp.h>

enum { WIDTH = 50, HEIGHT = 20, GRAY_STRIDE = 52 };

int main(void) {
    static uint8_t rgba[HEIGHT * WIDTH * 4]; /* red, green, blue, alpha (0: transparent) */
    for (int i = 0; i < HEIGHT * WIDTH; ++i) {
        int x = i % WIDTH, y = i / WIDTH;
        uint8_t pixel[4] = {(uint8_t)(x * 5), (uint8_t)(y * 12), (uint8_t)(x * y),
                            (uint8_t)(x * 5 + y)};
        memcpy(rgba + 4 * i, pixel, 4);
    }
    size_t size = 0; /* a capacity of 0 asks for the size: -4, with size set */
    bmp_status status =
        save_BMP_image_mem(NULL, 0, &size, rgba, WIDTH, HEIGHT, 96, BMP_LAYOUT_RGBA, 0);
    uint8_t *bytes = status == BMP_ERR_CAPACITY ? malloc(size) : NULL;
    if (bytes != NULL) {
        status =
            save_BMP_image_mem(bytes, size, &size, rgba, WIDTH, HEIGHT, 96, BMP_LAYOUT_RGBA, 0);
    }
    bmp_info info = {0, 0, 0, 0, 0}; /* what the bytes hold, before any pixel is decoded */
    if (status == BMP_OK) {
        status = read_BMP_image_header_mem(bytes, size, &info);
    }
    static uint8_t again[HEIGHT * WIDTH * 4];
    static uint8_t gray[(HEIGHT - 1) * GRAY_STRIDE + WIDTH]; /* bmp_image_size of GRAY */
    int32_t width = 0, height = 0;
    if (status == BMP_OK) {
        status = read_BMP_image_mem(bytes, size, again, sizeof again, &width, &height,
                                    BMP_LAYOUT_RGBA, 0);
    }
    if (status == BMP_OK) {
        status = read_BMP_image_mem(bytes, size, gray, sizeof gray, &width, &height,
                                    BMP_LAYOUT_GRAY, GRAY_STRIDE);
    }
    int same = status == BMP_OK && width == WIDTH && height == HEIGHT &&
               memcmp(again, rgba, sizeof rgba) == 0;
    for (int i = 0; same && i < HEIGHT * WIDTH; ++i) {
        const uint8_t *pixel = rgba + 4 * i; /* luma as Pillow's "L"; alpha dropped */
        int luma = (19595 * pixel[0] + 38470 * pixel[1] + 7471 * pixel[2] + 32768) >> 16;
        same = gray[i / WIDTH * GRAY_STRIDE + i % WIDTH] == luma;
    }
    printf("%lu bytes of BMP in memory, %d x %d at %d bits: %s\n", (unsigned long)size,
           (int)info.width, (int)info.height, (int)info.bits_per_pixel,
           same ? "decoded unchanged" : "FAILED");
    free(bytes);
    return same ? 0 : 1;
}
