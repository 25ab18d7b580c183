/*
 * Turns rows of a file's pixels into the layout a caller asked for, choosing the loop once per
 * image instead of once per pixel. A prepare function records the layout and kind of source, fills
 * the tables that kind needs and stores a function pointer in `convert`; that function later
 * receives the same struct, so the tables must stay as prepared. Layouts and bit widths are
 * template arguments, and the switches map run-time values to instances. Where vector loops are
 * built in and the processor runs them, they replace the plain choice as the last step of
 * preparing 24-bit and bit-field sources.
 */
#include "image/layout_rows.h"

#include <cstring>

#include "image/layout_pixels.h"
#include "image/pixel_runs.h"
#include "image/streamed_rows.h"
#include "image/vector_rows.h"

namespace tavbmp {

namespace {

// Little-endian words of the file, whatever the machine's byte order.
inline std::uint32_t load_le16(const std::uint8_t* bytes) noexcept {
    // Both bytes are promoted to int, and the largest result, 0xFFFF, fits it.
    return static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8);
}

// Each byte is widened before its shift: as an int, a top byte of 0x80 or more would be shifted
// into the sign bit.
inline std::uint32_t load_le32(const std::uint8_t* bytes) noexcept {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// One pixel of layout L from its channels.
template <pixel_layout L>
inline void store_channels(std::uint8_t* destination, std::uint8_t red, std::uint8_t green,
                           std::uint8_t blue, std::uint8_t alpha) noexcept {
    // The layout is tested at compile time, so the 3-byte layouts contain no store to
    // destination[3], which would land in the next pixel or, at the last one, past the row.
    if constexpr (L == pixel_layout::gray) {
        destination[0] = luma(red, green, blue);
    } else if constexpr (L == pixel_layout::bgr || L == pixel_layout::bgra) {
        destination[0] = blue, destination[1] = green, destination[2] = red;
        if constexpr (L == pixel_layout::bgra) {
            destination[3] = alpha;
        }
    } else {
        destination[0] = red, destination[1] = green, destination[2] = blue;
        if constexpr (L == pixel_layout::rgba) {
            destination[3] = alpha;
        }
    }
}

// Indices of `bits` bits, high bits first, each through the palette's
// layout words.
template <int pixel_bytes, int bits>
void expand_indices(const layout_conversion& conversion, const std::uint8_t* source,
                    std::int64_t pixel_count, std::uint8_t* destination) noexcept {
    // The last argument is the row's output size in bytes: 10 pixels of 3 bytes give 30.
    place_indices<pixel_bytes, bits>(destination, source, pixel_count, conversion.colours.data(),
                                     static_cast<std::size_t>(pixel_count * pixel_bytes));
}

template <int pixel_bytes>
row_conversion index_conversion_for(int bits) noexcept {
    // Widths other than 1, 2 and 4 are taken as 8, so the caller must have ruled out the rest.
    switch (bits) {
        case 1: return expand_indices<pixel_bytes, 1>;
        case 2: return expand_indices<pixel_bytes, 2>;
        case 4: return expand_indices<pixel_bytes, 4>;
        default: return expand_indices<pixel_bytes, 8>;
    }
}

// Indices of 4 or 8 bits into BGR, through the loader's expansion.
void expand_to_bgr(const layout_conversion& conversion, const std::uint8_t* source,
                   std::int64_t pixel_count, std::uint8_t* destination) noexcept {
    // One row per call, so the strides have nothing to step over. The pixel count is narrowed to
    // 32 bits and must fit.
    expand_index_rows(conversion.expansion, source, 0, destination, 0,
                      static_cast<std::int32_t>(pixel_count), 1);
}

// Serves wherever the file's bytes already are the wanted pixels: 24-bit into BGR, 32-bit with
// alpha into BGRA, 8-bit indices into INDEX. As memcpy demands, source and destination must not
// overlap.
void copy_pixels(const layout_conversion& conversion, const std::uint8_t* source,
                 std::int64_t pixel_count, std::uint8_t* destination) noexcept {
    std::memcpy(destination, source,
                static_cast<std::size_t>(pixel_count * conversion.pixel_bytes));
}

// The pixels of each byte of 1-, 2- or 4-bit indices, one byte an index,
// leftmost first.
template <int bits>
constexpr std::array<std::array<std::uint8_t, 8 / bits>, 256> spread_bytes() noexcept {
    std::array<std::array<std::uint8_t, 8 / bits>, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        for (int k = 0; k < 8 / bits; ++k) {
            // The shift falls as k rises, which puts the leftmost pixel first. With 2 bits, byte
            // 0x1B (00 01 10 11) is shifted by 6, 4, 2 and 0 and gives 0, 1, 2, 3.
            table.at(byte).at(static_cast<std::size_t>(k)) =
                static_cast<std::uint8_t>(byte >> (8 - bits * (k + 1)) & ((1U << bits) - 1));
        }
    }
    return table;
}

// Indices of 1, 2 or 4 bits into the INDEX layout, a source byte at a time.
template <int bits>
void spread_indices(const layout_conversion& /*conversion*/, const std::uint8_t* source,
                    std::int64_t pixel_count, std::uint8_t* destination) noexcept {
    constexpr int per_byte = 8 / bits;
    // Computed at compile time and shared by all calls, so a row costs only lookups.
    static constexpr auto table = spread_bytes<bits>();
    // With 1-bit indices, 13 pixels make one whole byte and leave 5 pixels for the partial copy
    // below.
    const std::int64_t whole_bytes = pixel_count / per_byte;
    for (std::int64_t b = 0; b < whole_bytes; ++b) {
        std::memcpy(destination + b * per_byte, (table.data() + source[b])->data(), per_byte);
    }
    const std::int64_t left = pixel_count - whole_bytes * per_byte;
    // The byte after the whole ones is read only when pixels remain, and only their part of its
    // table entry is copied, so neither buffer is touched past the row.
    if (left > 0) {
        std::memcpy(destination + whole_bytes * per_byte,
                    (table.data() + source[whole_bytes])->data(), static_cast<std::size_t>(left));
    }
}

row_conversion index_spread_for(int bits) noexcept {
    switch (bits) {
        case 1: return spread_indices<1>;
        case 2: return spread_indices<2>;
        case 4: return spread_indices<4>;
        // An 8-bit index already fills its byte, so the row is copied as it stands.
        default: return copy_pixels;
    }
}

// The file stores blue first, hence red comes from pixel[2]. These pixels carry no alpha and count
// as opaque.
template <pixel_layout L>
void convert_bgr(const layout_conversion& /*conversion*/, const std::uint8_t* source,
                 std::int64_t pixel_count, std::uint8_t* destination) noexcept {
    constexpr int pixel_bytes = layout_pixel_bytes(L);
    for (std::int64_t i = 0; i < pixel_count; ++i) {
        const std::uint8_t* pixel = source + 3 * i;
        store_channels<L>(destination + pixel_bytes * i, pixel[2], pixel[1], pixel[0], 255);
    }
}

row_conversion bgr_conversion_for(pixel_layout layout) noexcept {
    // RGBA is returned after the switch instead of inside it, so that each path yields a usable
    // function.
    switch (layout) {
        case pixel_layout::gray: return convert_bgr<pixel_layout::gray>;
        case pixel_layout::bgr: return copy_pixels;
        case pixel_layout::rgb: return convert_bgr<pixel_layout::rgb>;
        case pixel_layout::bgra: return convert_bgr<pixel_layout::bgra>;
        case pixel_layout::rgba:
        case pixel_layout::index: break;  // never asked: only palette files give indices
    }
    return convert_bgr<pixel_layout::rgba>;
}

// 32-bit pixels with 8-bit fields blue, green, red from the low byte up (the
// fourth byte alpha or unused): the common case, without tables.
template <pixel_layout L, bool with_alpha>
void convert_bgrx(const layout_conversion& /*conversion*/, const std::uint8_t* source,
                  std::int64_t pixel_count, std::uint8_t* destination) noexcept {
    // Without alpha the fourth source byte has no defined meaning, so it is left unread and 255
    // takes its place.
    constexpr int pixel_bytes = layout_pixel_bytes(L);
    for (std::int64_t i = 0; i < pixel_count; ++i) {
        const std::uint8_t* pixel = source + 4 * i;
        store_channels<L>(destination + pixel_bytes * i, pixel[2], pixel[1], pixel[0],
                          with_alpha ? pixel[3] : 255);
    }
}

template <bool with_alpha>
row_conversion bgrx_conversion_for(pixel_layout layout) noexcept {
    switch (layout) {
        case pixel_layout::gray: return convert_bgrx<pixel_layout::gray, with_alpha>;
        case pixel_layout::bgr: return convert_bgrx<pixel_layout::bgr, with_alpha>;
        case pixel_layout::rgb: return convert_bgrx<pixel_layout::rgb, with_alpha>;
        case pixel_layout::bgra:
            // With alpha the file's bytes are already blue, green, red, alpha and can be copied.
            // Without it a copy would carry the unused byte into the alpha channel, so the loop
            // must write 255.
            return with_alpha ? copy_pixels : convert_bgrx<pixel_layout::bgra, with_alpha>;
        case pixel_layout::rgba:
        case pixel_layout::index: break;  // never asked: only palette files give indices
    }
    return convert_bgrx<pixel_layout::rgba, with_alpha>;
}

// A field's scaled value: from the table for fields of up to 8 bits,
// computed for wider ones.
inline std::uint8_t channel_value(std::uint32_t pixel, bit_field field,
                                  const std::uint8_t* table) noexcept {
    // A field of 32 bits is the whole pixel and is taken apart, since shifting a 32-bit value by
    // 32 is undefined. For 5-6-5 green (shift 5, 6 bits), pixel 0x1234 gives 0x91 after the shift
    // and 17 after the mask, which scales to 69.
    const std::uint32_t value =
        field.bits >= 32 ? pixel : (pixel >> field.shift) & ((std::uint32_t{1} << field.bits) - 1);
    // An absent field yields the value 0 and table entry 0, which is 0. The limit of 8 bits must
    // match the one in prepare_field_conversion, which fills no table for wider fields.
    return field.bits <= 8 ? table[value] : scale_field(value, field.bits);
}

template <pixel_layout L, int word_bytes>
void convert_fields(const layout_conversion& conversion, const std::uint8_t* source,
                    std::int64_t pixel_count, std::uint8_t* destination) noexcept {
    constexpr int pixel_bytes = layout_pixel_bytes(L);
    const auto& scaled = conversion.scaled;
    // An absent alpha field would read as 0, fully transparent, so it is replaced by 255 for the
    // whole row.
    const bool opaque = conversion.alpha.bits == 0;
    for (std::int64_t i = 0; i < pixel_count; ++i) {
        const std::uint32_t pixel =
            word_bytes == 2 ? load_le16(source + 2 * i) : load_le32(source + 4 * i);
        store_channels<L>(destination + pixel_bytes * i,
                          channel_value(pixel, conversion.red, scaled[0].data()),
                          channel_value(pixel, conversion.green, scaled[1].data()),
                          channel_value(pixel, conversion.blue, scaled[2].data()),
                          opaque ? 255 : channel_value(pixel, conversion.alpha, scaled[3].data()));
    }
}

// `word_bytes` is the size of a source pixel: 2 for 16-bit files, 4 for 32-bit ones.
template <int word_bytes>
row_conversion field_conversion_for(pixel_layout layout) noexcept {
    switch (layout) {
        case pixel_layout::gray: return convert_fields<pixel_layout::gray, word_bytes>;
        case pixel_layout::bgr: return convert_fields<pixel_layout::bgr, word_bytes>;
        case pixel_layout::rgb: return convert_fields<pixel_layout::rgb, word_bytes>;
        case pixel_layout::bgra: return convert_fields<pixel_layout::bgra, word_bytes>;
        case pixel_layout::rgba:
        case pixel_layout::index: break;  // never asked: only palette files give indices
    }
    return convert_fields<pixel_layout::rgba, word_bytes>;
}

#if defined(TAVBMP_VECTOR_ROWS)
using vector_rows::output_stores;

// The vector loops in the shape of a row conversion.
template <output_stores stores>
void swap_bgr_with_vectors(const layout_conversion& /*conversion*/, const std::uint8_t* source,
                           std::int64_t pixel_count, std::uint8_t* destination) noexcept {
    // A row_conversion has no parameter for the kind of store or for a swap, so these wrappers
    // carry such choices as template arguments and pass them on.
    vector_rows::swap_3_byte_row(source, pixel_count, destination, stores);
}

template <output_stores stores, bool swap>
void widen_bgr_with_vectors(const layout_conversion& /*conversion*/, const std::uint8_t* source,
                            std::int64_t pixel_count, std::uint8_t* destination) noexcept {
    // `swap` exchanges red and blue, giving RGBA; without it the file's order is kept, giving
    // BGRA.
    vector_rows::widen_3_byte_row(source, pixel_count, destination, swap, stores);
}

template <output_stores stores, bool opaque>
void swap_bgrx_with_vectors(const layout_conversion& /*conversion*/, const std::uint8_t* source,
                            std::int64_t pixel_count, std::uint8_t* destination) noexcept {
    // `opaque` is set when the masks name no alpha field, so that the unused fourth byte does not
    // pass for alpha.
    vector_rows::swap_4_byte_row(source, pixel_count, destination, opaque, stores);
}

template <output_stores stores>
void fill_alpha_with_vectors(const layout_conversion& /*conversion*/, const std::uint8_t* source,
                             std::int64_t pixel_count, std::uint8_t* destination) noexcept {
    // For BGRA the three colour bytes are already in place and just the fourth needs filling.
    vector_rows::opaque_4_byte_row(source, pixel_count, destination, stores);
}

template <output_stores stores, pixel_layout L, bool green_6>
void expand_16_bit_with_vectors(const layout_conversion& /*conversion*/, const std::uint8_t* source,
                                std::int64_t pixel_count, std::uint8_t* destination) noexcept {
    // `green_6` tells 5-6-5 pixels from 5-5-5 ones.
    vector_rows::expand_16_bit_row(source, pixel_count, destination, L, green_6, stores);
}

template <output_stores stores, bool green_6>
row_conversion expand_16_bit_with_vectors_for(pixel_layout layout) noexcept {
    // GRAY and INDEX have no loop here, and the null result leaves the caller with its plain one.
    switch (layout) {
        case pixel_layout::bgr:
            return expand_16_bit_with_vectors<stores, pixel_layout::bgr, green_6>;
        case pixel_layout::rgb:
            return expand_16_bit_with_vectors<stores, pixel_layout::rgb, green_6>;
        case pixel_layout::bgra:
            return expand_16_bit_with_vectors<stores, pixel_layout::bgra, green_6>;
        case pixel_layout::rgba:
            return expand_16_bit_with_vectors<stores, pixel_layout::rgba, green_6>;
        case pixel_layout::gray:
        case pixel_layout::index: break;
    }
    return nullptr;
}

template <output_stores stores>
row_conversion vector_bgr_conversion(pixel_layout layout) noexcept {
    switch (layout) {
        case pixel_layout::rgb: return swap_bgr_with_vectors<stores>;
        case pixel_layout::bgra: return widen_bgr_with_vectors<stores, false>;
        case pixel_layout::rgba: return widen_bgr_with_vectors<stores, true>;
        // BGR needs no vector loop because bgr_conversion_for already answers it with a plain
        // copy; GRAY and INDEX have none.
        default: return nullptr;
    }
}

// 8-bit blue, green and red fields from the low byte up, the fourth byte
// alpha or unused.
template <output_stores stores>
row_conversion vector_bgrx_conversion(const channel_masks& masks, pixel_layout layout) noexcept {
    const bool standard_colours =
        masks.red == 0x00FF0000 && masks.green == 0x0000FF00 && masks.blue == 0x000000FF;
    // Alpha must be absent or fill the top byte exactly. A partial field, such as 0x7F000000,
    // needs scaling and stays with the table loop.
    if (!standard_colours || (masks.alpha != 0 && masks.alpha != 0xFF000000)) {
        return nullptr;
    }
    const bool opaque = masks.alpha == 0;
    if (layout == pixel_layout::rgba) {
        return opaque ? swap_bgrx_with_vectors<stores, true>
                      : swap_bgrx_with_vectors<stores, false>;
    }
    // BGRA with a real alpha field gives null on purpose: the copy chosen by bgrx_conversion_for
    // already does that work. The other layouts also end here.
    return layout == pixel_layout::bgra && opaque ? fill_alpha_with_vectors<stores> : nullptr;
}

// 5-6-5 and 5-5-5 without alpha.
template <output_stores stores>
row_conversion vector_16_bit_conversion(const channel_masks& masks, pixel_layout layout) noexcept {
    // Both supported formats keep blue in the low five bits, so one test rejects the others early.
    if (masks.blue != 0x001F || masks.alpha != 0) {
        return nullptr;
    }
    // Green has six bits here, 5 to 10, and red the five above; in the 5-5-5 case below green has
    // five and the top bit is unused.
    if (masks.red == 0xF800 && masks.green == 0x07E0) {
        return expand_16_bit_with_vectors_for<stores, true>(layout);
    }
    if (masks.red == 0x7C00 && masks.green == 0x03E0) {
        return expand_16_bit_with_vectors_for<stores, false>(layout);
    }
    return nullptr;
}

// The vector loop for the file's pixels in this layout, where the processor
// runs one: 24-bit pixels into RGB, BGRA and RGBA; 32-bit pixels of 8-bit
// blue, green and red fields (with an alpha field or none) into BGRA and
// RGBA; 16-bit 5-6-5 and 5-5-5 pixels without alpha into the 3- and 4-byte
// layouts. Null otherwise.
template <output_stores stores>
row_conversion vector_conversion_for(const layout_conversion& conversion) noexcept {
    // Asked before any vector function is handed out, so a pointer returned from here can run on
    // this processor.
    if (!vector_rows::available()) {
        return nullptr;
    }
    // The masks are consulted for bit-field sources only, since prepare_bgr_conversion does not
    // set them.
    switch (conversion.source) {
        case file_pixels::bgr_24: return vector_bgr_conversion<stores>(conversion.layout);
        case file_pixels::fields_32:
            return vector_bgrx_conversion<stores>(conversion.masks, conversion.layout);
        case file_pixels::fields_16:
            return vector_16_bit_conversion<stores>(conversion.masks, conversion.layout);
        case file_pixels::indices: break;
    }
    return nullptr;
}
#endif

// The vector loop where there is one; the plain loops serve otherwise.
void prefer_vectors(layout_conversion& conversion) noexcept {
#if defined(TAVBMP_VECTOR_ROWS)
    // Reads source, layout and, for bit fields, masks, so these must be set before the call. A
    // null answer leaves the plain loop in `convert`.
    if (const row_conversion faster = vector_conversion_for<output_stores::cached>(conversion)) {
        conversion.convert = faster;
    }
#else
    (void)conversion;
#endif
}

// Both index settings are cleared because a struct may be prepared again for another source, and
// bgr_expansion is otherwise only ever set to true. Masks and tables are left alone; each kind of
// source fills those it uses.
void start_conversion(layout_conversion& conversion, pixel_layout layout,
                      file_pixels source) noexcept {
    conversion.layout = layout;
    conversion.pixel_bytes = layout_pixel_bytes(layout);
    conversion.source = source;
    conversion.bits_per_index = 0;
    conversion.bgr_expansion = false;
}

}  // namespace

