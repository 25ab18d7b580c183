// Times tavbmp against the cost of the bare system calls and against stb_image.
//
//   tavbmp_bench [--short] [--rounds N] [--dir FOLDER]... [--only IMAGE-BITS] [--cpu-time]
//                [--other LIBRARY]
//
// For each folder (by default one in memory, /dev/shm, and one on a disk file
// system, /tmp) and each image it writes the BMP file there, then runs each
// contender once per round, in an order that rotates every round, and
// reports the median time and the median of the round's ratio to the limit.
// The limit of a load is open() + one read() of the whole file + close() (for
// palette depths also writing the expanded output once); the limit of a save
// is one write() of the same bytes into a new file. Small images (icons,
// thumbnails) are loaded many times per sample, since there a call's fixed
// cost is what counts. Every result is checked once against the generated
// image; a wrong result fails the run. Times are never asserted. --other
// times a second build of the library (another libtavbmp.so, loaded with
// dlopen) in the same rounds: a before-and-after comparison that the
// machine's other jobs disturb far less than two runs would.
#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_image.h"
#include "contenders.h"
#include "file_systems.h"
#include "tavbmp.h"

namespace {

using bench::image_case;

struct options {
    std::string other;  // a second build of the library, timed beside this one
    bool short_mode = false;
    int rounds = 11;
    std::vector<std::string> folders;  // as given; empty: the defaults
    std::string only;  // measure just the images whose "name-bits" starts with this
};

struct contender {
    const char* name;
    std::function<bool()> run;
};

// Per contender, the median over the rounds of its time and of its time over
// the first contender's (the limit) in the same round.
struct timing {
    std::vector<double> median_ms;
    std::vector<double> median_ratio;
};

// The columns of a line, in the order of `timing`'s entries.
enum column { limit_column, tavbmp_column, stb_column, other_column, column_count };

// What one (image, load or save) line of the table reports.
struct measured_line {
    std::string image;
    int depth;
    const char* operation;
    double file_megabytes;
    double goal;  // tavbmp's ratio to the limit, at most
    timing times;  // by column (a negative time: not run)
    const char* note;
};

// The entry points of the build given with --other; null when none.
struct other_library {
    decltype(&read_BMP_file) load = nullptr;
    decltype(&save_bmp) save = nullptr;
};
other_library other;

// Wall-clock time, or with --cpu-time the time this thread ran: on a
// machine shared with other jobs, the time it waited for a processor is noise.
bool use_cpu_time = false;

double now_ms() {
    if (use_cpu_time) {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(clock::now().time_since_epoch()).count();
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "tavbmp_bench: %s\n", what.c_str());
    std::exit(1);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs each contender `calls` times a sample, one sample a round, after one
// untimed round; the order rotates every round so that none always follows
// the same one. `prepare` runs, untimed, before each sample.
timing time_contenders(const std::vector<contender>& contenders, int rounds, int calls,
                       const std::function<void()>& prepare = [] {}) {
    const std::size_t count = contenders.size();
    std::vector<std::vector<double>> samples(count);
    std::vector<std::vector<double>> ratios(count);
    std::vector<double> round_ms(count);
    for (int round = -1; round < rounds; ++round) {
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t which = (k + static_cast<std::size_t>(round + 1)) % count;
            const contender& next = contenders[which];
            prepare();
            const double start = now_ms();
            for (int call = 0; call < calls; ++call) {
                if (!next.run()) {
                    fail(std::string(next.name) + " failed");
                }
            }
            round_ms[which] = (now_ms() - start) / calls;
        }
        if (round >= 0) {
            for (std::size_t k = 0; k < count; ++k) {
                samples[k].push_back(round_ms[k]);
                ratios[k].push_back(round_ms[k] / round_ms[0]);
            }
        }
    }
    timing result;
    for (std::size_t k = 0; k < count; ++k) {
        result.median_ms.push_back(median(samples[k]));
        result.median_ratio.push_back(median(ratios[k]));
    }
    return result;
}

// Times the contenders and files each one's medians under its column.
timing time_columns(const std::vector<std::pair<column, contender>>& columns, int rounds,
                    int calls, const std::function<void()>& prepare = [] {}) {
    std::vector<contender> contenders;
    for (const auto& each : columns) {
        contenders.push_back(each.second);
    }
    const timing measured = time_contenders(contenders, rounds, calls, prepare);
    timing by_column{std::vector<double>(column_count, -1), std::vector<double>(column_count, -1)};
    for (std::size_t k = 0; k < columns.size(); ++k) {
        by_column.median_ms[columns[k].first] = measured.median_ms[k];
        by_column.median_ratio[columns[k].first] = measured.median_ratio[k];
    }
    return by_column;
}

// Calls a sample takes so that the limit's sample lasts about half a
// millisecond: long enough for the clock, short enough for many rounds.
int calls_per_sample(const image_case& image, const contender& limit) {
    if (!image.small) {
        return 1;
    }
    constexpr int trial_calls = 20;
    const double start = now_ms();
    for (int call = 0; call < trial_calls; ++call) {
        limit.run();
    }
    const double per_call = std::max((now_ms() - start) / trial_calls, 1e-4);
    return std::clamp(static_cast<int>(std::ceil(0.5 / per_call)), 1, 2000);
}

// Touches every page once so that no contender pays for first use.
std::vector<std::uint8_t> touched_buffer(std::size_t byte_count) {
    return std::vector<std::uint8_t>(byte_count, 0xA5);
}

void check_load(const image_case& image, const std::vector<std::uint8_t>& pixels,
                const std::vector<std::uint8_t>& loaded, const std::uint8_t* stb_rgb) {
    const auto loaded_row = static_cast<std::size_t>(bench::loaded_row_bytes(image.depth, image.width));
    const auto stride = static_cast<std::size_t>(bench::caller_stride(image.depth, image.width));
    const auto width = static_cast<std::size_t>(image.width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
        const std::uint8_t* row = &loaded[y * loaded_row];
        const std::uint8_t* source = &pixels[y * stride];
        if (image.depth == 1 && std::memcmp(row, source, stride) != 0) {
            fail("tavbmp loaded a wrong 1-bit row");
        }
        if (image.depth == 24 && std::memcmp(row, source, stride) != 0) {
            fail("tavbmp loaded a wrong 24-bit row");
        }
        for (std::size_t x = 0; x < width; ++x) {
            std::uint8_t bgr[3];
            if (image.depth == 1) {
                const bool black = (row[x / 8] >> (7 - x % 8)) & 1;
                std::memset(bgr, black ? 0 : 255, 3);
            } else {
                std::memcpy(bgr, row + 3 * x, 3);
            }
            if (image.depth == 8 && (bgr[0] != source[x] || bgr[1] != source[x] || bgr[2] != source[x])) {
                fail("tavbmp loaded a wrong 8-bit pixel");
            }
            const std::uint8_t* rgb = stb_rgb + 3 * (y * width + x);
            if (rgb[0] != bgr[2] || rgb[1] != bgr[1] || rgb[2] != bgr[0]) {
                fail("tavbmp and stb_image disagree on a pixel of " + image.name);
            }
        }
    }
}

void check_saved_file(const std::string& path, const std::vector<std::uint8_t>& expected) {
    std::vector<std::uint8_t> saved(expected.size() + 1);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        fail("cannot reopen " + path);
    }
    const std::size_t got = std::fread(saved.data(), 1, saved.size(), file);
    std::fclose(file);
    if (got != expected.size() || std::memcmp(saved.data(), expected.data(), got) != 0) {
        fail("save_bmp wrote different bytes than expected into " + path);
    }
}

