/*
 * Builds BMP files in memory from pseudo-random pixels and, beside each, the pixels a reader
 * should give for it in the layout the case asks for. make_conversion_image seeds one generator
 * from the case and hands it to the maker for the kind. The maker fills the stored rows, works out
 * the expected pixels through put_pixel and wraps the rows with bmp_file; the alpha kind gets its
 * file from save_BMP_image_mem instead. Expected pixels run top row first with no padding, so the
 * makers of bottom-up files flip the row number as they go.
 */
#include "conversion_images.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "result_checks.h"
#include "rle_encoder.h"
#include "tavbmp.h"

namespace bench {

namespace {

// 300 dots per inch over 0.0254 metres per inch is 11811.02, and the BMP header holds whole pixels
// per metre.
constexpr std::uint32_t pixels_per_metre_at_300_dpi = 11811;
// These four are the values of the header's compression field, which bmp_file stores at byte 30.
constexpr std::uint32_t bi_rgb = 0;
constexpr std::uint32_t bi_rle8 = 1;
constexpr std::uint32_t bi_rle4 = 2;
constexpr std::uint32_t bi_bitfields = 3;

// A cheap generator: the pixels only need to differ from one another.
class random_bytes {
public:
    // The xorshift steps in next() can never leave a state of 0, so the seed is mixed with a
    // constant. The seeds used here stay below 2^40 and cannot cancel its high bits.
    explicit random_bytes(std::uint64_t seed) : state_(0x9E3779B97F4A7C15u ^ seed) {}

    // Three xorshift steps move the state on, then bits 24 to 55 are returned. The same seed gives
    // the same sequence, so the order in which callers draw values is part of what the images look
    // like.
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<std::uint32_t>(state_ >> 24);
    }
    // A value from `low` to `high`, both included.
    int between(int low, int high) {
        // `high` must not be below `low`: with high == low - 1 the divisor would be 0. For
        // between(3, 40) the divisor is 38, so the result is 3 plus 0 to 37.
        return low + static_cast<int>(next() % static_cast<std::uint32_t>(high - low + 1));
    }
    void fill(std::vector<std::uint8_t>& bytes) {
        // One draw per byte, so the number of bytes filled decides where the generator stands
        // afterwards.
        for (auto& byte : bytes) {
            byte = static_cast<std::uint8_t>(next());
        }
    }

private:
    std::uint64_t state_;
};

// Stores the value low byte first, as BMP fields are, whatever the byte order of the machine. The
// four bytes from `at` must already exist, since the vector is not grown.
void put_u32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) {
        file[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
    }
}

// Writes blue, green, red (and alpha) into pixel `at` of `layout`; GRAY
// takes their luma, as image libraries compute it.
void put_pixel(std::uint8_t* at, std::int32_t layout, std::uint8_t blue, std::uint8_t green,
               std::uint8_t red, std::uint8_t alpha) {
    if (layout == BMP_LAYOUT_GRAY) {
        // The weights are 0.299, 0.587 and 0.114 scaled by 65536 and add up to exactly 65536, so
        // white stays 255. Adding 32768 before the shift rounds to the nearest level instead of
        // down.
        at[0] =
            static_cast<std::uint8_t>((19595 * red + 38470 * green + 7471 * blue + 32768) >> 16);
        return;
    }
    // Green sits in the middle in both orders, so only the two outer bytes depend on this.
    const bool rgb_order = layout == BMP_LAYOUT_RGB || layout == BMP_LAYOUT_RGBA;
    at[0] = rgb_order ? red : blue;
    at[1] = green;
    at[2] = rgb_order ? blue : red;
    // A three-byte layout must stop here: a fourth byte would land in the next pixel, or past the
    // end of the buffer for the last one.
    if (layout_bytes(layout) == 4) {
        at[3] = alpha;
    }
}

