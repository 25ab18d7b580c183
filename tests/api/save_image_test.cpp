// save_BMP_image and save_BMP_image_mem: read_BMP_image gives every byte
// back in the layout saved, whatever the stride; GRAY and BGR are save_bmp's
// own files, RGB its file of the swapped pixels, BGRA and RGBA 32-bit files
// with a 108-byte header and their masks; what is refused is refused before
// a file is created; the memory form writes the file's bytes or tells their
// count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/image_calls.h"
#include "support/last_error.h"

namespace tavbmp::test {
namespace {

// Planted in memory_save.size, so a cell the call never wrote can be told from one it filled.
constexpr std::size_t size_unset = 12345;
constexpr last_error_code caller_error = some_error;

struct save_arguments {
    std::string name;
    std::int32_t width, height, dpi, layout, stride;
    bool no_pixels = false;
};

std::int32_t row_bytes(std::int32_t width, std::int32_t layout) {
    // A signed result, so callers can negate it for a stride. The product would overflow 32 bits
    // for the huge widths below, which therefore never pass through here: those tests bring a
    // one-pixel image instead.
    return width * static_cast<std::int32_t>(layout_bytes(layout));
}

// The caller's image: rows `stride` apart (0: tight; negative: the first row
// last in memory), every byte different from its neighbours, alpha too.
struct caller_image {
    bytes buffer;
    // Points into buffer, or is null for no_pixels. A copy of the struct still points into the
    // buffer of the one it was copied from, which has to outlive it.
    const std::uint8_t* first_row = nullptr;
    std::int64_t step = 0;  // from one row to the next
    std::size_t row = 0;    // pixel bytes of a row

