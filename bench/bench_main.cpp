// Times tavbmp against the cost of the bare system calls and of memcpy, and
// against stb_image and SDL2.
//
//   tavbmp_bench [--short] [--rounds N] [--dir FOLDER]... [--only IMAGE-BITS]... [--cpu-time]
//                [--other LIBRARY] [--conversions] [--python PROGRAM]
//
// For each folder (by default one in memory, /dev/shm, and one on a disk file
// system, /tmp) and each image it writes the BMP file there, then runs each
// contender once per round, in an order shuffled anew every round, and
// reports the median time and the median of the round's ratio to the limit.
// The limit of a load is open() + one read() of the whole file + close() (for
// palette depths also writing the expanded output once); the limit of a save
// is one write() of the same bytes into a new file. Small images (icons,
// thumbnails) are loaded many times per sample, since there a call's fixed
// cost is what counts.
//
// The large images are also loaded from and saved into memory, by contenders
// timed in the same rounds as the file's, against one memcpy of the file's
// bytes (for a palette load: one read-only pass over the file's bytes and a
// memset of the output); their lines go in a second table.
//
// The converting reader (read_BMP_image, read_BMP_image_mem) is timed on files
// of the kinds hosts meet (32-bit with and without alpha, top-down 24-bit,
// 16-bit 5-6-5, RLE8, RLE4) into the layout a host asks for, against one
// read() of the file (plus a pass over the output where it converts) and
// against stb_image, SDL2, OpenCV and Pillow, each loading and converting as
// a host would (conversion_bench.h); Pillow runs in one Python process
// started once (pillow_peer.py). --conversions measures only these.
//
// The palette paths follow (palette_bench.h: an A4 page of text loaded into
// BMP_LAYOUT_INDEX, saved plain and run-length coded), against their limits
// and Pillow's mode "P"; --only A4-text measures only these.
//
// Every result is checked once against the generated image; a wrong result
// fails the run. Times are never asserted. --other times a second build of
// the library (another libtavbmp.so, loaded with dlopen) in the same rounds:
// a before-and-after comparison that the machine's other jobs disturb far
// less than two runs would.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_image.h"
#include "contenders.h"
#include "conversion_bench.h"
#include "file_systems.h"
#include "opencv_peer.h"
#include "page_buffer.h"
#include "palette_bench.h"
#include "pillow_peer.h"
#include "report_table.h"
#include "result_checks.h"
#include "sdl_peer.h"
#include "tavbmp.h"
#include "timing.h"

