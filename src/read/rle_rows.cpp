#include "read/rle_rows.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "image/layout_pixels.h"
#include "image/pixel_runs.h"
#include "read/compressed_input.h"

namespace tavbmp {

namespace {

// Escape codes: a run length of 0 followed by one of these, or by the length
// (3 or more) of an absolute run.
constexpr std::uint8_t end_of_line = 0;
constexpr std::uint8_t end_of_bitmap = 1;
constexpr std::uint8_t delta = 2;

// What decoding one code gives besides the bytes it took (a positive count).
constexpr std::ptrdiff_t codes_ended = 0;  // an end-of-bitmap code
constexpr std::ptrdiff_t data_cut = -1;    // the data ends inside the code

// The decoder's place: pixel x of file row y. Both only grow, in the order
// the rows are stored, so every pixel is painted or cleared at most once.
struct rle_position {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// A decoder for one coding into a layout of `pixel_bytes` bytes. It paints
// each row from left to right and paints or clears every pixel of it, so a
// run may store whole words and blocks past its last pixel, up to the row's
// end: the pixels there are written again later.
template <int pixel_bytes, pixel_coding coding>
class rle_decoder {
public:
    rle_decoder(const image_description& image, const layout_conversion& conversion,
                const image_target& target) noexcept
        : image_(image), conversion_(conversion), target_(target) {}

    // True when the codes reached the end of the image or ended it.
    bool decode(compressed_input& input) noexcept {
        while (!finished()) {
            // The bytes at hand: the file's buffer, refilled when short, or
            // all the bytes in memory.
            const std::size_t held = input.available(compressed_input::largest_request);
            if (held < 2) {
                return false;
            }
            const std::uint8_t* const first = input.next();
            const std::uint8_t* code = first;
            std::size_t left = held;
            // Codes straight from those bytes while they hold the longest
            // code, so that none can be cut; the first one also when fewer
            // are left, since the data then ends there.
            do {
                const std::ptrdiff_t length = decode_code(code, left);
                if (length <= 0) {
                    return length == codes_ended;
                }
                code += length;
                left -= static_cast<std::size_t>(length);
            } while (left >= compressed_input::largest_request && !finished());
            input.advance(static_cast<std::size_t>(code - first));
        }
        return true;
    }

    // Clears what the codes did not reach.
    void clear_rest() const noexcept { target_.clear_from(at_.y, at_.x); }

private:
    // Bits of one pixel of an absolute run.
    static constexpr std::size_t stored_bits = coding == pixel_coding::rle24  ? 24
                                               : coding == pixel_coding::rle8 ? 8
                                                                              : 4;

    // Decodes the code at `code`, of which `held` bytes (2 or more) are
    // there: the bytes it took, codes_ended or data_cut.
    std::ptrdiff_t decode_code(const std::uint8_t* code, std::size_t held) noexcept {
        const std::uint8_t count = code[0];
        if (count > 0) {
            // OS/2's 24-bit runs give their colour in three bytes, padded to four.
            constexpr std::size_t run_bytes = coding == pixel_coding::rle24 ? 4 : 2;
            if (held < run_bytes) {
                return data_cut;
            }
            paint_run(count, code + 1);
            return run_bytes;
        }
        switch (code[1]) {
            case end_of_line: next_row(1, 0); return 2;
            case end_of_bitmap: return codes_ended;
            case delta:
                if (held < 4) {
                    return data_cut;
                }
                skip(code[2], code[3]);
                return 4;
            default: {
                const std::ptrdiff_t length = paint_absolute(code[1], code + 2, held - 2);
                return length == data_cut ? data_cut : 2 + length;
            }
        }
    }

    // Every row reached: past the top row, or the top row's last pixel painted.
    bool finished() const noexcept {
        return at_.y >= image_.height || (at_.y == image_.height - 1 && at_.x >= image_.width);
    }

    // The pixels of a run starting at x that lie inside the row.
    std::int64_t visible(std::int64_t count) const noexcept {
        return std::clamp<std::int64_t>(image_.width - at_.x, 0, count);
    }

    // Where the next pixel goes; only asked for when it lies inside the row.
    std::uint8_t* here() const noexcept { return target_.file_row(at_.y) + at_.x * pixel_bytes; }

    // The bytes from the next pixel to the end of its row.
    std::size_t room() const noexcept {
        return static_cast<std::size_t>((image_.width - at_.x) * pixel_bytes);
    }

    // A run of `count` pixels of one colour (RLE4: two colours in turn),
    // given by the bytes at `colour`.
    void paint_run(std::uint8_t count, const std::uint8_t* colour) noexcept {
        const std::int64_t shown = visible(count);
        if (shown > 0) {
            paint_pattern<pixel_bytes>(here(), shown, pattern_of(colour), room());
        }
        at_.x += count;
    }