void prepare_index_conversion(layout_conversion& conversion, pixel_layout layout,
                              int bits_per_index, const palette_table& palette) noexcept {
    start_conversion(conversion, layout, file_pixels::indices);
    conversion.bits_per_index = bits_per_index;
    // The pointer advances one slot per palette entry, so entry i ends up in slot i, where an
    // index finds it.
    std::uint32_t* colours = conversion.colours.data();
    if (layout == pixel_layout::index) {
        // Each index is its own one-byte pixel: whole bytes are the rows' own
        // bytes, narrower indices are spread one to a byte, and runs of
        // run-length codes paint the index itself.
        for (std::uint32_t index = 0; index < palette.size(); ++index) {
            *colours++ = layout_word_of_index(static_cast<std::uint8_t>(index));
        }
        conversion.convert = index_spread_for(bits_per_index);
        return;
    }
    for (const palette_entry& entry : palette) {
        *colours++ = layout_word(layout, entry.red, entry.green, entry.blue, 255);
    }
    // Both 3-byte layouts can use the loader's expansion, but only with 4- and 8-bit indices; 1-
    // and 2-bit ones go through the layout words below.
    const bool three_bytes = layout == pixel_layout::bgr || layout == pixel_layout::rgb;
    if (three_bytes && (bits_per_index == 4 || bits_per_index == 8)) {
        // The expansion writes an entry's blue first. For RGB, red and blue are exchanged in a
        // copy: an entry with red 10 and blue 30 then has 10 in its blue field, and 10 comes out
        // first. The caller's palette and the layout words filled above keep their true colours.
        palette_table ordered = palette;
        if (layout == pixel_layout::rgb) {
            for (palette_entry& entry : ordered) {
                std::swap(entry.red, entry.blue);
            }
        }
        conversion.bgr_expansion = true;
        conversion.expansion = make_expansion_table(ordered, bits_per_index, true);
        conversion.convert = expand_to_bgr;
        return;
    }
    // INDEX has returned already, so one byte means GRAY here; four bytes mean BGRA or RGBA.
    switch (conversion.pixel_bytes) {
        case 1: conversion.convert = index_conversion_for<1>(bits_per_index); break;
        case 3: conversion.convert = index_conversion_for<3>(bits_per_index); break;
        default: conversion.convert = index_conversion_for<4>(bits_per_index); break;
    }
}