namespace {

using bench::baseline_column;
using bench::bounded_column;
using bench::contender;
using bench::fail;
using bench::folder_lines;
using bench::image_case;
using bench::measured_line;
using bench::other_column;
using bench::placed_contender;
using bench::sdl_bgr_column;
using bench::sdl_column;
using bench::stb_column;
using bench::table;
using bench::tavbmp_column;

struct options {
    std::string other;  // a second build of the library, timed beside this one
    bool short_mode = false;
    int rounds = 11;
    std::vector<std::string> folders;  // as given; empty: the defaults
    // Measure just the images whose "name-bits" (converting reader: "name-kind-layout")
    // starts with one of these; empty: all.
    std::vector<std::string> only;
    bool cpu_time = false;     // time the thread's processor time, not the clock
    bool conversions = false;  // only the converting reader's cases
    std::string python;        // the Python that runs Pillow
};

bool selected(const options& how, const std::string& key) {
    return how.only.empty() ||
           std::any_of(how.only.begin(), how.only.end(),
                       [&key](const std::string& prefix) { return key.rfind(prefix, 0) == 0; });
}

// The entry points of the build given with --other; null when none. A build
// older than 1.1 has no memory entry points: those stay null.
struct other_library {
    decltype(&read_BMP_file) load = nullptr;
    decltype(&save_bmp) save = nullptr;
    decltype(&read_BMP_file_mem) load_memory = nullptr;
    decltype(&save_bmp_mem) save_memory = nullptr;
    decltype(&read_BMP_image) convert = nullptr;  // 1.2 on
    decltype(&read_BMP_image_mem) convert_memory = nullptr;
    decltype(&save_BMP_indexed) save_indexed = nullptr;  // 1.3 on
    decltype(&save_BMP_indexed_mem) save_indexed_memory = nullptr;
};
other_library other;

// Calls a sample takes so that the limit's sample lasts about half a
// millisecond: long enough for the clock, short enough for many rounds.
int calls_per_sample(const image_case& image, const contender& limit) {
    if (!image.small) {
        return 1;
    }
    constexpr int trial_calls = 20;
    const double start = bench::now_ms();
    for (int call = 0; call < trial_calls; ++call) {
        limit.run();
    }
    const double per_call = std::max((bench::now_ms() - start) / trial_calls, 1e-4);
    return std::clamp(static_cast<int>(std::ceil(0.5 / per_call)), 1, 2000);
}

// A buffer on a page, every byte touched (page_buffer.h says why).
bench::page_buffer touched_buffer(std::size_t byte_count) {
    return bench::page_buffer(byte_count);
}

// Narrow images ("64x200000") have a row of a few bytes: the cost per row shows.
bool is_narrow(const image_case& image) {
    return image.width < 100 && !image.small;
}

// tavbmp's ratio to the limit, at most.
double load_goal(const image_case& image) {
    if (image.small) {
        return 1.5;
    }
    switch (image.depth) {
        case 1: return is_narrow(image) ? 2.0 : 1.3;
        case 24: return is_narrow(image) ? 1.5 : 1.15;
        default: return 1.3;
    }
}

double save_goal(const image_case& image) {
    switch (image.depth) {
        case 1: return is_narrow(image) ? 2.0 : 1.5;
        case 24: return is_narrow(image) ? 1.5 : 1.25;
        default: return 1.25;
    }
}

// tavbmp's ratio to the memcpy, at most; an 8-bit save has no goal but the peers.
double memory_load_goal(const image_case& image) {
    return image.depth == 1 ? 1.5 : image.depth == 8 ? 1.3 : 1.2;
}

double memory_save_goal(const image_case& image) {
    return image.depth == 1 ? 1.5 : image.depth == 24 ? 1.2 : -1;
}

measured_line line_heading(const image_case& image, const char* operation, std::size_t bytes,
                           double goal, std::string note) {
    measured_line line;
    line.image = image.name;
    line.depth = image.depth;
    line.operation = operation;
    line.megabytes = static_cast<double>(bytes) / 1e6;
    line.judged = image.has_goal;
    line.goal = goal;
    line.note = std::move(note);
    return line;
}

// What the load contenders share: the file, its bytes, and the one buffer
// they all fill (whether a buffer is still in the processor's cache weighs
// as much as the work itself).
struct load_case {
    const image_case& image;
    const std::string& path;
    std::vector<std::uint8_t>& file_bytes;
    std::uint8_t* into;
    std::size_t capacity;  // bmp_buffer_size: the bytes a caller allocates

    // Palette depths: the limits add writing the expanded output once.
    bool expands() const { return image.depth == 4 || image.depth == 8; }

    bool loaded(bmp_status status, std::int32_t width, std::int32_t height) const {
        return status == BMP_OK && width == image.width && height == image.height;
    }

