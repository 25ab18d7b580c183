// Two rules of tavbmp-info that no real file reaches on its own: JSON strings
// stay valid whatever bytes a name holds, and the library's statuses win over
// the explanation when they disagree.
#include <gtest/gtest.h>

#include <string>

#include "file_report.h"
#include "json_line.h"
#include "json_report.h"

namespace tavbmp::info {
namespace {

TEST(InfoJsonString, EscapesAndReplacesWhatIsNotValidText) {
    const struct {
        std::string bytes;
        std::string json;
    } cases[] = {
        {"plain.bmp", "\"plain.bmp\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
        {std::string("\x01\x1f", 2) + std::string(1, '\0'), "\"\\u0001\\u001f\\u0000\""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        {"\xFF.bmp", "\"\\ufffd.bmp\""},                           // never a UTF-8 byte
        {"\xC0\x80", "\"\\ufffd\\ufffd\""},                        // an overlong NUL
        {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},             // a surrogate
        {"\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},  // past U+10FFFF
        {"\xE2\x82", "\"\\ufffd\\ufffd\""},                        // cut short
        {"\x80x", "\"\\ufffdx\""},                                 // a lone continuation byte
    };
    for (const auto& one : cases) {
        const std::string json = json_string(one.bytes);
        EXPECT_EQ(json, one.json);
        EXPECT_TRUE(test::parse_json_line("{\"k\":" + json + "}")) << json;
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

}  // namespace
}  // namespace tavbmp::info
