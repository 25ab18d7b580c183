// Times tavbmp against the cost of the bare system call and against stb_image.
//
//   tavbmp_bench [--short] [--rounds N] [--dir FOLDER] [--only IMAGE-BITS]
//
// For each image it writes the BMP file into FOLDER (default /dev/shm, so
// the file lives in memory like a file in the page cache), then runs each
// contender once per round, in an order that rotates every round, and reports
// the median. The limit of a load is one read() of the whole file (for
// palette depths also writing the expanded output once); the limit of a save
// is one write() of the same bytes. Every result is checked once against the
// generated image; a wrong result fails the run. Times are never asserted.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_image.h"
#include "contenders.h"
#include "tavbmp.h"

namespace {

using bench::image_case;

struct options {
    bool short_mode = false;
    int rounds = 11;
    std::string folder;
    std::string only;  // measure just the images whose "name-bits" starts with this
};

struct contender {
    const char* name;
    std::function<bool()> run;
};

// What one (image, load or save) line of the table reports.
struct measured_line {
    std::string image;
    int depth;
    const char* operation;
    double file_megabytes;
    double goal;               // tavbmp's time over the limit's, at most
    std::vector<double> medians_ms;  // limit, tavbmp, stb (negative: not run)
    const char* note;
};

double now_ms() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(clock::now().time_since_epoch()).count();
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "tavbmp_bench: %s\n", what.c_str());
    std::exit(1);
}

// Median time of each contender over `rounds` rounds, after one untimed round.
std::vector<double> median_times(const std::vector<contender>& contenders, int rounds) {
    const std::size_t count = contenders.size();
    std::vector<std::vector<double>> samples(count);
    for (int round = -1; round < rounds; ++round) {
        for (std::size_t k = 0; k < count; ++k) {
            const contender& next = contenders[(k + static_cast<std::size_t>(round + 1)) % count];
            const double start = now_ms();
            if (!next.run()) {
                fail(std::string(next.name) + " failed");
            }
            const double elapsed = now_ms() - start;
            if (round >= 0) {
                samples[(k + static_cast<std::size_t>(round + 1)) % count].push_back(elapsed);
            }
        }
    }
    std::vector<double> medians;
    for (auto& times : samples) {
        std::sort(times.begin(), times.end());
        medians.push_back(times[times.size() / 2]);
    }
    return medians;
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

double load_goal(const image_case& image) {
    const bool tall = image.width < 100;
    switch (image.depth) {
        case 1: return tall ? 2.5 : 1.5;
        case 24: return tall ? 2.0 : 1.15;
        default: return 1.3;
    }
}

double save_goal(const image_case& image) {
    return image.depth == 8 ? 1.15 : load_goal(image);
}

void measure_loads(const image_case& image, const std::string& path,
                   const std::vector<std::uint8_t>& pixels, std::vector<std::uint8_t>& file_bytes,
                   int rounds, std::vector<measured_line>& lines) {
    const auto loaded_size = static_cast<std::size_t>(
        bench::loaded_row_bytes(image.depth, image.width) * image.height);
    std::vector<std::uint8_t> loaded = touched_buffer(loaded_size);
    std::vector<std::uint8_t> limit_output = touched_buffer(loaded_size);
    const bool expands = image.depth == 4 || image.depth == 8;

    const std::vector<contender> contenders = {
        {"limit", [&] {
             const bool read_ok = bench::read_whole_file(path, file_bytes.data(), file_bytes.size());
             if (expands) {
                 std::memset(limit_output.data(), 0x5A, limit_output.size());
             }
             return read_ok;
         }},
        {"tavbmp", [&] {
             std::int32_t width = 0;
             std::int32_t height = 0;
             return read_BMP_file(path.c_str(), loaded.data(), &width, &height) == BMP_OK &&
                    width == image.width && height == image.height;
         }},
        {"stb_image", [&] { return bench::stb_load(path); }},
    };
    const std::vector<double> medians = median_times(contenders, rounds);

    std::uint8_t* stb_rgb = nullptr;
    if (!bench::stb_load(path, &stb_rgb)) {
        fail("stb_image cannot load " + path);
    }
    check_load(image, pixels, loaded, stb_rgb);
    bench::free_stb(stb_rgb);

    lines.push_back({image.name, image.depth, "load", static_cast<double>(file_bytes.size()) / 1e6,
                     load_goal(image), medians,
                     expands ? "limit: read() + writing the BGR output" : ""});
}

void measure_saves(const image_case& image, const std::string& folder,
                   const std::vector<std::uint8_t>& pixels,
                   const std::vector<std::uint8_t>& file_bytes, int rounds,
                   std::vector<measured_line>& lines) {
    const std::string path = folder + "/saved.bmp";
    const auto stride = static_cast<std::int32_t>(bench::caller_stride(image.depth, image.width));
    std::vector<contender> contenders = {
        {"limit", [&] { return bench::write_whole_file(path, file_bytes.data(), file_bytes.size()); }},
        {"tavbmp", [&] {
             return save_bmp(path.c_str(), pixels.data(), image.width, image.height, 300,
                             image.depth, stride) == BMP_OK;
         }},
    };
    // stb_image_write takes grey or colour bytes (not bits) and writes 24-bit files.
    if (image.depth != 1) {
        contenders.push_back({"stb_image_write", [&] {
                                  return bench::stb_save(path, pixels.data(), image.width,
                                                         image.height, image.depth / 8);
                              }});
    }
    std::vector<double> medians = median_times(contenders, rounds);
    if (medians.size() < 3) {
        medians.push_back(-1);
    }
    if (save_bmp(path.c_str(), pixels.data(), image.width, image.height, 300, image.depth,
                 stride) != BMP_OK) {
        fail("save_bmp failed on " + path);
    }
    check_saved_file(path, file_bytes);
    std::remove(path.c_str());

    lines.push_back({image.name, image.depth, "save", static_cast<double>(file_bytes.size()) / 1e6,
                     save_goal(image), medians,
                     image.depth == 8 ? "stb_image_write writes a 24-bit file" : ""});
}

void measure(const image_case& image, const options& how, std::vector<measured_line>& lines) {
    const std::vector<std::uint8_t> pixels = bench::make_caller_pixels(image);
    std::vector<std::uint8_t> file_bytes = bench::make_file_bytes(image, pixels);
    const std::string path = how.folder + "/" + image.name + "-" + std::to_string(image.depth) + ".bmp";
    if (!bench::write_whole_file(path, file_bytes.data(), file_bytes.size())) {
        fail("cannot write " + path);
    }
    measure_loads(image, path, pixels, file_bytes, how.rounds, lines);
    if (image.depth != 4) {
        measure_saves(image, how.folder, pixels, file_bytes, how.rounds, lines);
    }
    std::remove(path.c_str());
}

std::string format_ms(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, ms < 0 ? "-" : ms < 10 ? "%.3f" : "%.1f", ms);
    return text;
}

