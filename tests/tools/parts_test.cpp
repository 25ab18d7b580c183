// Rules of tavbmp-info that no real file reaches on its own, or that the
// corpora meet in one form only: JSON stays valid whatever bytes a name holds,
// the summary says in plain words how many files read_BMP_image decodes, the
// stored fields are those the file's bytes hold, read_BMP_header's answer
// picks the reason, the library's statuses win over the explanation when
// they disagree, and a file that grew while it was examined is said to have
// grown.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// Each field is known when the bytes hold it: the file header's only after
// "BM", the information header's only within the size it states.
TEST(InfoStoredFields, EachFieldIsKnownWhenTheBytesAndTheHeaderHoldIt) {
    test::bmp_builder forty;
    forty.colours_important = 7;
    const test::bytes whole = forty.build();
    test::bmp_builder sixteen = forty;
    sixteen.header_size = 16;  // OS/2 2.x, shortened: size, width, height, planes, depth
    test::bmp_builder core = forty;
    core.os2_core = true;
    const test::bytes not_bmp = {'M', 'B', 70, 0, 0, 0};
    const struct {
        const char* name;
        test::bytes content;
        std::size_t count;
        // Known or not: signature, stated size, pixel offset, header size,
        // planes, compression, image size, colours used, colours important.
        std::array<bool, 9> known;
    } cases[] = {
        {"one byte", whole, 1, {}},
        {"not a BMP", not_bmp, not_bmp.size(), {true}},
        {"cut in the file header", whole, 13, {true, true}},
        {"cut before the planes", whole, 27, {true, true, true, true}},
        {"cut before biClrImportant", whole, 53, {true, true, true, true, true, true, true, true}},
        {"whole", whole, whole.size(), {true, true, true, true, true, true, true, true, true}},
        {"16-byte header", sixteen.build(), stored_bytes, {true, true, true, true, true}},
        {"12-byte header", core.build(), stored_bytes, {true, true, true, true}},
    };
    for (const auto& one : cases) {
        const std::size_t count = std::min(one.count, one.content.size());
        const stored_fields stored = fields_of_first_bytes(one.content.data(), count);
        const std::array<bool, 9> known = {
            stored.signature.has_value(),        stored.stated_file_size.has_value(),
            stored.pixel_offset.has_value(),     stored.header_size.has_value(),
            stored.planes.has_value(),           stored.compression.has_value(),
            stored.image_size.has_value(),       stored.colours_used.has_value(),
            stored.colours_important.has_value()};
        EXPECT_EQ(known, one.known) << one.name;
    }
    const stored_fields stored = fields_of_first_bytes(whole.data(), whole.size());
    EXPECT_EQ(stored.stated_file_size, whole.size());
    EXPECT_EQ(stored.pixel_offset, 54U);
    EXPECT_EQ(stored.header_size, 40U);
    EXPECT_EQ(stored.colours_important, 7U);
    EXPECT_EQ(fields_of_first_bytes(not_bmp.data(), not_bmp.size()).signature, 0x424D);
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

// read_BMP_header's status and line pick the reason; of a silent -3, the
// information header's size says which; an answer no file gets is read_error.
TEST(InfoReasonFromAnswers, ReadBmpHeadersAnswerPicksTheReason) {
    const char* read_failed = "ERROR: ReadFile () failed..\n";
    const struct {
        library_results results;
        std::optional<std::uint32_t> header_size;
        std::optional<std::uint32_t> compression;
        reason expected;
    } cases[] = {
        {answered(-1, "ERROR: CreateFile () failed..\n", -1, ""), {}, {}, reason::cannot_open},
        {answered(-3, read_failed, -3, ""), {}, {}, reason::file_header_cut},
        {answered(-3, "ERROR: NOT BMP file\n", -3, ""), {}, {}, reason::not_bmp},
        {answered(-2, read_failed, -3, ""), {}, {}, reason::info_header_cut},
        {answered(-3, "", -3, ""), 12, 0, reason::old_header},
        {answered(-3, "", -3, ""), 39, {}, reason::old_header},
        {answered(-3, "", -3, ""), 40, 1, reason::compressed},
        {answered(-3, "", -3, ""), 124, {}, reason::compressed},
        // Fields read after the file changed: plain pixels, or no header at all.
        {answered(-3, "", -3, ""), 40, 0, reason::read_error},
        {answered(-3, "", -3, ""), {}, {}, reason::read_error},
        // A failed close, and a status with a line that does not go with it.
        {answered(-1, "", 0, ""), 40, 0, reason::read_error},
        {answered(-2, "", -3, ""), 40, 0, reason::read_error},
        {answered(0, read_failed, 0, ""), 40, 0, reason::read_error},
        // 0 without a record cannot be.
        {answered(0, "", 0, ""), 40, 0, reason::read_error},
    };
    for (const auto& one : cases) {
        file_report report;
        report.results = one.results;
        report.shown.header_size = one.header_size;
        report.shown.compression = one.compression;
        EXPECT_EQ(reason_from_answers(report), one.expected)
            << one.results.header_status << " \"" << one.results.header_message << "\" "
            << one.header_size.value_or(0);
    }
}

TEST(InfoSettleReason, StatusesOrLinesOtherThanTheHeadersImplyAreReadErrors) {
    const char* read_failed = "ERROR: ReadFile () failed..\n";
    const struct {
        reason from_answers;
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
        EXPECT_EQ(settle_reason(one.from_answers, one.results), one.settled)
            << reason_name(one.from_answers) << " with " << one.results.header_status << ", "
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
    report.stored = read_stored_fields(folder.write("grew.bmp", image.build()));
    report.results = answered(0, "", -4, "");
    report.results.info = bmp_info{2, 2, 24, 72, 2};
    report.results.buffer = buffer_for(*report.results.info);
    report.why = settle_reason(reason_from_answers(report), report.results);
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
