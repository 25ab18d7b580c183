#include "palette_bench.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "contenders.h"
#include "conversion_images.h"
#include "page_buffer.h"
#include "report_table.h"
#include "result_checks.h"
#include "rle_encoder.h"
#include "text_page.h"
#include "timing.h"

namespace bench {

namespace {

constexpr std::int32_t dots_per_inch = 300;
constexpr std::int32_t bits_per_index = 8;
constexpr std::uint32_t bi_rgb = 0;
constexpr std::uint32_t bi_rle8 = 1;
constexpr std::ptrdiff_t image_size_field = 34;  // biSizeImage

// The goals of the full run: a plain load within 1.15 times one read() of
// the file and a plain save within 1.25 times one write() of its bytes (the
// classic loads' and saves' goals), a run-length coded save of at least
// 200 MB of indices a second; and in every case faster than Pillow.
constexpr double load_goal = 1.15;
constexpr double save_goal = 1.25;
constexpr double least_coded_save_rate = 200;

enum class operation { load, save };

struct palette_case {
    const char* file;  // what the table calls the file
    const char* key;   // the file in the case's name: "A4-text8rle-save"
    operation op;
    bool run_length;
};

// Loads first, as the classic lines list them; the coded save before the
// coded load, whose Pillow decoder takes the longest.
constexpr palette_case all_cases[] = {
    {"8-bit", "text8", operation::load, false},
    {"8-bit", "text8", operation::save, false},
    {"RLE8", "text8rle", operation::save, true},
    {"RLE8", "text8rle", operation::load, true},
};

std::string case_name(const std::string& page_name, const palette_case& each) {
    return page_name + "-" + each.key + "-" + (each.op == operation::load ? "load" : "save");
}

// The page's file as the benchmark writes it, not as tavbmp does: rows
// bottom row first, each padded to 4 bytes, or run-length coded by the
// benchmark's own encoder.
std::vector<std::uint8_t> page_file(const palette_image& page, bool run_length) {
    const auto width = static_cast<std::size_t>(page.width);
    const std::size_t stored_row = (width + 3) / 4 * 4;
    std::vector<std::uint8_t> data;
    for (std::int32_t y = page.height - 1; y >= 0; --y) {
        const auto row = page.indices.begin() + static_cast<std::ptrdiff_t>(y * width);
        if (run_length) {
            append_rle8_row(
                std::vector<std::uint8_t>(row, row + static_cast<std::ptrdiff_t>(width)), y == 0,
                data);
        } else {
            data.insert(data.end(), row, row + static_cast<std::ptrdiff_t>(width));
            data.resize(data.size() + stored_row - width, 0);
        }
    }
    std::vector<std::uint8_t> file =
        bmp_file(page.width, page.height, bits_per_index, run_length ? bi_rle8 : bi_rgb,
                 page.palette, static_cast<std::uint32_t>(page.palette_entries), data);
    if (!run_length) {
        // tavbmp states biSizeImage with a compression only, as BI_RGB lets it.
        std::fill_n(file.begin() + image_size_field, 4, 0);
    }
    return file;
}

page_buffer on_a_page(const std::vector<std::uint8_t>& bytes) {
    page_buffer copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    return copy;
}

// What save_BMP_indexed_mem writes for the page: the bytes the coded save
// must write, and the limit of that save.
std::vector<std::uint8_t> saved_in_memory(const palette_image& page, const std::uint8_t* indices,
                                          std::int32_t compression) {
    std::size_t size = 0;
    save_BMP_indexed_mem(nullptr, 0, &size, indices, page.width, page.height, dots_per_inch, 0,
                         page.palette.data(), page.palette_entries, bits_per_index, compression);
    std::vector<std::uint8_t> saved(size);
    if (save_BMP_indexed_mem(saved.data(), saved.size(), &size, indices, page.width, page.height,
                             dots_per_inch, 0, page.palette.data(), page.palette_entries,
                             bits_per_index, compression) != BMP_OK) {
        fail("save_BMP_indexed_mem cannot save the page");
    }
    return saved;
}

// The page, its files, and the buffers the contenders share, each on a page.
struct palette_work {
    palette_work(palette_image drawn, const std::string& in_folder, const std::string& page_name)
        : page(std::move(drawn)),
          folder(in_folder),
          plain_path(in_folder + "/" + page_name + "-text8.bmp"),
          coded_path(in_folder + "/" + page_name + "-text8rle.bmp"),
          saved_path(in_folder + "/saved.bmp"),
          plain_file(page_file(page, false)),
          coded_file(page_file(page, true)),
          indices(on_a_page(page.indices)),
          saved_coded(saved_in_memory(page, indices.data(), BMP_COMPRESSION_RLE)),
          capacity(bmp_image_size(page.width, page.height, BMP_LAYOUT_INDEX, 0)),
          loaded(std::max(capacity, plain_file.size())),
          file_copy(coded_file.size()),
          out(std::max(plain_file.size(), saved_coded.size())) {
        if (capacity != page.indices.size()) {
            fail("bmp_image_size gives a wrong size for BMP_LAYOUT_INDEX");
        }
    }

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

bool is_page(const palette_image& page, bmp_status status, std::int32_t width,
             std::int32_t height) {
    return status == BMP_OK && width == page.width && height == page.height;
}

// Each of tavbmp's results, once, untimed: the page's indices byte for byte.
void expect_page(const palette_work& work, bmp_status status, std::int32_t width,
                 std::int32_t height, const std::string& who) {
    if (!is_page(work.page, status, width, height) ||
        std::memcmp(work.loaded.data(), work.page.indices.data(), work.capacity) != 0) {
        fail(who + " did not give the page's indices");
    }
    std::memset(work.loaded.data(), 0xA5, work.capacity);
}

// The description of a file tavbmp made or reads: the page's size, depth,
// coding and palette.
void expect_description(const palette_work& work, bmp_status status,
                        const bmp_description& description, bool run_length,
                        const std::string& who) {
    const palette_image& page = work.page;
    if (status != BMP_OK || description.width != page.width || description.height != page.height ||
        description.bits_per_pixel != bits_per_index ||
        description.compression != static_cast<std::int32_t>(run_length ? bi_rle8 : bi_rgb) ||
        description.palette_entries != page.palette_entries ||
        std::memcmp(description.palette, page.palette.data(), page.palette.size()) != 0) {
        fail(who + " does not describe the page's file");
    }
}

bmp_description described_file(const std::string& path, bmp_status* status) {
    bmp_description description{};
    description.size = sizeof description;
    *status = read_BMP_description(path.c_str(), &description);
    return description;
}

bmp_description described_bytes(const std::vector<std::uint8_t>& file, bmp_status* status) {
    bmp_description description{};
    description.size = sizeof description;
    *status = read_BMP_description_mem(file.data(), file.size(), &description);
    return description;
}

void add_note(std::string& notes, const std::string& note) {
    if (!note.empty()) {
        notes += (notes.empty() ? "" : "; ") + note;
    }
}

// How a peer's indices compare with the page's: "" when they are the same.
std::string compare_indices(const palette_image& page, const std::vector<std::uint8_t>& got,
                            const std::string& who) {
    if (got == page.indices) {
        return "";
    }
    if (got.size() != page.indices.size()) {
        return who + " gives " + std::to_string(got.size()) + " indices, not " +
               std::to_string(page.indices.size()) + " (WRONG; timed all the same)";
    }
    std::size_t differing = 0;
    for (std::size_t k = 0; k < got.size(); ++k) {
        differing += got[k] != page.indices[k] ? 1 : 0;
    }
    return who + ": " + std::to_string(differing) + " indices differ (WRONG; timed all the same)";
}

// --- Loads ---------------------------------------------------------------

contender file_load(const palette_work& work, const std::string& path, const char* name,
                    decltype(&read_BMP_image) entry) {
    return {name, [&work, &path, entry] {
                std::int32_t width = 0;
                std::int32_t height = 0;
                const bmp_status status = entry(path.c_str(), work.loaded.data(), work.capacity,
                                                &width, &height, BMP_LAYOUT_INDEX, 0);
                return is_page(work.page, status, width, height);
            }};
}

contender memory_load(const palette_work& work, const std::vector<std::uint8_t>& file,
                      const char* name, decltype(&read_BMP_image_mem) entry) {
    return {name, [&work, &file, entry] {
                std::int32_t width = 0;
                std::int32_t height = 0;
                const bmp_status status =
                    entry(file.data(), file.size(), work.loaded.data(), work.capacity, &width,
                          &height, BMP_LAYOUT_INDEX, 0);
                return is_page(work.page, status, width, height);
            }};
}

void check_loads(const palette_work& work, const palette_case& each, const palette_extras& extras) {
    const std::string& path = each.run_length ? work.coded_path : work.plain_path;
    const std::vector<std::uint8_t>& file = each.run_length ? work.coded_file : work.plain_file;
    std::int32_t width = 0;
    std::int32_t height = 0;
    const auto check = [&](bmp_status status, const std::string& who) {
        expect_page(work, status, width, height, who + " of the " + each.file + " file");
    };
    check(read_BMP_image(path.c_str(), work.loaded.data(), work.capacity, &width, &height,
                         BMP_LAYOUT_INDEX, 0),
          "read_BMP_image");
    check(read_BMP_image_mem(file.data(), file.size(), work.loaded.data(), work.capacity, &width,
                             &height, BMP_LAYOUT_INDEX, 0),
          "read_BMP_image_mem");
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
    expect_description(work, status, description, each.run_length, "read_BMP_description");
}

// open() + one read() of the whole file + close(): a plain file into the
// output buffer (its rows are the indices), a coded one into a buffer of its
// own and then one memset of the output, the least a load that decodes does.
contender file_load_limit(const palette_work& work, const palette_case& each) {
    return {"limit", [&work, &each] {
                if (!each.run_length) {
                    return read_whole_file(work.plain_path, work.loaded.data(),
                                           work.plain_file.size());
                }
                const bool read_ok =
                    read_whole_file(work.coded_path, work.file_copy.data(), work.coded_file.size());
                std::memset(work.loaded.data(), 0x5A, work.capacity);
                return read_ok;
            }};
}

// In memory: one memcpy of a plain file's bytes; for a coded file one
// read-only pass over its bytes and one memset of the output.
contender memory_load_limit(const palette_work& work, const palette_case& each) {
    return {"memcpy", [&work, &each] {
                if (!each.run_length) {
                    std::memcpy(work.loaded.data(), work.plain_file.data(), work.plain_file.size());
                } else {
                    read_once(work.coded_file.data(), work.coded_file.size());
                    std::memset(work.loaded.data(), 0x5A, work.capacity);
                }
                return true;
            }};
}

std::vector<placed_contender> load_contenders(const palette_work& work, const palette_case& each,
                                              const palette_extras& extras) {
    const std::string& path = each.run_length ? work.coded_path : work.plain_path;
    const std::vector<std::uint8_t>& file = each.run_length ? work.coded_file : work.plain_file;
    std::vector<placed_contender> contenders = {
        {table::files, baseline_column, file_load_limit(work, each)},
        {table::files, tavbmp_column, file_load(work, path, "read_BMP_image", &read_BMP_image)},
        {table::memory, baseline_column, memory_load_limit(work, each)},
        {table::memory, tavbmp_column,
         memory_load(work, file, "read_BMP_image_mem", &read_BMP_image_mem)},
    };
    if (extras.other_read != nullptr) {
        contenders.push_back(
            {table::files, other_column, file_load(work, path, "other build", extras.other_read)});
        contenders.push_back({table::memory, other_column,
                              memory_load(work, file, "other build", extras.other_read_memory)});
    }
    return contenders;
}

// Pillow's open of the file in mode "P" and its indices as an array, from
// the file and from io.BytesIO, when it gives indices at all.
void add_pillow_loads(const palette_work& work, const palette_case& each, pillow_peer& pillow,
                      std::vector<placed_contender>& contenders, std::string& notes) {
    const std::string& path = each.run_length ? work.coded_path : work.plain_path;
    const std::vector<std::uint8_t>& file = each.run_length ? work.coded_file : work.plain_file;
    std::vector<std::uint8_t> indices;
    std::string why;
    if (!pillow.load({path, file, false}, BMP_LAYOUT_INDEX, work.folder + "/pillow-indices.raw",
                     indices, &why)) {
        add_note(notes, "Pillow does not open it in mode P (" + why + ")");
        return;
    }
    add_note(notes, compare_indices(work.page, indices, "Pillow"));
    for (const bool from_memory : {false, true}) {
        contender timed{from_memory ? "Pillow from io.BytesIO" : "Pillow from the file",
                        [] { return false; }};
        timed.timed_run = [&pillow, &path, &file, from_memory](int calls) {
            return pillow.time_loads({path, file, from_memory}, BMP_LAYOUT_INDEX, calls);
        };
        contenders.push_back(
            {from_memory ? table::memory : table::files, pillow_column, std::move(timed)});
    }
}

// --- Saves ---------------------------------------------------------------

std::int32_t compression_of(const palette_case& each) {
    return each.run_length ? BMP_COMPRESSION_RLE : BMP_COMPRESSION_NONE;
}

contender file_save(const palette_work& work, const palette_case& each, const char* name,
                    decltype(&save_BMP_indexed) entry) {
    return {name, [&work, &each, entry] {
                const palette_image& page = work.page;
                return entry(work.saved_path.c_str(), work.indices.data(), page.width, page.height,
                             dots_per_inch, 0, page.palette.data(), page.palette_entries,
                             bits_per_index, compression_of(each)) == BMP_OK;
            }};
}

contender memory_save(const palette_work& work, const palette_case& each, const char* name,
                      decltype(&save_BMP_indexed_mem) entry) {
    return {name, [&work, &each, entry] {
                const palette_image& page = work.page;
                std::size_t size = 0;
                return entry(work.out.data(), work.out.size(), &size, work.indices.data(),
                             page.width, page.height, dots_per_inch, 0, page.palette.data(),
                             page.palette_entries, bits_per_index, compression_of(each)) == BMP_OK;
            }};
}

// The bytes a save must write: the benchmark's own plain file, or the codes
// save_BMP_indexed_mem wrote, checked here to decode as the page.
const std::vector<std::uint8_t>& expected_file(const palette_work& work, const palette_case& each) {
    return each.run_length ? work.saved_coded : work.plain_file;
}

// The coded file: the page's indices and palette read back, RLE8, and no
// larger than its bound (2 bytes a pixel and 2 a row, plus 2).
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
    bmp_status status = BMP_OK;
    const bmp_description description = described_bytes(file, &status);
    expect_description(work, status, description, true,
                       "read_BMP_description_mem of save_BMP_indexed_mem's RLE8 file");
    const std::size_t headers = 54 + 4 * static_cast<std::size_t>(page.palette_entries);
    const std::size_t bound =
        2 * page.indices.size() + 2 * static_cast<std::size_t>(page.height) + 2;
    if (file.size() > headers + bound) {
        fail("save_BMP_indexed's RLE8 codes are larger than 2 bytes a pixel and 2 a row");
    }
}

void check_saves(const palette_work& work, const palette_case& each, const palette_extras& extras) {
    const std::vector<std::uint8_t>& expected = expected_file(work, each);
    if (each.run_length) {
        check_coded_file(work);
    }
    const auto check_file = [&](decltype(&save_BMP_indexed) entry, const std::string& who) {
        if (!file_save(work, each, who.c_str(), entry).run()) {
            fail(who + " failed on " + work.saved_path);
        }
        const std::vector<std::uint8_t> saved = file_contents(work.saved_path);
        check_saved_bytes(expected, saved.data(), saved.size(), who);
    };
    const auto check_memory = [&](decltype(&save_BMP_indexed_mem) entry, const std::string& who) {
        std::size_t size = 0;
        if (entry(work.out.data(), work.out.size(), &size, work.indices.data(), work.page.width,
                  work.page.height, dots_per_inch, 0, work.page.palette.data(),
                  work.page.palette_entries, bits_per_index, compression_of(each)) != BMP_OK) {
            fail(who + " failed");
        }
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

std::vector<placed_contender> save_contenders(const palette_work& work, const palette_case& each,
                                              const page_buffer& written,
                                              const palette_extras& extras) {
    const contender file_limit = {"limit", [&work, &written] {
                                      return write_whole_file(work.saved_path, written.data(),
                                                              written.size());
                                  }};
    const contender memory_limit = {"memcpy", [&work, &written] {
                                        std::memcpy(work.out.data(), written.data(),
                                                    written.size());
                                        return true;
                                    }};
    std::vector<placed_contender> contenders = {
        {table::files, baseline_column, file_limit},
        {table::files, tavbmp_column, file_save(work, each, "save_BMP_indexed", &save_BMP_indexed)},
        {table::memory, baseline_column, memory_limit},
        {table::memory, tavbmp_column,
         memory_save(work, each, "save_BMP_indexed_mem", &save_BMP_indexed_mem)},
    };
    if (extras.other_save != nullptr) {
        contenders.push_back(
            {table::files, other_column, file_save(work, each, "other build", extras.other_save)});
        contenders.push_back({table::memory, other_column,
                              memory_save(work, each, "other build", extras.other_save_memory)});
    }
    return contenders;
}

// Pillow's save of the indices in mode "P" with the page's palette, into
// the file and into io.BytesIO; its file is read back with tavbmp first.
void add_pillow_saves(const palette_work& work, pillow_peer& pillow, const held_indices& held,
                      std::vector<placed_contender>& contenders, std::string& notes) {
    if (pillow.time_index_saves(held, false, work.saved_path, 1) < 0) {
        add_note(notes, "Pillow cannot save the indices in mode P");
        return;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> indices(work.capacity);
    const bmp_status status = read_BMP_image(work.saved_path.c_str(), indices.data(),
                                             indices.size(), &width, &height, BMP_LAYOUT_INDEX, 0);
    bmp_status described = BMP_OK;
    const bmp_description description = described_file(work.saved_path, &described);
    std::remove(work.saved_path.c_str());
    if (!is_page(work.page, status, width, height) || described != BMP_OK) {
        add_note(notes, "Pillow's file does not read back (WRONG; timed all the same)");
    } else {
        add_note(notes, compare_indices(work.page, indices, "Pillow's file"));
    }
    if (described == BMP_OK && description.palette_entries != work.page.palette_entries) {
        add_note(notes, "Pillow's file holds " + std::to_string(description.palette_entries) +
                            " palette entries, not " + std::to_string(work.page.palette_entries));
    }
    for (const bool into_memory : {false, true}) {
        contender timed{into_memory ? "Pillow into io.BytesIO" : "Pillow into the file",
                        [] { return false; }};
        timed.timed_run = [&pillow, &held, &work, into_memory](int calls) {
            return pillow.time_index_saves(held, into_memory, work.saved_path, calls);
        };
        contenders.push_back(
            {into_memory ? table::memory : table::files, pillow_column, std::move(timed)});
    }
}

// --- One line of each table ---------------------------------------------

measured_line heading(const std::string& page_name, const palette_work& work,
                      const palette_case& each, bool judged, bool from_file, std::string note) {
    measured_line line;
    line.image = page_name;
    line.depth = bits_per_index;
    line.operation = each.op == operation::load ? "load" : "save";
    line.kind = each.file;
    line.layout = each.op == operation::load ? "INDEX" : "";
    const std::size_t file_bytes = each.op == operation::save ? expected_file(work, each).size()
                                   : each.run_length          ? work.coded_file.size()
                                                              : work.plain_file.size();
    line.megabytes = static_cast<double>(file_bytes) / 1e6;
    line.indices_megabytes = static_cast<double>(work.capacity) / 1e6;
    line.judged = judged;
    if (from_file && !each.run_length) {
        line.goal = each.op == operation::load ? load_goal : save_goal;
    }
    if (each.op == operation::save && each.run_length) {
        line.least_indices_rate = least_coded_save_rate;
    }
    line.note = std::move(note);
    return line;
}

std::string file_limit_note(const palette_case& each) {
    if (each.op == operation::save) {
        return "limit: write() of the same bytes into a new file";
    }
    return each.run_length ? "limit: read() of the file + memset of the output"
                           : "limit: read() of the file into the output buffer";
}

std::string memory_limit_note(const palette_case& each) {
    if (each.op == operation::save) {
        return "limit: memcpy of the same bytes";
    }
    return each.run_length
               ? "limit: one read-only pass over the file's bytes + memset of the output"
               : "limit: memcpy of the file's bytes";
}

struct palette_lines {
    std::vector<measured_line> files;
    std::vector<measured_line> memory;
};

void measure_case(const std::string& page_name, const palette_work& work, const palette_case& each,
                  int rounds, bool judged, const palette_extras& extras, const held_indices& held,
                  palette_lines& lines) {
    std::vector<placed_contender> contenders;
    std::string peer_notes;
    pillow_peer* const pillow =
        extras.pillow != nullptr && extras.pillow->available() ? extras.pillow : nullptr;
    // The bytes a save's limit writes, on a page as the caller's indices are.
    const page_buffer written = on_a_page(each.op == operation::save ? expected_file(work, each)
                                                                     : std::vector<std::uint8_t>{});
    if (each.op == operation::load) {
        check_loads(work, each, extras);
        contenders = load_contenders(work, each, extras);
        if (pillow != nullptr) {
            add_pillow_loads(work, each, *pillow, contenders, peer_notes);
        }
    } else {
        check_saves(work, each, extras);
        contenders = save_contenders(work, each, written, extras);
        if (pillow != nullptr && !each.run_length) {
            add_pillow_saves(work, *pillow, held, contenders, peer_notes);
        } else if (pillow != nullptr) {
            add_note(peer_notes, "Pillow writes no RLE (its BMP files are BI_RGB only)");
        }
    }
    std::string file_note = file_limit_note(each);
    std::string memory_note = memory_limit_note(each);
    add_note(file_note, peer_notes);
    add_note(memory_note, peer_notes);
    // Each save makes a new file, as the classic saves do.
    const std::string& saved_path = work.saved_path;
    time_lines(
        contenders, rounds, 1, [&saved_path] { std::remove(saved_path.c_str()); },
        heading(page_name, work, each, judged, true, file_note),
        heading(page_name, work, each, judged, false, memory_note), lines.files, lines.memory);
    std::remove(saved_path.c_str());
}

void write_file(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    if (!write_whole_file(path, bytes, size)) {
        fail("cannot write " + path);
    }
}

}  // namespace

void measure_palette_cases(const std::string& folder, bool short_mode, int rounds,
                           const std::function<bool(const std::string&)>& wanted,
                           const palette_extras& extras) {
    // An A4 page at 300 dpi; the short run's stand-in takes no time.
    const std::string page_name = short_mode ? "310x438" : "A4";
    std::vector<const palette_case*> chosen;
    for (const palette_case& each : all_cases) {
        if (wanted(case_name(page_name, each))) {
            chosen.push_back(&each);
        }
    }
    if (chosen.empty()) {
        return;
    }
    const palette_work work(short_mode ? draw_text_page(310, 438) : draw_text_page(2480, 3508),
                            folder, page_name);
    write_file(work.plain_path, work.plain_file.data(), work.plain_file.size());
    write_file(work.coded_path, work.coded_file.data(), work.coded_file.size());
    // Pillow's saves take the indices and the palette from files, read once.
    const held_indices held{folder + "/palette-indices.raw", folder + "/palette-entries.raw",
                            work.page.width, work.page.height};
    write_file(held.indices_path, work.page.indices.data(), work.page.indices.size());
    write_file(held.palette_path, work.page.palette.data(), work.page.palette.size());

    palette_lines lines;
    for (const palette_case* each : chosen) {
        measure_case(page_name, work, *each, rounds, !short_mode, extras, held, lines);
    }
    for (const std::string& path :
         {work.plain_path, work.coded_path, held.indices_path, held.palette_path}) {
        std::remove(path.c_str());
    }

    const bool pillow_there = extras.pillow != nullptr && extras.pillow->available();
    const std::string pillow_absent =
        pillow_there
            ? ""
            : "Pillow: absent (" +
                  (extras.pillow != nullptr ? extras.pillow->status() : "not started") + ")";
    const bool with_other = extras.other_save != nullptr;
    std::printf(
        "\n#### Palette images: read_BMP_image into BMP_LAYOUT_INDEX and save_BMP_indexed, "
        "timed in the same rounds as their limits and Pillow's mode \"P\"\n\n");
    print_palette_table(lines.files, pillow_absent, with_other);
    std::printf(
        "\n#### The same in memory (read_BMP_image_mem, save_BMP_indexed_mem), in the same "
        "rounds\n\n");
    print_palette_table(lines.memory, pillow_absent, with_other);
}

}  // namespace bench
