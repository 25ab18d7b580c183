// Every file of the BMP Suite and of the real-world collection through
// tavbmp-info: no crash, one valid JSON line per file, the statuses and lines
// this test gets from the library itself (the converting reader's for each
// file the classic one does not load), the fields read_BMP_description gives
// this test, and a reason for each that is not read_error. The real-world
// collection also as text, with its summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "json_line.h"
#include "run_program.h"
#include "tavbmp.h"

namespace tavbmp::test {
namespace {

namespace fs = std::filesystem;

struct library_answer {
    bmp_status header_status = 0;
    std::string header_line;
    bmp_status load_status = 0;
    std::string load_line;
};

// The tool's limit on a load's buffer: past it, read_BMP_image is not asked.
constexpr std::size_t largest_buffer = std::size_t{1} << 30;

std::string without_line_feed(std::string text) {
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// As a host calls the library: the header, then a buffer of the size the
// README's table gives, or none when no row is placed.
library_answer ask_library(const std::string& file) {
    library_answer answer;
    bmp_info info{0, 0, -1, 0, 0};
    testing::internal::CaptureStdout();
    answer.header_status = read_BMP_header(file.c_str(), &info);
    answer.header_line = without_line_feed(testing::internal::GetCapturedStdout());
    const std::int64_t width = info.width;
    const std::int64_t height = info.height;
    const int depth = info.bits_per_pixel;
    std::int64_t bytes = 0;
    if ((depth == 1 || depth == 4 || depth == 8 || depth == 24) && width > 0 && height > 0) {
        bytes = (depth == 1 ? (width + 7) / 8 : 4 * ((3 * width + 3) / 4)) * height;
    }
    std::unique_ptr<std::uint8_t[]> pixels;
    if (bytes > 0 && bytes <= static_cast<std::int64_t>(largest_buffer)) {
        pixels.reset(new std::uint8_t[static_cast<std::size_t>(bytes)]);
    }
    std::int32_t w = 0;
    std::int32_t h = 0;
    testing::internal::CaptureStdout();
    answer.load_status = read_BMP_file(file.c_str(), pixels.get(), &w, &h);
    answer.load_line = without_line_feed(testing::internal::GetCapturedStdout());
    return answer;
}

// The converting reader's status in BGRA, asked another way a host may ask
// it: the size query (-4 with the cells set), then the load; nullopt when the
// buffer is over the tool's limit. Once the size query accepts the image the
// status no longer depends on the layout, so the load is in GRAY, a quarter
// of the buffer: a few hostile files of a few bytes describe images of
// hundreds of megabytes, and a file cut short has the rest of its image
// cleared, which takes time under Valgrind.
std::optional<bmp_status> ask_image_reader(const std::string& file) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    const bmp_status query =
        read_BMP_image(file.c_str(), nullptr, 0, &width, &height, BMP_LAYOUT_BGRA, 0);
    if (query != BMP_ERR_CAPACITY) {
        return query;
    }
    if (bmp_image_size(width, height, BMP_LAYOUT_BGRA, 0) > largest_buffer) {
        return std::nullopt;
    }
    const std::size_t bytes = bmp_image_size(width, height, BMP_LAYOUT_GRAY, 0);
    const std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[bytes]);  // written, never read
    return read_BMP_image(file.c_str(), pixels.get(), bytes, &width, &height, BMP_LAYOUT_GRAY, 0);
}

// The line's fields that read_BMP_description gives are the ones it gives
// this test; a file it refuses has none of them.
void check_description(const json_object& line, const std::string& file) {
    bmp_description description{};
    description.size = static_cast<std::int32_t>(sizeof description);
    const bmp_status status = read_BMP_description(file.c_str(), &description);
    EXPECT_EQ(line.at("description_status"), status) << file;
    if (status != BMP_OK) {
        EXPECT_TRUE(line.at("red_mask").is_null()) << file;
        EXPECT_TRUE(line.at("palette_entries").is_null()) << file;
        return;
    }
    EXPECT_EQ(line.at("width"), description.width) << file;
    EXPECT_EQ(line.at("height"), description.top_down ? -description.height : description.height)
        << file;
    EXPECT_EQ(line.at("depth"), description.bits_per_pixel) << file;
    EXPECT_EQ(line.at("compression_code"), description.compression) << file;
    EXPECT_EQ(line.at("header_size"), description.info_header_size) << file;
    EXPECT_EQ(line.at("palette_entries"), description.palette_entries) << file;
    const char* const mask_keys[] = {"red_mask", "green_mask", "blue_mask", "alpha_mask"};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(line.at(mask_keys[k]), description.masks[k]) << file << " " << mask_keys[k];
    }
    EXPECT_EQ(line.at("has_alpha"), description.has_alpha != 0) << file;
    EXPECT_EQ(line.at("profile_offset"), description.profile_offset) << file;
    EXPECT_EQ(line.at("profile_size"), description.profile_size) << file;
    if (description.info_header_size >= 108) {
        EXPECT_EQ(line.at("colour_space_code"), description.color_space) << file;
    } else {
        EXPECT_TRUE(line.at("colour_space").is_null()) << file;
    }
}