// Narrow images ("64x200000") have a row of a few bytes: the cost per row shows.
bool is_narrow(const image_case& image) {
    return image.width < 100 && !image.small;
}

// A negative goal: none.
double load_goal(const image_case& image) {
    if (!image.has_goal) {
        return -1;
    }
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
    if (!image.has_goal) {
        return -1;
    }
    switch (image.depth) {
        case 1: return is_narrow(image) ? 2.0 : 1.5;
        case 24: return is_narrow(image) ? 1.5 : 1.25;
        default: return 1.25;
    }
}

void measure_loads(const image_case& image, const std::string& path,
                   const std::vector<std::uint8_t>& pixels, std::vector<std::uint8_t>& file_bytes,
                   int rounds, std::vector<measured_line>& lines) {
    const auto loaded_size = static_cast<std::size_t>(
        bench::loaded_row_bytes(image.depth, image.width) * image.height);
    const bool expands = image.depth == 4 || image.depth == 8;
    // The limit and tavbmp write into the same buffer: whether a buffer is
    // still in the processor's cache weighs as much as the work itself.
    std::vector<std::uint8_t> destination =
        touched_buffer(expands ? loaded_size : std::max(loaded_size, file_bytes.size()));
    const auto load_with = [&](decltype(&read_BMP_file) entry) {
        return [&, entry] {
            std::int32_t width = 0;
            std::int32_t height = 0;
            return entry(path.c_str(), destination.data(), &width, &height) == BMP_OK &&
                   width == image.width && height == image.height;
        };
    };
    const auto load = load_with(&read_BMP_file);
    const contender limit = {"limit", [&] {
                                 if (!expands) {
                                     return bench::read_whole_file(path, destination.data(),
                                                                   file_bytes.size());
                                 }
                                 const bool read_ok = bench::read_whole_file(
                                     path, file_bytes.data(), file_bytes.size());
                                 std::memset(destination.data(), 0x5A, loaded_size);
                                 return read_ok;
                             }};
    std::vector<std::pair<column, contender>> columns = {
        {limit_column, limit},
        {tavbmp_column, {"tavbmp", load}},
        {stb_column, {"stb_image", [&] { return bench::stb_load(path); }}},
    };
    if (other.load != nullptr) {
        columns.push_back({other_column, {"other build", load_with(other.load)}});
    }
    const timing times = time_columns(columns, rounds, calls_per_sample(image, limit));

    std::uint8_t* stb_rgb = nullptr;
    if (!load() || !bench::stb_load(path, &stb_rgb)) {
        fail("cannot load " + path + " after timing it");
    }
    check_load(image, pixels, destination, stb_rgb);
    bench::free_stb(stb_rgb);

    lines.push_back({image.name, image.depth, "load", static_cast<double>(file_bytes.size()) / 1e6,
                     load_goal(image), times,
                     expands ? "limit: read() + writing the BGR output" : ""});
}