// Widened before multiplying, so that a large image does not overflow 32-bit arithmetic.
std::size_t pixel_count(const conversion_case& image) {
    return static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

// Saves random BGRA pixels with the library, then reorders the same pixels for the expected
// result. Both sides step by 4 bytes, so the case's layout must be BGRA or RGBA.
conversion_image make_alpha_32(const conversion_case& image, random_bytes& random) {
    // The file is what save_BMP_image writes for these BGRA pixels.
    std::vector<std::uint8_t> bgra(4 * pixel_count(image));
    random.fill(bgra);
    std::size_t size = 0;
    // With no buffer this call serves only to learn the file's size; the status that matters is
    // that of the second call, which writes into a vector of that size.
    save_BMP_image_mem(nullptr, 0, &size, bgra.data(), image.width, image.height, 300,
                       BMP_LAYOUT_BGRA, 0);
    // `expected` begins as a copy of the BGRA pixels, which also gives it its size; the loop below
    // then overwrites each pixel in the case's layout.
    conversion_image made{std::vector<std::uint8_t>(size), bgra};
    if (save_BMP_image_mem(made.file.data(), size, &size, bgra.data(), image.width, image.height,
                           300, BMP_LAYOUT_BGRA, 0) != BMP_OK) {
        fail("save_BMP_image_mem cannot make the 32-bit file of " + image.name);
    }
    for (std::size_t k = 0; k < pixel_count(image); ++k) {
        const std::uint8_t* from = &bgra[4 * k];
        put_pixel(&made.expected[4 * k], image.layout, from[0], from[1], from[2], from[3]);
    }
    return made;
}

// Rows of 4-byte pixels are always a multiple of 4 bytes long, so this kind needs no row padding.
// The fourth byte is stored as 0 while the expected alpha is 255, so a reader that copies the
// stored byte as alpha gives a result that differs.
conversion_image make_bgrx_32(const conversion_case& image, random_bytes& random) {
    std::vector<std::uint8_t> rows(4 * pixel_count(image));
    random.fill(rows);
    conversion_image made;
    made.expected.resize(pixel_count(image) * static_cast<std::size_t>(layout_bytes(image.layout)));
    const auto row_pixels = static_cast<std::size_t>(image.width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
        // Bottom-up: file row y is the image's row height - 1 - y.
        const std::size_t image_row = static_cast<std::size_t>(image.height) - 1 - y;
        for (std::size_t x = 0; x < row_pixels; ++x) {
            std::uint8_t* stored = &rows[4 * (y * row_pixels + x)];
            // This must come after the random fill, which put a value in the fourth byte too.
            stored[3] = 0;  // unused: what most writers leave there
            put_pixel(&made.expected[static_cast<std::size_t>(layout_bytes(image.layout)) *
                                     (image_row * row_pixels + x)],
                      image.layout, stored[0], stored[1], stored[2], 255);
        }
    }
    made.file = bmp_file(image.width, image.height, 32, bi_rgb, {}, 0, rows);
    return made;
}

conversion_image make_top_down_24(const conversion_case& image, random_bytes& random) {
    const auto row_bytes = static_cast<std::size_t>(3 * image.width);
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes of pixels and is
    // stored in 16.
    const std::size_t stored_row = (row_bytes + 3) / 4 * 4;
    std::vector<std::uint8_t> rows(stored_row * static_cast<std::size_t>(image.height));
    random.fill(rows);
    conversion_image made;
    const auto pixel_bytes = static_cast<std::size_t>(layout_bytes(image.layout));
    made.expected.resize(pixel_bytes * pixel_count(image));
    for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
        std::uint8_t* stored = &rows[y * stored_row];
        // The random fill reached the padding as well; it is set back to 0 here.
        std::fill(stored + row_bytes, stored + stored_row, 0);
        for (std::size_t x = 0; x < static_cast<std::size_t>(image.width); ++x) {
            const std::uint8_t* bgr = stored + 3 * x;
            // File row y is image row y, with no flip, because the header below carries a negative
            // height. Expected pixels are spaced by the layout's own size and not by the padded
            // row.
            put_pixel(&made.expected[pixel_bytes * (y * static_cast<std::size_t>(image.width) + x)],
                      image.layout, bgr[0], bgr[1], bgr[2], 255);
        }
    }
    // The minus sign is what tells a reader that the top row comes first; `rows` was filled in
    // that order.
    made.file = bmp_file(image.width, -image.height, 24, bi_rgb, {}, 0, rows);
    return made;
}

