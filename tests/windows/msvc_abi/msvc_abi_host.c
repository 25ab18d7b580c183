/*
 * A host built as Microsoft's toolchain builds one: compiled for the
 * Microsoft ABI (clang --target=i686-pc-windows-msvc or x86_64-pc-windows-msvc)
 * and linked by lld-link with its default settings against tavbmp.lib, the
 * installed import library, and nothing else but KERNEL32. No Microsoft
 * headers or C runtime exist on the build machine, so it is freestanding: it
 * declares the few KERNEL32 functions it uses and starts at host_main.
 *
 * It calls the entry points through the import library (on 32 bits the
 * compiler refers to __imp__save_bmp@28, which must import _save_bmp@28):
 * the three that take a file name, those over memory, those taking a
 * UTF-16 name, and the converting reader and saver, the description and the
 * palette and 16-bit savers in each of these forms.
 * It checks every result, prints one line per check and a
 * closing "N passed, N failed" line, and exits with 0 only when all passed.
 */
#include "tavbmp.h"

#if defined(_M_IX86)
#define WINAPI __stdcall
#else
#define WINAPI
#endif
#define STD_OUTPUT_HANDLE ((unsigned long)-11)

typedef void *HANDLE;
__declspec(dllimport) HANDLE WINAPI GetStdHandle(unsigned long which);
__declspec(dllimport) int WINAPI WriteFile(HANDLE file, const void *bytes, unsigned long count,
                                           unsigned long *written, void *overlapped);
__declspec(dllimport) int WINAPI DeleteFileA(const char *name);
__declspec(dllimport) int WINAPI DeleteFileW(const wchar_t *name);
__declspec(dllimport) void WINAPI ExitProcess(unsigned int code);

enum { WIDTH = 37, HEIGHT = 11, DPI = 300, DPI_READ_BACK = 299 };

static HANDLE output;
static int passed_checks, failed_checks;

static void print(const char *text) {
    unsigned long length = 0, written = 0;
    while (text[length] != '\0')
        ++length;
    WriteFile(output, text, length, &written, 0);
}

static void print_number(int number) {
    char digits[12];
    int at = (int)sizeof digits - 1;
    digits[at] = '\0';
    do {
        digits[--at] = (char)('0' + number % 10);
        number /= 10;
    } while (number > 0);
    print(digits + at);
}

static void check(int condition, const char *what, int depth) {
    condition ? ++passed_checks : ++failed_checks;
    print(condition ? "ok    " : "FAIL  ");
    print(what);
    if (depth > 0) {
        print(" at depth ");
        print_number(depth);
    }
    print("\n");
}

static int32_t caller_stride(int depth) {
    return depth == 1 ? (WIDTH + 7) / 8 : depth == 8 ? WIDTH : 3 * WIDTH;
}

static int32_t loaded_stride(int depth) {
    return depth == 1 ? (WIDTH + 7) / 8 : 4 * ((3 * WIDTH + 3) / 4);
}

/* The loaded buffer holds what was saved: bits at depth 1, each grey level
 * three times at depth 8, the same blue, green, red at depth 24. */
static int loaded_matches(int depth, const uint8_t *saved, const uint8_t *loaded) {
    for (int32_t y = 0; y < HEIGHT; ++y) {
        const uint8_t *in = saved + y * caller_stride(depth);
        const uint8_t *out = loaded + y * loaded_stride(depth);
        for (int32_t x = 0; x < WIDTH; ++x) {
            if (depth == 1) {
                const int mask = 0x80 >> (x % 8);
                if ((in[x / 8] & mask) != (out[x / 8] & mask))
                    return 0;
                continue;
            }
            for (int channel = 0; channel < 3; ++channel) {
                const uint8_t expected = depth == 8 ? in[x] : in[3 * x + channel];
                if (out[3 * x + channel] != expected)
                    return 0;
            }
        }
    }
    return 1;
}

/* Room for 4 bytes a pixel, and a guard byte after the loaded pixels. */
static uint8_t saved[4 * WIDTH * HEIGHT], loaded[4 * WIDTH * HEIGHT + 1];

static void make_image(int depth) {
    for (int32_t k = 0; k < caller_stride(depth) * HEIGHT; ++k)
        saved[k] = (uint8_t)(k * 37 + depth);
    for (int32_t k = 0; k < (int32_t)sizeof loaded; ++k)
        loaded[k] = 0xAA;
}