void measure_saves(const image_case& image, const std::string& folder,
                   const std::vector<std::uint8_t>& pixels,
                   const std::vector<std::uint8_t>& file_bytes, int rounds,
                   std::vector<measured_line>& lines) {
    const std::string path = folder + "/saved.bmp";
    const auto stride = static_cast<std::int32_t>(bench::caller_stride(image.depth, image.width));
    const auto save_with = [&](decltype(&save_bmp) entry) {
        return [&, entry] {
            return entry(path.c_str(), pixels.data(), image.width, image.height, 300, image.depth,
                         stride) == BMP_OK;
        };
    };
    std::vector<std::pair<column, contender>> columns = {
        {limit_column,
         {"limit", [&] { return bench::write_whole_file(path, file_bytes.data(), file_bytes.size()); }}},
        {tavbmp_column, {"tavbmp", save_with(&save_bmp)}},
    };
    // stb_image_write takes grey or colour bytes (not bits) and writes 24-bit files.
    if (image.depth != 1) {
        columns.push_back({stb_column, {"stb_image_write", [&] {
                                            return bench::stb_save(path, pixels.data(), image.width,
                                                                   image.height, image.depth / 8);
                                        }}});
    }
    if (other.save != nullptr) {
        columns.push_back({other_column, {"other build", save_with(other.save)}});
    }
    // Each save makes a new file: replacing the last one would charge its
    // removal (and on ext4 the flush to disk it starts) to the next contender.
    const timing times = time_columns(columns, rounds, 1, [&] { std::remove(path.c_str()); });
    if (save_bmp(path.c_str(), pixels.data(), image.width, image.height, 300, image.depth,
                 stride) != BMP_OK) {
        fail("save_bmp failed on " + path);
    }
    check_saved_file(path, file_bytes);
    std::remove(path.c_str());

    lines.push_back({image.name, image.depth, "save", static_cast<double>(file_bytes.size()) / 1e6,
                     save_goal(image), times,
                     image.depth == 8 ? "stb_image_write writes a 24-bit file" : ""});
}

void measure(const image_case& image, const std::string& folder, int rounds,
             std::vector<measured_line>& lines) {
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

std::string format_ms(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, ms < 0 ? "-" : ms < 0.1 ? "%.4f" : ms < 10 ? "%.3f" : "%.1f", ms);
    return text;
}

std::string format_ratio(double ratio) {
    char text[32];
    std::snprintf(text, sizeof text, ratio < 0 ? "-" : "%.2f", ratio);
    return text;
}

std::string format_rate(double megabytes, double ms) {
    char text[32];
    std::snprintf(text, sizeof text, ms < 0 ? "-" : "%.0f", megabytes / (ms / 1000.0));
    return text;
}