    // The peers' loads from memory; with a destination, their pixels are kept.
    bool stb_from_memory(std::uint8_t** rgb = nullptr) const {
        return bench::stb_load_memory(file_bytes.data(), file_bytes.size(), rgb);
    }
    bool sdl_from_memory(bench::sdl_surface result,
                         std::vector<std::uint8_t>* rgb = nullptr) const {
        return bench::sdl_load_memory(file_bytes.data(), file_bytes.size(), result, rgb);
    }
};

contender file_load(const load_case& load, const char* name, decltype(&read_BMP_file) entry) {
    return {name, [&load, entry] {
                std::int32_t width = 0;
                std::int32_t height = 0;
                const bmp_status status = entry(load.path.c_str(), load.into, &width, &height);
                return load.loaded(status, width, height);
            }};
}

contender memory_load(const load_case& load, const char* name, decltype(&read_BMP_file_mem) entry) {
    return {name, [&load, entry] {
                std::int32_t width = 0;
                std::int32_t height = 0;
                const bmp_status status = entry(load.file_bytes.data(), load.file_bytes.size(),
                                                load.into, load.capacity, &width, &height);
                return load.loaded(status, width, height);
            }};
}

// open() + one read() + close(); palette depths also write the output once.
contender file_load_limit(const load_case& load) {
    return {"limit", [&load] {
                if (!load.expands()) {
                    return bench::read_whole_file(load.path, load.into, load.file_bytes.size());
                }
                const bool read_ok = bench::read_whole_file(load.path, load.file_bytes.data(),
                                                            load.file_bytes.size());
                std::memset(load.into, 0x5A, load.capacity);
                return read_ok;
            }};
}

// One memcpy of the file's bytes; palette depths read them once (writing
// nothing) and write the output once.
contender memory_load_limit(const load_case& load) {
    return {"memcpy", [&load] {
                if (!load.expands()) {
                    std::memcpy(load.into, load.file_bytes.data(), load.file_bytes.size());
                } else {
                    bench::read_once(load.file_bytes.data(), load.file_bytes.size());
                    std::memset(load.into, 0x5A, load.capacity);
                }
                return true;
            }};
}

contender bounded_load(const load_case& load) {
    return {"read_BMP_file_bounded", [&load] {
                std::int32_t width = 0;
                std::int32_t height = 0;
                const bmp_status status = read_BMP_file_bounded(load.path.c_str(), load.into,
                                                                load.capacity, &width, &height);
                return load.loaded(status, width, height);
            }};
}

std::vector<placed_contender> load_contenders(const load_case& load) {
    std::vector<placed_contender> contenders = {
        {table::files, baseline_column, file_load_limit(load)},
        {table::files, tavbmp_column, file_load(load, "read_BMP_file", &read_BMP_file)},
        {table::files, bounded_column, bounded_load(load)},
        {table::files, stb_column, {"stb_image", [&load] { return bench::stb_load(load.path); }}},
    };
    if (other.load != nullptr) {
        contenders.push_back(
            {table::files, other_column, file_load(load, "other build", other.load)});
    }
    if (!load.image.in_memory) {
        return contenders;
    }
    contenders.push_back({table::memory, baseline_column, memory_load_limit(load)});
    contenders.push_back(
        {table::memory, tavbmp_column, memory_load(load, "read_BMP_file_mem", &read_BMP_file_mem)});
    contenders.push_back({table::memory, stb_column, {"stbi_load_from_memory", [&load] {
                                                          return load.stb_from_memory();
                                                      }}});
    if (bench::sdl_built()) {
        contenders.push_back({table::memory, sdl_column, {"SDL_LoadBMP_RW", [&load] {
                                                              return load.sdl_from_memory(
                                                                  bench::sdl_surface::as_loaded);
                                                          }}});
    }
    // SDL keeps a palette image's indices; a caller who wants colours converts.
    if (bench::sdl_built() && load.image.depth != 24) {
        contenders.push_back(
            {table::memory, sdl_bgr_column, {"SDL_LoadBMP_RW to BGR24", [&load] {
                                                 return load.sdl_from_memory(
                                                     bench::sdl_surface::converted_to_bgr);
                                             }}});
    }
    if (other.load_memory != nullptr) {
        contenders.push_back(
            {table::memory, other_column, memory_load(load, "other build", other.load_memory)});
    }
    return contenders;
}

std::string memory_load_note(const image_case& image) {
    std::string note;
    if (image.depth == 8) {
        note = "memcpy: one read-only pass over the file's bytes + memset of the BGR output";
    }
    if (bench::sdl_built() && image.depth != 24) {
        note += std::string(note.empty() ? "" : "; ") +
                "SDL places one palette index a pixel (an INDEX8 surface), not BGR; \"SDL to "
                "BGR\" adds SDL_ConvertSurfaceFormat to BGR24";
    }
    return note;
}

// Each contender's load once more, into a buffer of its own, checked:
// tavbmp's pixels against the generated image, its other loads' bytes
// against read_BMP_file's, the peers' colours against tavbmp's.
void check_loads(const load_case& load, const std::vector<std::uint8_t>& pixels) {
    const image_case& image = load.image;
    const std::vector<std::uint8_t>& bytes = load.file_bytes;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> expected(load.capacity);
    if (read_BMP_file(load.path.c_str(), expected.data(), &width, &height) != BMP_OK) {
        fail("cannot load " + load.path + " after timing it");
    }
    bench::check_loaded(image, pixels, expected);
    std::vector<std::uint8_t> again(load.capacity);
    if (read_BMP_file_bounded(load.path.c_str(), again.data(), load.capacity, &width, &height) !=
        BMP_OK) {
        fail("read_BMP_file_bounded failed on " + load.path);
    }
    bench::check_same_load(expected, again, "read_BMP_file_bounded");
    std::uint8_t* stb_rgb = nullptr;
    if (!bench::stb_load(load.path, &stb_rgb)) {
        fail("stb_image cannot load " + load.path + " after timing it");
    }
    bench::check_peer_rgb(image, expected, stb_rgb, "stb_image");
    bench::free_stb(stb_rgb);
    if (!image.in_memory) {
        return;
    }
    std::fill(again.begin(), again.end(), 0);
    if (read_BMP_file_mem(bytes.data(), bytes.size(), again.data(), load.capacity, &width,
                          &height) != BMP_OK) {
        fail("read_BMP_file_mem failed on " + image.name);
    }
    bench::check_same_load(expected, again, "read_BMP_file_mem");
    if (!load.stb_from_memory(&stb_rgb)) {
        fail("stbi_load_from_memory failed on " + image.name);
    }
    bench::check_peer_rgb(image, expected, stb_rgb, "stbi_load_from_memory");
    bench::free_stb(stb_rgb);
    if (!bench::sdl_built()) {
        return;
    }
    for (const bench::sdl_surface result :
         {bench::sdl_surface::as_loaded, bench::sdl_surface::converted_to_bgr}) {
        std::vector<std::uint8_t> sdl_rgb;
        if (!load.sdl_from_memory(result, &sdl_rgb)) {
            fail("SDL_LoadBMP_RW failed on " + image.name);
        }
        bench::check_peer_rgb(image, expected, sdl_rgb.data(), "SDL_LoadBMP_RW");
    }
}

void measure_loads(const image_case& image, const std::string& path,
                   const std::vector<std::uint8_t>& pixels, std::vector<std::uint8_t>& file_bytes,
                   int rounds, folder_lines& lines) {
    bmp_info info{};
    if (read_BMP_header_mem(file_bytes.data(), file_bytes.size(), &info) != BMP_OK) {
        fail("read_BMP_header_mem failed on " + image.name);
    }
    const std::size_t capacity = bmp_buffer_size(&info);
    if (capacity != static_cast<std::size_t>(bench::loaded_row_bytes(image.depth, image.width) *
                                             image.height)) {
        fail("bmp_buffer_size gives a wrong size for " + image.name);
    }
    const bool expands = image.depth == 4 || image.depth == 8;
    // Every contender fills this buffer; the limits of 1- and 24-bit loads
    // copy the whole file into it.
    const bench::page_buffer destination =
        touched_buffer(expands ? capacity : std::max(capacity, file_bytes.size()));
    const load_case load{image, path, file_bytes, destination.data(), capacity};
    const std::vector<placed_contender> contenders = load_contenders(load);
    bench::time_lines(
        contenders, rounds, calls_per_sample(image, contenders[0].work), [] {},
        line_heading(image, "load", file_bytes.size(), load_goal(image),
                     expands ? "limit: read() + writing the BGR output" : ""),
        line_heading(image, "load", file_bytes.size(), memory_load_goal(image),
                     memory_load_note(image)),
        lines);
    check_loads(load, pixels);
}

// What the save contenders share: the caller's pixels (and stb_image_write's
// own layout of them), the expected file, and one output buffer for the
// saves into memory, with room for any contender's file.
struct save_case {
    const image_case& image;
    const std::string& path;
    const std::vector<std::uint8_t>& pixels;
    const std::vector<std::uint8_t>& stb_pixels;
    const std::vector<std::uint8_t>& file_bytes;
    const bench::page_buffer& out;