    // The pattern of a run: made once for each of the 256 colour bytes of
    // RLE8 and RLE4 runs, the first time it is used; for every run of
    // OS/2's 24-bit colours.
    const run_pattern& pattern_of(const std::uint8_t* colour) noexcept {
        if constexpr (coding == pixel_coding::rle24) {
            const std::uint32_t word =
                layout_word(conversion_.layout, colour[2], colour[1], colour[0], 255);
            last_pattern_ = make_run_pattern<pixel_bytes>(word, word);
            return last_pattern_;
        } else {
            run_pattern* pattern = patterns_.data() + colour[0];
            bool* made = patterns_made_.data() + colour[0];
            if (!*made) {
                const std::uint32_t* colours = conversion_.colours.data();
                // RLE4: the high nibble's colour first, then the low one's.
                const unsigned first = coding == pixel_coding::rle8 ? colour[0] : colour[0] >> 4;
                const unsigned second = coding == pixel_coding::rle8 ? colour[0] : colour[0] & 0x0F;
                *pattern = make_run_pattern<pixel_bytes>(colours[first], colours[second]);
                *made = true;
            }
            return *pattern;
        }
    }

    // `count` stored pixels at `data`, of which `held` bytes are there,
    // padded to a 2-byte boundary: the bytes they take, or data_cut when the
    // data ends inside them, with the pixels that arrived placed.
    std::ptrdiff_t paint_absolute(std::uint8_t count, const std::uint8_t* data,
                                  std::size_t held) noexcept {
        const std::size_t data_bytes = (count * stored_bits + 7) / 8;
        const std::size_t padded = (data_bytes + 1) / 2 * 2;
        const std::int64_t shown = visible(count);
        const bool cut = held < data_bytes;
        const std::int64_t placed =
            cut ? std::min(shown, static_cast<std::int64_t>(held * 8 / stored_bits)) : shown;
        if (placed > 0) {
            place_stored(data, placed);
        }
        if (cut) {
            at_.x += placed;
            return data_cut;
        }
        at_.x += count;
        return static_cast<std::ptrdiff_t>(std::min(padded, held));
    }

    // Stored pixels into the layout: indices through the palette's layout
    // words, 24-bit pixels through the layout's row conversion.
    void place_stored(const std::uint8_t* data, std::int64_t count) noexcept {
        if constexpr (coding == pixel_coding::rle24) {
            conversion_.convert(conversion_, data, count, here());
        } else {
            place_indices<pixel_bytes, static_cast<int>(stored_bits)>(
                here(), data, count, conversion_.colours.data(), room());
        }
    }

    // Moves `rows` rows up to pixel `x` of that row, clearing what lies between.
    void next_row(std::int64_t rows, std::int64_t x) noexcept {
        target_.clear_pixels(at_.y, at_.x, image_.width);
        const std::int64_t last = std::min<std::int64_t>(at_.y + rows, image_.height);
        for (std::int64_t row = at_.y + 1; row < last; ++row) {
            target_.clear_pixels(row, 0, image_.width);
        }
        at_.y += rows;
        target_.clear_pixels(at_.y, 0, x);
        at_.x = x;
    }

    // A delta: `right` pixels on and `up` rows up, the pixels passed over cleared.
    void skip(std::uint8_t right, std::uint8_t up) noexcept {
        if (up == 0) {
            target_.clear_pixels(at_.y, at_.x, at_.x + right);
            at_.x += right;
        } else {
            next_row(up, at_.x + right);
        }
    }

    const image_description& image_;
    const layout_conversion& conversion_;
    const image_target& target_;
    rle_position at_;
    std::array<run_pattern, 256> patterns_;
    std::array<bool, 256> patterns_made_{};
    run_pattern last_pattern_;
};

template <int pixel_bytes, pixel_coding coding>
bool decode_with(compressed_input& input, const image_description& image,
                 const layout_conversion& conversion, const image_target& target) noexcept {
    rle_decoder<pixel_bytes, coding> decoder(image, conversion, target);
    const bool complete = input.usable() && decoder.decode(input);
    decoder.clear_rest();
    return complete;
}

template <int pixel_bytes>
bool decode_into(compressed_input& input, const image_description& image,
                 const layout_conversion& conversion, const image_target& target) noexcept {
    switch (image.coding) {
        case pixel_coding::rle8:
            return decode_with<pixel_bytes, pixel_coding::rle8>(input, image, conversion, target);
        case pixel_coding::rle4:
            return decode_with<pixel_bytes, pixel_coding::rle4>(input, image, conversion, target);
        default:
            return decode_with<pixel_bytes, pixel_coding::rle24>(input, image, conversion, target);
    }
}

}  // namespace

bool decode_rle_rows(input_source& source, const image_description& image,
                     const layout_conversion& conversion, const image_target& target) noexcept {
    compressed_input input(source);
    switch (target.pixel_bytes) {
        case 1: return decode_into<1>(input, image, conversion, target);
        case 3: return decode_into<3>(input, image, conversion, target);
        default: return decode_into<4>(input, image, conversion, target);
    }
}

}  // namespace tavbmp
