#include "write/rle_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tavbmp {

namespace {

constexpr std::int32_t longest_run = 255;

// Where the codes go: counted only, or also written. One encoder serves
// both, so the size a save states is the size of what it writes.
class code_counter {
public:
    void put(std::uint8_t /*byte*/) noexcept { ++count_; }
    std::size_t count() const noexcept { return count_; }

private:
    std::size_t count_ = 0;
};

class code_writer {
public:
    explicit code_writer(std::uint8_t* destination) noexcept : next_(destination) {}
    void put(std::uint8_t byte) noexcept { next_[count_++] = byte; }
    std::size_t count() const noexcept { return count_; }

private:
    std::uint8_t* next_;
    std::size_t count_ = 0;
};

// Where the first byte that differs lies in `differing` (not 0), a word
// of the bytes in memory order.
std::int32_t first_differing_byte(std::uint64_t differing) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        return std::countr_zero(differing) / 8;
    } else {
        return std::countl_zero(differing) / 8;
    }
}

// Pixels from `at` on equal to the one at `at`, at most `most`. Runs are
// compared 8 pixels at a time: on a page of text most pixels are in runs
// of white, and a byte at a time the search took most of a save.
#if defined(__GNUC__)
// Inlined into the encoder's loop: a call per run cost a tenth of a save.
__attribute__((always_inline))
#endif
inline std::int32_t
run_length(const std::uint8_t* indices, std::int32_t at, std::int32_t end,
           std::int32_t most) noexcept {
    const std::int32_t stop = std::min(end, at + most);
    const std::uint8_t index = indices[at];
    std::int32_t next = at + 1;
    constexpr std::int32_t word_bytes = sizeof(std::uint64_t);
    const std::uint64_t repeated = std::uint64_t{index} * 0x0101010101010101U;
    while (next + word_bytes <= stop) {
        std::uint64_t word = 0;
        std::memcpy(&word, indices + next, sizeof word);
        if (word != repeated) {
            return next + first_differing_byte(word ^ repeated) - at;
        }
        next += word_bytes;
    }
    while (next < stop && indices[next] == index) {
        ++next;
    }
    return next - at;
}

// Whether the pixels at `at`, `at` + 1 and `at` + 2 (all before `end`) are equal.
bool run_of_3_starts(const std::uint8_t* indices, std::int32_t at, std::int32_t end) noexcept {
    return end - at >= 3 && indices[at] == indices[at + 1] && indices[at] == indices[at + 2];
}

// An encoded run: `count` pixels of the index, or at 4 bits of the two
// indices in turn.
template <class sink>
void put_encoded(sink& out, std::int32_t count, std::uint8_t first, std::uint8_t second,
                 int bits) noexcept {
    out.put(static_cast<std::uint8_t>(count));
    out.put(bits == 8 ? first : static_cast<std::uint8_t>(first << 4 | second));
}

// An absolute run of `count` (3 to 255; even at 4 bits) indices, padded to 16 bits.
template <class sink>
void put_absolute(sink& out, const std::uint8_t* indices, std::int32_t count, int bits) noexcept {
    out.put(0);
    out.put(static_cast<std::uint8_t>(count));
    std::int32_t bytes = count;
    if (bits == 8) {
        for (std::int32_t i = 0; i < count; ++i) {
            out.put(indices[i]);
        }
    } else {
        bytes = count / 2;
        for (std::int32_t i = 0; i < count; i += 2) {
            out.put(static_cast<std::uint8_t>(indices[i] << 4 | indices[i + 1]));
        }
    }
    if (bytes % 2 != 0) {
        out.put(0);
    }
}

// Pixels that no absolute run takes (fewer than 3, or the odd one at 4
// bits) as encoded runs: pairs of one index, and at 4 bits any pair, in one
// run of two.
template <class sink>
void put_short_stretch(sink& out, const std::uint8_t* indices, std::int32_t count,
                       int bits) noexcept {
    std::int32_t i = 0;
    while (i < count) {
        if (i + 1 < count && (bits == 4 || indices[i] == indices[i + 1])) {
            put_encoded(out, 2, indices[i], indices[i + 1], bits);
            i += 2;
        } else {
            put_encoded(out, 1, indices[i], indices[i], bits);
            ++i;
        }
    }
}

// A stretch without runs of 3 or more: absolute runs where it is long
// enough (at 4 bits of even length, the odd pixel then an encoded run).
template <class sink>
void put_stretch(sink& out, const std::uint8_t* indices, std::int32_t count, int bits) noexcept {
    const std::int32_t absolute = bits == 4 ? count & ~1 : count;
    if (absolute >= 3) {
        put_absolute(out, indices, absolute, bits);
        put_short_stretch(out, indices + absolute, count - absolute, bits);
        return;
    }
    put_short_stretch(out, indices, count, bits);
}

template <class sink>
void encode_row(sink& out, const std::uint8_t* indices, std::int32_t pixel_count,
                int bits) noexcept {
    // An absolute run holds at most 255 pixels, at 4 bits an even number.
    const std::int32_t longest_stretch = bits == 4 ? longest_run - 1 : longest_run;
    std::int32_t at = 0;
    while (at < pixel_count) {
        const std::int32_t run = run_length(indices, at, pixel_count, longest_run);
        if (run >= 3) {
            put_encoded(out, run, indices[at], indices[at], bits);
            at += run;
            continue;
        }
        // A stretch until the next run of 3, the row's end or the longest stretch.
        std::int32_t end = at + run;
        while (end < pixel_count && end - at < longest_stretch &&
               !run_of_3_starts(indices, end, pixel_count)) {
            ++end;
        }
        end = std::min(end, at + longest_stretch);
        put_stretch(out, indices + at, end - at, bits);
        at = end;
    }
    out.put(0);  // end of line
    out.put(0);
}

}  // namespace

std::size_t rle_row_bytes(const std::uint8_t* indices, std::int32_t pixel_count,
                          int bits) noexcept {
    code_counter counter;
    encode_row(counter, indices, pixel_count, bits);
    return counter.count();
}

std::size_t encode_rle_row(const std::uint8_t* indices, std::int32_t pixel_count, int bits,
                           std::uint8_t* destination) noexcept {
    code_writer writer(destination);
    encode_row(writer, indices, pixel_count, bits);
    return writer.count();
}

void encode_rle_end(std::uint8_t* destination) noexcept {
    destination[0] = 0;
    destination[1] = 1;
}

}  // namespace tavbmp
