// What the palette paths' contenders share: the page drawn once
// (text_page.h), its plain 8-bit file and an RLE8 file as the benchmark
// writes them itself (not as tavbmp does), the codes save_BMP_indexed writes
// for it, the caller's indices, and the buffers the contenders fill, each on
// a page (page_buffer.h says why).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "page_buffer.h"
#include "tavbmp.h"
#include "text_page.h"

namespace bench {

inline constexpr std::int32_t palette_dots_per_inch = 300;
inline constexpr std::int32_t palette_bits = 8;

struct palette_work {
    palette_work(palette_image drawn, const std::string& in_folder, const std::string& page_name);

    // The file a load reads: the plain one, or the RLE8 one.
    const std::string& load_path(bool run_length) const {
        return run_length ? coded_path : plain_path;
    }
    const std::vector<std::uint8_t>& load_file(bool run_length) const {
        return run_length ? coded_file : plain_file;
    }
    // The bytes a save must write: the benchmark's own plain file, or the
    // codes save_BMP_indexed_mem wrote (checked to decode as the page).
    const std::vector<std::uint8_t>& saved_file(bool run_length) const {
        return run_length ? saved_coded : plain_file;
    }
    // A load's result: success and the page's size.
    bool is_page(bmp_status status, std::int32_t width, std::int32_t height) const {
        return status == BMP_OK && width == page.width && height == page.height;
    }
    // The caller's indices saved at 300 dpi with the page's palette by
    // `entry` (save_BMP_indexed, or the other build's) into `path`, or by
    // `memory_entry` into `out`.
    bmp_status save(decltype(&save_BMP_indexed) entry, const std::string& path,
                    bool run_length) const;
    bmp_status save(decltype(&save_BMP_indexed_mem) memory_entry, std::size_t* size,
                    bool run_length) const;

    palette_image page;
    std::string folder;
    std::string plain_path;
    std::string coded_path;
    std::string saved_path;                 // where every save writes
    std::vector<std::uint8_t> plain_file;   // what save_BMP_indexed must write, byte for byte
    std::vector<std::uint8_t> coded_file;   // what the coded load reads
    page_buffer indices;                    // the caller's indices
    std::vector<std::uint8_t> saved_coded;  // what save_BMP_indexed writes run-length coded
    std::size_t capacity;                   // bmp_image_size: tight rows of indices
    page_buffer loaded;     // every load's destination; the plain load's limit reads into it
    page_buffer file_copy;  // where the coded load's limit reads the file
    page_buffer out;        // every save into memory writes here
};

// A copy of `bytes` that starts on a page.
page_buffer on_a_page(const std::vector<std::uint8_t>& bytes);

}  // namespace bench