static int header_matches(const bmp_info *info, int depth) {
    return info->width == WIDTH && info->height == HEIGHT && info->bits_per_pixel == depth &&
           info->resolution == DPI_READ_BACK && info->height_again == HEIGHT;
}

static void round_trip(int depth) {
    static const char name[] = "msvc-abi-host.bmp";
    make_image(depth);

    check(save_bmp(name, saved, WIDTH, HEIGHT, DPI, depth, caller_stride(depth)) == BMP_OK,
          "save_bmp returns 0", depth);
    bmp_info info = {0, 0, 0, 0, 0};
    check(read_BMP_header(name, &info) == BMP_OK && header_matches(&info, depth),
          "read_BMP_header returns 0 and the saved size, depth and resolution", depth);
    int32_t width = 0, height = 0;
    check(read_BMP_file(name, loaded, &width, &height) == BMP_OK && width == WIDTH &&
              height == HEIGHT && loaded_matches(depth, saved, loaded),
          "read_BMP_file returns 0 and every saved pixel", depth);
    DeleteFileA(name);
}

/* A BMP file encoded into memory and loaded back from it. */
static void memory_round_trip(int depth) {
    static uint8_t encoded[54 + 1024 + 4 * WIDTH * HEIGHT];
    make_image(depth);
    size_t size = 0;
    check(save_bmp_mem(encoded, sizeof encoded, &size, saved, WIDTH, HEIGHT, DPI, depth,
                       caller_stride(depth)) == BMP_OK &&
              size > 54 && size <= sizeof encoded,
          "save_bmp_mem returns 0 and the size", depth);
    bmp_info info = {0, 0, 0, 0, 0};
    check(read_BMP_header_mem(encoded, size, &info) == BMP_OK && header_matches(&info, depth),
          "read_BMP_header_mem returns 0 and the saved size, depth and resolution", depth);
    const size_t buffer_size = bmp_buffer_size(&info);
    check(buffer_size == (size_t)loaded_stride(depth) * HEIGHT,
          "bmp_buffer_size gives the bytes read_BMP_file places", depth);
    int32_t width = 0, height = 0;
    check(read_BMP_file_mem(encoded, size, loaded, buffer_size - 1, &width, &height) ==
                  BMP_ERR_CAPACITY &&
              width == WIDTH && height == HEIGHT,
          "read_BMP_file_mem one byte short returns -4", depth);
    check(read_BMP_file_mem(encoded, size, loaded, buffer_size, &width, &height) == BMP_OK &&
              loaded_matches(depth, saved, loaded),
          "read_BMP_file_mem returns 0 and every saved pixel", depth);
}

/* A name in Greek and Chinese, through the UTF-16 entry points. */
static void wide_name_round_trip(void) {
    static const wchar_t name[] =
        L"msvc-abi-host-\u03b5\u03b9\u03ba\u03cc\u03bd\u03b1_\u56fe\u50cf.bmp";
    make_image(24);
    check(save_bmpW(name, saved, WIDTH, HEIGHT, DPI, 24, caller_stride(24)) == BMP_OK,
          "save_bmpW returns 0", 24);
    bmp_info info = {0, 0, 0, 0, 0};
    check(read_BMP_headerW(name, &info) == BMP_OK && header_matches(&info, 24),
          "read_BMP_headerW returns 0 and the saved size, depth and resolution", 24);
    int32_t width = 0, height = 0;
    check(read_BMP_file_boundedW(name, loaded, bmp_buffer_size(&info), &width, &height) == BMP_OK &&
              width == WIDTH && height == HEIGHT && loaded_matches(24, saved, loaded),
          "read_BMP_file_boundedW returns 0 and every saved pixel", 24);
    check(DeleteFileW(name) != 0, "the file exists under its UTF-16 name", 0);
}

/* The converting saver and reader in each form, from tight rows: saved,
 * described, then read back. */
typedef struct converted {
    bmp_status saved, described, loaded;
    bmp_info info;
    int32_t width, height;
} converted;

static const char converted_name[] = "msvc-abi-host-converted.bmp";
static const wchar_t converted_wide_name[] =
    L"msvc-abi-host-\u03b5\u03b9\u03ba\u03cc\u03bd\u03b1_\U0001F5BC.bmp";

static void through_file(int32_t layout, size_t image_size, converted *out) {
    out->saved = save_BMP_image(converted_name, saved, WIDTH, HEIGHT, DPI, layout, 0);
    out->described = read_BMP_image_header(converted_name, &out->info);
    out->loaded =
        read_BMP_image(converted_name, loaded, image_size, &out->width, &out->height, layout, 0);
    DeleteFileA(converted_name);
}