// round(value * 255 / largest), written apart from the library's own code.
std::uint8_t scaled(std::uint32_t value, std::uint32_t largest) {
    // Integer rounding to nearest: half of the divisor is added by doubling both sides. For value
    // 16 of 31 this is (8160 + 31) / 62 = 132, where 16 * 255 / 31 is 131.6.
    return static_cast<std::uint8_t>((2 * 255 * value + largest) / (2 * largest));
}

// Each pixel is a 16-bit word of random bits, so every word is a valid colour and needs no
// preparation. The expected channels come from widening the 5-bit and 6-bit fields with scaled(),
// which maps 31 and 63 to 255.
conversion_image make_rgb_565(const conversion_case& image, random_bytes& random) {
    const auto row_bytes = static_cast<std::size_t>(2 * image.width);
    const std::size_t stored_row = (row_bytes + 3) / 4 * 4;
    std::vector<std::uint8_t> rows(stored_row * static_cast<std::size_t>(image.height));
    random.fill(rows);
    conversion_image made;
    made.expected.resize(pixel_count(image) * static_cast<std::size_t>(layout_bytes(image.layout)));
    for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
        std::uint8_t* stored = &rows[y * stored_row];
        std::fill(stored + row_bytes, stored + stored_row, 0);
        const std::size_t image_row = static_cast<std::size_t>(image.height) - 1 - y;
        for (std::size_t x = 0; x < static_cast<std::size_t>(image.width); ++x) {
            // The low byte is stored first: bytes 0x00 0xF8 make 0xF800, which is full red with no
            // green or blue.
            const std::uint32_t word = stored[2 * x] | stored[2 * x + 1] << 8;
            put_pixel(&made.expected[static_cast<std::size_t>(layout_bytes(image.layout)) *
                                     (image_row * static_cast<std::size_t>(image.width) + x)],
                      image.layout, scaled(word & 0x1F, 31), scaled(word >> 5 & 0x3F, 63),
                      scaled(word >> 11, 31), 255);
        }
    }
    std::vector<std::uint8_t> masks(12, 0);
    // The masks go in the order red, green, blue. They must agree with the shifts above: blue in
    // bits 0 to 4, green in 5 to 10, red in 11 to 15.
    put_u32(masks, 0, 0xF800);
    put_u32(masks, 4, 0x07E0);
    put_u32(masks, 8, 0x001F);
    made.file = bmp_file(image.width, image.height, 16, bi_bitfields, masks, 0, rows);
    return made;
}

