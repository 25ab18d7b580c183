// Every file of the public BMP Suite corpus, when it is present beside the
// repository: the outcome expected of each reader, and no write outside the
// caller's buffer. Loaded pixels are compared with stb_image where it decodes
// the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "support/bmp_builder.h"
#include "support/scratch_dir.h"
#include "tavbmp.h"

#ifdef TAVBMP_HAVE_STB_IMAGE
#include "stb/stb_image.h"
#endif

namespace tavbmp::test {
namespace {

namespace fs = std::filesystem;

// Each value fixes what check_file expects of both readers for one file: the two statuses, the
// printed message, and whether width, height and pixels were written.
enum class outcome {
    load,        // header 0, loader 0 with the pixels
    untouched,   // header 0, loader 0 with width and height set and no pixel written
    compressed,  // both -3 silently; the loader sets width and height
    old_header,  // both -3 silently; the loader sets nothing
    too_large,   // header 0, loader -3 silently before any row
    cut_short,   // header 0, loader -2 with the read message
};

// Files not listed here must be compressed (checked from their bytes).
const std::map<std::string, outcome>& expected_outcomes() {
    // Keys are the folder, a slash and the file name without its extension, as the test at the end
    // builds them. A key spelt otherwise is not found, and its file is then taken for a compressed
    // one.
    static const std::map<std::string, outcome> table = {
        {"g/pal1", outcome::load}, {"g/pal1bg", outcome::load}, {"g/pal1wb", outcome::load},
        {"g/pal4", outcome::load}, {"g/pal4gs", outcome::load}, {"g/pal8", outcome::load},
        {"g/pal8-0", outcome::load}, {"g/pal8gs", outcome::load}, {"g/pal8nonsquare", outcome::load},
        {"g/pal8w124", outcome::load}, {"g/pal8w125", outcome::load}, {"g/pal8w126", outcome::load},
        {"g/rgb24", outcome::load}, {"g/pal8v4", outcome::load}, {"g/pal8v5", outcome::load},
        {"g/rgb24pal", outcome::load}, {"q/pal8offs", outcome::load}, {"q/pal8os2v2", outcome::load},
        {"q/pal8os2v2-sz", outcome::load}, {"q/pal8os2v2-40sz", outcome::load},
        {"q/pal8oversizepal", outcome::load}, {"q/rgb24largepal", outcome::load}, {"q/pal1p1", outcome::load},
        {"b/badbitssize", outcome::load}, {"b/badfilesize", outcome::load}, {"b/badplanes", outcome::load},
        {"b/badheadersize", outcome::load}, {"b/baddens1", outcome::load}, {"b/baddens2", outcome::load},
        {"b/badpalettesize", outcome::load}, {"b/pal8badindex", outcome::load},
        {"g/pal8topdown", outcome::untouched}, {"g/rgb16", outcome::untouched}, {"g/rgb32", outcome::untouched},
        {"q/rgb16faketrns", outcome::untouched}, {"q/rgb32fakealpha", outcome::untouched},
        {"q/pal2", outcome::untouched}, {"q/pal2color", outcome::untouched}, {"q/rgba64", outcome::untouched},
        {"b/badbitcount", outcome::untouched},
        {"g/pal8os2", outcome::old_header}, {"q/pal8os2-hs", outcome::old_header},
        {"q/pal8os2-sz", outcome::old_header}, {"q/pal8os2sp", outcome::old_header},
        {"q/pal8os2v2-16", outcome::old_header},
        {"b/badwidth", outcome::too_large}, {"b/reallybig", outcome::too_large},
        {"b/shortfile", outcome::cut_short},
    };
    return table;
}

// Where the library's rule for a file and stb_image's differ, pixels are not compared:
// missing palette entries and indices past the palette are black here.
const std::set<std::string> not_compared = {"q/pal1p1", "b/pal8badindex", "b/badpalettesize",
                                            "b/badbitssize", "b/badplanes", "b/badheadersize"};

fs::path suite_root() { return fs::path(TAVBMP_BMPSUITE_DIR); }

// Reads the four bytes at offset 30, lowest first: 1, 0, 0, 0 gives 1. A file under 34 bytes gives
// 0, which check_file reports as not compressed.
std::uint32_t compression_of(const fs::path& file) {
    const bytes content = read_whole_file(file.string());
    return content.size() >= 34 ? static_cast<std::uint32_t>(content[30] | content[31] << 8 | content[32] << 16 |
                                                             content[33] << 24)
                                : 0;
}

struct load_result {
    bmp_status status = 0;
    std::string message;
    // -7 marks a value the loader never set; check_file relies on it to tell old_header from
    // compressed.
    std::int32_t width = -7, height = -7;
    bytes buffer;
    std::size_t buffer_size = 0;
};

constexpr std::uint8_t fill = 0xAA;
// An overrun shows only if it lands in these 64 bytes and changes one of them from the fill value.
constexpr std::size_t guard_bytes = 64;
constexpr std::int64_t largest_test_buffer = 64 << 20;

// Loads into a buffer of exactly the size the header says a caller needs.
load_result load(const std::string& file, const bmp_info& info) {
    load_result result;
    const std::int64_t w = info.width, h = info.height;
    // The row layout the loader writes: 1-bit rows end at a whole byte, the others hold 3 bytes a
    // pixel padded to a multiple of 4. A width of 127 takes 16 bytes in the first case and 384 in
    // the second. The 64-bit width keeps 3 * w from overflowing.
    const std::int64_t row = info.bits_per_pixel == 1 ? (w + 7) / 8 : 4 * ((3 * w + 3) / 4);
    // A negative height, or the -7 left where the header reader set nothing, gives a size of 0, so
    // the buffer is guard bytes alone and a write into it is noticed.
    const std::int64_t size = w < 0 || h <= 0 ? 0 : row * h;
    // Past 64 MiB no pixel memory is set aside. A file expected to be refused for its size must be
    // refused before any row is written, and the guard bytes check that.
    result.buffer_size = size > largest_test_buffer ? 0 : static_cast<std::size_t>(size);
    result.buffer.assign(result.buffer_size + guard_bytes, fill);
    // The capture has to enclose the call, since the loader's message goes to standard output and
    // is compared as text later.
    testing::internal::CaptureStdout();
    result.status = read_BMP_file(file.c_str(), result.buffer.data(), &result.width, &result.height);
    result.message = testing::internal::GetCapturedStdout();
    return result;
}

bool untouched(const bytes& buffer) {
    return std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == fill; });
}

