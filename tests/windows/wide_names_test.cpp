// The entry points that take UTF-16 names, the classic ones, the converting
// reader and saver, the description and the palette and 16-bit savers: a
// name reaches the file system unchanged, whatever the ANSI code page can
// hold, and "\\?\" paths longer than MAX_PATH work; the byte-string entry
// points given a name the code page cannot hold fail cleanly; a null name is
// a null name in either form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "support/bmp_builder.h"
#include "support/scratch_dir.h"
#include "tavbmp.h"

namespace tavbmp::test {
namespace {

// "Image" in Greek and in Chinese: code page 1252, and any other single code
// page, holds at most one of the two scripts.
constexpr wchar_t greek_and_chinese[] = L"\u03b5\u03b9\u03ba\u03cc\u03bd\u03b1_\u56fe\u50cf.bmp";
// "Folder" in Greek, the name of each level of a deep path.
constexpr wchar_t deep_folder[] = L"\u03c6\u03ac\u03ba\u03b5\u03bb\u03bf\u03c2_0123456789";
constexpr wchar_t beyond_the_plane[] = L"\U0001F5BC_frame.bmp";
const std::string open_failed = "ERROR: CreateFile () failed..\n";

// A 24-bit image whose rows need padding in the file and in the loaded buffer.
constexpr std::int32_t image_width = 5, image_height = 3, caller_stride = 3 * image_width;
constexpr std::int32_t loaded_stride = 16;
constexpr std::size_t loaded_size = std::size_t{loaded_stride} * image_height;
constexpr std::uint8_t untouched = 0xAA;

// A palette image of the same size for save_BMP_indexedW: 4 bits a pixel,
// run-length coded, three entries of the sixteen the depth holds.
constexpr std::int32_t index_bits = 4, palette_entries = 3;
const bytes test_indices{0, 0, 0, 1, 2, 2, 2, 1, 0, 1, 1, 1, 1, 1, 1};
const bytes test_palette{10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0};

bytes test_image() {
    bytes pixels(std::size_t{caller_stride} * image_height);
    for (std::size_t k = 0; k < pixels.size(); ++k) {
        pixels[k] = static_cast<std::uint8_t>(k * 41 + 7);
    }
    return pixels;
}

// The saved pixels, each row followed by the loaded row's padding as `loaded` holds it.
bool holds_image(const bytes& loaded, const bytes& saved) {
    for (std::int32_t row = 0; row < image_height; ++row) {
        if (!std::equal(saved.begin() + row * caller_stride,
                        saved.begin() + (row + 1) * caller_stride,
                        loaded.begin() + row * loaded_stride)) {
            return false;
        }
    }
    return true;
}

// What save_bmp writes for the test image, by save_bmp_mem.
bytes encoded_image(const bytes& pixels) {
    bytes out(4096);
    std::size_t size = 0;
    EXPECT_EQ(save_bmp_mem(out.data(), out.size(), &size, pixels.data(), image_width, image_height,
                           300, 24, caller_stride),
              0);
    out.resize(size);
    return out;
}

// What a saver writes into memory, by its memory form asked for the size first.
bytes encoded_by(const std::function<bmp_status(std::uint8_t*, std::size_t, std::size_t*)>& save) {
    std::size_t size = 0;
    EXPECT_EQ(save(nullptr, 0, &size), -4);
    bytes out(size);
    EXPECT_EQ(save(out.data(), out.size(), &size), 0);
    EXPECT_EQ(size, out.size());
    return out;
}

// A description for the caller's struct of this version, every byte set
// before the call so that a field left unwritten shows.
bmp_description fresh_description() {
    bmp_description description;
    std::memset(&description, 0x5A, sizeof description);
    description.size = sizeof description;
    return description;
}

// The whole file by its UTF-16 name, or nothing when it cannot be opened.
bytes read_wide_file(const std::wstring& name) {
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    bytes content(1 << 16);
    DWORD got = 0;
    ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &got, nullptr);
    CloseHandle(file);
    content.resize(got);
    return content;
}

// The names in a folder, "." and ".." left out.
std::vector<std::wstring> names_in(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(name);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

class WideNames : public ::testing::Test {
protected:
    ~WideNames() override {
        // Folders too deep for scratch_dir's removal go first, deepest first.
        for (auto level = deep_folders_.rbegin(); level != deep_folders_.rend(); ++level) {
            for (const std::wstring& name : names_in(*level)) {
                DeleteFileW((*level + L"\\" + name).c_str());
            }
            RemoveDirectoryW(level->c_str());
        }
    }

    std::wstring folder() const {
        return std::filesystem::path(dir.path("")).parent_path().wstring();
    }
    std::wstring in_folder(const std::wstring& name) const { return folder() + L"\\" + name; }

    // "\\?\" and a path of nested folders with Greek names, created on the
    // way, longer than MAX_PATH before the file name is added.
    std::wstring deep_path(const std::wstring& name) {
        std::wstring path = L"\\\\?\\" + folder();
        while (path.size() <= MAX_PATH) {
            path += L"\\";
            path += deep_folder;
            EXPECT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << GetLastError();
            deep_folders_.push_back(path);
        }
        return path + L"\\" + name;
    }

    // Each kind of name the UTF-16 entry points must reach unchanged.
    struct name_case {
        const char* what;
        std::function<std::wstring()> path;
    };
    std::vector<name_case> name_cases() {
        return {
            {"Greek and Chinese", [this] { return in_folder(greek_and_chinese); }},
            {"a character outside the Basic Multilingual Plane (a surrogate pair)",
             [this] { return in_folder(beyond_the_plane); }},
            {"past MAX_PATH through \\\\?\\", [this] { return deep_path(greek_and_chinese); }},
        };
    }

    // Nothing was created beside the files of name_cases().
    void expect_only_the_named_files() const {
        std::vector<std::wstring> expected{greek_and_chinese, beyond_the_plane, deep_folder};
        std::vector<std::wstring> found = names_in(folder());
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected);
    }

    scratch_dir dir;

private:
    std::vector<std::wstring> deep_folders_;
};

// Saved, queried and loaded under each name, by the classic functions and by
// the converting ones (saving BGR replaces the file with the same bytes); the
// file holds what save_bmp writes and is found under that very name, so no
// lossy conversion happened on the way to the file system.
TEST_F(WideNames, ReachTheFileSystemUnchanged) {
    const bytes pixels = test_image();
    const bytes encoded = encoded_image(pixels);
    for (const name_case& c : name_cases()) {
        SCOPED_TRACE(c.what);
        const std::wstring path = c.path();
        const wchar_t* name = path.c_str();

        // Either saver writes what save_bmp writes; either header query describes it.
        const std::function<bmp_status()> savers[] = {
            [&] {
                return save_bmpW(name, pixels.data(), image_width, image_height, 300, 24,
                                 caller_stride);
            },
            [&] {
                return save_BMP_imageW(name, pixels.data(), image_width, image_height, 300,
                                       BMP_LAYOUT_BGR, 0);
            },
        };
        for (const auto& save : savers) {
            SetLastError(ERROR_INVALID_HANDLE);
            ASSERT_EQ(save(), 0);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
            EXPECT_EQ(read_wide_file(path), encoded);
        }
        bmp_info info{}, image_info{};
        ASSERT_EQ(read_BMP_headerW(name, &info), 0);
        ASSERT_EQ(read_BMP_image_headerW(name, &image_info), 0);
        for (const bmp_info& described : {info, image_info}) {
            EXPECT_EQ(described.width, image_width);
            EXPECT_EQ(described.height, image_height);
            EXPECT_EQ(described.bits_per_pixel, 24);
            EXPECT_EQ(described.resolution, 299);
        }
        ASSERT_EQ(bmp_buffer_size(&info), loaded_size);

        bytes loaded(loaded_size + 8, untouched);
        std::int32_t width = 0, height = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ(read_BMP_file_boundedW(name, loaded.data(), loaded_size - 1, &width, &height),
                  -4);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(width, image_width);
        EXPECT_EQ(height, image_height);
        EXPECT_EQ(loaded, bytes(loaded_size + 8, untouched));

        EXPECT_EQ(read_BMP_file_boundedW(name, loaded.data(), loaded_size, &width, &height), 0);
        EXPECT_TRUE(holds_image(loaded, pixels));
        EXPECT_EQ(loaded[loaded_size], untouched);

        bytes loaded_again(loaded_size, untouched);
        width = height = 0;
        EXPECT_EQ(read_BMP_fileW(name, loaded_again.data(), &width, &height), 0);
        EXPECT_EQ(width, image_width);
        EXPECT_EQ(height, image_height);
        EXPECT_TRUE(std::equal(loaded_again.begin(), loaded_again.end(), loaded.begin()));

        width = height = 0;
        EXPECT_EQ(read_BMP_imageW(name, nullptr, 0, &width, &height, BMP_LAYOUT_BGR, 0), -4);
        EXPECT_EQ(width, image_width);
        EXPECT_EQ(height, image_height);
        bytes image(pixels.size() + 8, untouched);
        EXPECT_EQ(
            read_BMP_imageW(name, image.data(), pixels.size(), &width, &height, BMP_LAYOUT_BGR, 0),
            0);
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), image.begin()));
        EXPECT_EQ(image[pixels.size()], untouched);
    }
    expect_only_the_named_files();
}