static void through_memory(int32_t layout, size_t image_size, converted *out) {
    static uint8_t encoded[122 + 4 * WIDTH * HEIGHT];
    size_t size = 0;
    out->saved =
        save_BMP_image_mem(encoded, sizeof encoded, &size, saved, WIDTH, HEIGHT, DPI, layout, 0);
    out->described = read_BMP_image_header_mem(encoded, size, &out->info);
    out->loaded =
        read_BMP_image_mem(encoded, size, loaded, image_size, &out->width, &out->height, layout, 0);
}

static void through_wide_name(int32_t layout, size_t image_size, converted *out) {
    out->saved = save_BMP_imageW(converted_wide_name, saved, WIDTH, HEIGHT, DPI, layout, 0);
    out->described = read_BMP_image_headerW(converted_wide_name, &out->info);
    out->loaded = read_BMP_imageW(converted_wide_name, loaded, image_size, &out->width,
                                  &out->height, layout, 0);
    check(DeleteFileW(converted_wide_name) != 0, "the file exists under its UTF-16 name", 0);
}

static const struct converting_form {
    const char *what;
    void (*run)(int32_t layout, size_t image_size, converted *out);
    int32_t layout, pixel_bytes;
    int depth;
} converting_forms[] = {
    {"save_BMP_image, read_BMP_image_header and read_BMP_image: BGRA", through_file,
     BMP_LAYOUT_BGRA, 4, 32},
    {"save_BMP_image_mem, read_BMP_image_header_mem and read_BMP_image_mem: RGB", through_memory,
     BMP_LAYOUT_RGB, 3, 24},
    {"save_BMP_imageW, read_BMP_image_headerW and read_BMP_imageW (a Greek name and an emoji): "
     "GRAY",
     through_wide_name, BMP_LAYOUT_GRAY, 1, 8},
};

static int same_bytes(const uint8_t *left, const uint8_t *right, size_t count) {
    for (size_t k = 0; k < count; ++k)
        if (left[k] != right[k])
            return 0;
    return 1;
}

static void converting_round_trip(const struct converting_form *form) {
    const size_t image_size = (size_t)(form->pixel_bytes * WIDTH * HEIGHT);
    for (size_t k = 0; k < image_size; ++k)
        saved[k] = (uint8_t)(k * 37 + (size_t)form->layout);
    for (int32_t k = 0; k < (int32_t)sizeof loaded; ++k)
        loaded[k] = 0xAA;
    converted result = {0, 0, 0, {0, 0, 0, 0, 0}, 0, 0};
    form->run(form->layout, image_size, &result);
    check(result.saved == BMP_OK && result.described == BMP_OK &&
              header_matches(&result.info, form->depth) &&
              bmp_image_size(WIDTH, HEIGHT, form->layout, 0) == image_size &&
              result.loaded == BMP_OK && result.width == WIDTH && result.height == HEIGHT &&
              same_bytes(saved, loaded, image_size) && loaded[image_size] == 0xAA,
          form->what, form->depth);
}

/* The palette and 16-bit savers and the description in each form: saved,
 * described field by field (which shows the struct laid out alike by both
 * compilers), then read back. The description is static: this host has no
 * C runtime, so nothing may make the compiler clear or copy it with memset
 * or memcpy. */
enum { PALETTE_ENTRIES = 6 };
/* Blue, green, red and a reserved byte, which the file holds as 0. */
static const uint8_t palette[4 * PALETTE_ENTRIES] = {10,  20,  30,  0x55, 40,  50,  60,  0x55,
                                                     70,  80,  90,  0x55, 100, 110, 120, 0x55,
                                                     130, 140, 150, 0x55, 160, 170, 180, 0x55};
static bmp_description description;

typedef struct new_file_kind {
    int indexed; /* save_BMP_indexed at 4 bits, RLE4; else save_BMP_image16 from RGB, 5-6-5 */
    int32_t layout, pixel_bytes, bits_per_pixel, compression;
    uint32_t masks[4];
} new_file_kind;

static const new_file_kind new_file_kinds[] = {
    {1, BMP_LAYOUT_INDEX, 1, 4, 2 /* BI_RLE4 */, {0, 0, 0, 0}},
    {0, BMP_LAYOUT_RGB, 3, 16, 3 /* BI_BITFIELDS */, {0xF800, 0x07E0, 0x001F, 0}},
};

