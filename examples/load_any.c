/* Loads any BMP file other programs open (RLE, bit fields, 16 or 32 bits,
 * top-down rows, OS/2 headers) as RGBA and saves it as a 32-bit BMP with
 * alpha at the same resolution. Usage: load_any IN.bmp OUT.bmp */
#include <stdio.h>
#include <stdlib.h>
#include <tavbmp.h>

int main(int argc, char **argv) {
    bmp_info info; /* the resolution, for the copy */
    if (argc != 3 || read_BMP_image_header(argv[1], &info) != BMP_OK) {
        return 2;
    }
    const int32_t layout = BMP_LAYOUT_RGBA; /* red, green, blue, alpha; tight rows */
    int32_t width = 0, height = 0;
    /* No buffer asks for the size: -4, with width and height stored. */
    bmp_status status = read_BMP_image(argv[1], NULL, 0, &width, &height, layout, 0);
    size_t size = bmp_image_size(width, height, layout, 0);
    uint8_t *pixels = status == BMP_ERR_CAPACITY ? malloc(size) : NULL;
    if (pixels != NULL) { /* -4 again only if the file grew in between */
        status = read_BMP_image(argv[1], pixels, size, &width, &height, layout, 0);
    }
    if (status == BMP_OK) { /* row y starts at pixels + y * 4 * width */
        status = save_BMP_image(argv[2], pixels, width, height, info.resolution, layout, 0);
    }
    if (status != BMP_OK) {
        fprintf(stderr, "%s: status %d\n", argv[1], (int)status);
    }
    free(pixels);
    return status == BMP_OK ? 0 : 1;
}