// The palette and 16-bit savers under each name: save_BMP_image16W, then
// save_BMP_indexedW (a smaller file, which replaces the first whole), write
// the bytes of their memory forms and clear the last error;
// read_BMP_descriptionW describes the file as read_BMP_description_mem
// describes those bytes, keeping the last error; read_BMP_imageW gives back
// what read_BMP_image_mem gives, the indices themselves for the palette file.
TEST_F(WideNames, PaletteAndSixteenBitFilesReachTheFileSystemUnchanged) {
    struct saved_kind {
        const char* what;
        std::function<bmp_status(const wchar_t*)> save;
        bytes encoded;
        std::int32_t bits, compression, layout;
    };
    const bytes pixels = test_image();
    const saved_kind kinds[] = {
        {"save_BMP_image16W",
         [&](const wchar_t* name) {
             return save_BMP_image16W(name, pixels.data(), image_width, image_height, 300,
                                      BMP_LAYOUT_BGR, 0, BMP_SAVE_565);
         },
         encoded_by([&](std::uint8_t* out, std::size_t capacity, std::size_t* size) {
             return save_BMP_image16_mem(out, capacity, size, pixels.data(), image_width,
                                         image_height, 300, BMP_LAYOUT_BGR, 0, BMP_SAVE_565);
         }),
         16, 3 /* BI_BITFIELDS */, BMP_LAYOUT_BGR},
        {"save_BMP_indexedW",
         [&](const wchar_t* name) {
             return save_BMP_indexedW(name, test_indices.data(), image_width, image_height, 300, 0,
                                      test_palette.data(), palette_entries, index_bits,
                                      BMP_COMPRESSION_RLE);
         },
         encoded_by([&](std::uint8_t* out, std::size_t capacity, std::size_t* size) {
             return save_BMP_indexed_mem(out, capacity, size, test_indices.data(), image_width,
                                         image_height, 300, 0, test_palette.data(), palette_entries,
                                         index_bits, BMP_COMPRESSION_RLE);
         }),
         index_bits, 2 /* BI_RLE4 */, BMP_LAYOUT_INDEX},
    };
    ASSERT_GT(kinds[0].encoded.size(), kinds[1].encoded.size());
    for (const name_case& c : name_cases()) {
        SCOPED_TRACE(c.what);
        const std::wstring path = c.path();
        const wchar_t* name = path.c_str();
        for (const saved_kind& kind : kinds) {
            SCOPED_TRACE(kind.what);
            SetLastError(ERROR_INVALID_HANDLE);
            ASSERT_EQ(kind.save(name), 0);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
            EXPECT_EQ(read_wide_file(path), kind.encoded);

            bmp_description from_name = fresh_description();
            bmp_description from_bytes = fresh_description();
            SetLastError(ERROR_INVALID_HANDLE);
            ASSERT_EQ(read_BMP_descriptionW(name, &from_name), 0);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
            ASSERT_EQ(
                read_BMP_description_mem(kind.encoded.data(), kind.encoded.size(), &from_bytes), 0);
            EXPECT_EQ(std::memcmp(&from_name, &from_bytes, sizeof from_name), 0);
            EXPECT_EQ(from_name.width, image_width);
            EXPECT_EQ(from_name.bits_per_pixel, kind.bits);
            EXPECT_EQ(from_name.compression, kind.compression);

            const std::size_t image_size =
                bmp_image_size(image_width, image_height, kind.layout, 0);
            bytes expected(image_size, untouched), loaded(image_size + 8, untouched);
            std::int32_t width = 0, height = 0;
            ASSERT_EQ(read_BMP_image_mem(kind.encoded.data(), kind.encoded.size(), expected.data(),
                                         image_size, &width, &height, kind.layout, 0),
                      0);
            if (kind.layout == BMP_LAYOUT_INDEX) {
                EXPECT_EQ(expected, test_indices);
            }
            width = height = 0;
            EXPECT_EQ(
                read_BMP_imageW(name, loaded.data(), image_size, &width, &height, kind.layout, 0),
                0);
            EXPECT_EQ(width, image_width);
            EXPECT_EQ(height, image_height);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), loaded.begin()));
            EXPECT_EQ(loaded[image_size], untouched);
        }
    }
    expect_only_the_named_files();
}