    std::int32_t stride() const {
        return static_cast<std::int32_t>(bench::caller_stride(image.depth, image.width));
    }
    // stb_image_write takes grey or colour bytes (not bits) and writes 24-bit
    // files; SDL saves no 1-bit surface.
    bool peers_save() const { return image.depth != 1; }

    bool stb_to_file() const {
        return bench::stb_save(path, stb_pixels.data(), image.width, image.height, image.depth / 8);
    }
    bool stb_to_memory(std::size_t* size) const {
        return bench::stb_save_memory(out.data(), out.size(), size, stb_pixels.data(), image.width,
                                      image.height, image.depth / 8);
    }
    bool sdl_to_memory(std::size_t* size) const {
        return bench::sdl_save_memory(out.data(), out.size(), size, pixels.data(), image.width,
                                      image.height, image.depth, stride());
    }
};

contender file_save(const save_case& save, const char* name, decltype(&save_bmp) entry) {
    return {name, [&save, entry] {
                const image_case& image = save.image;
                return entry(save.path.c_str(), save.pixels.data(), image.width, image.height, 300,
                             image.depth, save.stride()) == BMP_OK;
            }};
}

contender memory_save(const save_case& save, const char* name, decltype(&save_bmp_mem) entry) {
    return {name, [&save, entry] {
                const image_case& image = save.image;
                std::size_t size = 0;
                const bmp_status status =
                    entry(save.out.data(), save.out.size(), &size, save.pixels.data(), image.width,
                          image.height, 300, image.depth, save.stride());
                return status == BMP_OK && size == save.file_bytes.size();
            }};
}

std::vector<placed_contender> file_save_contenders(const save_case& save) {
    const contender limit = {"limit", [&save] {
                                 return bench::write_whole_file(save.path, save.file_bytes.data(),
                                                                save.file_bytes.size());
                             }};
    std::vector<placed_contender> contenders = {
        {table::files, baseline_column, limit},
        {table::files, tavbmp_column, file_save(save, "save_bmp", &save_bmp)},
    };
    if (save.peers_save()) {
        contenders.push_back({table::files, stb_column, {"stb_image_write", [&save] {
                                                             return save.stb_to_file();
                                                         }}});
    }
    if (other.save != nullptr) {
        contenders.push_back(
            {table::files, other_column, file_save(save, "other build", other.save)});
    }
    return contenders;
}

std::vector<placed_contender> memory_save_contenders(const save_case& save) {
    const contender limit = {"memcpy", [&save] {
                                 std::memcpy(save.out.data(), save.file_bytes.data(),
                                             save.file_bytes.size());
                                 return true;
                             }};
    std::vector<placed_contender> contenders = {
        {table::memory, baseline_column, limit},
        {table::memory, tavbmp_column, memory_save(save, "save_bmp_mem", &save_bmp_mem)},
    };
    if (save.peers_save()) {
        contenders.push_back({table::memory, stb_column, {"stbi_write_bmp_to_func", [&save] {
                                                              std::size_t size = 0;
                                                              return save.stb_to_memory(&size);
                                                          }}});
    }
    if (save.peers_save() && bench::sdl_built()) {
        contenders.push_back({table::memory, sdl_column, {"SDL_SaveBMP_RW", [&save] {
                                                              std::size_t size = 0;
                                                              return save.sdl_to_memory(&size);
                                                          }}});
    }
    if (other.save_memory != nullptr) {
        contenders.push_back(
            {table::memory, other_column, memory_save(save, "other build", other.save_memory)});
    }
    return contenders;
}

// Each contender's save once more, checked: tavbmp's bytes must be the
// expected file's, a peer's file must load back as the caller's pixels.
void check_saves(const save_case& save) {
    const image_case& image = save.image;
    if (!file_save(save, "save_bmp", &save_bmp).run()) {
        fail("save_bmp failed on " + save.path);
    }
    const std::vector<std::uint8_t> saved = bench::file_contents(save.path);
    bench::check_saved_bytes(save.file_bytes, saved.data(), saved.size(), "save_bmp");
    if (save.peers_save()) {
        if (!save.stb_to_file()) {
            fail("stb_image_write failed on " + save.path);
        }
        const std::vector<std::uint8_t> stb_saved = bench::file_contents(save.path);
        bench::check_saved_pixels(image, save.pixels, stb_saved.data(), stb_saved.size(),
                                  "stb_image_write");
    }
    std::remove(save.path.c_str());
    if (!image.in_memory) {
        return;
    }
    std::uint8_t* const out = save.out.data();
    std::size_t size = 0;
    if (save_bmp_mem(out, save.out.size(), &size, save.pixels.data(), image.width, image.height,
                     300, image.depth, save.stride()) != BMP_OK) {
        fail("save_bmp_mem failed on " + image.name);
    }
    bench::check_saved_bytes(save.file_bytes, out, size, "save_bmp_mem");
    if (!save.peers_save()) {
        return;
    }
    if (!save.stb_to_memory(&size)) {
        fail("stbi_write_bmp_to_func failed on " + image.name);
    }
    bench::check_saved_pixels(image, save.pixels, out, size, "stbi_write_bmp_to_func");
    if (bench::sdl_built()) {
        if (!save.sdl_to_memory(&size)) {
            fail("SDL_SaveBMP_RW failed on " + image.name);
        }
        bench::check_saved_pixels(image, save.pixels, out, size, "SDL_SaveBMP_RW");
    }
}

void measure_saves(const image_case& image, const std::string& folder,
                   const std::vector<std::uint8_t>& pixels,
                   const std::vector<std::uint8_t>& file_bytes, int rounds, folder_lines& lines) {
    const std::string path = folder + "/saved.bmp";
    // stb_image_write's layout is made before the timing; its 24-bit file
    // of an 8-bit image is the largest any contender writes.
    const std::vector<std::uint8_t> stb_pixels = bench::stb_write_layout(image.depth, pixels);
    const bench::page_buffer out = touched_buffer(
        image.in_memory
            ? static_cast<std::size_t>(bench::file_row_bytes(24, image.width) * image.height) +
                  file_bytes.size()
            : 0);
    const save_case save{image, path, pixels, stb_pixels, file_bytes, out};
    std::vector<placed_contender> contenders = file_save_contenders(save);
    if (image.in_memory) {
        const std::vector<placed_contender> in_memory = memory_save_contenders(save);
        contenders.insert(contenders.end(), in_memory.begin(), in_memory.end());
    }
    const char* peer_note = image.depth == 8   ? "stb_image_write writes a 24-bit file"
                            : image.depth == 1 ? "no peer writes 1-bit files"
                                               : "";
    // Each save makes a new file: replacing the last one would charge its
    // removal (and on ext4 the flush to disk it starts) to the next contender.
    bench::time_lines(
        contenders, rounds, 1, [&path] { std::remove(path.c_str()); },
        line_heading(image, "save", file_bytes.size(), save_goal(image),
                     image.depth == 8 ? peer_note : ""),
        line_heading(image, "save", file_bytes.size(), memory_save_goal(image), peer_note), lines);
    check_saves(save);
}

void measure(const image_case& image, const std::string& folder, int rounds, folder_lines& lines) {
    const std::vector<std::uint8_t> pixels = bench::make_caller_pixels(image);
    std::vector<std::uint8_t> file_bytes = bench::make_file_bytes(image, pixels);
    const std::string path = folder + "/" + image.name + "-" + std::to_string(image.depth) + ".bmp";
    if (!bench::write_whole_file(path, file_bytes.data(), file_bytes.size())) {
        fail("cannot write " + path);
    }
    measure_loads(image, path, pixels, file_bytes, rounds, lines);
    if (image.depth != 4 && !image.small) {
        measure_saves(image, folder, pixels, file_bytes, rounds, lines);
    }
    std::remove(path.c_str());
}

options parse_options(int argc, char** argv) {
    options how;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument == "--short") {
            how.short_mode = true;
            how.rounds = 3;
        } else if (argument == "--rounds" && k + 1 < argc) {
            how.rounds = std::max(1, std::atoi(argv[++k]));
        } else if (argument == "--dir" && k + 1 < argc) {
            how.folders.emplace_back(argv[++k]);
        } else if (argument == "--only" && k + 1 < argc) {
            how.only.emplace_back(argv[++k]);
        } else if (argument == "--conversions") {
            how.conversions = true;
        } else if (argument == "--python" && k + 1 < argc) {
            how.python = argv[++k];
        } else if (argument == "--cpu-time") {
            how.cpu_time = true;
        } else if (argument == "--other" && k + 1 < argc) {
            how.other = argv[++k];
        } else {
            fail(
                "usage: tavbmp_bench [--short] [--rounds N] [--dir FOLDER]... [--only "
                "IMAGE-BITS]... "
                "[--cpu-time] [--other LIBRARY] [--conversions] [--python PROGRAM]");
        }
    }
    if (how.python.empty()) {
        how.python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    }
    return how;
}