/* What each kind checks through a file, memory and a UTF-16 name. */
static const char *const new_file_checks[2][3] = {
    {"save_BMP_indexed, read_BMP_description and read_BMP_image: INDEX, RLE4",
     "save_BMP_indexed_mem, read_BMP_description_mem and read_BMP_image_mem: INDEX, RLE4",
     "save_BMP_indexedW, read_BMP_descriptionW and read_BMP_imageW (a Greek name and an emoji): "
     "INDEX, RLE4"},
    {"save_BMP_image16, read_BMP_description and read_BMP_image: RGB, 5-6-5",
     "save_BMP_image16_mem, read_BMP_description_mem and read_BMP_image_mem: RGB, 5-6-5",
     "save_BMP_image16W, read_BMP_descriptionW and read_BMP_imageW (a Greek name and an emoji): "
     "RGB, 5-6-5"},
};

enum new_file_form { THROUGH_FILE, THROUGH_MEMORY, THROUGH_WIDE_NAME };

static const char new_file_name[] = "msvc-abi-host-new.bmp";
static const wchar_t new_file_wide_name[] =
    L"msvc-abi-host-\u03c0\u03b1\u03bb\u03ad\u03c4\u03b1_\U0001F3A8.bmp";

/* A channel value saved in a field of `bits` and read back:
 * round(round(v * (2^n - 1) / 255) * 255 / (2^n - 1)); both divisors are
 * odd, so adding half of one rounds. */
static uint8_t through_field(uint8_t value, int bits) {
    const unsigned most = (1u << bits) - 1;
    const unsigned field = (value * most + 127) / 255;
    return (uint8_t)((field * 255 + most / 2) / most);
}

static bmp_status save_new_file(const new_file_kind *kind, enum new_file_form form, uint8_t *out,
                                size_t capacity, size_t *size) {
    if (kind->indexed) {
        switch (form) {
            case THROUGH_FILE:
                return save_BMP_indexed(new_file_name, saved, WIDTH, HEIGHT, DPI, 0, palette,
                                        PALETTE_ENTRIES, 4, BMP_COMPRESSION_RLE);
            case THROUGH_MEMORY:
                return save_BMP_indexed_mem(out, capacity, size, saved, WIDTH, HEIGHT, DPI, 0,
                                            palette, PALETTE_ENTRIES, 4, BMP_COMPRESSION_RLE);
            default:
                return save_BMP_indexedW(new_file_wide_name, saved, WIDTH, HEIGHT, DPI, 0, palette,
                                         PALETTE_ENTRIES, 4, BMP_COMPRESSION_RLE);
        }
    }
    switch (form) {
        case THROUGH_FILE:
            return save_BMP_image16(new_file_name, saved, WIDTH, HEIGHT, DPI, BMP_LAYOUT_RGB, 0,
                                    BMP_SAVE_565);
        case THROUGH_MEMORY:
            return save_BMP_image16_mem(out, capacity, size, saved, WIDTH, HEIGHT, DPI,
                                        BMP_LAYOUT_RGB, 0, BMP_SAVE_565);
        default:
            return save_BMP_image16W(new_file_wide_name, saved, WIDTH, HEIGHT, DPI, BMP_LAYOUT_RGB,
                                     0, BMP_SAVE_565);
    }
}

/* Every field of the description of a file of `kind` saved from this host. */
static int description_matches(const new_file_kind *kind) {
    const int32_t entries = kind->indexed ? PALETTE_ENTRIES : 0;
    if (description.size != (int32_t)sizeof description || description.width != WIDTH ||
        description.height != HEIGHT || description.top_down != 0 ||
        description.bits_per_pixel != kind->bits_per_pixel ||
        description.compression != kind->compression || description.info_header_size != 40 ||
        description.x_pixels_per_metre != 11811 || description.y_pixels_per_metre != 11811 ||
        description.palette_entries != entries || description.has_alpha != 0 ||
        description.color_space != 0 || description.profile_offset != 0 ||
        description.profile_size != 0)
        return 0;
    for (int entry = 0; entry < 256; ++entry)
        for (int channel = 0; channel < 4; ++channel) {
            const uint8_t expected =
                entry < entries && channel < 3 ? palette[4 * entry + channel] : 0;
            if (description.palette[entry][channel] != expected)
                return 0;
        }
    for (int k = 0; k < 4; ++k)
        if (description.masks[k] != kind->masks[k])
            return 0;
    return 1;
}