void prepare_bgr_conversion(layout_conversion& conversion, pixel_layout layout) noexcept {
    start_conversion(conversion, layout, file_pixels::bgr_24);
    conversion.convert = bgr_conversion_for(layout);
    prefer_vectors(conversion);
}

bool fields_are_bgra(const channel_masks& masks) noexcept {
    // The comparison is exact because callers use the answer to treat the file's four bytes as
    // finished BGRA pixels.
    return masks.red == 0x00FF0000 && masks.green == 0x0000FF00 && masks.blue == 0x000000FF &&
           masks.alpha == 0xFF000000;
}

// Each mask must be one run of bits, as masks_usable checks: field_of keeps just a shift and a bit
// count, which cannot describe a mask with gaps. A `bits_per_pixel` other than 16 is handled as
// 32.
void prepare_field_conversion(layout_conversion& conversion, pixel_layout layout,
                              int bits_per_pixel, const channel_masks& masks) noexcept {
    start_conversion(conversion, layout,
                     bits_per_pixel == 16 ? file_pixels::fields_16 : file_pixels::fields_32);
    conversion.masks = masks;
    conversion.red = field_of(masks.red);
    conversion.green = field_of(masks.green);
    conversion.blue = field_of(masks.blue);
    conversion.alpha = field_of(masks.alpha);
    const std::array<bit_field, 4> fields = {conversion.red, conversion.green, conversion.blue,
                                             conversion.alpha};
    for (std::size_t channel = 0; channel < fields.size(); ++channel) {
        const bit_field field = fields.at(channel);
        // A table grows with the field, 1024 entries for 10 bits, so wider fields are left to
        // channel_value, which scales them pixel by pixel.
        if (field.bits > 8) {
            continue;
        }
        std::uint8_t* scaled = conversion.scaled.at(channel).data();
        // Five bits give 32 entries: 31 becomes 255 and 16 becomes 132. A field of 0 bits still
        // gets one entry, with the value 0, which channel_value reads for a missing colour.
        const std::uint32_t values = std::uint32_t{1} << field.bits;
        for (std::uint32_t value = 0; value < values; ++value) {
            scaled[value] = scale_field(value, field.bits);
        }
    }
    const bool standard_colours =
        masks.red == 0x00FF0000 && masks.green == 0x0000FF00 && masks.blue == 0x000000FF;
    // The byte loops come first since they need no tables. Other 32-bit masks, such as 10-bit
    // fields or swapped colours, fall through to the general loop.
    if (bits_per_pixel == 32 && standard_colours && masks.alpha == 0) {
        conversion.convert = bgrx_conversion_for<false>(layout);
    } else if (bits_per_pixel == 32 && fields_are_bgra(masks)) {
        conversion.convert = bgrx_conversion_for<true>(layout);
    } else if (bits_per_pixel == 16) {
        conversion.convert = field_conversion_for<2>(layout);
    } else {
        conversion.convert = field_conversion_for<4>(layout);
    }
    // Comes last because a vector loop, if there is one, replaces the choice just made.
    prefer_vectors(conversion);
}