std::vector<image_case> images(bool short_mode) {
    struct size {
        const char* name;
        std::int32_t width;
        std::int32_t height;
        bool in_memory;  // also loaded from and saved into memory, at depths 1, 8 and 24
    };
    const std::vector<size> full = {{"A4", 2480, 3508, true},
                                    {"8000x6000", 8000, 6000, true},
                                    {"64x200000", 64, 200000, false}};
    const std::vector<size> reduced = {
        {"310x438", 310, 438, true}, {"800x600", 800, 600, true}, {"64x5000", 64, 5000, false}};
    const std::vector<size> icons_full = {{"16x16", 16, 16, false},
                                          {"32x32", 32, 32, false},
                                          {"64x64", 64, 64, false},
                                          {"128x128", 128, 128, false},
                                          {"256x256", 256, 256, false}};
    const std::vector<size> icons_reduced = {{"16x16", 16, 16, false},
                                             {"256x256", 256, 256, false}};
    std::vector<image_case> cases;
    for (const size& each : short_mode ? reduced : full) {
        for (const int depth : {1, 4, 8, 24}) {
            cases.push_back({each.name, each.width, each.height, depth, false, !short_mode,
                             each.in_memory && depth != 4});
        }
    }
    for (const size& each : short_mode ? icons_reduced : icons_full) {
        for (const int depth : {1, 8, 24}) {
            cases.push_back({each.name, each.width, each.height, depth, true});
        }
    }
    return cases;
}

