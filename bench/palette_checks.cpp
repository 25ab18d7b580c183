/*
 * Holds the results of tavbmp's palette loads and saves against the page kept in palette_work and
 * hands a difference to fail. A load check reads the same image from its path and from memory,
 * then compares its description; a save check compares each output with one expected byte
 * sequence. The checks take palette_work as const yet overwrite its buffers and the file at
 * saved_path, so they must run one after another. The file at load_path has to be on disk before
 * check_palette_loads is called.
 */
#include "palette_checks.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "result_checks.h"

namespace bench {

namespace {

constexpr std::int32_t bi_rgb = 0;
constexpr std::int32_t bi_rle8 = 1;

// The page's indices in the loads' buffer, which is then filled again so
// that the next check finds nothing of this one.
void expect_page(const palette_work& work, bmp_status status, std::int32_t width,
                 std::int32_t height, const std::string& who) {
    // Status and size come first, so the bytes are compared only after a successful load. The
    // palette_work constructor checks that capacity equals the number of indices, which keeps
    // memcmp inside both buffers; loaded may be longer, and its tail is not compared.
    if (!work.is_page(status, width, height) ||
        std::memcmp(work.loaded.data(), work.page.indices.data(), work.capacity) != 0) {
        fail(who + " did not give the page's indices");
    }
    std::memset(work.loaded.data(), 0xA5, work.capacity);
}

// The page's size, depth, coding and palette.
void expect_description(const palette_work& work, bmp_status status,
                        const bmp_description& description, bool run_length,
                        const std::string& who) {
    const palette_image& page = work.page;
    // The status is tested first, so the fields of a failed description are never looked at.
    if (status != BMP_OK || description.width != page.width || description.height != page.height ||
        description.bits_per_pixel != palette_bits ||
        description.compression != (run_length ? bi_rle8 : bi_rgb) ||
        description.palette_entries != page.palette_entries ||
        std::memcmp(description.palette, page.palette.data(), page.palette.size()) != 0) {
        fail(who + " does not describe the page's file");
    }
}

// The codes save_BMP_indexed_mem writes: the page's indices and palette
// read back, RLE8, and no larger than their bound.
void check_coded_file(const palette_work& work) {
    const palette_image& page = work.page;
    const std::vector<std::uint8_t>& file = work.saved_coded;
    std::int32_t width = 0;
    std::int32_t height = 0;
    const bmp_status loaded =
        read_BMP_image_mem(file.data(), file.size(), work.loaded.data(), work.capacity, &width,
                           &height, BMP_LAYOUT_INDEX, 0);
    expect_page(work, loaded, width, height,
                "read_BMP_image_mem of save_BMP_indexed_mem's RLE8 file");
    bmp_description description{};
    description.size = sizeof description;
    const bmp_status described = read_BMP_description_mem(file.data(), file.size(), &description);
    expect_description(work, described, description, true,
                       "read_BMP_description_mem of save_BMP_indexed_mem's RLE8 file");
    // 14 bytes of file header and 40 of info header, then 4 bytes for each palette entry: 256
    // entries give 54 + 1024 = 1078.
    const std::size_t headers = 54 + 4 * static_cast<std::size_t>(page.palette_entries);
    // The worst case is a run of one for every pixel, 2 bytes each, with a 2-byte end of line for
    // each row and a 2-byte end of bitmap. For 310 x 438 that is 271560 + 876 + 2 = 272438 bytes.
    const std::size_t bound =
        2 * page.indices.size() + 2 * static_cast<std::size_t>(page.height) + 2;
    if (file.size() > headers + bound) {
        fail("save_BMP_indexed's RLE8 codes are larger than 2 bytes a pixel and 2 a row");
    }
}

}  // namespace

bmp_description described_file(const std::string& path, bmp_status* status) {
    bmp_description description{};
    description.size = sizeof description;
    *status = read_BMP_description(path.c_str(), &description);
    return description;
}

void check_palette_loads(const palette_work& work, bool run_length, const palette_extras& extras) {
    const std::string& path = work.load_path(run_length);
    const std::vector<std::uint8_t>& file = work.load_file(run_length);
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Captures width and height by reference: the load in the first argument runs before this body
    // does, so the body sees the size that load has just written.
    const auto check = [&](bmp_status status, const std::string& who) {
        expect_page(work, status, width, height, who + " of " + path);
    };
    check(read_BMP_image(path.c_str(), work.loaded.data(), work.capacity, &width, &height,
                         BMP_LAYOUT_INDEX, 0),
          "read_BMP_image");
    check(read_BMP_image_mem(file.data(), file.size(), work.loaded.data(), work.capacity, &width,
                             &height, BMP_LAYOUT_INDEX, 0),
          "read_BMP_image_mem");
    // palette_extras sets its four pointers together or not at all, so this one test covers
    // other_read_memory too.
    if (extras.other_read != nullptr) {
        check(extras.other_read(path.c_str(), work.loaded.data(), work.capacity, &width, &height,
                                BMP_LAYOUT_INDEX, 0),
              "the other build's read_BMP_image");
        check(extras.other_read_memory(file.data(), file.size(), work.loaded.data(), work.capacity,
                                       &width, &height, BMP_LAYOUT_INDEX, 0),
              "the other build's read_BMP_image_mem");
    }
    bmp_status status = BMP_OK;
    const bmp_description description = described_file(path, &status);
    expect_description(work, status, description, run_length, "read_BMP_description");
}

void check_palette_saves(const palette_work& work, bool run_length, const palette_extras& extras) {
    const std::vector<std::uint8_t>& expected = work.saved_file(run_length);
    // The expected codes come from tavbmp itself, so they must be shown to decode as the page
    // before other saves are compared with them. The plain file is the benchmark's own and needs
    // no such step.
    if (run_length) {
        check_coded_file(work);
    }
    const auto check_file = [&](decltype(&save_BMP_indexed) entry, const std::string& who) {
        // Each save goes to the same path, so a failed one could leave the previous save's bytes
        // there; the status is therefore tested before the file is read back.
        if (work.save(entry, work.saved_path, run_length) != BMP_OK) {
            fail(who + " failed on " + work.saved_path);
        }
        const std::vector<std::uint8_t> saved = file_contents(work.saved_path);
        check_saved_bytes(expected, saved.data(), saved.size(), who);
    };
    const auto check_memory = [&](decltype(&save_BMP_indexed_mem) entry, const std::string& who) {
        std::size_t size = 0;
        if (work.save(entry, &size, run_length) != BMP_OK) {
            fail(who + " failed");
        }
        // Only the size bytes reported by the save are compared, since out can be larger than the
        // file written to it.
        check_saved_bytes(expected, work.out.data(), size, who);
    };
    check_file(&save_BMP_indexed, "save_BMP_indexed");
    check_memory(&save_BMP_indexed_mem, "save_BMP_indexed_mem");
    if (extras.other_save != nullptr) {
        check_file(extras.other_save, "the other build's save_BMP_indexed");
        check_memory(extras.other_save_memory, "the other build's save_BMP_indexed_mem");
    }
    std::remove(work.saved_path.c_str());
}

}  // namespace bench
