/*
 * A C program built against the installed package: saves a small 24-bit
 * image, asks for its header, loads it back and compares every byte; then the
 * same through memory, with the functions of 1.1.
 * Usage: consumer_c OUTPUT_FILE. Exit status 0 when all went well.
 */
#include <stdio.h>
#include <string.h>

#include <tavbmp.h>

enum { WIDTH = 5, HEIGHT = 3, ROW_BYTES = 4 * ((3 * WIDTH + 3) / 4) };

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTPUT_FILE\n", argv[0]);
        return 2;
    }
    uint8_t saved[HEIGHT * ROW_BYTES] = {0};
    for (int i = 0; i < HEIGHT * ROW_BYTES; ++i) {
        if (i % ROW_BYTES < 3 * WIDTH) {
            saved[i] = (uint8_t)(i * 7 + 1);
        }
    }
    if (save_bmp(argv[1], saved, WIDTH, HEIGHT, 300, 24, ROW_BYTES) != BMP_OK) {
        fprintf(stderr, "save_bmp failed\n");
        return 1;
    }
    bmp_info info;
    if (read_BMP_header(argv[1], &info) != BMP_OK || info.width != WIDTH || info.height != HEIGHT ||
        info.bits_per_pixel != 24 || info.resolution != 299) {
        fprintf(stderr, "read_BMP_header disagrees with what was saved\n");
        return 1;
    }
    uint8_t loaded[HEIGHT * ROW_BYTES];
    int32_t width = 0, height = 0;
    if (read_BMP_file(argv[1], loaded, &width, &height) != BMP_OK || width != WIDTH ||
        height != HEIGHT || memcmp(saved, loaded, sizeof saved) != 0) {
        fprintf(stderr, "read_BMP_file gave back other pixels\n");
        return 1;
    }
    uint8_t file_bytes[54 + HEIGHT * ROW_BYTES];
    size_t file_size = 0;
    if (save_bmp_mem(file_bytes, sizeof file_bytes, &file_size, saved, WIDTH, HEIGHT, 300, 24,
                     ROW_BYTES) != BMP_OK ||
        file_size != sizeof file_bytes) {
        fprintf(stderr, "save_bmp_mem failed\n");
        return 1;
    }
    memset(loaded, 0, sizeof loaded);
    if (bmp_buffer_size(&info) != sizeof loaded ||
        read_BMP_file_mem(file_bytes, file_size, loaded, sizeof loaded, &width, &height) !=
            BMP_OK ||
        memcmp(saved, loaded, sizeof saved) != 0) {
        fprintf(stderr, "read_BMP_file_mem gave back other pixels\n");
        return 1;
    }
    printf("C consumer: saved, queried and loaded a %dx%d image, from a file and from memory\n",
           WIDTH, HEIGHT);
    return 0;
}