void print_table(const std::vector<measured_line>& lines) {
    const bool with_other = other.load != nullptr;
    std::printf("| image | bits | op | MB | limit ms | tavbmp ms | stb ms | limit MB/s | tavbmp MB/s "
                "| stb MB/s | tavbmp / limit | stb / limit | goal | met |%s\n",
                with_other ? " other ms | other / limit |" : "");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|%s\n",
                with_other ? "---|---|" : "");
    for (const measured_line& line : lines) {
        const std::vector<double>& ms = line.times.median_ms;
        const std::vector<double>& ratio = line.times.median_ratio;
        const bool met = ratio[tavbmp_column] <= line.goal &&
                         (ms[stb_column] < 0 || ms[tavbmp_column] < ms[stb_column]);
        char goal[32] = "-";
        if (line.goal >= 0) {
            std::snprintf(goal, sizeof goal, "<= %.2f", line.goal);
        }
        std::printf("| %s | %d | %s | %.2f | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |",
                    line.image.c_str(), line.depth, line.operation, line.file_megabytes,
                    format_ms(ms[limit_column]).c_str(), format_ms(ms[tavbmp_column]).c_str(),
                    format_ms(ms[stb_column]).c_str(),
                    format_rate(line.file_megabytes, ms[limit_column]).c_str(),
                    format_rate(line.file_megabytes, ms[tavbmp_column]).c_str(),
                    format_rate(line.file_megabytes, ms[stb_column]).c_str(),
                    format_ratio(ratio[tavbmp_column]).c_str(),
                    format_ratio(ratio[stb_column]).c_str(), goal,
                    line.goal < 0 ? "-" : met ? "yes" : "NO");
        if (with_other) {
            std::printf(" %s | %s |", format_ms(ms[other_column]).c_str(),
                        format_ratio(ratio[other_column]).c_str());
        }
        std::printf("\n");
    }
    // Each note once, after the table.
    std::vector<std::string> notes;
    for (const measured_line& line : lines) {
        const std::string note = std::to_string(line.depth) + "-bit " + line.operation + ": " + line.note;
        if (line.note[0] != '\0' && std::find(notes.begin(), notes.end(), note) == notes.end()) {
            notes.push_back(note);
            std::printf("\n%s", note.c_str());
        }
    }
    std::printf("\n");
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
            how.only = argv[++k];
        } else if (argument == "--cpu-time") {
            use_cpu_time = true;
        } else if (argument == "--other" && k + 1 < argc) {
            how.other = argv[++k];
        } else {
            fail("usage: tavbmp_bench [--short] [--rounds N] [--dir FOLDER]... [--only IMAGE-BITS] "
                 "[--cpu-time] [--other LIBRARY]");
        }
    }
    return how;
}

std::vector<image_case> images(bool short_mode) {
    struct size {
        const char* name;
        std::int32_t width;
        std::int32_t height;
    };
    const std::vector<size> full = {{"A4", 2480, 3508}, {"8000x6000", 8000, 6000}, {"64x200000", 64, 200000}};
    const std::vector<size> reduced = {{"310x438", 310, 438}, {"800x600", 800, 600}, {"64x5000", 64, 5000}};
    const std::vector<size> icons_full = {{"16x16", 16, 16}, {"32x32", 32, 32}, {"64x64", 64, 64},
                                          {"128x128", 128, 128}, {"256x256", 256, 256}};
    const std::vector<size> icons_reduced = {{"16x16", 16, 16}, {"256x256", 256, 256}};
    std::vector<image_case> cases;
    for (const size& each : short_mode ? reduced : full) {
        for (const int depth : {1, 4, 8, 24}) {
            cases.push_back({each.name, each.width, each.height, depth, false, !short_mode});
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

// Measures every image with its files in `folder`, made for the run unless given.
void measure_folder(const std::string& base, bool given, const options& how) {
    const std::string folder = given ? base : base + "/tavbmp-bench-" + std::to_string(::getpid());
    const bool made_folder = ::mkdir(folder.c_str(), 0700) == 0;
    std::printf("### Files in %s (%s)\n\nmedian of %d rounds; load average before: %s\n\n",
                folder.c_str(), bench::file_system_type(folder).c_str(), how.rounds,
                load_average().c_str());
    std::fflush(stdout);
    std::vector<measured_line> lines;
    for (const image_case& image : images(how.short_mode)) {
        if ((image.name + "-" + std::to_string(image.depth)).rfind(how.only, 0) != 0) {
            continue;
        }
        measure(image, folder, how.rounds, lines);
    }
    if (made_folder) {
        ::rmdir(folder.c_str());
    }
    print_table(lines);
    std::printf("\nload average after: %s\n\n", load_average().c_str());
    std::fflush(stdout);
}

}  // namespace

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
}

int main(int argc, char** argv) {
    const options how = parse_options(argc, argv);
    if (!how.other.empty()) {
        load_other(how.other);
        std::printf("other build: %s\n", how.other.c_str());
    }
    std::printf("tavbmp_bench: %s mode, %s\n\n", how.short_mode ? "short" : "full",
                use_cpu_time ? "the thread's processor time" : "wall-clock time");
    const bool given = !how.folders.empty();
    for (const std::string& folder : given ? how.folders : bench::default_folders()) {
        measure_folder(folder, given, how);
    }
    return 0;
}
