// Times tavbmp.dll's load and save of 24-bit images against the cost of the
// bare Windows calls: one ReadFile of the whole file for a load, one
// WriteFile of the same bytes into a new file for a save.
//
//   tavbmp_windows_bench [--short] [--rounds N] [--dir FOLDER]
//
// The images are A4 at 300 dpi (2480 x 3508) and 8000 x 6000; --short uses
// small ones and 3 rounds, to check that everything works. Files go into
// FOLDER, by default Wine's Z:\dev\shm (memory, like a file in the page
// cache) when it exists, else the temporary folder. Each round runs both
// contenders, in an order that alternates from round to round; the table
// gives the median of the rounds (11 by default) after one untimed round.
// Every result is checked (the loaded pixels, the saved bytes); a wrong one
// fails the run, a slow one never does.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tavbmp.h"

namespace {

struct image_case {
    const char* name;
    std::int32_t width;
    std::int32_t height;
};

struct options {
    bool short_mode = false;
    int rounds = 11;
    std::string folder;
};

struct contender {
    const char* name;
    std::function<bool()> run;
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "tavbmp_windows_bench: %s\n", what.c_str());
    std::exit(1);
}

double now_ms() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(clock::now().time_since_epoch()).count();
}

// Median time of each contender, the order alternating every round.
std::vector<double> median_times(const std::vector<contender>& contenders, int rounds) {
    const std::size_t count = contenders.size();
    std::vector<std::vector<double>> samples(count);
    for (int round = -1; round < rounds; ++round) {
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t next = (k + static_cast<std::size_t>(round + 1)) % count;
            const double start = now_ms();
            if (!contenders[next].run()) {
                fail(std::string(contenders[next].name) + " failed");
            }
            if (round >= 0) {
                samples[next].push_back(now_ms() - start);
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

// ---- the bare Windows calls ------------------------------------------------

bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD got = 0;
    const BOOL read_ok =
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    return CloseHandle(file) && read_ok && got == bytes.size();
}

bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD put = 0;
    const BOOL write_ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    return CloseHandle(file) && write_ok && put == bytes.size();
}

std::vector<std::uint8_t> file_content(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &attributes) ||
        attributes.nFileSizeHigh != 0) {
        fail("cannot size " + path);
    }
    std::vector<std::uint8_t> bytes(attributes.nFileSizeLow);
    if (!read_whole_file(path, bytes)) {
        fail("cannot read " + path);
    }
    return bytes;
}

// ---- images -------------------------------------------------------------------

std::int32_t loaded_row_bytes(std::int32_t width) {
    return 4 * ((3 * width + 3) / 4);
}

// Tightly packed BGR rows of a pattern that differs from row to row.
std::vector<std::uint8_t> make_pixels(const image_case& image) {
    const auto stride = static_cast<std::size_t>(3 * image.width);
    std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(image.height));
    for (std::size_t k = 0; k < pixels.size(); ++k) {
        pixels[k] = static_cast<std::uint8_t>((k * 7) ^ (k / stride));
    }
    return pixels;
}

void check_loaded(const image_case& image, const std::vector<std::uint8_t>& pixels,
                  const std::vector<std::uint8_t>& loaded) {
    const auto stride = static_cast<std::size_t>(3 * image.width);
    const auto loaded_row = static_cast<std::size_t>(loaded_row_bytes(image.width));
    for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
        if (std::memcmp(&loaded[y * loaded_row], &pixels[y * stride], stride) != 0) {
            fail(std::string("read_BMP_file loaded a wrong row of ") + image.name);
        }
    }
}

// ---- measuring ----------------------------------------------------------------

struct measured_line {
    std::string image;
    const char* operation;
    double megabytes;
    double limit_ms;
    double tavbmp_ms;
};

measured_line measure_load(const image_case& image, const std::string& path,
                           const std::vector<std::uint8_t>& pixels, std::size_t file_size,
                           int rounds) {
    std::vector<std::uint8_t> whole(file_size, 0xA5);
    const auto loaded_size = static_cast<std::size_t>(loaded_row_bytes(image.width)) *
                             static_cast<std::size_t>(image.height);
    std::vector<std::uint8_t> loaded(loaded_size, 0xA5);
    const std::vector<contender> contenders = {
        {"ReadFile", [&] { return read_whole_file(path, whole); }},
        {"read_BMP_file",
         [&] {
             std::int32_t width = 0;
             std::int32_t height = 0;
             return read_BMP_file(path.c_str(), loaded.data(), &width, &height) == BMP_OK &&
                    width == image.width && height == image.height;
         }},
    };
    const std::vector<double> medians = median_times(contenders, rounds);
    check_loaded(image, pixels, loaded);
    return {image.name, "load", static_cast<double>(file_size) / 1e6, medians[0], medians[1]};
}