std::string format_ratio(double ms, double limit_ms) {
    char text[32];
    std::snprintf(text, sizeof text, ms < 0 ? "-" : "%.2f", ms / limit_ms);
    return text;
}

std::string format_rate(double megabytes, double ms) {
    char text[32];
    std::snprintf(text, sizeof text, ms < 0 ? "-" : "%.0f", megabytes / (ms / 1000.0));
    return text;
}

void print_table(const std::vector<measured_line>& lines) {
    std::printf("| image | bits | op | MB | limit ms | tavbmp ms | stb ms | limit MB/s | tavbmp MB/s "
                "| stb MB/s | tavbmp / limit | stb / limit | goal | met |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const measured_line& line : lines) {
        const double limit = line.medians_ms[0];
        const double ours = line.medians_ms[1];
        const double stb = line.medians_ms[2];
        const bool met = ours / limit <= line.goal && (stb < 0 || ours < stb);
        std::printf("| %s | %d | %s | %.2f | %s | %s | %s | %s | %s | %s | %s | %s | <= %.2f | %s |\n",
                    line.image.c_str(), line.depth, line.operation, line.file_megabytes,
                    format_ms(limit).c_str(), format_ms(ours).c_str(), format_ms(stb).c_str(),
                    format_rate(line.file_megabytes, limit).c_str(),
                    format_rate(line.file_megabytes, ours).c_str(),
                    format_rate(line.file_megabytes, stb).c_str(), format_ratio(ours, limit).c_str(),
                    format_ratio(stb, limit).c_str(), line.goal, met ? "yes" : "NO");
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
            how.folder = argv[++k];
        } else if (argument == "--only" && k + 1 < argc) {
            how.only = argv[++k];
        } else {
            fail("usage: tavbmp_bench [--short] [--rounds N] [--dir FOLDER] [--only IMAGE-BITS]");
        }
    }
    if (how.folder.empty()) {
        const bool shm = ::access("/dev/shm", W_OK) == 0;
        how.folder = std::string(shm ? "/dev/shm" : "/tmp") + "/tavbmp-bench-" + std::to_string(::getpid());
    }
    return how;
}

std::vector<image_case> images(bool short_mode) {
    struct size { const char* name; std::int32_t width; std::int32_t height; };
    const std::vector<size> full = {{"A4", 2480, 3508}, {"8000x6000", 8000, 6000}, {"64x200000", 64, 200000}};
    const std::vector<size> small = {{"310x438", 310, 438}, {"800x600", 800, 600}, {"64x5000", 64, 5000}};
    std::vector<image_case> cases;
    for (const size& each : short_mode ? small : full) {
        for (const int depth : {1, 4, 8, 24}) {
            cases.push_back({each.name, each.width, each.height, depth});
        }
    }
    return cases;
}

}  // namespace

int main(int argc, char** argv) {
    const options how = parse_options(argc, argv);
    const bool made_folder = ::mkdir(how.folder.c_str(), 0700) == 0;
    std::printf("tavbmp_bench: %s mode, median of %d rounds, files in %s\n\n",
                how.short_mode ? "short" : "full", how.rounds, how.folder.c_str());
    std::vector<measured_line> lines;
    for (const image_case& image : images(how.short_mode)) {
        if ((image.name + "-" + std::to_string(image.depth)).rfind(how.only, 0) != 0) {
            continue;
        }
        measure(image, how, lines);
        std::fflush(stdout);
    }
    if (made_folder) {
        ::rmdir(how.folder.c_str());
    }
    print_table(lines);
    return 0;
}
