/*
 * Lists the load cases and measures one at a time: it builds the image, writes it to disk, checks
 * that tavbmp's loads give the expected pixels, and then times them beside a plain memory or
 * read() limit and the peer libraries. What the contenders share sits in one conversion_load,
 * which their lambdas hold by reference, so it must outlive the timing. Each contender is stored
 * with its table and column, and a single timing call produces both the file and the memory
 * results. Peers are tried before they are timed, and one that cannot decode the file becomes a
 * note instead of a contender.
 */
#include "conversion_bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include "contenders.h"
#include "opencv_peer.h"
#include "page_buffer.h"
#include "result_checks.h"
#include "sdl_peer.h"
#include "timing.h"

namespace bench {

namespace {

// A file whose bytes are the layout's: the least its load can cost is
// reading it. Every other case converts, and its least adds one pass over
// the output.
bool reads_only(const conversion_case& image) {
    return image.kind == file_kind::alpha_32 && image.layout == BMP_LAYOUT_BGRA;
}

// tavbmp's ratio to the limit, at most; RLE has no goal but the peers.
double goal_of(const conversion_case& image) {
    // The ratio is time over the limit's time: against a limit of 10 ms, an alpha_32 file may take
    // 11.5 ms into BGRA and 13 ms into RGBA. The -1 stands for no goal.
    switch (image.kind) {
        case file_kind::alpha_32: return reads_only(image) ? 1.15 : 1.3;
        case file_kind::bgrx_32:
        case file_kind::top_down_24: return 1.3;
        case file_kind::rgb_565: return 1.5;
        default: return -1;
    }
}

// A peer that loads into a layout (stb_image, SDL, OpenCV).
using layout_load = bool (*)(const encoded_image&, std::int32_t, std::vector<std::uint8_t>*);

struct linked_peer {
    const char* name;
    column place;
    layout_load load;
    const char* file_name;    // the contender's name for a load from the file
    const char* memory_name;  // and from memory
};

// stb_image is always in the list, while SDL and OpenCV join only when their wrappers say they
// were built. The order here is the order in which add_peers tries them and writes their notes.
std::vector<linked_peer> linked_peers() {
    std::vector<linked_peer> peers = {
        {"stb_image", stb_column, stb_load_layout, "stbi_load", "stbi_load_from_memory"}};
    if (sdl_built()) {
        peers.push_back({"SDL", sdl_column, sdl_load_layout, "SDL_LoadBMP_RW(SDL_RWFromFile)",
                         "SDL_LoadBMP_RW(SDL_RWFromConstMem)"});
    }
    if (opencv_built()) {
        peers.push_back(
            {"OpenCV", opencv_column, opencv_load_layout, "cv::imread", "cv::imdecode"});
    }
    return peers;
}

// What the contenders share: the file, its bytes, the pixels it must give,
// the buffer every load fills and the one the limit reads the file into.
struct conversion_load {
    // The image, the made pixels and the path are references, so they must live as long as this
    // struct and the contenders made from it.
    const conversion_case& image;
    const conversion_image& made;
    const std::string& path;
    std::uint8_t* into;
    std::size_t capacity;       // bmp_image_size: the layout's tight rows
    std::uint8_t* file_buffer;  // the limit's, for a file it converts

    encoded_image encoded(bool from_memory) const { return {path, made.file, from_memory}; }