    // The rows' pixel bytes in order, without what lies between them.
    bytes tight_rows(std::int32_t height) const {
        bytes out;
        for (std::int32_t r = 0; r < height; ++r) {
            // A negative step walks down through memory. With width 0 or height 0 nothing is
            // added, so the null first_row of those cases is not read.
            const std::uint8_t* start = first_row + r * step;
            out.insert(out.end(), start, start + row);
        }
        return out;
    }
};

caller_image image_for(const save_arguments& c) {
    caller_image image;
    image.row = static_cast<std::size_t>(row_bytes(c.width, c.layout));
    image.step = c.stride == 0 ? static_cast<std::int64_t>(image.row) : c.stride;
    if (c.no_pixels) {
        return image;
    }
    // At least one row, so rows - 1 cannot wrap below zero.
    const std::size_t rows = c.height > 0 ? static_cast<std::size_t>(c.height) : 1;
    const auto span = static_cast<std::size_t>(std::abs(image.step));
    // The last row has no gap after it. Two BGR pixels take 6 bytes; with stride -8 and 2 rows
    // that makes 8 + 6 + 1 = 15 bytes, the first row starting at 8 and the second at 0.
    image.buffer.resize(span * (rows - 1) + image.row + 1);
    for (std::size_t k = 0; k < image.buffer.size(); ++k) {
        // 29 is odd, so modulo 256 the values 3, 32, 61 and so on repeat only after 256 bytes, and
        // a shifted or swapped byte shows.
        image.buffer[k] = static_cast<std::uint8_t>(k * 29 + 3);
    }
    image.first_row = image.buffer.data() + (image.step < 0 ? span * (rows - 1) : 0);
    return image;
}

// What one memory save left behind. out keeps its fill where the call wrote nothing, so tests
// compare it with a fresh untouched_buffer, or with one that has the file's bytes laid over its
// start.
struct memory_save {
    bmp_status status = 0;
    std::size_t size = size_unset;
    bytes out;  // `capacity` bytes and the guard bytes after them
    bool last_error_kept = true;
};

// c and image are separate so that a call can claim other dimensions than the image has. The
// refusals and the largest size rely on this, with one pixel of real memory, which works only
// while the call reads no pixels.
memory_save save_to_memory(const save_arguments& c, const caller_image& image, std::size_t capacity,
                           bool null_out = false, bool null_size = false) {
    memory_save result;
    result.out = untouched_buffer(capacity);
    set_save_error(caller_error);
    result.status = save_BMP_image_mem(null_out ? nullptr : result.out.data(), capacity,
                                       null_size ? nullptr : &result.size, image.first_row, c.width,
                                       c.height, c.dpi, c.layout, c.stride);
    result.last_error_kept = save_error() == caller_error;
    return result;
}

// What save_bmp_mem writes for these pixels at a depth, rows `step` apart.
bytes saved_by_save_bmp(const std::uint8_t* pixels, const save_arguments& c, std::int32_t depth,
                        std::int64_t step) {
    // Ask for the size with no buffer first, then save into exactly that many bytes. c.layout is
    // not passed on: the caller picks the depth that matches it.
    std::size_t size = 0;
    EXPECT_EQ(save_bmp_mem(nullptr, 0, &size, pixels, c.width, c.height, c.dpi, depth,
                           static_cast<std::int32_t>(step)),
              BMP_ERR_CAPACITY);
    bytes out(size);
    EXPECT_EQ(save_bmp_mem(out.data(), out.size(), &size, pixels, c.width, c.height, c.dpi, depth,
                           static_cast<std::int32_t>(step)),
              0);
    return out;
}

std::uint32_t u32_at(const bytes& file, std::size_t at) {
    return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                      file[at + 3] << 24);
}

// The file of a 32-bit save: a 108-byte header with the masks of BGRA and
// the sRGB colour space, the pixels bottom-up in BGRA.
void expect_32_bit_file(const bytes& file, const save_arguments& c, const bytes& rows) {
    // No row padding to add: four-byte pixels always fill a multiple of 4.
    const std::size_t pixel_bytes =
        4 * static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height);
    // 14 + 108 header bytes come first, so a 3 by 2 image makes 122 + 24 = 146 bytes. A wrong size
    // ends this function here, which keeps the fixed offsets and the comparison at the end inside
    // the file.
    ASSERT_EQ(file.size(), 122 + pixel_bytes) << c.name;
    EXPECT_EQ(u32_at(file, 2), file.size()) << c.name << ": file size";
    EXPECT_EQ(u32_at(file, 10), 122u) << c.name << ": pixel offset";
    EXPECT_EQ(u32_at(file, 14), 108u) << c.name << ": header size";
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(file, 18)), c.width) << c.name;
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(file, 22)), c.height) << c.name;
    EXPECT_EQ(u32_at(file, 26), 1u | 32u << 16) << c.name << ": planes and depth";
    EXPECT_EQ(u32_at(file, 30), 3u) << c.name << ": BI_BITFIELDS";
    EXPECT_EQ(u32_at(file, 34), pixel_bytes) << c.name << ": image size";
    // Dots per inch to pixels per metre, cut down: 300 gives 11811, and 72 gives 2834 from 2834.6.
    // The product is taken in 64 bits, as it passes 2^31 from 214749 dpi on.
    const auto ppm = static_cast<std::uint32_t>(std::int64_t{c.dpi} * 10000 / 254);
    EXPECT_EQ(u32_at(file, 38), ppm) << c.name;
    EXPECT_EQ(u32_at(file, 42), ppm) << c.name;
    EXPECT_EQ(u32_at(file, 46), 0u) << c.name << ": colours used";
    EXPECT_EQ(u32_at(file, 54), 0x00FF0000u) << c.name << ": red mask";
    EXPECT_EQ(u32_at(file, 58), 0x0000FF00u) << c.name << ": green mask";
    EXPECT_EQ(u32_at(file, 62), 0x000000FFu) << c.name << ": blue mask";
    EXPECT_EQ(u32_at(file, 66), 0xFF000000u) << c.name << ": alpha mask";
    EXPECT_EQ(std::string(file.begin() + 70, file.begin() + 74), "BGRs") << c.name;
    bytes bottom_up;
    const std::size_t row = 4 * static_cast<std::size_t>(c.width);
    // r is signed so that the loop can end at -1; with height 0 it does not run.
    for (std::int32_t r = c.height - 1; r >= 0; --r) {
        const auto start =
            rows.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(r));
        bottom_up.insert(bottom_up.end(), start, start + static_cast<std::ptrdiff_t>(row));
    }
    // The file holds BGRA, so the expected red and blue change places: 10 20 30 40 becomes 30 20
    // 10 40, alpha where it was.
    if (c.layout == BMP_LAYOUT_RGBA) {
        for (std::size_t k = 0; k < bottom_up.size(); k += 4) {
            std::swap(bottom_up[k], bottom_up[k + 2]);
        }
    }
    EXPECT_TRUE(std::equal(bottom_up.begin(), bottom_up.end(), file.begin() + 122))
        << c.name << ": not the pixels in BGRA, bottom row first";
}