// The byte-string entry points take names in the ANSI code page. A name it
// cannot hold, converted as a careful caller converts it (no best-fit
// look-alikes), has '?' for what is missing, which no file name contains: the
// readers report a file that cannot be opened (the converting ones and the
// description silently), the savers create nothing, and the file of that name saved through
// save_bmpW is neither opened nor replaced.
TEST_F(WideNames, ANameTheCodePageCannotHoldFailsThroughTheByteStringEntryPoints) {
    BOOL lossy = FALSE;
    char ansi_name[MAX_PATH] = {};
    const std::wstring wide_path = in_folder(greek_and_chinese);
    ASSERT_GT(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide_path.c_str(), -1, ansi_name,
                                  sizeof ansi_name, nullptr, &lossy),
              0);
    if (!lossy) {
        GTEST_SKIP() << "code page " << GetACP() << " holds the name";
    }
    const bytes pixels = test_image();
    ASSERT_EQ(save_bmpW(wide_path.c_str(), pixels.data(), image_width, image_height, 300, 24,
                        caller_stride),
              0);
    const bytes saved = read_wide_file(wide_path);

    bmp_info info{};
    bytes loaded(loaded_size, untouched);
    std::int32_t width = -5, height = -5;
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_BMP_header(ansi_name, &info), -1);
    EXPECT_EQ(read_BMP_file(ansi_name, loaded.data(), &width, &height), -1);
    EXPECT_EQ(read_BMP_file_bounded(ansi_name, loaded.data(), loaded.size(), &width, &height), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), open_failed + open_failed + open_failed);
    EXPECT_EQ(width, -5);
    EXPECT_EQ(height, -5);

    const bytes other_pixels(pixels.size(), 0x11);
    testing::internal::CaptureStdout();
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(
        save_bmp(ansi_name, other_pixels.data(), image_width, image_height, 72, 24, caller_stride),
        -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    EXPECT_EQ(read_BMP_image_header(ansi_name, &info), -1);
    EXPECT_EQ(
        read_BMP_image(ansi_name, loaded.data(), loaded.size(), &width, &height, BMP_LAYOUT_BGR, 0),
        -1);
    EXPECT_EQ(width, -5);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(save_BMP_image(ansi_name, other_pixels.data(), image_width, image_height, 72,
                             BMP_LAYOUT_BGR, 0),
              -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    bmp_description description = fresh_description();
    const bmp_description before = description;
    EXPECT_EQ(read_BMP_description(ansi_name, &description), -1);
    EXPECT_EQ(std::memcmp(&description, &before, sizeof description), 0);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(
        save_BMP_indexed(ansi_name, test_indices.data(), image_width, image_height, 72, 0,
                         test_palette.data(), palette_entries, index_bits, BMP_COMPRESSION_RLE),
        -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(save_BMP_image16(ansi_name, other_pixels.data(), image_width, image_height, 72,
                               BMP_LAYOUT_BGR, 0, BMP_SAVE_555),
              -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(names_in(folder()), std::vector<std::wstring>{greek_and_chinese});
    EXPECT_EQ(read_wide_file(wide_path), saved);
}

// A null name cannot be opened, as a null byte string cannot: the readers
// return -1 (the classic ones with the open's message; the description
// leaves the struct and the last error as they were), the savers -1 with
// the code of an invalid parameter and no file anywhere (not even in the
// current folder).
TEST_F(WideNames, ANullNameIsANullNameInEitherForm) {
    struct reader_case {
        const char* what;
        std::function<bmp_status(bmp_info*, std::uint8_t*, std::int32_t*, std::int32_t*)> read;
        std::string printed;
    };
    const reader_case readers[] = {
        {"read_BMP_header",
         [](bmp_info* i, std::uint8_t*, std::int32_t*, std::int32_t*) {
             return read_BMP_header(nullptr, i);
         },
         open_failed},
        {"read_BMP_headerW",
         [](bmp_info* i, std::uint8_t*, std::int32_t*, std::int32_t*) {
             return read_BMP_headerW(nullptr, i);
         },
         open_failed},
        {"read_BMP_file",
         [](bmp_info*, std::uint8_t* p, std::int32_t* w, std::int32_t* h) {
             return read_BMP_file(nullptr, p, w, h);
         },
         open_failed},
        {"read_BMP_fileW",
         [](bmp_info*, std::uint8_t* p, std::int32_t* w, std::int32_t* h) {
             return read_BMP_fileW(nullptr, p, w, h);
         },
         open_failed},
        {"read_BMP_file_bounded",
         [](bmp_info*, std::uint8_t* p, std::int32_t* w, std::int32_t* h) {
             return read_BMP_file_bounded(nullptr, p, loaded_size, w, h);
         },
         open_failed},
        {"read_BMP_file_boundedW",
         [](bmp_info*, std::uint8_t* p, std::int32_t* w, std::int32_t* h) {
             return read_BMP_file_boundedW(nullptr, p, loaded_size, w, h);
         },
         open_failed},
        {"read_BMP_image_header",
         [](bmp_info* i, std::uint8_t*, std::int32_t*, std::int32_t*) {
             return read_BMP_image_header(nullptr, i);
         },
         ""},
        {"read_BMP_image_headerW",
         [](bmp_info* i, std::uint8_t*, std::int32_t*, std::int32_t*) {
             return read_BMP_image_headerW(nullptr, i);
         },
         ""},
        {"read_BMP_image",
         [](bmp_info*, std::uint8_t* p, std::int32_t* w, std::int32_t* h) {
             return read_BMP_image(nullptr, p, loaded_size, w, h, BMP_LAYOUT_BGR, 0);
         },
         ""},
        {"read_BMP_imageW",
         [](bmp_info*, std::uint8_t* p, std::int32_t* w, std::int32_t* h) {
             return read_BMP_imageW(nullptr, p, loaded_size, w, h, BMP_LAYOUT_BGR, 0);
         },
         ""},
    };
    for (const reader_case& c : readers) {
        SCOPED_TRACE(c.what);
        bmp_info info{7, 7, 7, 7, 7};
        bytes loaded(loaded_size, untouched);
        std::int32_t width = -5, height = -5;
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.read(&info, loaded.data(), &width, &height), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(info.width, 7);
        EXPECT_EQ(width, -5);
        EXPECT_EQ(height, -5);
        EXPECT_EQ(loaded, bytes(loaded_size, untouched));
    }
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "read_BMP_descriptionW" : "read_BMP_description");
        bmp_description description = fresh_description();
        const bmp_description before = description;
        testing::internal::CaptureStdout();
        SetLastError(ERROR_INVALID_HANDLE);
        EXPECT_EQ(wide ? read_BMP_descriptionW(nullptr, &description)
                       : read_BMP_description(nullptr, &description),
                  -1);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(std::memcmp(&description, &before, sizeof description), 0);
    }

    const bytes pixels = test_image();
    wchar_t previous_folder[MAX_PATH] = {};
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous_folder), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(folder().c_str()));
    struct saver_case {
        const char* what;
        std::function<bmp_status()> save;
    };
    const saver_case savers[] = {
        {"save_bmp",
         [&] {
             return save_bmp(nullptr, pixels.data(), image_width, image_height, 72, 24,
                             caller_stride);
         }},
        {"save_bmpW",
         [&] {
             return save_bmpW(nullptr, pixels.data(), image_width, image_height, 72, 24,
                              caller_stride);
         }},
        {"save_BMP_image",
         [&] {
             return save_BMP_image(nullptr, pixels.data(), image_width, image_height, 72,
                                   BMP_LAYOUT_BGR, 0);
         }},
        {"save_BMP_imageW",
         [&] {
             return save_BMP_imageW(nullptr, pixels.data(), image_width, image_height, 72,
                                    BMP_LAYOUT_BGR, 0);
         }},
        {"save_BMP_indexed",
         [&] {
             return save_BMP_indexed(nullptr, test_indices.data(), image_width, image_height, 72, 0,
                                     test_palette.data(), palette_entries, index_bits,
                                     BMP_COMPRESSION_RLE);
         }},
        {"save_BMP_indexedW",
         [&] {
             return save_BMP_indexedW(nullptr, test_indices.data(), image_width, image_height, 72,
                                      0, test_palette.data(), palette_entries, index_bits,
                                      BMP_COMPRESSION_RLE);
         }},
        {"save_BMP_image16",
         [&] {
             return save_BMP_image16(nullptr, pixels.data(), image_width, image_height, 72,
                                     BMP_LAYOUT_BGR, 0, BMP_SAVE_565);
         }},
        {"save_BMP_image16W",
         [&] {
             return save_BMP_image16W(nullptr, pixels.data(), image_width, image_height, 72,
                                      BMP_LAYOUT_BGR, 0, BMP_SAVE_565);
         }},
    };
    for (const saver_case& c : savers) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.save(), -1);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(names_in(folder()), std::vector<std::wstring>{});
    }
    SetCurrentDirectoryW(previous_folder);
}

