/* Compiled as C99 with every warning: the public header is plain C. */
#include "tavbmp.h"

typedef bmp_status (TAVBMP_CALL *save_function)(const char *, const uint8_t *, int32_t, int32_t, int32_t,
                                                int32_t, int32_t);

int tavbmp_c_header_check(void) {
    bmp_info info = {0, 0, 0, 0, 0};
    save_function save = save_bmp;
    return (int)sizeof info + (save != 0);
}