// The file against what save_bmp writes, or the 32-bit layout.
void expect_file_format(const bytes& file, const save_arguments& c, const caller_image& image) {
    const bytes rows = image.tight_rows(c.height);
    switch (c.layout) {
        case BMP_LAYOUT_GRAY:
            // The same pointer and step go to save_bmp, so rows upward or apart must give equal
            // files too.
            EXPECT_EQ(file, saved_by_save_bmp(image.first_row, c, 8, image.step)) << c.name;
            break;
        case BMP_LAYOUT_BGR:
            EXPECT_EQ(file, saved_by_save_bmp(image.first_row, c, 24, image.step)) << c.name;
            break;
        case BMP_LAYOUT_RGB: {
            bytes swapped = rows;
            // k + 2 < size rather than k < size - 2, because the size is unsigned and is 0 for an
            // empty image.
            for (std::size_t k = 0; k + 2 < swapped.size(); k += 3) {
                std::swap(swapped[k], swapped[k + 2]);
            }
            // tight_rows has already put the rows together in order, so the step is one row, not
            // image.step.
            EXPECT_EQ(file, saved_by_save_bmp(swapped.data(), c, 24, 0 + image.row))
                << c.name << ": not save_bmp's file of the swapped pixels";
            break;
        }
        default: expect_32_bit_file(file, c, rows); break;
    }
}

std::vector<save_arguments> round_trip_cases() {
    std::vector<save_arguments> cases;
    for (const std::int32_t layout : all_layouts) {
        // Between them these widths meet each amount of padding: rows of 1, 2 and 3 grey pixels
        // need 3, 2 and 1 bytes to reach a multiple of 4, and the same widths in 24 bits need 1, 2
        // and 3.
        for (const std::int32_t width : {1, 2, 3, 5, 17}) {
            const std::int32_t row = row_bytes(width, layout);
            const std::string name =
                std::string(layout_name(layout)) + " width " + std::to_string(width);
            cases.push_back({name + ", tight", width, 3, 300, layout, 0});
            cases.push_back({name + ", stride of a row", width, 1, 72, layout, row});
            cases.push_back({name + ", stride wider than a row", width, 3, 96, layout, row + 5});
            cases.push_back({name + ", rows upward", width, 3, 600, layout, -row});
            cases.push_back({name + ", rows upward, apart", width, 2, 0, layout, -(row + 2)});
        }
        const std::string name = layout_name(layout);
        // Rows of 2048 bytes and more go to a file uncopied where the layout allows.
        cases.push_back({name + ", rows of 2100 pixels", 2100, 2, 150, layout, 0});
        // An empty image may come without pixels: its save must succeed, whereas the same null
        // pointer with a 2 by 2 image is refused below.
        cases.push_back({name + ", width 0", 0, 3, 72, layout, 0, true});
        cases.push_back({name + ", height 0", 4, 0, 72, layout, 0, true});
    }
    return cases;
}

class SaveImage : public ::testing::Test {
protected:
    scratch_dir dir;
};

