#include "rle_encoder.h"

#include <algorithm>
#include <cstddef>

namespace bench {

namespace {

constexpr std::size_t longest_run = 255;

void push(std::vector<std::uint8_t>& codes, std::size_t first, std::size_t second) {
    codes.push_back(static_cast<std::uint8_t>(first));
    codes.push_back(static_cast<std::uint8_t>(second));
}

void end_row(bool last_row, std::vector<std::uint8_t>& codes) {
    push(codes, 0, last_row ? 1 : 0);
}

// Pixels from `at` on that repeat `indices[at]` (RLE8) or alternate between
// `indices[at]` and `indices[at + 1]` (RLE4, period 2), at most 255.
std::size_t run_length(const std::vector<std::uint8_t>& indices, std::size_t at,
                       std::size_t period) {
    const std::size_t end = std::min(indices.size(), at + longest_run);
    std::size_t k = at + 1;
    while (k < end && (k - at < period || indices[k] == indices[k - period])) {
        ++k;
    }
    return k - at;
}

// The pixels [from, to) that no run took: absolute runs of 3 to 255 pixels,
// a remainder of 1 or 2 pixels as coded runs of one pixel.
void append_rle8_stretch(const std::vector<std::uint8_t>& indices, std::size_t from, std::size_t to,
                         std::vector<std::uint8_t>& codes) {
    while (from < to) {
        const std::size_t count = std::min(to - from, longest_run);
        if (count < 3) {
            for (std::size_t k = from; k < from + count; ++k) {
                push(codes, 1, indices[k]);
            }
        } else {
            push(codes, 0, count);
            codes.insert(codes.end(), indices.begin() + static_cast<std::ptrdiff_t>(from),
                         indices.begin() + static_cast<std::ptrdiff_t>(from + count));
            if (count % 2 != 0) {
                codes.push_back(0);
            }
        }
        from += count;
    }
}

// The same for RLE4: absolute runs of an even length from 4 to 254 pixels,
// two to a byte; a remainder of 1 to 3 pixels as coded runs of up to two.
void append_rle4_stretch(const std::vector<std::uint8_t>& indices, std::size_t from, std::size_t to,
                         std::vector<std::uint8_t>& codes) {
    while (to - from >= 4) {
        const std::size_t count = std::min(to - from, longest_run - 1) / 2 * 2;
        push(codes, 0, count);
        for (std::size_t k = from; k < from + count; k += 2) {
            codes.push_back(static_cast<std::uint8_t>(indices[k] << 4 | indices[k + 1]));
        }
        if (count / 2 % 2 != 0) {
            codes.push_back(0);
        }
        from += count;
    }
    while (from < to) {
        const std::size_t count = std::min<std::size_t>(to - from, 2);
        const std::uint8_t second = count == 2 ? indices[from + 1] : indices[from];
        push(codes, count, static_cast<std::uint8_t>(indices[from] << 4 | second));
        from += count;
    }
}

template <class append_stretch>
void append_row(const std::vector<std::uint8_t>& indices, std::size_t period, bool last_row,
                std::vector<std::uint8_t>& codes, append_stretch stretch) {
    std::size_t stretch_start = 0;
    std::size_t x = 0;
    while (x < indices.size()) {
        const std::size_t run = run_length(indices, x, period);
        if (run < 3) {
            ++x;
            continue;
        }
        stretch(indices, stretch_start, x, codes);
        const std::uint8_t colours =
            period == 1 ? indices[x] : static_cast<std::uint8_t>(indices[x] << 4 | indices[x + 1]);
        push(codes, run, colours);
        x += run;
        stretch_start = x;
    }
    stretch(indices, stretch_start, indices.size(), codes);
    end_row(last_row, codes);
}

}  // namespace

void append_rle8_row(const std::vector<std::uint8_t>& indices, bool last_row,
                     std::vector<std::uint8_t>& codes) {
    append_row(indices, 1, last_row, codes, append_rle8_stretch);
}

void append_rle4_row(const std::vector<std::uint8_t>& indices, bool last_row,
                     std::vector<std::uint8_t>& codes) {
    append_row(indices, 2, last_row, codes, append_rle4_stretch);
}

}  // namespace bench
