// Every file of the BMP Suite and of the real-world collection through
// tavbmp-info: no crash, one valid JSON line per file, the statuses and lines
// this test gets from the library itself, and a reason for each that is not
// read_error. The real-world collection also as text, with its summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <set>
#include <string>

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
    if (bytes > 0 && bytes <= std::int64_t{1} << 30) {
        pixels.reset(new std::uint8_t[static_cast<std::size_t>(bytes)]);
    }
    std::int32_t w = 0;
    std::int32_t h = 0;
    testing::internal::CaptureStdout();
    answer.load_status = read_BMP_file(file.c_str(), pixels.get(), &w, &h);
    answer.load_line = without_line_feed(testing::internal::GetCapturedStdout());
    return answer;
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

void check_corpus(const fs::path& root) {
    if (!fs::is_directory(root)) {
        GTEST_SKIP() << "corpus not found at " << root << "; its files are not checked";
    }
    const program_run run = run_info({"--json", "--recursive", root.string()});
    EXPECT_EQ(run.exit_status, 1);  // both hold files that do not load
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = lines_of(run.out);
    EXPECT_EQ(lines.size(), bmp_files_under(root));
    std::set<std::string> files;
    for (const std::string& text : lines) {
        const std::optional<json_object> line = parse_json_line(text);
        ASSERT_TRUE(line) << "not a valid JSON line: " << text;
        const std::string file = line->text("file");
        EXPECT_TRUE(files.insert(file).second) << file << " reported twice";
        const library_answer answer = ask_library(file);
        EXPECT_EQ(line->integer("header_status"), answer.header_status) << file;
        EXPECT_EQ(line->is_null("header_message") ? "" : line->text("header_message"),
                  answer.header_line)
            << file;
        if (line->at("load_attempted").number == 1) {
            EXPECT_EQ(line->integer("load_status"), answer.load_status) << file;
            EXPECT_EQ(line->is_null("message") ? "" : line->text("message"), answer.load_line)
                << file;
        }
        const std::string reason = line->text("reason");
        EXPECT_NE(reason, "read_error") << file << ": " << line->text("explanation");
        EXPECT_EQ(reason == "ok",
                  answer.header_status == 0 && answer.load_status == 0 && !line->is_null("layout"))
            << file;
    }
}

TEST(InfoCorpus, BmpSuiteStatusesAreTheLibrarys) {
    check_corpus(TAVBMP_BMPSUITE_DIR);
}

TEST(InfoCorpus, RealWorldStatusesAreTheLibrarys) {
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
