// Times tavbmp.dll's load and save of 24-bit images against the cost of the
// bare Windows calls: one ReadFile of the whole file for a load, one
// WriteFile of the same bytes into a new file for a save.
//
//   tavbmp_windows_bench [--short] [--rounds N] [--dir FOLDER] [--other DLL]
//
// The images are A4 at 300 dpi (2480 x 3508) and 8000 x 6000; --short uses
// small ones and 3 rounds, to check that everything works. Files go into
// FOLDER, by default Wine's Z:\dev\shm (memory, like a file in the page
// cache) when it exists, else the temporary folder. --other times a second
// build of the DLL (another file name, say tavbmp-before.dll) in the same
// rounds, to compare two builds under the same conditions. Each round runs
// every contender, in an order that rotates from round to round; the table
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

using read_file_fn = bmp_status(TAVBMP_CALL*)(const char*, std::uint8_t*, std::int32_t*,
                                              std::int32_t*);
using save_fn = bmp_status(TAVBMP_CALL*)(const char*, const std::uint8_t*, std::int32_t,
                                         std::int32_t, std::int32_t, std::int32_t, std::int32_t);

// The two entry points a build of the DLL is timed through.
struct entry_points {
    read_file_fn read_file = nullptr;
    save_fn save = nullptr;
};

struct options {
    bool short_mode = false;
    int rounds = 11;
    std::string folder;
    std::string other_dll;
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
            fail(std::string("a wrong row loaded from ") + image.name);
        }
    }
}

// ---- measuring ----------------------------------------------------------------

// The DLL linked in, and the other build when one is given.
struct builds {
    entry_points linked{read_BMP_file, save_bmp};
    entry_points other;
};

struct measured_line {
    std::string image;
    const char* operation;
    double megabytes;
    std::vector<double> medians_ms;  // limit, tavbmp, the other build when given
};

measured_line measure_load(const image_case& image, const std::string& path,
                           const std::vector<std::uint8_t>& pixels, std::size_t file_size,
                           const builds& dlls, int rounds) {
    std::vector<std::uint8_t> whole(file_size, 0xA5);
    const auto loaded_size = static_cast<std::size_t>(loaded_row_bytes(image.width)) *
                             static_cast<std::size_t>(image.height);
    std::vector<std::uint8_t> loaded(loaded_size, 0xA5);
    const auto load_with = [&](const entry_points& dll) {
        return [&] {
            std::int32_t width = 0;
            std::int32_t height = 0;
            return dll.read_file(path.c_str(), loaded.data(), &width, &height) == BMP_OK &&
                   width == image.width && height == image.height;
        };
    };
    std::vector<contender> contenders = {
        {"ReadFile", [&] { return read_whole_file(path, whole); }},
        {"read_BMP_file", load_with(dlls.linked)},
    };
    if (dlls.other.read_file != nullptr) {
        contenders.push_back({"other read_BMP_file", load_with(dlls.other)});
    }
    const std::vector<double> medians = median_times(contenders, rounds);
    // Each build's pixels, checked once after the rounds.
    for (std::size_t k = 1; k < contenders.size(); ++k) {
        std::fill(loaded.begin(), loaded.end(), std::uint8_t{0xA5});
        if (!contenders[k].run()) {
            fail(std::string(contenders[k].name) + " failed");
        }
        check_loaded(image, pixels, loaded);
    }
    return {image.name, "load", static_cast<double>(file_size) / 1e6, medians};
}

measured_line measure_save(const image_case& image, const std::string& folder,
                           const std::vector<std::uint8_t>& pixels,
                           const std::vector<std::uint8_t>& file_bytes, const builds& dlls,
                           int rounds) {
    const std::string path = folder + "\\saved.bmp";
    const auto save_with = [&](const entry_points& dll) {
        return [&] {
            return dll.save(path.c_str(), pixels.data(), image.width, image.height, 300, 24,
                            3 * image.width) == BMP_OK;
        };
    };
    std::vector<contender> contenders = {
        {"WriteFile", [&] { return write_whole_file(path, file_bytes); }},
        {"save_bmp", save_with(dlls.linked)},
    };
    if (dlls.other.save != nullptr) {
        contenders.push_back({"other save_bmp", save_with(dlls.other)});
    }
    const std::vector<double> medians = median_times(contenders, rounds);
    // Each build's file, checked once after the rounds.
    for (std::size_t k = 1; k < contenders.size(); ++k) {
        if (!contenders[k].run() || file_content(path) != file_bytes) {
            fail(std::string(contenders[k].name) + " wrote other bytes than expected for " +
                 image.name);
        }
    }
    DeleteFileA(path.c_str());
    return {image.name, "save", static_cast<double>(file_bytes.size()) / 1e6, medians};
}

