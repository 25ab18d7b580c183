/* Reads a palette BMP file's indices and palette, saves them as a new file of
 * the same depth (run-length coded at 4 and 8 bits), and reads the new file's
 * indices back to compare. Usage: palette_round_trip IN.bmp OUT.bmp */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tavbmp.h>

int main(int argc, char **argv) {
    bmp_description description = {.size = sizeof(bmp_description)}; /* the caller's size */
    if (argc != 3 || read_BMP_description(argv[1], &description) != BMP_OK) {
        return 2;
    }
    const int32_t depth = description.bits_per_pixel;
    if (description.palette_entries == 0) {
        fprintf(stderr, "%s: %d bits a pixel, no palette\n", argv[1], (int)depth);
        return 1;
    }
    /* A file may supply more entries than its depth reaches; its indices use no more. */
    int32_t entries = description.palette_entries;
    if (entries > (1 << depth)) {
        entries = 1 << depth;
    }
    const int32_t layout = BMP_LAYOUT_INDEX; /* one byte a pixel, the index as stored */
    int32_t width = 0, height = 0;
    bmp_status status = read_BMP_image(argv[1], NULL, 0, &width, &height, layout, 0);
    size_t size = bmp_image_size(width, height, layout, 0);
    uint8_t *indices = status == BMP_ERR_CAPACITY ? malloc(size) : NULL;
    uint8_t *again = indices != NULL ? malloc(size) : NULL;
    if (again != NULL) { /* -4 again only if the file grew in between */
        status = read_BMP_image(argv[1], indices, size, &width, &height, layout, 0);
    }
    /* dots per inch, truncated, as bmp_info gives them */
    const int32_t dots_per_inch = (int32_t)((int64_t)description.x_pixels_per_metre * 254 / 10000);
    const int32_t compression =
        depth == 4 || depth == 8 ? BMP_COMPRESSION_RLE : BMP_COMPRESSION_NONE;
    if (status == BMP_OK) { /* -1 for an index past the palette: nothing created */
        status = save_BMP_indexed(argv[2], indices, width, height, dots_per_inch, 0,
                                  description.palette[0], entries, depth, compression);
    }
    int32_t saved_width = 0, saved_height = 0;
    if (status == BMP_OK) {
        status = read_BMP_image(argv[2], again, size, &saved_width, &saved_height, layout, 0);
    }
    int same = status == BMP_OK && saved_width == width && saved_height == height &&
               (size == 0 || memcmp(again, indices, size) == 0);
    if (status != BMP_OK) {
        fprintf(stderr, "%s: status %d\n", argv[1], (int)status);
    }
    printf("%d x %d at %d bits, %d palette entries%s: %s\n", (int)width, (int)height, (int)depth,
           (int)entries, compression == BMP_COMPRESSION_RLE ? ", run-length coded" : "",
           same ? "indices unchanged" : "FAILED");
    free(again);
    free(indices);
    return same ? 0 : 1;
}