// A grey page of text at 300 dpi: white margins and gaps between lines; in
// a line, words of strokes (a dark core with a softer pixel either side, now
// and then a textured stroke of several greys) between white gaps.
void scan_row(std::int32_t y, std::int32_t height, random_bytes& random,
              std::vector<std::uint8_t>& row) {
    constexpr int margin = 200;
    constexpr int line_pitch = 50;
    constexpr int text_rows = 30;
    // The caller reuses one row buffer, so the strokes of the row before have to be cleared first.
    std::fill(row.begin(), row.end(), 255);
    const int width = static_cast<int>(row.size());
    // Rows in a margin or between lines stay white and draw nothing from the generator. Rows 200
    // to 229 hold text, 230 to 249 are a gap, and 250 starts the next line. A height of 400 or
    // less gives a blank page.
    if (y < margin || y >= height - margin || (y - margin) % line_pitch >= text_rows) {
        return;
    }
    int x = margin + random.between(0, 40);
    while (x < width - margin) {
        // The inner draw makes one gap in eight at least 20 pixels wide, as between words; the
        // others may be as narrow as 3.
        x += random.between(random.between(0, 7) == 0 ? 20 : 3, 40);
        const int stroke = random.between(2, 8);
        // A stroke takes its core and one softer pixel on each side, stroke + 2 in all. Testing
        // for all of them here keeps the three writes below inside the row.
        if (x + stroke + 2 >= width - margin) {
            break;
        }
        row[static_cast<std::size_t>(x++)] = static_cast<std::uint8_t>(random.between(60, 220));
        const bool textured = random.between(0, 3) == 0;
        const auto core = static_cast<std::uint8_t>(random.between(0, 40));
        for (int k = 0; k < stroke; ++k) {
            row[static_cast<std::size_t>(x++)] =
                textured ? static_cast<std::uint8_t>(random.between(0, 120)) : core;
        }
        row[static_cast<std::size_t>(x++)] = static_cast<std::uint8_t>(random.between(60, 220));
    }
}

// A photo in 256 colours: each row a random walk through the palette that
// repeats its last colour about every other pixel, so short runs alternate
// with stretches stored as absolute runs.
void photo_row(random_bytes& random, int start, std::vector<std::uint8_t>& row) {
    // `start` must lie in 0 to 255, since it may be stored unchanged before the first step.
    int value = start;
    for (auto& index : row) {
        // 55 of the 100 values take a step, and one of the 13 possible steps is 0, so the colour
        // changes at about half of the pixels. The clamp keeps the walk inside the palette.
        if (random.between(0, 99) >= 45) {
            value = std::clamp(value + random.between(-6, 6), 0, 255);
        }
        index = static_cast<std::uint8_t>(value);
    }
}

// A 16-colour drawing: runs of one colour, two-colour dithers and detail.
void drawing_row(random_bytes& random, std::vector<std::uint8_t>& row) {
    // Fills the row with pieces of random kind and length until it is full. Every value stays in 0
    // to 15, which the 16-entry palette and the 4-bit codes both need.
    std::size_t x = 0;
    while (x < row.size()) {
        const int kind = random.between(0, 2);
        const auto first = static_cast<std::uint8_t>(random.between(0, 15));
        const auto second = static_cast<std::uint8_t>(random.between(0, 15));
        // The last piece is cut to what is left of the row, so it may be shorter than the least
        // length of its kind.
        const std::size_t length =
            std::min(row.size() - x, static_cast<std::size_t>(kind == 0   ? random.between(3, 60)
                                                              : kind == 1 ? random.between(4, 40)
                                                                          : random.between(2, 12)));
        for (std::size_t k = 0; k < length; ++k, ++x) {
            row[x] = kind == 0   ? first
                     : kind == 1 ? (k % 2 == 0 ? first : second)
                                 : static_cast<std::uint8_t>(random.between(0, 15));
        }
    }
}

// Palette entries as stored: blue, green, red, 0.
std::vector<std::uint8_t> palette_of(file_kind kind) {
    const std::size_t entries = kind == file_kind::rle4 ? 16 : 256;
    std::vector<std::uint8_t> palette(4 * entries, 0);
    for (std::size_t i = 0; i < entries; ++i) {
        std::uint8_t* entry = &palette[4 * i];
        const auto level = static_cast<std::uint8_t>(i);
        if (kind == file_kind::rle8_scan) {
            // Equal blue, green and red make index i the grey level i, so scan_row can write grey
            // levels as indices. The fourth byte keeps its 0.
            std::memset(entry, level, 3);
        } else if (kind == file_kind::rle8_photo) {
            // The products are cut to 8 bits, so red wraps round and neighbouring indices get
            // clearly different colours. Index 100 gives blue 205, green 87 and red 500 - 256 =
            // 244.
            entry[0] = static_cast<std::uint8_t>(255 - level / 2);
            entry[1] = static_cast<std::uint8_t>(i * 7 / 8);
            entry[2] = static_cast<std::uint8_t>(i * 5);
        } else {
            // With at most 16 entries, blue reaches 240 and green falls to 60 without wrapping;
            // only red wraps.
            entry[0] = static_cast<std::uint8_t>(i * 16);
            entry[1] = static_cast<std::uint8_t>(255 - i * 13);
            entry[2] = static_cast<std::uint8_t>(i * 37);
        }
    }
    return palette;
}