// Swapping is its own inverse, so this serves both directions between BGR and RGB. `pixel_bytes`
// is 3 or 4, and a fourth byte is carried over unchanged.
void swap_red_and_blue(const std::uint8_t* source, std::int64_t pixel_count, int pixel_bytes,
                       std::uint8_t* destination) noexcept {
#if defined(TAVBMP_VECTOR_ROWS)
    if (vector_rows::available()) {
        if (pixel_bytes == 3) {
            vector_rows::swap_3_byte_row(source, pixel_count, destination,
                                         vector_rows::output_stores::cached);
        } else {
            // False keeps the alpha bytes instead of making the pixels opaque.
            vector_rows::swap_4_byte_row(source, pixel_count, destination, false,
                                         vector_rows::output_stores::cached);
        }
        return;
    }
#endif
    for (std::int64_t i = 0; i < pixel_count; ++i) {
        const std::uint8_t* from = source + pixel_bytes * i;
        std::uint8_t* to = destination + pixel_bytes * i;
        // to[0] is written before from[0] is read, so this loop needs separate buffers: in place,
        // both outer bytes would end up with the old third one.
        to[0] = from[2], to[1] = from[1], to[2] = from[0];
        if (pixel_bytes == 4) {
            to[3] = from[3];
        }
    }
}

// Takes a conversion that is already prepared and leaves its `convert` as it is. The loops are
// chosen by the same rules as the cached ones and differ in their kind of store; null means there
// is none, and `convert` still serves.
row_conversion streamed_conversion_for(const layout_conversion& conversion) noexcept {
#if defined(TAVBMP_VECTOR_ROWS)
    return vector_conversion_for<output_stores::streamed>(conversion);
#else
    (void)conversion;
    return nullptr;
#endif
}

}  // namespace tavbmp