std::string load_average() {
    std::ifstream file("/proc/loadavg");
    std::string one;
    std::string five;
    file >> one >> five;
    return one.empty() ? "unknown" : one + " (1 min), " + five + " (5 min)";
}

// Which peers the converting reader's table has, and why the others are missing.
bench::conversion_peer_columns conversion_columns(const bench::pillow_peer& pillow) {
    bench::conversion_peer_columns columns;
    if (!bench::sdl_built()) {
        columns.sdl_absent = "SDL: absent (SDL2 was not found when the benchmark was built)";
    }
    if (!bench::opencv_built()) {
        columns.opencv_absent =
            "OpenCV: absent (its imgcodecs and imgproc were not found when the benchmark was "
            "built)";
    }
    if (!pillow.available()) {
        columns.pillow_absent = "Pillow: absent (" + pillow.status() + ")";
    }
    columns.with_other = other.convert != nullptr;
    return columns;
}

void measure_conversions(const std::string& folder, const options& how,
                         bench::pillow_peer& pillow) {
    bench::conversion_extras extras;
    extras.pillow = &pillow;
    extras.other_file = other.convert;
    extras.other_memory = other.convert_memory;
    std::vector<measured_line> file_lines;
    std::vector<measured_line> memory_lines;
    for (const bench::conversion_case& image : bench::conversion_cases(how.short_mode)) {
        if (selected(how, bench::case_key(image))) {
            bench::measure_conversion(image, folder, how.rounds, extras, file_lines, memory_lines);
        }
    }
    if (file_lines.empty()) {
        return;
    }
    std::printf(
        "\n#### The converting reader (read_BMP_image), timed in the same rounds as "
        "its limit and the peers\n\n");
    bench::print_conversion_table(file_lines, conversion_columns(pillow));
    std::printf("\n#### The converting reader from memory (read_BMP_image_mem)\n\n");
    bench::print_conversion_table(memory_lines, conversion_columns(pillow));
}