TEST_F(SaveImage, ReadBackGivesEveryByteInEveryLayout) {
    for (const save_arguments& c : round_trip_cases()) {
        const caller_image image = image_for(c);
        const std::string path = dir.path("saved.bmp");
        set_save_error(caller_error);
        ASSERT_EQ(save_BMP_image(path.c_str(), image.first_row, c.width, c.height, c.dpi, c.layout,
                                 c.stride),
                  0)
            << c.name;
        EXPECT_EQ(save_error(), 0) << c.name << ": the last-error code after a success";
        const bytes file = read_whole_file(path);
        expect_file_format(file, c, image);

        // The memory form: the file's bytes, or their count.
        const memory_save asked = save_to_memory(c, image, 0, true);
        EXPECT_EQ(asked.status, BMP_ERR_CAPACITY) << c.name;
        EXPECT_EQ(asked.size, file.size()) << c.name;
        // One byte short: the full count is still told, and not a single byte of a partial file is
        // written.
        const memory_save short_one = save_to_memory(c, image, file.size() - 1);
        EXPECT_EQ(short_one.status, BMP_ERR_CAPACITY) << c.name;
        EXPECT_EQ(short_one.size, file.size()) << c.name;
        EXPECT_EQ(short_one.out, untouched_buffer(file.size() - 1)) << c.name;
        // Three bytes to spare, which together with the guard bytes must keep their fill.
        const memory_save written = save_to_memory(c, image, file.size() + 3);
        EXPECT_EQ(written.status, 0) << c.name;
        EXPECT_EQ(written.size, file.size()) << c.name;
        bytes expected = untouched_buffer(file.size() + 3);
        std::copy(file.begin(), file.end(), expected.begin());
        EXPECT_EQ(written.out, expected) << c.name << ": not the bytes of the file";
        for (const memory_save* call : {&asked, &short_one, &written}) {
            EXPECT_TRUE(call->last_error_kept) << c.name;
        }

        const image_call read = read_image_memory(
            file.data(), file.size(),
            {bmp_image_size(c.width, c.height, c.layout, 0), c.layout, 0, c.no_pixels});
        EXPECT_EQ(read.status, 0) << c.name;
        EXPECT_EQ(read.width, c.width) << c.name;
        EXPECT_EQ(read.height, c.height) << c.name;
        if (!c.no_pixels) {
            EXPECT_EQ(pixel_bytes_of(read.buffer, c.width, c.height, c.layout),
                      image.tight_rows(c.height))
                << c.name << ": not every byte back";
        }
    }
}

// Refused before a file is created or touched, with the code of an invalid parameter;
// the memory form writes nothing and leaves the size cell alone.
TEST_F(SaveImage, RefusesBeforeCreatingAFile) {
    // The 32-bit case is just over the limit: 4 * 1073741794 + 122 = 4294967298, past the
    // 4294967295 that the header's 32-bit file size can hold; one pixel fewer gives 4294967294 and
    // fits. Grey 65536 by 65536 is 2^32 bytes before any header.
    const std::vector<save_arguments> refused = {
        {"layout 0", 2, 2, 72, 0, 0},
        {"layout 6", 2, 2, 72, 6, 0},
        {"layout -1", 2, 2, 72, -1, 0},
        {"negative width", -1, 2, 72, BMP_LAYOUT_BGR, 0},
        {"negative height", 2, -1, 72, BMP_LAYOUT_RGBA, 0},
        {"no pixels", 2, 2, 72, BMP_LAYOUT_GRAY, 0, true},
        {"no pixels, 32 bits", 1, 1, 72, BMP_LAYOUT_BGRA, 0, true},
        {"a 32-bit file past 4 GiB", 1073741794, 1, 72, BMP_LAYOUT_RGBA, 0},
        {"a 24-bit file past 4 GiB", 40000, 40000, 72, BMP_LAYOUT_RGB, 0},
        {"a grey file past 4 GiB", 65536, 65536, 72, BMP_LAYOUT_GRAY, 0},
        {"a resolution past 2^31 - 1 pixels per metre", 2, 2, 0x7FFFFFFF, BMP_LAYOUT_BGR, 0},
    };
    // One small row stands for any image: nothing may be read of it.
    const caller_image pixels = image_for({"one pixel", 1, 1, 0, BMP_LAYOUT_RGBA, 0});
    for (const save_arguments& c : refused) {
        const std::string path = dir.path("refused.bmp");
        set_save_error(caller_error);
        EXPECT_EQ(save_BMP_image(path.c_str(), c.no_pixels ? nullptr : pixels.first_row, c.width,
                                 c.height, c.dpi, c.layout, c.stride),
                  BMP_ERR_FILE)
            << c.name;
        EXPECT_EQ(save_error(), invalid_parameter) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name << ": a file was created";
        // Arguments have to be checked before the file is opened for writing, since opening with
        // truncation would already lose these 100 bytes.
        const bytes existing(100, 0xEE);
        const std::string kept = dir.write("kept.bmp", existing);
        EXPECT_EQ(save_BMP_image(kept.c_str(), c.no_pixels ? nullptr : pixels.first_row, c.width,
                                 c.height, c.dpi, c.layout, c.stride),
                  BMP_ERR_FILE)
            << c.name;
        EXPECT_EQ(read_whole_file(kept), existing) << c.name << ": an existing file was touched";
        // The copy's first_row still points into pixels.buffer, which lives until the end of the
        // test.
        const caller_image image = c.no_pixels ? caller_image{} : pixels;
        // Capacity 0 with no buffer would be a request for the size if the arguments were valid.
        // Here their check comes first, so the status is BMP_ERR_FILE and no size is told.
        for (const std::size_t capacity : {std::size_t{0}, std::size_t{4096}}) {
            const memory_save result = save_to_memory(c, image, capacity, capacity == 0);
            EXPECT_EQ(result.status, BMP_ERR_FILE) << c.name << ", in memory";
            EXPECT_EQ(result.size, size_unset) << c.name << ", in memory";
            EXPECT_EQ(result.out, untouched_buffer(capacity)) << c.name << ", in memory";
            EXPECT_TRUE(result.last_error_kept) << c.name << ", in memory";
        }
    }
    set_save_error(caller_error);
    EXPECT_EQ(save_BMP_image(nullptr, pixels.first_row, 1, 1, 72, BMP_LAYOUT_RGBA, 0),
              BMP_ERR_FILE);
    EXPECT_EQ(save_error(), invalid_parameter) << "no file name";

    const save_arguments valid = {"2 x 2", 2, 2, 72, BMP_LAYOUT_BGRA, 0};
    const caller_image image = image_for(valid);
    const memory_save no_size = save_to_memory(valid, image, 4096, false, true);
    EXPECT_EQ(no_size.status, BMP_ERR_FILE);
    EXPECT_EQ(no_size.out, untouched_buffer(4096));
    // A null buffer counts as a question only with capacity 0; with 4096 it is an invalid
    // argument, and the size is not told.
    const memory_save no_out = save_to_memory(valid, image, 4096, true);
    EXPECT_EQ(no_out.status, BMP_ERR_FILE);
    EXPECT_EQ(no_out.size, size_unset);
}