// Draws one row of indices at a time, appends its codes and looks the same indices up in the
// palette for the expected pixels. The encoder's own output is never decoded here, so the expected
// pixels do not depend on it.
conversion_image make_rle(const conversion_case& image, random_bytes& random) {
    const std::vector<std::uint8_t> palette = palette_of(image.kind);
    const auto width = static_cast<std::size_t>(image.width);
    const auto pixel_bytes = static_cast<std::size_t>(layout_bytes(image.layout));
    conversion_image made;
    made.expected.resize(pixel_count(image) * pixel_bytes);
    std::vector<std::uint8_t> codes;
    std::vector<std::uint8_t> row(width);
    for (std::int32_t y = 0; y < image.height; ++y) {
        // Rows are coded from the bottom of the image up, so the last one coded is the top row of
        // the picture. The encoder is told which one it is.
        const bool last_row = y == image.height - 1;
        switch (image.kind) {
            case file_kind::rle8_scan: scan_row(y, image.height, random, row); break;
            // Four rows in turn start from the same colour, then the start moves on by one and
            // wraps after 256.
            case file_kind::rle8_photo: photo_row(random, (y / 4) % 256, row); break;
            default: drawing_row(random, row); break;
        }
        if (image.kind == file_kind::rle4) {
            append_rle4_row(row, last_row, codes);
        } else {
            append_rle8_row(row, last_row, codes);
        }
        // y counts stored rows, so the first one coded belongs at the end of the expected pixels.
        const auto image_row = static_cast<std::size_t>(image.height - 1 - y);
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t* entry = &palette[4 * row[x]];
            put_pixel(&made.expected[pixel_bytes * (image_row * width + x)], image.layout, entry[0],
                      entry[1], entry[2], 255);
        }
    }
    // The depth, the compression and the row encoder chosen above must agree, and the colour count
    // is taken from the palette itself at 4 bytes an entry.
    made.file = bmp_file(image.width, image.height, image.kind == file_kind::rle4 ? 4 : 8,
                         image.kind == file_kind::rle4 ? bi_rle4 : bi_rle8, palette,
                         static_cast<std::uint32_t>(palette.size() / 4), codes);
    return made;
}

}  // namespace

