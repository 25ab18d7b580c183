// The conversions over runs of rows, as the batched loader and saver call
// them: rows at a distance from each other or next to each other (a narrow
// image's), one run walked downward and the other upward.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/row_conversions.h"

namespace tavbmp {
namespace {

using bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t untouched = 0xAA;

// How a run's rows lie: `gap` bytes between them that no conversion may
// touch, and which of the two runs walks upward.
struct run_layout {
    const char* name;
    std::size_t gap;
    std::int32_t rows;
    bool source_walks_up;
};
const run_layout layouts[] = {
    {"rows apart", 5, 3, false},
    {"rows adjacent", 0, 11, false},
    {"rows adjacent, the source walking up", 0, 11, true},
};

palette_table numbered_palette() {
    palette_table palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3),
                      static_cast<std::uint8_t>(i * 7), 0x55};
    }
    return palette;
}

struct run_kind {
    const char* name;
    // Bytes of a source and of a destination row at this width.
    std::function<std::size_t(std::int32_t)> source_bytes;
    std::function<std::size_t(std::int32_t)> destination_bytes;
    // The conversion of one row, and of a run of rows.
    std::function<void(const std::uint8_t*, std::int32_t, std::uint8_t*)> one_row;
    std::function<void(const std::uint8_t*, std::ptrdiff_t, std::uint8_t*, std::ptrdiff_t, std::int32_t, std::int32_t)>
        run;
};