// Measures every image with its files in `folder`, made for the run unless given.
void measure_folder(const std::string& base, bool given, const options& how,
                    bench::pillow_peer& pillow) {
    const std::string folder = given ? base : base + "/tavbmp-bench-" + std::to_string(::getpid());
    const bool made_folder = ::mkdir(folder.c_str(), 0700) == 0;
    std::printf("### Files in %s (%s)\n\nmedian of %d rounds; load average before: %s\n\n",
                folder.c_str(), bench::file_system_type(folder).c_str(), how.rounds,
                load_average().c_str());
    std::fflush(stdout);
    folder_lines lines;
    for (const image_case& image : images(how.short_mode)) {
        if (!how.conversions && selected(how, image.name + "-" + std::to_string(image.depth))) {
            measure(image, folder, how.rounds, lines);
        }
    }
    if (!lines.files.empty()) {
        bench::print_file_table(lines.files, other.load != nullptr);
    }
    if (!lines.memory.empty()) {
        std::printf("\n#### Bytes in memory, timed in the same rounds as the files above\n\n");
        bench::print_memory_table(lines.memory, bench::sdl_built(), other.load_memory != nullptr);
    }
    measure_conversions(folder, how, pillow);
    if (!how.conversions) {
        const bool palettes = other.save_indexed != nullptr;
        bench::measure_palette_cases(
            folder, how.short_mode, how.rounds,
            [&how](const std::string& key) { return selected(how, key); },
            {&pillow, palettes ? other.convert : nullptr, palettes ? other.convert_memory : nullptr,
             other.save_indexed, other.save_indexed_memory});
    }
    if (made_folder) {
        ::rmdir(folder.c_str());
    }
    std::printf("\nload average after: %s\n\n", load_average().c_str());
    std::fflush(stdout);
}