std::vector<std::uint8_t> bmp_file(std::int32_t width, std::int32_t height, int bits,
                                   std::uint32_t compression,
                                   const std::vector<std::uint8_t>& extra, std::uint32_t colours,
                                   const std::vector<std::uint8_t>& data) {
    // The file header takes 14 bytes and the info header 40; the pixels follow `extra`. With three
    // masks they start at 66, with a 256-entry palette at 1078.
    const std::size_t offset = 54 + extra.size();
    std::vector<std::uint8_t> file(offset, 0);
    file[0] = 'B';
    file[1] = 'M';
    put_u32(file, 2, static_cast<std::uint32_t>(offset + data.size()));
    put_u32(file, 10, static_cast<std::uint32_t>(offset));
    put_u32(file, 14, 40);
    put_u32(file, 18, static_cast<std::uint32_t>(width));
    // The cast keeps the bit pattern of a negative height, which a reader takes back as a signed
    // number.
    put_u32(file, 22, static_cast<std::uint32_t>(height));
    // The count of colour planes, which the format fixes at 1.
    file[26] = 1;
    file[28] = static_cast<std::uint8_t>(bits);
    put_u32(file, 30, compression);
    put_u32(file, 34, static_cast<std::uint32_t>(data.size()));
    put_u32(file, 38, pixels_per_metre_at_300_dpi);
    put_u32(file, 42, pixels_per_metre_at_300_dpi);
    put_u32(file, 46, colours);
    // `file` already has room for `extra`, as the offset counts it, while `data` is appended
    // after.
    std::copy(extra.begin(), extra.end(), file.begin() + 54);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

conversion_image make_conversion_image(const conversion_case& image) {
    // The kind fills the low 8 bits and the width the bits above. The layout is left out on
    // purpose of the seed's contents, so cases that differ only in layout get the same pixels.
    random_bytes random(static_cast<std::uint64_t>(image.width) << 8 |
                        static_cast<std::uint64_t>(image.kind));
    switch (image.kind) {
        case file_kind::alpha_32: return make_alpha_32(image, random);
        case file_kind::bgrx_32: return make_bgrx_32(image, random);
        case file_kind::top_down_24: return make_top_down_24(image, random);
        case file_kind::rgb_565: return make_rgb_565(image, random);
        default: return make_rle(image, random);
    }
}

const char* kind_label(file_kind kind) {
    // With no default case, a compiler that warns about unhandled enumerators can point out a kind
    // added without a label.
    switch (kind) {
        case file_kind::alpha_32: return "alpha32";
        case file_kind::bgrx_32: return "bgrx32";
        case file_kind::top_down_24: return "topdown24";
        case file_kind::rgb_565: return "rgb565";
        case file_kind::rle8_scan: return "rle8scan";
        case file_kind::rle8_photo: return "rle8photo";
        case file_kind::rle4: break;
    }
    return "rle4";
}

const char* kind_description(file_kind kind) {
    switch (kind) {
        case file_kind::alpha_32:
            return "32-bit, 108-byte header, BI_BITFIELDS with blue, green, red and alpha masks "
                   "(what save_BMP_image writes)";
        case file_kind::bgrx_32: return "32-bit BI_RGB, 40-byte header, fourth byte 0";
        case file_kind::top_down_24: return "24-bit, rows stored top row first";
        case file_kind::rgb_565: return "16-bit BI_BITFIELDS 5-6-5, 40-byte header";
        case file_kind::rle8_scan:
            return "RLE8 grey page of text: long runs of white, short runs, some absolute runs";
        case file_kind::rle8_photo:
            return "RLE8 photo-like, 256 colours: runs of 1 to a few pixels and absolute runs";
        case file_kind::rle4: break;
    }
    return "RLE4 16-colour drawing: runs, two-colour dithers, absolute runs of even length";
}

// Keep this in step with the default branch of make_conversion_image, which sends these same three
// kinds to make_rle.
bool is_rle(file_kind kind) {
    return kind == file_kind::rle8_scan || kind == file_kind::rle8_photo || kind == file_kind::rle4;
}

const char* layout_name(std::int32_t layout) {
    // Any value not listed is named RGBA, so a new layout needs its own case here.
    switch (layout) {
        case BMP_LAYOUT_GRAY: return "GRAY";
        case BMP_LAYOUT_BGR: return "BGR";
        case BMP_LAYOUT_RGB: return "RGB";
        case BMP_LAYOUT_BGRA: return "BGRA";
        case BMP_LAYOUT_INDEX: return "INDEX";
        default: return "RGBA";
    }
}

int layout_bytes(std::int32_t layout) {
    // GRAY and INDEX are tested first, whatever their numbers. The rest relies on the order of the
    // constants: a layout up to BMP_LAYOUT_RGB counts as 3 bytes and one above it as 4.
    return layout == BMP_LAYOUT_GRAY || layout == BMP_LAYOUT_INDEX ? 1
           : layout <= BMP_LAYOUT_RGB                              ? 3
                                                                   : 4;
}

}  // namespace bench