    // BMP_OK alone is not enough: a load that reports another width or height than the case's
    // counts as failed.
    bool loaded(bmp_status status, std::int32_t width, std::int32_t height) const {
        return status == BMP_OK && width == image.width && height == image.height;
    }
};

// The lambda keeps a reference to load and a copy of the entry pointer. Since the pointer's type
// is taken from read_BMP_image, the same wrapper also times the other build's function.
contender tavbmp_file(const conversion_load& load, const char* name,
                      decltype(&read_BMP_image) entry) {
    return {name, [&load, entry] {
                std::int32_t width = 0;
                std::int32_t height = 0;
                const bmp_status status = entry(load.path.c_str(), load.into, load.capacity, &width,
                                                &height, load.image.layout, 0);
                return load.loaded(status, width, height);
            }};
}

// Differs from tavbmp_file in that the entry gets the file's bytes and their count, so the path is
// not used.
contender tavbmp_memory(const conversion_load& load, const char* name,
                        decltype(&read_BMP_image_mem) entry) {
    return {name, [&load, entry] {
                std::int32_t width = 0;
                std::int32_t height = 0;
                const bmp_status status =
                    entry(load.made.file.data(), load.made.file.size(), load.into, load.capacity,
                          &width, &height, load.image.layout, 0);
                return load.loaded(status, width, height);
            }};
}

// open() + one read() of the whole file + close(): into the output buffer
// where the file's bytes are the layout's, else into a buffer of its own
// and then one memset of the output.
contender file_limit(const conversion_load& load) {
    return {"limit", [&load] {
                const std::size_t size = load.made.file.size();
                if (reads_only(load.image)) {
                    // The whole file lands here, headers included, which is why the output buffer
                    // must be at least as large as the file and not just as large as the pixels.
                    return read_whole_file(load.path, load.into, size);
                }
                const bool read_ok = read_whole_file(load.path, load.file_buffer, size);
                // Stands for writing the output once, which a conversion cannot avoid. It also
                // runs after a failed read, whose result is still what gets returned.
                std::memset(load.into, 0x5A, load.capacity);
                return read_ok;
            }};
}

// One memcpy of the file's bytes into the output buffer; for a conversion,
// one read-only pass over them and one memset of the output.
contender memory_limit(const conversion_load& load) {
    return {"memcpy", [&load] {
                const std::vector<std::uint8_t>& file = load.made.file;
                if (reads_only(load.image)) {
                    std::memcpy(load.into, file.data(), file.size());
                } else {
                    read_once(file.data(), file.size());
                    std::memset(load.into, 0x5A, load.capacity);
                }
                return true;
            }};
}

// How a peer's pixels compare with the ones the benchmark wrote: "" when
// they are the same, else a note. 5-6-5 pixels may differ by up to 7 in a
// channel: peers scale 5- and 6-bit fields by shifting or truncating, not
// rounding.
std::string compare_pixels(const conversion_case& image, const std::vector<std::uint8_t>& expected,
                           const std::vector<std::uint8_t>& got, const std::string& who) {
    // Buffers of different lengths cannot be paired byte by byte, so the two sizes alone make the
    // note.
    if (got.size() != expected.size()) {
        return who + " gives " + std::to_string(got.size()) + " bytes, not " +
               std::to_string(expected.size());
    }
    std::size_t differing = 0;
    int largest = 0;
    // Counts bytes, not pixels: an RGB pixel with one wrong channel adds 1, and one with three
    // wrong channels adds 3.
    for (std::size_t k = 0; k < got.size(); ++k) {
        const int difference = std::abs(int{got[k]} - int{expected[k]});
        differing += difference != 0 ? 1 : 0;
        largest = std::max(largest, difference);
    }
    // Two empty buffers also leave here, so the division below never has a zero divisor.
    if (differing == 0) {
        return "";
    }
    char share[32];
    // One decimal is kept: 3 bytes of 1000 give 0.3%, while 1 of 1000000 prints as 0.0% and the
    // note still appears.
    std::snprintf(share, sizeof share, "%.1f%%",
                  100.0 * static_cast<double>(differing) / static_cast<double>(got.size()));
    const std::string counted =
        who + ": " + share + " of the bytes differ, by up to " + std::to_string(largest);
    // A full 5-bit field shows where the 7 comes from: 31 shifted left by 3 is 248, while scaling
    // it to the full range gives 255.
    if (image.kind == file_kind::rgb_565 && largest <= 7) {
        return counted + " (its own scaling of 5- and 6-bit fields)";
    }
    return counted + " (WRONG pixels; timed all the same)";
}

// tavbmp's loads, once more, untimed: every byte must be the one written.
void check_tavbmp(const conversion_load& load, const conversion_extras& extras) {
    const conversion_case& image = load.image;
    const std::string what = case_key(image);
    std::vector<std::uint8_t> pixels(load.capacity);
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The load is called in the argument list, so it has already filled width, height and pixels
    // when this body compares them.
    const auto check = [&](bmp_status status, const char* who) {
        if (!load.loaded(status, width, height) || pixels != load.made.expected) {
            fail(std::string(who) + " placed wrong pixels for " + what);
        }
        // Cleared so that the pixels of this load cannot make the next one pass.
        std::fill(pixels.begin(), pixels.end(), 0);
    };
    check(read_BMP_image(load.path.c_str(), pixels.data(), pixels.size(), &width, &height,
                         image.layout, 0),
          "read_BMP_image");
    check(read_BMP_image_mem(load.made.file.data(), load.made.file.size(), pixels.data(),
                             pixels.size(), &width, &height, image.layout, 0),
          "read_BMP_image_mem");
    // The other build's two pointers must be set together: only other_file is tested, but
    // other_memory is called as well.
    if (extras.other_file != nullptr) {
        check(extras.other_file(load.path.c_str(), pixels.data(), pixels.size(), &width, &height,
                                image.layout, 0),
              "the other build's read_BMP_image");
        check(extras.other_memory(load.made.file.data(), load.made.file.size(), pixels.data(),
                                  pixels.size(), &width, &height, image.layout, 0),
              "the other build's read_BMP_image_mem");
    }
}

void add_note(std::string& notes, const std::string& note) {
    // An empty note means there is nothing to report, so it adds no separator. Two real notes "a"
    // and "b" become "a; b".
    if (!note.empty()) {
        notes += (notes.empty() ? "" : "; ") + note;
    }
}

// The peers' contenders, for the peers that decode the file (tried once and
// checked first); what they got wrong or could not do goes into the notes.
void add_peers(const conversion_load& load, const conversion_extras& extras,
               const std::string& folder, std::vector<placed_contender>& contenders,
               std::string& notes) {
    const conversion_case& image = load.image;
    const std::int32_t layout = image.layout;
    for (const linked_peer& peer : linked_peers()) {
        std::vector<std::uint8_t> pixels;
        // This untimed trial keeps the pixels for the comparison. A peer that fails it is left out
        // of both tables.
        if (!peer.load(load.encoded(false), layout, &pixels)) {
            add_note(notes, std::string(peer.name) + " does not decode it");
            continue;
        }
        // Wrong pixels do not exclude a peer: it is timed with the difference stated in the notes.
        add_note(notes, compare_pixels(image, load.made.expected, pixels, peer.name));
        // A peer that reads the file must read the same bytes from memory, as it is about to get a
        // contender in each table.
        if (!peer.load(load.encoded(true), layout, &pixels)) {
            fail(std::string(peer.name) + " decodes " + case_key(image) +
                 " from the file but not from memory");
        }
        // Copied out because peer refers into a list that is gone after this loop, while the
        // lambdas run later. The names are string literals and outlast it.
        const layout_load peer_load = peer.load;
        // The null last argument asks for no copy of the pixels, so the timed run does not pay for
        // the one the trial needed.
        contenders.push_back({table::files, peer.place, {peer.file_name, [&load, peer_load] {
                                                             return peer_load(load.encoded(false),
                                                                              load.image.layout,
                                                                              nullptr);
                                                         }}});
        contenders.push_back({table::memory, peer.place, {peer.memory_name, [&load, peer_load] {
                                                              return peer_load(load.encoded(true),
                                                                               load.image.layout,
                                                                               nullptr);
                                                          }}});
    }
    pillow_peer* pillow = extras.pillow;
    // Without Pillow the function ends silently. Its block therefore has to stay after the linked
    // peers, which must be added in either case.
    if (pillow == nullptr || !pillow->available()) {
        return;
    }
    std::vector<std::uint8_t> pixels;
    std::string why;
    // One trial from the file decides for both tables, and the reason for a failure goes into the
    // note.
    if (!pillow->load(load.encoded(false), layout, folder + "/pillow-pixels.raw", pixels, &why)) {
        add_note(notes, "Pillow does not decode it (" + why + ")");
        return;
    }
    add_note(notes, compare_pixels(image, load.made.expected, pixels, "Pillow"));
    for (const bool from_memory : {false, true}) {
        // The plain run is only a placeholder that reports failure. Pillow is measured through
        // timed_run, which receives the number of calls and passes them on in one request instead
        // of being called once per load.
        contender timed{from_memory ? "Pillow from io.BytesIO" : "Pillow from the file",
                        [] { return false; }};
        timed.timed_run = [&load, pillow, from_memory](int calls) {
            return pillow->time_loads(load.encoded(from_memory), load.image.layout, calls);
        };
        contenders.push_back(
            {from_memory ? table::memory : table::files, pillow_column, std::move(timed)});
    }
}

// The file line and the memory line of a case share everything set here except the note, which
// names a different limit for each.
measured_line heading(const conversion_case& image, const conversion_load& load,
                      const std::string& note) {
    measured_line line;
    line.image = image.name;
    line.operation = "load";
    line.kind = kind_label(image.kind);
    line.layout = layout_name(image.layout);
    // Megabytes are decimal: an A4 page in BGRA has 2480 x 3508 x 4 = 34799360 output bytes, so
    // output_megabytes is about 34.8.
    line.megabytes = static_cast<double>(load.made.file.size()) / 1e6;
    line.output_megabytes = static_cast<double>(load.capacity) / 1e6;
    // Whether the goal counts is kept apart from its value: a short run still carries the ratio
    // but is not judged by it.
    line.judged = image.has_goal;
    line.goal = goal_of(image);
    line.note = note;
    return line;
}

}  // namespace

// Gives nine cases in a fixed order, seven at page size and two at screen size. The short mode
// changes the sizes and turns the goals off, but keeps the same kinds and layouts.
std::vector<conversion_case> conversion_cases(bool short_mode) {
    // An A4 page at 300 dpi, and a screen for the photo and the 16-colour
    // drawing; the short run's stand-ins take no time.
    const std::string page = short_mode ? "310x438" : "A4";
    const std::int32_t page_width = short_mode ? 310 : 2480;
    const std::int32_t page_height = short_mode ? 438 : 3508;
    const std::string screen = short_mode ? "300x200" : "1920x1080";
    const std::int32_t screen_width = short_mode ? 300 : 1920;
    const std::int32_t screen_height = short_mode ? 200 : 1080;
    const bool goals = !short_mode;
    std::vector<conversion_case> cases;
    // The first element spells out std::pair because the list takes its element type from it; the
    // bare braces after it have no type of their own.
    for (const auto& [kind, layout] : {std::pair{file_kind::alpha_32, BMP_LAYOUT_BGRA},
                                       {file_kind::alpha_32, BMP_LAYOUT_RGBA},
                                       {file_kind::bgrx_32, BMP_LAYOUT_BGRA},
                                       {file_kind::bgrx_32, BMP_LAYOUT_RGBA},
                                       {file_kind::top_down_24, BMP_LAYOUT_RGB},
                                       {file_kind::rgb_565, BMP_LAYOUT_RGB},
                                       {file_kind::rle8_scan, BMP_LAYOUT_RGB}}) {
        cases.push_back({page, page_width, page_height, kind, layout, goals});
    }
    for (const file_kind kind : {file_kind::rle8_photo, file_kind::rle4}) {
        cases.push_back({screen, screen_width, screen_height, kind, BMP_LAYOUT_RGB, goals});
    }
    return cases;
}

// Serves as the bitmap's file name and in failure messages, so two cases that share a folder need
// different keys. Kind and layout are both in it because one kind is loaded into several layouts.
std::string case_key(const conversion_case& image) {
    return image.name + "-" + kind_label(image.kind) + "-" + layout_name(image.layout);
}

void measure_conversion(const conversion_case& image, const std::string& folder, int rounds,
                        const conversion_extras& extras, std::vector<measured_line>& file_lines,
                        std::vector<measured_line>& memory_lines) {
    // made owns the file's bytes and the expected pixels that all contenders refer to, so it stays
    // alive until the function ends.
    const conversion_image made = make_conversion_image(image);
    const std::string path = folder + "/" + case_key(image) + ".bmp";
    if (!write_whole_file(path, made.file.data(), made.file.size())) {
        fail("cannot write " + path);
    }
    // Every load is told this capacity, so it is compared with the expected pixels before any
    // buffer is sized by it.
    const std::size_t capacity = bmp_image_size(image.width, image.height, image.layout, 0);
    if (capacity != made.expected.size()) {
        fail("bmp_image_size gives a wrong size for " + case_key(image));
    }
    // Either size can be the larger one. A 5-6-5 page has 2 bytes a pixel in the file and 3 in
    // RGB, while a 32-bit page loaded as BGRA has as many pixel bytes in the file as in the
    // output, plus its headers.
    const page_buffer destination(std::max(capacity, made.file.size()));
    const page_buffer file_buffer(made.file.size());
    const conversion_load load{image, made, path, destination.data(), capacity, file_buffer.data()};
    // Comes before the timing, so that the loads are known to place the right pixels before their
    // speed is measured.
    check_tavbmp(load, extras);

    // Each table gets its own baseline: the file loads are set against read(), the memory loads
    // against memcpy or a read-only pass.
    std::vector<placed_contender> contenders = {
        {table::files, baseline_column, file_limit(load)},
        {table::files, tavbmp_column, tavbmp_file(load, "read_BMP_image", &read_BMP_image)},
        {table::memory, baseline_column, memory_limit(load)},
        {table::memory, tavbmp_column,
         tavbmp_memory(load, "read_BMP_image_mem", &read_BMP_image_mem)},
    };
    if (extras.other_file != nullptr) {
        contenders.push_back(
            {table::files, other_column, tavbmp_file(load, "other build", extras.other_file)});
        contenders.push_back(
            {table::memory, other_column, tavbmp_memory(load, "other build", extras.other_memory)});
    }
    // Filled while the peers are tried, so add_peers must run before the notes are put together
    // below.
    std::string peer_notes;
    add_peers(load, extras, folder, contenders, peer_notes);

    std::string file_note = reads_only(image) ? "limit: read() of the file into the output buffer"
                                              : "limit: read() of the file + memset of the output";
    std::string memory_note = reads_only(image)
                                  ? "limit: memcpy of the file's bytes"
                                  : "limit: one read-only pass over the file's bytes + memset of "
                                    "the output";
    // The peers' findings go into both notes, after the text that tells what the limit of that
    // table does.
    add_note(file_note, peer_notes);
    add_note(memory_note, peer_notes);
    time_lines(
        contenders, rounds, 1, [] {}, heading(image, load, file_note),
        heading(image, load, memory_note), file_lines, memory_lines);
    // Removed only now because the file contenders open the path again on each run.
    std::remove(path.c_str());
}

}  // namespace bench
