// read_BMP_image and read_BMP_image_mem over both corpora beside the
// repository, in every layout: the two forms give the same status, cells and
// buffer, silently, with the last-error code kept and nothing written past
// the image; RGBA matches a second opinion (BMP Suite's reference renderings,
// else Pillow where it is right); every other layout is RGBA rearranged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/corpora.h"
#include "support/image_calls.h"
#include "support/rgba_oracles.h"

namespace tavbmp::test {
namespace {

namespace fs = std::filesystem;

// Images past this many RGBA bytes are only asked for their size: the
// corpora's hostile headers claim gigabytes.
constexpr std::size_t largest_test_image = std::size_t{64} << 20;

// What read_BMP_image makes of a file, once both forms agreed in every layout.
struct decoded_image {
    bmp_status status = 0;
    std::int32_t width = unset_cell;
    std::int32_t height = unset_cell;
    bytes rgba;              // tight rows, when pixels were placed (0 or -2)
    bool too_large = false;  // only the size query ran
};

void expect_same_call(const image_call& from_file, const image_call& from_memory,
                      const std::string& what) {
    EXPECT_EQ(from_memory.status, from_file.status) << what;
    EXPECT_EQ(from_memory.width, from_file.width) << what;
    EXPECT_EQ(from_memory.height, from_file.height) << what;
    EXPECT_TRUE(from_memory.buffer == from_file.buffer) << what << ": the buffers differ";
    for (const image_call* call : {&from_file, &from_memory}) {
        EXPECT_EQ(call->printed, "") << what;
        EXPECT_TRUE(call->last_error_kept) << what;
    }
}

bool guard_untouched(const image_call& call, std::size_t capacity) {
    for (std::size_t k = capacity; k < call.buffer.size(); ++k) {
        if (call.buffer[k] != buffer_fill) {
            return false;
        }
    }
    return true;
}

// RGBA first: the other layouts are checked against it.
constexpr std::int32_t layouts_rgba_first[] = {BMP_LAYOUT_RGBA, BMP_LAYOUT_BGRA, BMP_LAYOUT_RGB,
                                               BMP_LAYOUT_BGR, BMP_LAYOUT_GRAY};

decoded_image decode_in_every_layout(const corpus_file& file) {
    const bytes content = read_whole_file(file.path.string());
    const std::string path = file.path.string();
    decoded_image decoded;
    const image_request ask{0, BMP_LAYOUT_RGBA, 0, true};
    const image_call asked = read_image_memory(content.data(), content.size(), ask);
    expect_same_call(read_image_file(path, ask), asked, file.name + ", asking its size");
    decoded.status = asked.status;
    decoded.width = asked.width;
    decoded.height = asked.height;
    if (asked.status != BMP_ERR_CAPACITY) {
        return decoded;  // refused, or an image with no pixels
    }
    if (bmp_image_size(asked.width, asked.height, BMP_LAYOUT_RGBA, 0) > largest_test_image) {
        decoded.too_large = true;
        return decoded;
    }
    for (const std::int32_t layout : layouts_rgba_first) {
        const std::string what = file.name + " in " + layout_name(layout);
        const std::size_t capacity = bmp_image_size(asked.width, asked.height, layout, 0);
        const image_call from_memory =
            read_image_memory(content.data(), content.size(), {capacity, layout});
        expect_same_call(read_image_file(path, {capacity, layout}), from_memory, what);
        EXPECT_TRUE(guard_untouched(from_memory, capacity)) << what << ": written past the image";
        EXPECT_EQ(from_memory.width, asked.width) << what;
        EXPECT_EQ(from_memory.height, asked.height) << what;
        const bool placed = from_memory.status == BMP_OK || from_memory.status == BMP_ERR_READ;
        if (layout == BMP_LAYOUT_RGBA) {
            decoded.status = from_memory.status;
            if (placed) {
                decoded.rgba =
                    pixel_bytes_of(from_memory.buffer, asked.width, asked.height, layout);
            }
            continue;
        }
        EXPECT_EQ(from_memory.status, decoded.status) << what << ": not the status of RGBA";
        if (placed && from_memory.status == decoded.status) {
            EXPECT_TRUE(pixel_bytes_of(from_memory.buffer, asked.width, asked.height, layout) ==
                        rgba_to_layout(decoded.rgba, layout))
                << what << ": not the RGBA pixels rearranged";
        }
    }
    return decoded;
}

// How our RGBA is held against a second opinion.
struct comparison {
    int colour_tolerance = 0;       // per colour channel
    bool alpha_compared = true;     // else colours only
    bool only_ours_opaque = false;  // pixels we decode as undefined are not compared
};

// Where the other image is transparent ours must be too (the colour of a
// transparent pixel is its own choice); elsewhere the bytes agree. The first
// difference, or "".
std::string compare_rgba(const decoded_image& ours, const rgba_image& theirs,
                         const comparison& rule) {
    if (theirs.width != ours.width || theirs.height != ours.height) {
        return "the other is " + std::to_string(theirs.width) + " x " +
               std::to_string(theirs.height);
    }
    for (std::size_t i = 0; i < ours.rgba.size(); i += 4) {
        const std::uint8_t* mine = &ours.rgba[i];
        const std::uint8_t* other = &theirs.rgba[i];
        if (rule.only_ours_opaque && mine[3] != 255) {
            continue;
        }
        bool same = true;
        if (rule.alpha_compared && other[3] == 0) {
            same = mine[3] == 0;
        } else {
            for (int c = 0; c < 3; ++c) {
                same = same && std::abs(mine[c] - other[c]) <= rule.colour_tolerance;
            }
            same = same && (!rule.alpha_compared || mine[3] == other[3]);
        }
        if (!same) {
            const std::size_t pixel = i / 4;
            const auto show = [](const std::uint8_t* p) {
                return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " +
                       std::to_string(p[2]) + ", " + std::to_string(p[3]) + ")";
            };
            return "pixel " + std::to_string(pixel % static_cast<std::size_t>(ours.width)) + ", " +
                   std::to_string(pixel / static_cast<std::size_t>(ours.width)) + " is " +
                   show(mine) + ", the other " + show(other);
        }
    }
    return "";
}

// ---------------------------------------------------------------- BMP Suite

// Each file of g/ and q/ and the rendering it must match. The "-b"
// renderings show run-length coded files in BGR (pixels the codes skip are
// black); the "-0" ones paint them with palette entry 0, which this library
// does not do. fakealpha.png and rgb16faketrns.png guess alpha from bits that
// are not alpha: what a reader must not do.
struct suite_case {
    const char* file;
    const char* reference;                  // nullptr: the file is refused (-3)
    const char* bgr_reference = nullptr;    // the same image in BGR
    const char* wrong_reference = nullptr;  // what guessing alpha gives
    int colour_tolerance = 0;
};

// rgb24rle24 holds a reduced-colour image that no rendering shows and no peer
// decodes: it must decode; what its codes mean, the built RLE24 fixtures check.
constexpr const char* no_rendering = "";

const suite_case suite_cases[] = {
    {"g/pal1", "pal1"},
    {"g/pal1bg", "pal1bg"},
    {"g/pal1wb", "pal1"},
    {"g/pal4", "pal4"},
    {"g/pal4gs", "pal4gs"},
    {"g/pal4rle", "pal4"},
    {"g/pal8-0", "pal8"},
    {"g/pal8", "pal8"},
    {"g/pal8gs", "pal8gs"},
    {"g/pal8nonsquare", "pal8nonsquare-e"},
    {"g/pal8os2", "pal8"},
    {"g/pal8rle", "pal8"},
    {"g/pal8topdown", "pal8"},
    {"g/pal8v4", "pal8"},
    {"g/pal8v5", "pal8"},
    {"g/pal8w124", "pal8w124"},
    {"g/pal8w125", "pal8w125"},
    {"g/pal8w126", "pal8w126"},
    {"g/rgb16-565", "rgb16-565"},
    {"g/rgb16-565pal", "rgb16-565"},
    {"g/rgb16", "rgb16"},
    {"g/rgb16bfdef", "rgb16"},
    {"g/rgb24", "rgb24"},
    {"g/rgb24pal", "rgb24"},
    {"g/rgb32", "rgb24"},
    {"g/rgb32bf", "rgb24"},
    {"g/rgb32bfdef", "rgb24"},
    {"q/pal1huffmsb", nullptr},
    {"q/pal1p1", "pal1p1"},
    {"q/pal2", "pal2"},
    {"q/pal2color", "pal2color"},
    {"q/pal4rlecut", "pal4rlecut", "pal4rlecut-b"},
    {"q/pal4rletrns", "pal4rletrns", "pal4rletrns-b"},
    {"q/pal8offs", "pal8"},
    {"q/pal8os2-hs", "pal8"},
    {"q/pal8os2-sz", "pal8"},
    {"q/pal8os2sp", "pal8"},
    {"q/pal8os2v2-16", "pal8"},
    {"q/pal8os2v2-40sz", "pal8"},
    {"q/pal8os2v2-sz", "pal8"},
    {"q/pal8os2v2", "pal8"},
    {"q/pal8oversizepal", "pal8"},
    {"q/pal8rlecut", "pal8rlecut", "pal8rlecut-b"},
    {"q/pal8rletrns", "pal8rletrns", "pal8rletrns-b"},
    {"q/rgb16-231", "rgb16-231"},
    {"q/rgb16-3103", "rgb16-3103"},
    {"q/rgb16faketrns", "rgb16", nullptr, "rgb16faketrns"},
    {"q/rgb24jpeg", nullptr},
    {"q/rgb24largepal", "rgb24"},
    {"q/rgb24png", nullptr},
    {"q/rgb24rle24", no_rendering},
    // Fields of 11, 11 and 10 bits made from rgb24's bytes without exact
    // rounding: scaled back, a few are 1 off.
    {"q/rgb32-111110", "rgb24", nullptr, nullptr, 1},
    {"q/rgb32-7187", "rgb32-7187"},
    {"q/rgb32-xbgr", "rgb24"},
    {"q/rgb32fakealpha", "rgb24", nullptr, "fakealpha"},
    {"q/rgb32h52", "rgb24"},
    {"q/rgba16-1924", "rgba16-1924"},
    {"q/rgba16-4444", "rgba16-4444"},
    {"q/rgba16-5551", "rgba16-5551"},
    {"q/rgba32-1", "rgba32"},
    {"q/rgba32-1010102", "rgba32-1010102"},
    {"q/rgba32-2", "rgba32"},
    {"q/rgba32-61754", "rgba32-61754"},
    {"q/rgba32-81284", "rgba32-81284"},
    {"q/rgba32abf", "rgba32"},
    {"q/rgba32h56", "rgba32"},
    {"q/rgba64", nullptr},
};

rgba_image reference_png(const char* name) {
    const fs::path path = bmpsuite_root() / "reference" / (std::string(name) + ".png");
    std::optional<rgba_image> image = load_png_rgba(path.string());
    EXPECT_TRUE(image.has_value()) << "cannot read " << path;
    return image.value_or(rgba_image{});
}

void check_against_references(const suite_case& c, const decoded_image& decoded) {
    const std::string name = c.file;
    if (c.reference == nullptr) {
        EXPECT_EQ(decoded.status, BMP_ERR_FORMAT) << name << ": a kind not decoded";
        return;
    }
    ASSERT_EQ(decoded.status, BMP_OK) << name;
    if (c.reference == no_rendering) {
        return;
    }
    EXPECT_EQ(compare_rgba(decoded, reference_png(c.reference), {c.colour_tolerance}), "")
        << name << " against " << c.reference << ".png";
    if (c.bgr_reference != nullptr) {
        EXPECT_EQ(compare_rgba(decoded, reference_png(c.bgr_reference), {0, false}), "")
            << name << " in BGR against " << c.bgr_reference << ".png";
    }
    if (c.wrong_reference != nullptr) {
        std::size_t not_opaque = 0;
        for (std::size_t i = 3; i < decoded.rgba.size(); i += 4) {
            not_opaque += decoded.rgba[i] != 255 ? 1 : 0;
        }
        EXPECT_EQ(not_opaque, 0u) << name << ": alpha guessed from bits that are not alpha";
        EXPECT_NE(compare_rgba(decoded, reference_png(c.wrong_reference), {}), "")
            << name << " looks like " << c.wrong_reference << ".png";
    }
}

TEST(ImageCorpus, BmpSuiteMatchesItsReferenceRenderings) {
    if (!fs::is_directory(bmpsuite_root())) {
        GTEST_SKIP() << "BMP Suite not found at " << bmpsuite_root() << "; its files are not read";
    }
    if (!png_decoder_available()) {
        GTEST_SKIP() << "built without stb_image (Debian package libstb-dev): the reference "
                        "renderings cannot be read";
    }
    std::map<std::string, const suite_case*> cases;
    for (const suite_case& c : suite_cases) {
        cases[c.file] = &c;
    }
    std::size_t compared = 0;
    for (const corpus_file& file : corpus_files(bmpsuite_root(), {"g", "q", "b"})) {
        if (file.path.extension() != ".bmp") {
            continue;
        }
        const decoded_image decoded = decode_in_every_layout(file);
        const std::string name = file.name.substr(0, file.name.size() - 4);
        if (name.rfind("b/", 0) == 0) {
            continue;  // bad files: any status, as long as both forms agree and stay in bounds
        }
        const auto known = cases.find(name);
        if (known == cases.end()) {
            ADD_FAILURE() << name << " has no row in suite_cases";
            continue;
        }
        check_against_references(*known->second, decoded);
        ++compared;
    }
    EXPECT_EQ(compared, std::size(suite_cases)) << "files of the table missing from the corpus";
}

// ------------------------------------------------------ Real-world files

// Where Pillow (9.4) and the library part ways on a file Pillow decodes, and
// why the library is right. Everything else Pillow decodes must decode
// alike, with these rules by kind: run-length coded files only where we
// decode a pixel as defined (Pillow paints the others with palette entry 0),
// and RLE4 not at all (Pillow drops the last pixel of odd absolute runs and
// reads on out of step); 16-bit files colours only (Pillow ignores alpha
// masks) and within 1 (it truncates 5- and 6-bit fields, v * 255 / 31).
enum class pillow_wrong { not_compared, not_a_bmp, cut_short };
struct pillow_exception {
    const char* file;
    pillow_wrong how;
    const char* reason;
};

const pillow_exception pillow_exceptions[] = {
    {"bmp-js/test/bit8_RLE.bmp", pillow_wrong::not_compared,
     "RLE8 with deltas: Pillow reads the two bytes after a delta code twice"},
    {"imageworsener/tests/expected/bmp9.bmp", pillow_wrong::not_compared,
     "RLE8 with deltas: Pillow reads the two bytes after a delta code twice"},
    {"imageworsener/tests/srcimg/bmprle8t.bmp", pillow_wrong::not_compared,
     "RLE8 with deltas: Pillow reads the two bytes after a delta code twice"},
    {"rust-bmp/test/bmptestsuite-0.9/corrupt/rle8-deltaleavesimage.bmp", pillow_wrong::not_compared,
     "RLE8 with a delta: Pillow reads the two bytes after a delta code twice"},
    {"rust-bmp/test/bmptestsuite-0.9/corrupt/compression-bad-rle4-for-8bpp.bmp",
     pillow_wrong::not_compared,
     "indices past its 6 palette entries: Pillow shows them as greys, the library black"},
    {"rust-bmp/test/bmptestsuite-0.9/questionable/8bpp-pixels-not-in-palette.bmp",
     pillow_wrong::not_compared,
     "indices past the palette: Pillow shows them in other colours, the library black"},
    {"pillow/Tests/images/clipboard.dib", pillow_wrong::not_a_bmp,
     "a DIB from the clipboard, without a file header: not a BMP file"},
};

std::map<std::string, const pillow_exception*> pillow_exception_table() {
    std::map<std::string, const pillow_exception*> table;
    for (const pillow_exception& e : pillow_exceptions) {
        table[e.file] = &e;
    }
    return table;
}

TEST(ImageCorpus, RealWorldFilesDecodeAsPillowDecodesThem) {
    if (!fs::is_directory(realworld_root())) {
        GTEST_SKIP() << "the real-world BMP collection not found at " << realworld_root()
                     << "; its files are not read";
    }
    const std::vector<corpus_file> files = corpus_files(realworld_root());
    std::vector<std::string> paths;
    for (const corpus_file& file : files) {
        paths.push_back(file.path.string());
    }
    scratch_dir dir;
    std::string why_not;
    const auto pillow = decode_with_pillow(paths, dir, &why_not);
    const auto exceptions = pillow_exception_table();
    std::map<std::string, int> tally;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const corpus_file& file = files[k];
        const decoded_image decoded = decode_in_every_layout(file);
        if (!pillow || !(*pillow)[k]) {
            ++tally[pillow ? "refused by Pillow" : "not compared"];
            continue;
        }
        const auto exception = exceptions.find(file.name);
        if (exception != exceptions.end()) {
            const pillow_wrong how = exception->second->how;
            if (how != pillow_wrong::not_compared) {
                EXPECT_EQ(decoded.status,
                          how == pillow_wrong::not_a_bmp ? BMP_ERR_FORMAT : BMP_ERR_READ)
                    << file.name << ": " << exception->second->reason;
            }
            ++tally["Pillow wrong, listed"];
            continue;
        }
        if (decoded.too_large) {
            ++tally["too large to decode here"];
            continue;
        }
        if (decoded.status != BMP_OK) {
            ADD_FAILURE() << file.name << ": " << decoded.status << ", and Pillow decodes it";
            continue;
        }
        const stored_format format = stored_format_of(read_whole_file(file.path.string()));
        comparison rule;
        if (format.compression == 2) {
            ++tally["RLE4, not compared"];
            continue;
        }
        if (format.compression == 1) {
            rule.only_ours_opaque = true;
            ++tally["RLE8, defined pixels compared"];
        } else if (format.bit_count == 16) {
            rule.colour_tolerance = 1;
            rule.alpha_compared = false;
            ++tally["16-bit, colours within 1"];
        } else {
            ++tally["compared"];
        }
        EXPECT_EQ(compare_rgba(decoded, *(*pillow)[k], rule), "") << file.name;
    }
    std::printf("%zu real-world files:", files.size());
    for (const auto& [what, count] : tally) {
        std::printf(" %d %s;", count, what.c_str());
    }
    std::printf("\n");
    if (!pillow) {
        GTEST_SKIP() << why_not << ": the real-world files were decoded, not compared";
    }
}

}  // namespace
}  // namespace tavbmp::test