TEST(RowRuns, EachRowMatchesItsSingleRowConversionAndTheGapsStayUntouched) {
    const palette_table palette = numbered_palette();
    // The vector unit where the processor has one; the plain loops, checked
    // against the single-row conversion, which uses the vector unit too.
    const expansion_table table4 = make_expansion_table(palette, 4, true);
    const expansion_table table8 = make_expansion_table(palette, 8, true);
    const expansion_table scalar4 = make_expansion_table(palette, 4, false);
    const expansion_table scalar8 = make_expansion_table(palette, 8, false);
    const auto mono_bytes = [](std::int32_t width) { return static_cast<std::size_t>((width + 7) / 8); };
    const auto bgr_bytes = [](std::int32_t width) { return 3 * static_cast<std::size_t>(width); };
    const run_kind kinds[] = {
        {"complement", mono_bytes, mono_bytes,
         [](const std::uint8_t* s, std::int32_t w, std::uint8_t* d) { invert_mono_row(s, w, d); },
         [](const std::uint8_t* s, std::ptrdiff_t ss, std::uint8_t* d, std::ptrdiff_t ds, std::int32_t w, std::int32_t rows) {
             transfer_mono_rows(s, ss, d, ds, w, rows, true);
         }},
        {"copy", mono_bytes, mono_bytes,
         [](const std::uint8_t* s, std::int32_t w, std::uint8_t* d) {
             std::copy(s, s + (w + 7) / 8, d);
         },
         [](const std::uint8_t* s, std::ptrdiff_t ss, std::uint8_t* d, std::ptrdiff_t ds, std::int32_t w, std::int32_t rows) {
             transfer_mono_rows(s, ss, d, ds, w, rows, false);
         }},
        {"copy bytes", bgr_bytes, bgr_bytes,
         [](const std::uint8_t* s, std::int32_t w, std::uint8_t* d) { std::copy(s, s + 3 * w, d); },
         [](const std::uint8_t* s, std::ptrdiff_t ss, std::uint8_t* d, std::ptrdiff_t ds, std::int32_t w, std::int32_t rows) {
             copy_rows(s, ss, d, ds, 3 * static_cast<std::size_t>(w), rows);
         }},
        {"expand 4-bit", [](std::int32_t w) { return static_cast<std::size_t>((w + 1) / 2); }, bgr_bytes,
         [&](const std::uint8_t* s, std::int32_t w, std::uint8_t* d) { expand_index_row(palette, 4, s, w, d); },
         [&](const std::uint8_t* s, std::ptrdiff_t ss, std::uint8_t* d, std::ptrdiff_t ds, std::int32_t w, std::int32_t rows) {
             expand_index_rows(table4, s, ss, d, ds, w, rows);
         }},
        {"expand 8-bit", [](std::int32_t w) { return static_cast<std::size_t>(w); }, bgr_bytes,
         [&](const std::uint8_t* s, std::int32_t w, std::uint8_t* d) { expand_index_row(palette, 8, s, w, d); },
         [&](const std::uint8_t* s, std::ptrdiff_t ss, std::uint8_t* d, std::ptrdiff_t ds, std::int32_t w, std::int32_t rows) {
             expand_index_rows(table8, s, ss, d, ds, w, rows);
         }},
        {"expand 4-bit, plain loop", [](std::int32_t w) { return static_cast<std::size_t>((w + 1) / 2); },
         bgr_bytes,
         [&](const std::uint8_t* s, std::int32_t w, std::uint8_t* d) { expand_index_row(palette, 4, s, w, d); },
         [&](const std::uint8_t* s, std::ptrdiff_t ss, std::uint8_t* d, std::ptrdiff_t ds, std::int32_t w, std::int32_t rows) {
             expand_index_rows(scalar4, s, ss, d, ds, w, rows);
         }},
        {"expand 8-bit, plain loop", [](std::int32_t w) { return static_cast<std::size_t>(w); }, bgr_bytes,
         [&](const std::uint8_t* s, std::int32_t w, std::uint8_t* d) { expand_index_row(palette, 8, s, w, d); },
         [&](const std::uint8_t* s, std::ptrdiff_t ss, std::uint8_t* d, std::ptrdiff_t ds, std::int32_t w, std::int32_t rows) {
             expand_index_rows(scalar8, s, ss, d, ds, w, rows);
         }},
    };
    // Around every word, block and vector group boundary of the loops, odd widths included;
    // from 2048 pixels up, 1-bit rows are long enough (256 bytes) to be fetched ahead, and
    // from 16384 up, rows of every depth are longer than the part fetched ahead.
    const std::int32_t widths[] = {1,   2,   3,   7,   8,   9,   15,   16,   17,   21,
                                   31,  32,  33,  63,  64,  65,  127,  128,  129,  255,
                                   257, 384, 385, 512, 513, 2048, 2049, 2567, 4103, 16391};
    for (const run_layout& layout : layouts) {
        for (const run_kind& kind : kinds) {
            for (const std::int32_t width : widths) {
                const std::string context = std::string(kind.name) + ", " + layout.name + ", width " + std::to_string(width);
                const std::int32_t rows = layout.rows;
                const std::size_t source_row = kind.source_bytes(width) + layout.gap;
                const std::size_t destination_row = kind.destination_bytes(width) + layout.gap;
                bytes source(source_row * static_cast<std::size_t>(rows));
                for (std::size_t k = 0; k < source.size(); ++k) {
                    source[k] = static_cast<std::uint8_t>(k * 131 + 17);
                }
                bytes destination(destination_row * static_cast<std::size_t>(rows) + layout.gap, untouched);
                bytes expected = destination;
                // Source row r lands in destination row rows - 1 - r.
                for (std::int32_t r = 0; r < rows; ++r) {
                    kind.one_row(&source[source_row * static_cast<std::size_t>(r)], width,
                                 &expected[destination_row * static_cast<std::size_t>(rows - 1 - r)]);
                }
                const auto last_source = static_cast<std::ptrdiff_t>(source_row) * (rows - 1);
                const auto last_destination = static_cast<std::ptrdiff_t>(destination_row) * (rows - 1);
                if (layout.source_walks_up) {
                    kind.run(source.data() + last_source, -static_cast<std::ptrdiff_t>(source_row), destination.data(),
                             static_cast<std::ptrdiff_t>(destination_row), width, rows);
                } else {
                    kind.run(source.data(), static_cast<std::ptrdiff_t>(source_row), destination.data() + last_destination,
                             -static_cast<std::ptrdiff_t>(destination_row), width, rows);
                }
                EXPECT_EQ(destination, expected) << context;
                // The same check, not trusting the single-row conversion about the gaps.
                for (std::size_t k = 0; k < destination.size(); ++k) {
                    if (k % destination_row >= kind.destination_bytes(width) ||
                        k >= destination_row * static_cast<std::size_t>(rows)) {
                        ASSERT_EQ(destination[k], untouched) << context << ", byte " << k;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace tavbmp
