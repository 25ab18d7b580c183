// How tavbmp-info is called: usage errors, help, folders, names of every
// kind, and files whose buffer is too large to load here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "json_line.h"
#include "run_program.h"
#include "support/bmp_builder.h"
#include "support/scratch_dir.h"
#include "tavbmp.h"

namespace tavbmp::test {
namespace {

namespace fs = std::filesystem;

// Two 24-bit pixels take 6 bytes, padded to 8 per row, so two rows need the 16 bytes.
bytes colour_image() {
    bmp_builder image;
    image.width = 2;
    image.height = 2;
    image.pixels.assign(16, 0x77);
    return image.build();
}

// A line that does not parse is kept as a marked entry, so the comparison fails and shows the text
// in question instead of stopping on an empty optional.
std::vector<std::string> files_reported(const program_run& run) {
    std::vector<std::string> files;
    for (const std::string& line : lines_of(run.out)) {
        const std::optional<json_object> object = parse_json_line(line);
        files.push_back(object ? object->at("file").get<std::string>() : "not JSON: " + line);
    }
    return files;
}

TEST(InfoCommandLine, UsageErrorsExitWithTwoBeforeAnyReport) {
    const scratch_dir folder;
    const std::string file = folder.write("a.bmp", colour_image());
    const std::string sub_folder = folder.path("sub");
    fs::create_directories(sub_folder);
    // In order: no arguments, an option without a file, an unknown option, and a folder. In the
    // last a good file comes first, so the empty output shows that all arguments are checked
    // before anything is reported.
    const std::vector<std::vector<std::string>> usages = {
        {}, {"--json"}, {"--bogus", file}, {file, sub_folder},  // a folder without --recursive
    };
    for (const auto& arguments : usages) {
        const program_run run = run_info(arguments);
        EXPECT_EQ(run.exit_status, 2) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("tavbmp-info: "), std::string::npos);
    }
}

TEST(InfoCommandLine, HelpNamesEveryOptionAndReasonAndVersionTheLibrary) {
    const program_run help = run_info({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    // Each word may stand anywhere in the help text. 1073741824 is the 1 GiB buffer limit in
    // bytes.
    for (const char* word :
         {"--json",           "--recursive",     "cannot_open", "file_header_cut",
          "not_bmp",          "info_header_cut", "old_header",  "compressed",
          "depth_not_loaded", "negative_width",  "too_large",   "empty",
          "palette_cut",      "top_down",        "rows_cut",    "ok",
          "read_error",       "1073741824",      "Exit status", "read_BMP_image",
          "image_status"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    const program_run version = run_info({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.out, std::string("tavbmp-info ") + TAVBMP_VERSION_STRING + "\n");
}

TEST(InfoCommandLine, RecursiveTakesBmpAndDibFilesInAnyCaseInNameOrder) {
    const scratch_dir folder;
    const bytes image = colour_image();
    // d.png, e.bmp.txt and notes must be passed over; e.bmp.txt shows that only the last extension
    // counts.
    for (const char* name : {"b.bmp", "A.BMP", "c.Dib", "d.png", "e.bmp.txt", "sub/f.bmp",
                             "sub/deeper/g.dib", "notes"}) {
        // write does not create folders, so the parents of the nested names must exist first.
        fs::create_directories(fs::path(folder.path(name)).parent_path());
        folder.write(name, image);
    }
    fs::create_directories(folder.path("empty"));
    const program_run run = run_info({"--json", "--recursive", folder.path("")});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // The deeper folder's file comes before f.bmp because "deeper" sorts before "f.bmp". The
    // nested paths are joined piece by piece to get the platform's own separator.
    const std::vector<std::string> expected = {
        folder.path("A.BMP"), folder.path("b.bmp"), folder.path("c.Dib"),
        (fs::path(folder.path("sub")) / "deeper" / "g.dib").string(),
        (fs::path(folder.path("sub")) / "f.bmp").string()};
    EXPECT_EQ(files_reported(run), expected);

    // Finding nothing is a failed run, status 1, and not a usage error, status 2; the explanation
    // goes to stderr and leaves stdout empty.
    const program_run nothing = run_info({"--recursive", folder.path("empty")});
    EXPECT_EQ(nothing.exit_status, 1);
    EXPECT_EQ(nothing.out, "");
    EXPECT_NE(nothing.err.find("no *.bmp or *.dib file found"), std::string::npos);
}

TEST(InfoCommandLine, NamedFilesAreExaminedWhateverTheirNameAndDashDashEndsOptions) {
    const scratch_dir folder;
    const std::string odd = folder.write("-image.png", colour_image());
    // A file that cannot be opened still gets its own report line, in the order given, and turns
    // the exit status to 1 without affecting the file before it.
    const program_run run = run_info({"--json", "--", odd, folder.path("gone.bmp")});
    EXPECT_EQ(run.exit_status, 1);
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(parse_json_line(lines[0])->at("reason"), "ok");
    EXPECT_EQ(parse_json_line(lines[1])->at("reason"), "cannot_open");
}

#ifndef _WIN32
// Names a Windows file system refuses: quotes, control characters, bytes that are not UTF-8.
TEST(InfoCommandLine, AnyNameGivesValidJson) {
    const scratch_dir folder;
    // The hyphen after the 0xFF byte also ends that hex escape, which would otherwise take in the
    // letters of "caf" as more digits.
    const std::string odd_name = "q\"b\\s\nl\tt\x01-\xFF-caf\xC3\xA9.bmp";
    const std::string file = folder.write(odd_name, colour_image());
    const program_run run = run_info({"--json", file});
    const std::optional<json_object> line = parse_json_line(lines_of(run.out).at(0));
    // The parsed name must come back as it was, control characters included, except for the lone
    // 0xFF byte, which is not valid UTF-8. The two bytes of the accented letter are valid and
    // stay.
    ASSERT_TRUE(line) << run.out;
    EXPECT_EQ(line->at("file"),
              folder.path("q\"b\\s\nl\tt\x01-\xEF\xBF\xBD-caf\xC3\xA9.bmp"));  // 0xFF as U+FFFD
    EXPECT_EQ(line->at("reason"), "ok");

    const program_run text = run_info({file});
    // In the text report the line end, the tab and the 0x01 byte each become a question mark, so
    // the name stays on one line. The quote, the backslash and the 0xFF byte pass through
    // unchanged.
    EXPECT_EQ(lines_of(text.out).at(0), folder.path("q\"b\\s?l?t?-\xFF-caf\xC3\xA9.bmp"));
}
#endif

// A file whose buffer passes the tool's limit (1 GiB) is explained from its
// headers and its size, without loading: the file is sparse, so no disk is used.
TEST(InfoCommandLine, BuffersOverTheLimitAreNotLoaded) {
    const scratch_dir folder;
    bmp_builder big;
    // 20000 pixels of 3 bytes need no padding, and the total lies just above the limit of
    // 1073741824.
    big.width = 20000;  // 60000 bytes per row, 18000 rows: 1080000000 bytes
    big.height = 18000;
    // The 54 bytes are the 14-byte file header and the 40-byte info header; the rows follow
    // directly.
    const std::uint64_t rows_end = 54 + std::uint64_t{60000} * 18000;
    const std::string whole = folder.write("whole.bmp", big.build());
    fs::resize_file(whole, rows_end);
    const std::string cut = folder.write("cut.bmp", big.build());
    // A single missing byte must change the reason to rows_cut, although the headers are the same
    // as in the whole file.
    fs::resize_file(cut, rows_end - 1);

    const program_run run = run_info({"--json", whole, cut});
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out << run.err;
    const char* const reasons[] = {"ok", "rows_cut"};
    for (std::size_t k = 0; k < 2; ++k) {
        const std::optional<json_object> line = parse_json_line(lines[k]);
        ASSERT_TRUE(line) << lines[k];
        EXPECT_EQ(line->at("reason"), reasons[k]);
        // The headers are still read, with status 0; null marks a load that was never tried, as
        // distinct from one that failed.
        EXPECT_EQ(line->at("header_status"), 0);
        EXPECT_TRUE(line->at("load_status").is_null());
        EXPECT_EQ(line->at("load_attempted"), false);
        EXPECT_EQ(line->at("buffer_bytes"), 1080000000);
        // Its BGRA buffer, 1440000000 bytes, is over the limit too: not asked either.
        EXPECT_TRUE(line->at("image_status").is_null());
    }
    EXPECT_EQ(run.exit_status, 1);  // the cut one
}

}  // namespace
}  // namespace tavbmp::test
