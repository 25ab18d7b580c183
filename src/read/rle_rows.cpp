#include "read/rle_rows.h"

#include <algorithm>

#include "image/layout_pixels.h"
#include "read/compressed_input.h"

namespace tavbmp {

namespace {

// Escape codes: a run length of 0 followed by one of these, or by the length
// (3 or more) of an absolute run.
constexpr std::uint8_t end_of_line = 0;
constexpr std::uint8_t end_of_bitmap = 1;
constexpr std::uint8_t delta = 2;

// The decoder's place: pixel x of file row y. Both only grow, in the order
// the rows are stored, so every pixel is painted or cleared at most once.
struct rle_position {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

class rle_decoder {
public:
    rle_decoder(const image_description& image, const layout_conversion& conversion,
                const image_target& target) noexcept
        : image_(image), conversion_(conversion), target_(target) {}

    // True when the codes reached the end of the image or ended it.
    bool decode(compressed_input& input) noexcept {
        while (!finished()) {
            if (input.available(2) < 2) {
                return false;
            }
            const std::uint8_t count = input.next()[0];
            const std::uint8_t code = input.next()[1];
            if (count > 0) {
                if (!paint_run(input, count, code)) {
                    return false;
                }
                continue;
            }
            input.advance(2);
            switch (code) {
                case end_of_line: next_row(1, 0); break;
                case end_of_bitmap: return true;
                case delta:
                    if (input.available(2) < 2) {
                        return false;
                    }
                    skip(input.next()[0], input.next()[1]);
                    input.advance(2);
                    break;
                default:
                    if (!paint_absolute(input, code)) {
                        return false;
                    }
                    break;
            }
        }
        return true;
    }

    // Clears what the codes did not reach.
    void clear_rest() const noexcept { target_.clear_from(at_.y, at_.x); }

private:
    // Every row reached: past the top row, or the top row's last pixel painted.
    bool finished() const noexcept {
        return at_.y >= image_.height || (at_.y == image_.height - 1 && at_.x >= image_.width);
    }

    // The pixels of a run starting at x that lie inside the row.
    std::int64_t visible(std::int64_t count) const noexcept {
        return std::clamp<std::int64_t>(image_.width - at_.x, 0, count);
    }

    // Where the next pixel goes; only asked for when it lies inside the row.
    std::uint8_t* here() const noexcept {
        return target_.file_row(at_.y) + at_.x * target_.pixel_bytes;
    }

    // A run of `count` pixels of one colour (RLE4: two alternating colours).
    bool paint_run(compressed_input& input, std::uint8_t count, std::uint8_t colour) noexcept {
        const std::int64_t shown = visible(count);
        if (image_.coding == pixel_coding::rle24) {
            if (input.available(4) < 4) {
                return false;
            }
            const std::uint8_t* bgr = input.next() + 1;
            if (shown > 0) {
                fill_pixels(here(), shown,
                            layout_word(conversion_.layout, bgr[2], bgr[1], bgr[0], 255),
                            target_.pixel_bytes);
            }
            input.advance(4);
        } else {
            const std::uint32_t* colours = conversion_.colours.data();
            if (shown > 0 && image_.coding == pixel_coding::rle8) {
                fill_pixels(here(), shown, colours[colour], target_.pixel_bytes);
            } else if (shown > 0) {
                fill_pixel_pairs(here(), shown, colours[colour >> 4], colours[colour & 0x0F],
                                 target_.pixel_bytes);
            }
            input.advance(2);
        }
        at_.x += count;
        return true;
    }

    // `count` stored pixels, padded to a 2-byte boundary. A run the file cuts
    // short places the pixels that arrived.
    bool paint_absolute(compressed_input& input, std::uint8_t count) noexcept {
        const std::size_t bits = image_.coding == pixel_coding::rle24  ? 24
                                 : image_.coding == pixel_coding::rle8 ? 8
                                                                       : 4;
        const std::size_t data_bytes = (count * bits + 7) / 8;
        const std::size_t padded = (data_bytes + 1) / 2 * 2;
        const std::size_t arrived = input.available(padded);
        const std::int64_t shown = visible(count);
        const bool cut = arrived < data_bytes;
        const std::int64_t placed =
            cut ? std::min(shown, static_cast<std::int64_t>(arrived * 8 / bits)) : shown;
        if (placed > 0) {
            conversion_.convert(conversion_, input.next(), placed, here());
        }
        if (cut) {
            at_.x += placed;
            return false;
        }
        input.advance(std::min(padded, arrived));
        at_.x += count;
        return true;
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
};

}  // namespace

bool decode_rle_rows(input_source& source, const image_description& image,
                     const layout_conversion& conversion, const image_target& target) noexcept {
    rle_decoder decoder(image, conversion, target);
    compressed_input input(source);
    const bool complete = input.usable() && decoder.decode(input);
    decoder.clear_rest();
    return complete;
}

}  // namespace tavbmp
