// Rules of tavbmp-info that no real file reaches on its own, or that the
// corpora meet in one form only: JSON stays valid whatever bytes a name holds,
// the summary says in plain words how many files read_BMP_image decodes, the
// library's statuses win over the explanation when they disagree, and a file
// that grew while it was examined is said to have grown.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "explanations.h"
#include "file_report.h"
#include "json_line.h"
#include "json_report.h"
#include "support/bmp_builder.h"
#include "support/scratch_dir.h"
#include "text_report.h"

namespace tavbmp::info {
namespace {

#ifndef _WIN32
// A name's bytes as the JSON's "file" holds them: text as it is, each
// ill-formed piece of UTF-8 as one U+FFFD. (Windows names come from the ANSI
// code page, converted to well-formed UTF-8.)
TEST(InfoJsonLine, NamesOfAnyBytesGiveValidJson) {
    const std::string replaced = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
    const struct {
        std::string name;
        std::string file;
    } cases[] = {
        {"plain.bmp", "plain.bmp"},
        {"a\"b\\c\n\r\t\b\f", "a\"b\\c\n\r\t\b\f"},
        {std::string("\x01\x1f\0", 3), std::string("\x01\x1f\0", 3)},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\xFF.bmp", replaced + ".bmp"},                                  // never a UTF-8 byte
        {"\xC0\x80", replaced + replaced},                                // an overlong NUL
        {"\xED\xA0\x80", replaced + replaced + replaced},                 // a surrogate
        {"\xF4\x90\x80\x80", replaced + replaced + replaced + replaced},  // past U+10FFFF
        {"\xE2\x82x", replaced + "x"},                                    // cut short
        {"a\xE2\x82", "a" + replaced},                                    // cut short at the end
        {"\x80x", replaced + "x"},  // a lone continuation byte
    };
    for (const auto& one : cases) {
        file_report report;
        report.name = one.name;
        const std::string line = json_line(report);
        ASSERT_EQ(line.back(), '\n');
        const std::optional<test::json_object> parsed =
            test::parse_json_line(line.substr(0, line.size() - 1));
        ASSERT_TRUE(parsed) << line;
        EXPECT_EQ(parsed->at("file"), one.file) << line;
    }
}
#endif

// The title of the summary; the text report's test shows it whole for many files.
TEST(InfoSummary, TitleCountsWhatReadBmpImageDecodesInPlainWords) {
    const struct {
        std::size_t load;
        std::size_t do_not;
        std::size_t decoded;
        const char* title;
    } cases[] = {
        {1, 1, 1, "2 files: 1 loads, 1 does not (read_BMP_image decodes it)"},
        {1, 1, 0, "2 files: 1 loads, 1 does not (read_BMP_image does not decode it)"},
        {0, 3, 2, "3 files: 0 load, 3 do not (read_BMP_image decodes 2 of them)"},
        {2, 0, 0, "2 files: 2 load, 0 do not"},
    };
    for (const auto& one : cases) {
        reason_counts counts{};
        counts.at(static_cast<std::size_t>(reason::ok)) = one.load;
        counts.at(static_cast<std::size_t>(reason::compressed)) = one.do_not;
        const std::string summary = text_summary(counts, one.decoded);
        EXPECT_EQ(summary.substr(0, summary.find('\n')), one.title);
    }
}

library_results answered(bmp_status header, const char* header_line, bmp_status load,
                         const char* load_line) {
    library_results results;
    results.header_status = header;
    results.header_message = header_line;
    results.load_status = load;
    results.load_message = load_line;
    return results;
}

TEST(InfoSettleReason, StatusesOrLinesOtherThanTheHeadersImplyAreReadErrors) {
    const char* read_failed = "ERROR: ReadFile () failed..\n";
    const struct {
        reason from_headers;
        library_results results;
        reason settled;
    } cases[] = {
        {reason::ok, answered(0, "", 0, ""), reason::ok},
        {reason::rows_cut, answered(0, "", -2, read_failed), reason::rows_cut},
        // A failed read or allocation where the headers promise every row.
        {reason::ok, answered(0, "", -2, read_failed), reason::read_error},
        // A failed close of read_BMP_header.
        {reason::ok, answered(-1, "", 0, ""), reason::read_error},
        // The rows were all there after all: the file grew meanwhile.
        {reason::rows_cut, answered(0, "", 0, ""), reason::read_error},
        // The file grew past the buffer its header asked for: the bounded load refuses it.
        {reason::ok, answered(0, "", -4, ""), reason::read_error},
        // The right status with another line.
        {reason::palette_cut, answered(0, "", -2, ""), reason::read_error},
        {reason::compressed, answered(-3, "", -3, ""), reason::compressed},
        {reason::compressed, answered(-3, "", 0, ""), reason::read_error},
    };
    for (const auto& one : cases) {
        EXPECT_EQ(settle_reason(one.from_headers, one.results), one.settled)
            << reason_name(one.from_headers) << " with " << one.results.header_status << ", "
            << one.results.load_status;
    }
    // Without a load, only read_BMP_header's answer is compared.
    library_results not_loaded = answered(0, "", -2, read_failed);
    not_loaded.load = load_state::over_limit;
    EXPECT_EQ(settle_reason(reason::ok, not_loaded), reason::ok);
}

// A file that grows between the header and the load, as only another program
// writing it at that moment makes it: the report says so in plain words.
TEST(InfoExplain, AFileThatGrewPastItsBufferIsSaidToHaveGrown) {
    const test::scratch_dir folder;
    test::bmp_builder image;
    image.width = 2;
    image.height = 2;
    image.pixels = test::bytes(16, 0x5A);
    file_report report;
    report.facts = read_header_facts(folder.write("grew.bmp", image.build()));
    report.results = answered(0, "", -4, "");
    report.results.buffer = buffer_need{buffer_need::kind::bytes, 16, "bgr"};
    report.why = settle_reason(reason_from_headers(report.facts), report.results);
    EXPECT_EQ(report.why, reason::read_error);
    const std::string explanation = explain(report);
    EXPECT_NE(explanation.find("returned -4 where the headers lead to 0 (ok)"), std::string::npos)
        << explanation;
    EXPECT_NE(explanation.find("the file grew while it was examined"), std::string::npos)
        << explanation;
    EXPECT_NE(explanation.find("more than the 16 bytes its header asked for"), std::string::npos)
        << explanation;
}

}  // namespace
}  // namespace tavbmp::info