// Loads the build given with --other beside the one this program is linked with.
void load_other(const std::string& library) {
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        fail("cannot load " + library + ": " + ::dlerror());
    }
    other.load = reinterpret_cast<decltype(&read_BMP_file)>(::dlsym(handle, "read_BMP_file"));
    other.save = reinterpret_cast<decltype(&save_bmp)>(::dlsym(handle, "save_bmp"));
    if (other.load == nullptr || other.save == nullptr) {
        fail(library + " lacks read_BMP_file or save_bmp");
    }
    other.load_memory =
        reinterpret_cast<decltype(&read_BMP_file_mem)>(::dlsym(handle, "read_BMP_file_mem"));
    other.save_memory = reinterpret_cast<decltype(&save_bmp_mem)>(::dlsym(handle, "save_bmp_mem"));
    other.convert = reinterpret_cast<decltype(&read_BMP_image)>(::dlsym(handle, "read_BMP_image"));
    other.convert_memory =
        reinterpret_cast<decltype(&read_BMP_image_mem)>(::dlsym(handle, "read_BMP_image_mem"));
    if (other.convert == nullptr || other.convert_memory == nullptr) {
        other.convert = nullptr;
        other.convert_memory = nullptr;
    }
    other.save_indexed =
        reinterpret_cast<decltype(&save_BMP_indexed)>(::dlsym(handle, "save_BMP_indexed"));
    other.save_indexed_memory =
        reinterpret_cast<decltype(&save_BMP_indexed_mem)>(::dlsym(handle, "save_BMP_indexed_mem"));
    if (other.save_indexed == nullptr || other.save_indexed_memory == nullptr) {
        other.save_indexed = nullptr;
        other.save_indexed_memory = nullptr;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const options how = parse_options(argc, argv);
    bench::use_thread_time(how.cpu_time);
    if (!how.other.empty()) {
        load_other(how.other);
        std::printf("other build: %s\n", how.other.c_str());
    }
    bench::pillow_peer pillow;
    pillow.start(how.python, how.cpu_time);
    std::printf(
        "tavbmp_bench: %s mode, %s; SDL2 contender: %s; OpenCV contender: %s; Pillow contender: "
        "%s\n\n",
        how.short_mode ? "short" : "full",
        how.cpu_time ? "the thread's processor time" : "wall-clock time",
        bench::sdl_built() ? "built" : "not built (SDL2 was not found)",
        bench::opencv_built() ? "built" : "not built (OpenCV was not found)",
        pillow.available() ? pillow.status().c_str() : ("absent: " + pillow.status()).c_str());
    const bool given = !how.folders.empty();
    for (const std::string& folder : given ? how.folders : bench::default_folders()) {
        measure_folder(folder, given, how, pillow);
    }
    return 0;
}