static void new_file_round_trip(size_t kind_index, enum new_file_form form) {
    const new_file_kind *kind = &new_file_kinds[kind_index];
    static uint8_t encoded[54 + 1024 + 4 * WIDTH * HEIGHT], read_back[3 * WIDTH * HEIGHT];
    const size_t image_size = (size_t)(kind->pixel_bytes * WIDTH * HEIGHT);
    for (int32_t y = 0; y < HEIGHT; ++y)
        for (int32_t x = 0; x < WIDTH * kind->pixel_bytes; ++x) {
            /* Indices: runs on the left, a new one at every pixel on the right. */
            const int index = x < WIDTH / 2 ? x / 5 + y : 5 * x + y;
            const uint8_t value = kind->indexed ? (uint8_t)(index % PALETTE_ENTRIES)
                                                : (uint8_t)((y * WIDTH * 3 + x) * 37 + 16);
            saved[y * WIDTH * kind->pixel_bytes + x] = value;
            read_back[y * WIDTH * kind->pixel_bytes + x] =
                kind->indexed ? value : through_field(value, x % 3 == 1 ? 6 : 5);
        }
    for (int32_t k = 0; k < (int32_t)sizeof loaded; ++k)
        loaded[k] = 0xAA;
    unsigned char *description_bytes = (unsigned char *)&description;
    for (size_t k = 0; k < sizeof description; ++k)
        description_bytes[k] = 0xAA;
    description.size = (int32_t)sizeof description;

    size_t size = 0;
    int32_t width = 0, height = 0;
    const bmp_status saved_status = save_new_file(kind, form, encoded, sizeof encoded, &size);
    bmp_status described = -9, read = -9;
    switch (form) {
        case THROUGH_FILE:
            described = read_BMP_description(new_file_name, &description);
            read =
                read_BMP_image(new_file_name, loaded, image_size, &width, &height, kind->layout, 0);
            DeleteFileA(new_file_name);
            break;
        case THROUGH_MEMORY:
            described = read_BMP_description_mem(encoded, size, &description);
            read = read_BMP_image_mem(encoded, size, loaded, image_size, &width, &height,
                                      kind->layout, 0);
            break;
        default:
            described = read_BMP_descriptionW(new_file_wide_name, &description);
            read = read_BMP_imageW(new_file_wide_name, loaded, image_size, &width, &height,
                                   kind->layout, 0);
            check(DeleteFileW(new_file_wide_name) != 0, "the file exists under its UTF-16 name", 0);
            break;
    }
    check(saved_status == BMP_OK && described == BMP_OK && description_matches(kind) &&
              bmp_image_size(WIDTH, HEIGHT, kind->layout, 0) == image_size && read == BMP_OK &&
              width == WIDTH && height == HEIGHT && same_bytes(read_back, loaded, image_size) &&
              loaded[image_size] == 0xAA,
          new_file_checks[kind_index][form], kind->bits_per_pixel);
}

void host_main(void) {
    output = GetStdHandle(STD_OUTPUT_HANDLE);
    round_trip(1);
    round_trip(8);
    round_trip(24);
    memory_round_trip(1);
    memory_round_trip(8);
    memory_round_trip(24);
    wide_name_round_trip();
    for (size_t k = 0; k < sizeof converting_forms / sizeof converting_forms[0]; ++k)
        converting_round_trip(&converting_forms[k]);
    for (size_t k = 0; k < sizeof new_file_kinds / sizeof new_file_kinds[0]; ++k)
        for (int form = THROUGH_FILE; form <= THROUGH_WIDE_NAME; ++form)
            new_file_round_trip(k, (enum new_file_form)form);
    /* The refusals travel back through the import library's thunks as well. */
    static const uint8_t pixel[3] = {1, 2, 3};
    check(save_bmp("msvc-abi-host-refused.bmp", pixel, 1, 1, DPI, 4, 3) == BMP_ERR_FILE,
          "save_bmp refuses depth 4 with -1", 0);
    check(save_BMP_indexed("msvc-abi-host-refused.bmp", pixel, 1, 1, DPI, 0, palette, 1, 8,
                           BMP_COMPRESSION_NONE) == BMP_ERR_FILE,
          "save_BMP_indexed refuses an index past its palette with -1", 0);

    print_number(passed_checks);
    print(" passed, ");
    print_number(failed_checks);
    print(" failed\n");
    ExitProcess(failed_checks == 0 ? 0 : 1);
}
