/* Loads a BMP file and saves its pixels again: 1-bit images at depth 1,
 * 4-, 8- and 24-bit ones at depth 24. Usage: load_and_save IN.bmp OUT.bmp */
#include <stdlib.h>
#include <tavbmp.h>

int main(int argc, char **argv) {
    bmp_info info;
    if (argc != 3 || read_BMP_header(argv[1], &info) != BMP_OK) {
        return 2;
    }
    size_t size = bmp_buffer_size(&info); /* 0: no pixels to load */
    uint8_t *pixels = size > 0 ? malloc(size) : NULL;
    if (pixels == NULL) {
        return 1;
    }
    int32_t width, height; /* never writes past size bytes: -4 if the file grew */
    bmp_status status = read_BMP_file_bounded(argv[1], pixels, size, &width, &height);
    if (status == BMP_OK && (width != info.width || height != info.height)) {
        status = BMP_ERR_FORMAT; /* another image replaced the file after the query */
    }
    if (status == BMP_OK) {
        int32_t depth = info.bits_per_pixel == 1 ? 1 : 24;
        int32_t stride = (int32_t)(size / (size_t)height); /* rows are padded */
        status = save_bmp(argv[2], pixels, width, height, info.resolution, depth, stride);
    }
    free(pixels);
    return status == BMP_OK ? 0 : 1;
}