// The largest 32-bit file is just under 4 GiB: its size can be asked for.
TEST_F(SaveImage, TellsTheSizeOfTheLargestFile) {
    const caller_image image = image_for({"one pixel", 1, 1, 0, BMP_LAYOUT_RGBA, 0});
    const memory_save asked =
        save_to_memory({"largest", 1073741793, 1, 72, BMP_LAYOUT_RGBA, 0}, image, 0, true);
    EXPECT_EQ(asked.status, BMP_ERR_CAPACITY);
    // The sum is 4294967294, which still fits in 32-bit unsigned arithmetic and does not wrap; one
    // more pixel is among the refused cases above.
    EXPECT_EQ(std::uint64_t{asked.size}, 122u + 4u * 1073741793u);
}

// An existing file is replaced whole: nothing of it is left after the new bytes.
TEST_F(SaveImage, ReplacesAnExistingFileWhole) {
    // Longer than the new file's 122 + 24 = 146 bytes, so a save that only wrote over the start
    // would leave old bytes behind.
    const std::string path = dir.write("existing.bmp", bytes(10000, 0xEE));
    const save_arguments c = {"3 x 2", 3, 2, 72, BMP_LAYOUT_RGBA, 0};
    const caller_image image = image_for(c);
    ASSERT_EQ(
        save_BMP_image(path.c_str(), image.first_row, c.width, c.height, c.dpi, c.layout, c.stride),
        0);
    const memory_save in_memory = save_to_memory(c, image, 4096);
    ASSERT_EQ(in_memory.status, 0);
    // out also holds the spare capacity and the guard bytes, so only its first in_memory.size
    // bytes are the file.
    const bytes expected(in_memory.out.begin(),
                         in_memory.out.begin() + static_cast<std::ptrdiff_t>(in_memory.size));
    EXPECT_EQ(read_whole_file(path), expected);
}

}  // namespace
}  // namespace tavbmp::test