#ifdef TAVBMP_HAVE_STB_IMAGE
// Compares with stb_image's RGB rendering: BGR pixels byte for byte; 1-bit
// pixels through the one colour each bit value stands for.
void compare_with_stb(const std::string& name, const std::string& file, const bmp_info& info,
                      const load_result& loaded) {
    int w = 0, h = 0, channels = 0;
    // The last argument asks for 3 channels whatever the file holds, so the reference has 3 * w
    // bytes a row, top row first and without padding.
    stbi_uc* reference = stbi_load(file.c_str(), &w, &h, &channels, 3);
    if (reference == nullptr) {
        return;  // stb_image does not read this one
    }
    ASSERT_EQ(w, info.width) << name;
    ASSERT_EQ(h, info.height) << name;
    std::map<int, int> colour_of_bit;
    // Must agree with the row size in load(), or every row after the first is compared at the
    // wrong place.
    const std::int64_t row = info.bits_per_pixel == 1 ? (w + 7) / 8 : 4 * ((3 * std::int64_t{w} + 3) / 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const stbi_uc* rgb = reference + 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                                  static_cast<std::size_t>(x));
            const std::uint8_t* ours = loaded.buffer.data() + y * row;
            if (info.bits_per_pixel == 1) {
                // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
                const int bit = (ours[x / 8] >> (7 - x % 8)) & 1;
                const int colour = rgb[0] << 16 | rgb[1] << 8 | rgb[2];
                // The first pixel with a bit value records its colour; emplace leaves that entry
                // alone afterwards, so each later pixel with the same bit must match it.
                const auto [it, fresh] = colour_of_bit.emplace(bit, colour);
                ASSERT_EQ(it->second, colour) << name << " at " << x << "," << y;
            } else {
                ASSERT_EQ(ours[3 * x], rgb[2]) << name << " blue at " << x << "," << y;
                ASSERT_EQ(ours[3 * x + 1], rgb[1]) << name << " green at " << x << "," << y;
                ASSERT_EQ(ours[3 * x + 2], rgb[0]) << name << " red at " << x << "," << y;
            }
        }
    }
    // The counts come first because operator[] would add a missing bit value with colour 0.
    if (colour_of_bit.count(1) != 0 && colour_of_bit.count(0) != 0) {
        EXPECT_NE(colour_of_bit[0], colour_of_bit[1]) << name;
    }
    if (name == "g/pal1" || name == "g/pal1wb") {
        EXPECT_EQ(colour_of_bit[1], 0) << name << ": 1 must be black";
    }
    stbi_image_free(reference);
}
#endif