std::size_t bmp_files_under(const fs::path& root) {
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        count += entry.is_regular_file() && (extension == ".bmp" || extension == ".dib") ? 1 : 0;
    }
    return count;
}

// Returns the lines, parsed.
std::vector<json_object> check_corpus(const fs::path& root) {
    std::vector<json_object> parsed;
    const program_run run = run_info({"--json", "--recursive", root.string()});
    EXPECT_EQ(run.exit_status, 1);  // both hold files that do not load
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = lines_of(run.out);
    EXPECT_EQ(lines.size(), bmp_files_under(root));
    std::set<std::string> files;
    for (const std::string& text : lines) {
        const std::optional<json_object> line = parse_json_line(text);
        if (!line) {
            ADD_FAILURE() << "not a valid JSON line: " << text;
            continue;
        }
        parsed.push_back(*line);
        const std::string file = line->at("file");
        EXPECT_TRUE(files.insert(file).second) << file << " reported twice";
        const library_answer answer = ask_library(file);
        EXPECT_EQ(line->at("header_status"), answer.header_status) << file;
        EXPECT_EQ(text_or_empty(*line, "header_message"), answer.header_line) << file;
        if (line->at("load_attempted") == true) {
            EXPECT_EQ(line->at("load_status"), answer.load_status) << file;
            EXPECT_EQ(text_or_empty(*line, "message"), answer.load_line) << file;
        }
        check_description(*line, file);
        const std::string reason = line->at("reason");
        EXPECT_NE(reason, "read_error") << file << ": " << line->at("explanation");
        EXPECT_EQ(reason == "ok", answer.header_status == 0 && answer.load_status == 0 &&
                                      !line->at("layout").is_null())
            << file;
        const json_object& image_status = line->at("image_status");
        if (reason == "ok") {
            EXPECT_TRUE(image_status.is_null()) << file;
            continue;
        }
        const std::optional<bmp_status> image_answer = ask_image_reader(file);
        EXPECT_EQ(image_status.is_null(), !image_answer.has_value()) << file;
        if (image_answer && !image_status.is_null()) {
            EXPECT_EQ(image_status, *image_answer) << file;
        }
    }
    return parsed;
}

TEST(InfoCorpus, BmpSuiteStatusesAreTheLibrarys) {
    if (!fs::is_directory(TAVBMP_BMPSUITE_DIR)) {
        GTEST_SKIP() << "corpus not found at " << TAVBMP_BMPSUITE_DIR;
    }
    // Of the good files the classic reader loads 16; the converting reader decodes every other.
    std::size_t good_not_loaded = 0;
    for (const json_object& line : check_corpus(TAVBMP_BMPSUITE_DIR)) {
        const fs::path file = line.at("file").get<std::string>();
        if (file.parent_path().filename() == "g" && line.at("reason") != "ok") {
            ++good_not_loaded;
            EXPECT_EQ(line.at("image_status"), BMP_OK) << file;
        }
    }
    EXPECT_EQ(good_not_loaded, 11u);
}

TEST(InfoCorpus, RealWorldStatusesAreTheLibrarys) {
    if (!fs::is_directory(TAVBMP_REALWORLD_DIR)) {
        GTEST_SKIP() << "corpus not found at " << TAVBMP_REALWORLD_DIR;
    }
    check_corpus(TAVBMP_REALWORLD_DIR);
}

TEST(InfoCorpus, RealWorldAsTextEndsWithItsSummary) {
    const fs::path root = TAVBMP_REALWORLD_DIR;
    if (!fs::is_directory(root)) {
        GTEST_SKIP() << "corpus not found at " << root;
    }
    const program_run run = run_info({"--recursive", root.string()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = lines_of(run.out);
    // The summary: "N files: L load, F do not", then one line per reason met.
    const auto title = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) {
        return line.find(" files: ") != std::string::npos;
    });
    ASSERT_NE(title, lines.rend()) << "no summary";
    const std::size_t files = bmp_files_under(root);
    EXPECT_EQ(title->rfind(std::to_string(files) + " files: ", 0), 0u) << *title;
    std::size_t counted = 0;
    for (auto line = title.base(); line != lines.end(); ++line) {
        counted += std::stoul(line->substr(line->find_last_of(' ') + 1));
    }
    EXPECT_EQ(counted, files);
    // One report per file, and no line of the library's own among them.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& line) { return line.rfind("  reason ", 0) == 0; }),
        static_cast<std::ptrdiff_t>(files));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("ERROR", 0) == 0; }),
              0);
}

}  // namespace
}  // namespace tavbmp::test