// Every UTF-16 saver keeps the savers' last-error rule: 0 after a success
// (checked by the tests above), the failing open's code after a failure.
TEST_F(WideNames, TheUtf16SaversLeaveTheCodeOfAFailedOpen) {
    const std::uint8_t pixel[3] = {1, 2, 3};
    const std::uint8_t index = 1;
    const std::wstring in_missing_folder = in_folder(L"\u56fe\\\u50cf.bmp");
    const wchar_t* name = in_missing_folder.c_str();
    struct saver_case {
        const char* what;
        std::function<bmp_status()> save;
    };
    const saver_case savers[] = {
        {"save_bmpW", [&] { return save_bmpW(name, pixel, 1, 1, 72, 24, 3); }},
        {"save_BMP_imageW",
         [&] { return save_BMP_imageW(name, pixel, 1, 1, 72, BMP_LAYOUT_BGR, 0); }},
        {"save_BMP_indexedW",
         [&] {
             return save_BMP_indexedW(name, &index, 1, 1, 72, 0, test_palette.data(),
                                      palette_entries, index_bits, BMP_COMPRESSION_NONE);
         }},
        {"save_BMP_image16W",
         [&] { return save_BMP_image16W(name, pixel, 1, 1, 72, BMP_LAYOUT_BGR, 0, BMP_SAVE_555); }},
    };
    for (const saver_case& c : savers) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.save(), -1);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(names_in(folder()), std::vector<std::wstring>{});
    }
}

}  // namespace
}  // namespace tavbmp::test