measured_line measure_save(const image_case& image, const std::string& folder,
                           const std::vector<std::uint8_t>& pixels,
                           const std::vector<std::uint8_t>& file_bytes, int rounds) {
    const std::string path = folder + "\\saved.bmp";
    const std::vector<contender> contenders = {
        {"WriteFile", [&] { return write_whole_file(path, file_bytes); }},
        {"save_bmp",
         [&] {
             return save_bmp(path.c_str(), pixels.data(), image.width, image.height, 300, 24,
                             3 * image.width) == BMP_OK;
         }},
    };
    const std::vector<double> medians = median_times(contenders, rounds);
    // The last round may have ended with either contender: save once more.
    if (save_bmp(path.c_str(), pixels.data(), image.width, image.height, 300, 24,
                 3 * image.width) != BMP_OK ||
        file_content(path) != file_bytes) {
        fail(std::string("save_bmp wrote other bytes than expected for ") + image.name);
    }
    DeleteFileA(path.c_str());
    return {image.name, "save", static_cast<double>(file_bytes.size()) / 1e6, medians[0],
            medians[1]};
}

void measure(const image_case& image, const options& how, std::vector<measured_line>& lines) {
    const std::vector<std::uint8_t> pixels = make_pixels(image);
    const std::string path = how.folder + "\\image.bmp";
    if (save_bmp(path.c_str(), pixels.data(), image.width, image.height, 300, 24,
                 3 * image.width) != BMP_OK) {
        fail("cannot save " + path);
    }
    const std::vector<std::uint8_t> file_bytes = file_content(path);
    const auto expected_size = 54 + static_cast<std::size_t>(loaded_row_bytes(image.width)) *
                                        static_cast<std::size_t>(image.height);
    if (file_bytes.size() != expected_size) {
        fail("the saved file has a wrong size: " + path);
    }
    lines.push_back(measure_load(image, path, pixels, file_bytes.size(), how.rounds));
    lines.push_back(measure_save(image, how.folder, pixels, file_bytes, how.rounds));
    DeleteFileA(path.c_str());
}

void print_table(const std::vector<measured_line>& lines) {
    std::printf(
        "| image | op | MB | limit ms | tavbmp ms | limit MB/s | tavbmp MB/s | tavbmp / limit |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const measured_line& line : lines) {
        std::printf("| %s | %s | %.2f | %.3f | %.3f | %.0f | %.0f | %.2f |\n", line.image.c_str(),
                    line.operation, line.megabytes, line.limit_ms, line.tavbmp_ms,
                    line.megabytes * 1e3 / line.limit_ms, line.megabytes * 1e3 / line.tavbmp_ms,
                    line.tavbmp_ms / line.limit_ms);
    }
}

std::string default_folder() {
    const DWORD attributes = GetFileAttributesA("Z:\\dev\\shm");
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return "Z:\\dev\\shm";
    }
    char temp[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, temp);
    if (length == 0 || length >= MAX_PATH) {
        fail("no folder for the files");
    }
    std::string folder(temp, length);
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) {
        folder.pop_back();
    }
    return folder;
}

options parse(int argc, char** argv) {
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
        } else {
            fail("usage: tavbmp_windows_bench [--short] [--rounds N] [--dir FOLDER]");
        }
    }
    if (how.folder.empty()) {
        how.folder = default_folder();
    }
    // One process, one folder of its own: two runs at once do not collide.
    how.folder += "\\tavbmp-windows-bench-" + std::to_string(GetCurrentProcessId());
    if (!CreateDirectoryA(how.folder.c_str(), nullptr)) {
        fail("cannot create " + how.folder);
    }
    return how;
}

}  // namespace

int main(int argc, char** argv) {
    const options how = parse(argc, argv);
    const std::vector<image_case> images =
        how.short_mode ? std::vector<image_case>{{"640x480", 640, 480}, {"61x1000", 61, 1000}}
                       : std::vector<image_case>{{"A4", 2480, 3508}, {"8000x6000", 8000, 6000}};
    std::printf("tavbmp %s, 24-bit images in %s, median of %d rounds\n\n", TAVBMP_VERSION_STRING,
                how.folder.c_str(), how.rounds);
    std::vector<measured_line> lines;
    for (const image_case& image : images) {
        measure(image, how, lines);
    }
    RemoveDirectoryA(how.folder.c_str());
    print_table(lines);
    std::printf(
        "\nlimit: one ReadFile of the whole file (load), one WriteFile of its bytes "
        "into a new file (save); every result checked\n");
    return 0;
}
