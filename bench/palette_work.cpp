/*
 * Prepares in one constructor what the palette cases work on: the page's plain and RLE8 files
 * built in memory, tavbmp's own codes for the page, and buffers large enough for the loads and
 * saves. The constructor composes plain_path and coded_path but writes no file to them. Afterwards
 * the two save overloads pass the same page, palette and resolution to whichever entry point they
 * are given, so different builds get identical input.
 */
#include "palette_work.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "conversion_images.h"
#include "result_checks.h"
#include "rle_encoder.h"

namespace bench {

namespace {

constexpr std::uint32_t bi_rgb = 0;
constexpr std::uint32_t bi_rle8 = 1;
// 14 bytes of file header plus offset 20 in the info header.
constexpr std::ptrdiff_t image_size_field = 34;  // biSizeImage

// The library's argument for a save, kept apart from the bi_ values above, which go into the file
// header.
std::int32_t compression_of(bool run_length) {
    return run_length ? BMP_COMPRESSION_RLE : BMP_COMPRESSION_NONE;
}

// The page's file as the benchmark writes it: rows bottom row first, each
// padded to 4 bytes, or run-length coded by the benchmark's own encoder.
std::vector<std::uint8_t> page_file(const palette_image& page, bool run_length) {
    const auto width = static_cast<std::size_t>(page.width);
    // Rounds up to a multiple of 4: a width of 310 gives 313 / 4 = 78, times 4 = 312, so two zero
    // bytes follow each row.
    const std::size_t stored_row = (width + 3) / 4 * 4;
    std::vector<std::uint8_t> data;
    for (std::int32_t y = page.height - 1; y >= 0; --y) {
        const auto row = page.indices.begin() + static_cast<std::ptrdiff_t>(y * width);
        if (run_length) {
            // Row 0 is stored last, so the flag is true for the final row only. Coded rows get no
            // padding.
            append_rle8_row(
                std::vector<std::uint8_t>(row, row + static_cast<std::ptrdiff_t>(width)), y == 0,
                data);
        } else {
            data.insert(data.end(), row, row + static_cast<std::ptrdiff_t>(width));
            data.resize(data.size() + stored_row - width, 0);
        }
    }
    std::vector<std::uint8_t> file =
        bmp_file(page.width, page.height, palette_bits, run_length ? bi_rle8 : bi_rgb, page.palette,
                 static_cast<std::uint32_t>(page.palette_entries), data);
    // The plain saves are compared with this file byte for byte, so this header field has to match
    // as well.
    if (!run_length) {
        // tavbmp states biSizeImage with a compression only, as BI_RGB lets it.
        std::fill_n(file.begin() + image_size_field, 4, 0);
    }
    return file;
}

// What save_BMP_indexed_mem codes for the page: the bytes the coded save
// must write, and the limit of that save.
std::vector<std::uint8_t> coded_by_tavbmp(const palette_image& page, const std::uint8_t* indices) {
    // The first call has no buffer and only asks for the size; its status is not used. The second
    // writes into a vector of that size, and its status decides.
    std::size_t size = 0;
    save_BMP_indexed_mem(nullptr, 0, &size, indices, page.width, page.height, palette_dots_per_inch,
                         0, page.palette.data(), page.palette_entries, palette_bits,
                         BMP_COMPRESSION_RLE);
    std::vector<std::uint8_t> saved(size);
    if (save_BMP_indexed_mem(saved.data(), saved.size(), &size, indices, page.width, page.height,
                             palette_dots_per_inch, 0, page.palette.data(), page.palette_entries,
                             palette_bits, BMP_COMPRESSION_RLE) != BMP_OK) {
        fail("save_BMP_indexed_mem cannot save the page");
    }
    return saved;
}

}  // namespace

page_buffer on_a_page(const std::vector<std::uint8_t>& bytes) {
    page_buffer copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    return copy;
}

// Members are initialised in the order the struct declares them, and later ones read earlier ones:
// page before the files, indices before saved_coded, capacity before loaded. Keep that order when
// adding a member. The size of loaded allows for the whole plain file, whose padding and headers
// make it larger than the indices: at 310 x 438 the rows alone take 136656 bytes against 135780.
palette_work::palette_work(palette_image drawn, const std::string& in_folder,
                           const std::string& page_name)
    : page(std::move(drawn)),
      folder(in_folder),
      plain_path(in_folder + "/" + page_name + "-text8.bmp"),
      coded_path(in_folder + "/" + page_name + "-text8rle.bmp"),
      saved_path(in_folder + "/saved.bmp"),
      plain_file(page_file(page, false)),
      coded_file(page_file(page, true)),
      indices(on_a_page(page.indices)),
      saved_coded(coded_by_tavbmp(page, indices.data())),
      capacity(bmp_image_size(page.width, page.height, BMP_LAYOUT_INDEX, 0)),
      loaded(std::max(capacity, plain_file.size())),
      file_copy(coded_file.size()),
      out(std::max(plain_file.size(), saved_coded.size())) {
    // expect_page compares capacity bytes of the page's indices, so the two sizes must agree.
    if (capacity != page.indices.size()) {
        fail("bmp_image_size gives a wrong size for BMP_LAYOUT_INDEX");
    }
}

bmp_status palette_work::save(decltype(&save_BMP_indexed) entry, const std::string& path,
                              bool run_length) const {
    return entry(path.c_str(), indices.data(), page.width, page.height, palette_dots_per_inch, 0,
                 page.palette.data(), page.palette_entries, palette_bits,
                 compression_of(run_length));
}

// The type of the entry point selects this overload. It offers all of out as room, and the entry
// reports the file's length through size.
bmp_status palette_work::save(decltype(&save_BMP_indexed_mem) memory_entry, std::size_t* size,
                              bool run_length) const {
    return memory_entry(out.data(), out.size(), size, indices.data(), page.width, page.height,
                        palette_dots_per_inch, 0, page.palette.data(), page.palette_entries,
                        palette_bits, compression_of(run_length));
}

}  // namespace bench