void measure(const image_case& image, const options& how, const builds& dlls,
             std::vector<measured_line>& lines) {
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
    lines.push_back(measure_load(image, path, pixels, file_bytes.size(), dlls, how.rounds));
    lines.push_back(measure_save(image, how.folder, pixels, file_bytes, dlls, how.rounds));
    DeleteFileA(path.c_str());
}

void print_table(const std::vector<measured_line>& lines, bool with_other) {
    std::printf(
        "| image | op | MB | limit ms | tavbmp ms |%s limit MB/s | tavbmp MB/s | "
        "tavbmp / limit |%s\n",
        with_other ? " other ms |" : "", with_other ? " other / limit |" : "");
    std::printf("|---|---|---|---|---|---|---|---|%s\n", with_other ? "---|---|" : "");
    for (const measured_line& line : lines) {
        const std::vector<double>& ms = line.medians_ms;
        std::printf("| %s | %s | %.2f | %.3f | %.3f |", line.image.c_str(), line.operation,
                    line.megabytes, ms[0], ms[1]);
        if (with_other) {
            std::printf(" %.3f |", ms[2]);
        }
        std::printf(" %.0f | %.0f | %.2f |", line.megabytes * 1e3 / ms[0],
                    line.megabytes * 1e3 / ms[1], ms[1] / ms[0]);
        if (with_other) {
            std::printf(" %.2f |", ms[2] / ms[0]);
        }
        std::printf("\n");
    }
}

entry_points load_other_build(const std::string& dll_path) {
    HMODULE dll = LoadLibraryA(dll_path.c_str());
    if (dll == nullptr) {
        fail("cannot load " + dll_path);
    }
    // Both names exist in the 32- and the 64-bit DLL.
    entry_points other;
    other.read_file = reinterpret_cast<read_file_fn>(
        reinterpret_cast<void (*)()>(GetProcAddress(dll, "read_BMP_file")));
    other.save =
        reinterpret_cast<save_fn>(reinterpret_cast<void (*)()>(GetProcAddress(dll, "save_bmp")));
    if (other.read_file == nullptr || other.save == nullptr) {
        fail(dll_path + " does not export read_BMP_file and save_bmp");
    }
    return other;  // loaded until the process ends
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
        } else if (argument == "--other" && k + 1 < argc) {
            how.other_dll = argv[++k];
        } else {
            fail("usage: tavbmp_windows_bench [--short] [--rounds N] [--dir FOLDER] [--other DLL]");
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
    builds dlls;
    if (!how.other_dll.empty()) {
        dlls.other = load_other_build(how.other_dll);
    }
    const std::vector<image_case> images =
        how.short_mode ? std::vector<image_case>{{"640x480", 640, 480}, {"61x1000", 61, 1000}}
                       : std::vector<image_case>{{"A4", 2480, 3508}, {"8000x6000", 8000, 6000}};
    std::printf("tavbmp %s, 24-bit images in %s, median of %d rounds%s%s\n\n",
                TAVBMP_VERSION_STRING, how.folder.c_str(), how.rounds,
                how.other_dll.empty() ? "" : "; other: ", how.other_dll.c_str());
    std::vector<measured_line> lines;
    for (const image_case& image : images) {
        measure(image, how, dlls, lines);
    }
    RemoveDirectoryA(how.folder.c_str());
    print_table(lines, dlls.other.save != nullptr);
    std::printf(
        "\nlimit: one ReadFile of the whole file (load), one WriteFile of its bytes "
        "into a new file (save); every result checked\n");
    return 0;
}
