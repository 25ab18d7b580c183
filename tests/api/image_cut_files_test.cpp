// Every prefix of small files of every kind, through both forms of the
// converting reader: cut in the headers it is -3 with nothing stored; cut
// after them -2 (or 0 where the prefix holds every pixel), the pixels that
// arrived placed as the whole file has them, the rest zero bytes, nothing
// written past the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/image_calls.h"
#include "support/image_samples.h"

namespace tavbmp::test {
namespace {

constexpr std::uint8_t zero_pixel[4] = {0, 0, 0, 0};

bool is_zero(const std::uint8_t* pixel) {
    return std::equal(pixel, pixel + 4, zero_pixel);
}

// The prefix's RGBA pixels against the whole file's: each one either the
// whole file's or zero bytes, as the sample's kind says.
std::string check_pixels(const image_sample& sample, const bytes& whole, const bytes& prefix,
                         const bytes& previous, std::size_t cut) {
    const auto width = static_cast<std::size_t>(sample.width);
    for (std::size_t i = 0; i < whole.size() / 4; ++i) {
        const std::uint8_t* got = &prefix[4 * i];
        const bool same = std::equal(got, got + 4, &whole[4 * i]);
        bool allowed = same || is_zero(got);
        if (!sample.run_length_coded) {
            allowed = pixel_arrived(sample, i, cut) ? same : is_zero(got);
        } else if (!previous.empty() && !is_zero(&previous[4 * i])) {
            allowed = same;  // codes decoded from a shorter prefix stay decoded
        }
        if (!allowed) {
            return "pixel " + std::to_string(i % width) + ", " + std::to_string(i / width);
        }
    }
    return "";
}

// What the memory form gave for one prefix in one layout, for the file form
// to give the same.
struct memory_outcome {
    std::size_t cut;
    std::int32_t layout;
    image_call call;
};

TEST(ImageCutFiles, EveryPrefixPlacesWhatArrived) {
    scratch_dir dir;
    for (const image_sample& sample : image_samples()) {
        const image_call whole =
            read_image_memory(sample.file.data(), sample.file.size(), {1 << 16, BMP_LAYOUT_RGBA});
        ASSERT_EQ(whole.status, 0) << sample.name;
        const std::int32_t width = whole.width, height = whole.height;
        const bytes whole_rgba = pixel_bytes_of(whole.buffer, width, height, BMP_LAYOUT_RGBA);
        bytes previous;
        std::vector<memory_outcome> for_the_file;
        for (std::size_t cut = 0; cut <= sample.file.size(); ++cut) {
            const std::string what = sample.name + " cut to " + std::to_string(cut);
            const bytes prefix = truncated(sample.file, cut);
            const std::size_t capacity = bmp_image_size(width, height, BMP_LAYOUT_RGBA, 0);
            const image_call rgba =
                read_image_memory(prefix.data(), prefix.size(), {capacity, BMP_LAYOUT_RGBA});
            EXPECT_EQ(rgba.printed, "") << what;
            EXPECT_TRUE(rgba.last_error_kept) << what;
            if (cut < sample.headers_end) {
                EXPECT_EQ(rgba.status, BMP_ERR_FORMAT) << what;
                EXPECT_EQ(rgba.width, unset_cell) << what;
                EXPECT_EQ(rgba.buffer, untouched_buffer(capacity)) << what;
            } else {
                EXPECT_EQ(rgba.width, width) << what;
                EXPECT_EQ(rgba.height, height) << what;
                EXPECT_TRUE(std::all_of(rgba.buffer.begin() + static_cast<std::ptrdiff_t>(capacity),
                                        rgba.buffer.end(),
                                        [](std::uint8_t byte) { return byte == buffer_fill; }))
                    << what << ": written past the image";
                const bytes pixels = pixel_bytes_of(rgba.buffer, width, height, BMP_LAYOUT_RGBA);
                if (cut == sample.file.size() || rgba.status == BMP_OK) {
                    EXPECT_EQ(rgba.status, BMP_OK) << what;
                    EXPECT_EQ(pixels, whole_rgba) << what << ": pixels missing";
                } else {
                    EXPECT_EQ(rgba.status, BMP_ERR_READ) << what;
                    EXPECT_EQ(check_pixels(sample, whole_rgba, pixels, previous, cut), "") << what;
                }
                previous = pixels;
            }
            // The other layouts are the same pixels rearranged; a file cut there
            // fails the same way.
            for (const std::int32_t layout : all_layouts) {
                const std::size_t layout_capacity = bmp_image_size(width, height, layout, 0);
                image_call in_layout =
                    read_image_memory(prefix.data(), prefix.size(), {layout_capacity, layout});
                EXPECT_EQ(in_layout.status, rgba.status) << what << " in " << layout_name(layout);
                if (rgba.status != BMP_ERR_FORMAT) {
                    bytes want = rgba_to_layout(
                        pixel_bytes_of(rgba.buffer, width, height, BMP_LAYOUT_RGBA), layout);
                    want.resize(in_layout.buffer.size(), buffer_fill);
                    EXPECT_EQ(in_layout.buffer, want) << what << " in " << layout_name(layout);
                }
                if (layout == BMP_LAYOUT_BGR || layout == BMP_LAYOUT_RGBA) {
                    for_the_file.push_back({cut, layout, std::move(in_layout)});
                }
            }
        }
        // The file form, the file cut shorter and shorter: a truncation writes
        // nothing, where writing every prefix afresh would take seconds.
        const std::string file = dir.write("cut.bmp", sample.file);
        for (auto outcome = for_the_file.rbegin(); outcome != for_the_file.rend(); ++outcome) {
            std::filesystem::resize_file(file, outcome->cut);
            const std::string what = sample.name + " cut to " + std::to_string(outcome->cut) +
                                     " in " + layout_name(outcome->layout) + ", from a file";
            const image_call from_file = read_image_file(
                file, {bmp_image_size(width, height, outcome->layout, 0), outcome->layout});
            EXPECT_EQ(from_file.status, outcome->call.status) << what;
            EXPECT_EQ(from_file.width, outcome->call.width) << what;
            EXPECT_EQ(from_file.buffer, outcome->call.buffer) << what;
            EXPECT_TRUE(from_file.last_error_kept) << what;
            EXPECT_EQ(from_file.printed, "") << what;
        }
    }
}

}  // namespace
}  // namespace tavbmp::test