void check_file(const std::string& name, const fs::path& path) {
    const auto known = expected_outcomes().find(name);
    const outcome want = known != expected_outcomes().end() ? known->second : outcome::compressed;
    // An unlisted file must prove to be compressed, so a new uncompressed one fails here until it
    // is given an entry. The assertion leaves only this function, and the remaining files are
    // still checked.
    if (known == expected_outcomes().end()) {
        ASSERT_NE(compression_of(path), 0u) << name << " is not in the table and not compressed";
    }
    const std::string file = path.string();
    const bool header_refused = want == outcome::compressed || want == outcome::old_header;

    bmp_info info{-7, -7, -7, -7, -7};
    testing::internal::CaptureStdout();
    const bmp_status header_status = read_BMP_header(file.c_str(), &info);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << name;
    EXPECT_EQ(header_status, header_refused ? -3 : 0) << name;

    const load_result loaded = load(file, info);
    // Checked for every outcome, successful loads included, because the whole-buffer checks below
    // do not apply to all of them.
    const bytes guard(loaded.buffer.begin() + static_cast<std::ptrdiff_t>(loaded.buffer_size), loaded.buffer.end());
    EXPECT_TRUE(untouched(guard)) << name << ": written past the caller's buffer";
    switch (want) {
        case outcome::load:
            EXPECT_EQ(loaded.status, 0) << name;
            EXPECT_EQ(loaded.message, "") << name;
            EXPECT_FALSE(untouched(loaded.buffer)) << name;
#ifdef TAVBMP_HAVE_STB_IMAGE
            if (not_compared.count(name) == 0) {
                compare_with_stb(name, file, info, loaded);
            }
#endif
            break;
        case outcome::untouched:
        case outcome::too_large:
            // The two outcomes differ in status alone: both set width and height to the header's
            // values and leave the buffer as it was.
            EXPECT_EQ(loaded.status, want == outcome::untouched ? 0 : -3) << name;
            EXPECT_EQ(loaded.message, "") << name;
            EXPECT_EQ(loaded.width, info.width) << name;
            EXPECT_EQ(loaded.height, info.height) << name;
            EXPECT_TRUE(untouched(loaded.buffer)) << name;
            break;
        case outcome::compressed:
        case outcome::old_header:
            EXPECT_EQ(loaded.status, -3) << name;
            EXPECT_EQ(loaded.message, "") << name;
            // Compares two truths: the width is still -7 exactly when an old header is expected,
            // so a compressed file must have had its width set.
            EXPECT_EQ(loaded.width == -7, want == outcome::old_header) << name;
            EXPECT_TRUE(untouched(loaded.buffer)) << name;
            break;
        case outcome::cut_short:
            EXPECT_EQ(loaded.status, -2) << name;
            // Rows read before the file ended may already be in the buffer, so only the status and
            // the exact message are checked.
            EXPECT_EQ(loaded.message, "ERROR: ReadFile () failed..\n") << name;
            break;
    }
}

TEST(BmpSuite, EveryFileHasItsExpectedOutcome) {
    // Without the corpus the test is skipped, not passed, so a run shows that nothing was checked.
    if (!fs::is_directory(suite_root())) {
        GTEST_SKIP() << "BMP Suite not found at " << suite_root() << "; these files are not checked";
    }
    std::size_t checked = 0;
    for (const char* folder : {"g", "q", "b"}) {
        for (const auto& entry : fs::directory_iterator(suite_root() / folder)) {
            if (entry.path().extension() != ".bmp") {
                continue;
            }
            check_file(std::string(folder) + "/" + entry.path().stem().string(), entry.path());
            ++checked;
        }
    }
    // Catches a corpus with files missing, which the loop alone would pass over: there must be at
    // least as many files as table entries.
    EXPECT_GE(checked, expected_outcomes().size());
}

}  // namespace
}  // namespace tavbmp::test
