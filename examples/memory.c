/* Encodes a grey image as the bytes of a BMP file in memory, then decodes
 * those bytes again, with no file on disk. */
#include <stdio.h>
#include <stdlib.h>
#include <tavbmp.h>

enum { WIDTH = 50, HEIGHT = 20 };

int main(void) {
    static uint8_t grey[WIDTH * HEIGHT];
    for (int i = 0; i < WIDTH * HEIGHT; ++i) {
        grey[i] = (uint8_t)(i * 7);
    }
    size_t size = 0; /* a capacity of 0 asks for the size: -4, with size set */
    bmp_status status = save_bmp_mem(NULL, 0, &size, grey, WIDTH, HEIGHT, 96, 8, WIDTH);
    uint8_t *bytes = status == BMP_ERR_CAPACITY ? malloc(size) : NULL;
    if (bytes != NULL) {
        status = save_bmp_mem(bytes, size, &size, grey, WIDTH, HEIGHT, 96, 8, WIDTH);
    }
    bmp_info info = {0, 0, 0, 0, 0}; /* the bytes read as the file itself would */
    if (status == BMP_OK) {
        status = read_BMP_header_mem(bytes, size, &info);
    }
    size_t capacity = bmp_buffer_size(&info);
    uint8_t *pixels = capacity > 0 ? malloc(capacity) : NULL;
    int32_t width = 0, height = 0;
    if (status == BMP_OK && pixels != NULL) {
        status = read_BMP_file_mem(bytes, size, pixels, capacity, &width, &height);
    }
    /* A grey image comes back as BGR: three equal bytes a pixel, rows padded. */
    int same = status == BMP_OK && pixels != NULL && width == WIDTH && height == HEIGHT;
    int32_t stride = 4 * ((3 * WIDTH + 3) / 4);
    for (int y = 0; same && y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const uint8_t *bgr = pixels + y * stride + 3 * x;
            uint8_t g = grey[y * WIDTH + x];
            same = same && bgr[0] == g && bgr[1] == g && bgr[2] == g;
        }
    }
    printf("%lu bytes of BMP in memory, %d x %d at %d bits: %s\n", (unsigned long)size,
           (int)info.width, (int)info.height, (int)info.bits_per_pixel,
           same ? "decoded unchanged" : "FAILED");
    free(bytes);
    free(pixels);
    return same ? 0 : 1;
}
