/*
 * Writes BMP files to a scratch directory, calls read_BMP_header on each and checks three things
 * together: the status, the exact text on standard output and the caller's record. The files come
 * from a bmp_builder, which the helpers take by value, alter and hand back, so that calls nest up
 * to build(). The record is filled with caller_record before each call, and a refusal must leave
 * it that way. Captured output has to be collected before the next capture starts.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/bmp_builder.h"
#include "support/scratch_dir.h"
#include "tavbmp.h"

namespace tavbmp::test {
namespace {

constexpr char open_failed[] = "ERROR: CreateFile () failed..\n";
constexpr char read_failed[] = "ERROR: ReadFile () failed..\n";
constexpr char not_bmp[] = "ERROR: NOT BMP file\n";

// No case expects -7 in a reported field, so a refused call that wrote even one of them fails the
// comparison.
constexpr bmp_info caller_record = {-7, -7, -7, -7, -7};

bool same(const bmp_info& a, const bmp_info& b) {
    return a.width == b.width && a.height == b.height && a.bits_per_pixel == b.bits_per_pixel &&
           a.resolution == b.resolution && a.height_again == b.height_again;
}

bmp_builder image(std::int32_t width, std::int32_t height, std::uint16_t depth, std::int32_t ppm) {
    // The test:: is needed: unqualified, the name would find only this four-argument overload,
    // which hides the one outside the unnamed namespace.
    bmp_builder builder = test::image(width, height, depth);
    builder.pixels_per_metre = ppm;
    return builder;
}

bmp_builder with_signature(bmp_builder builder, char first, char second) {
    builder.signature[0] = first;
    builder.signature[1] = second;
    return builder;
}

bmp_builder with_compression(bmp_builder builder, std::uint32_t compression) {
    builder.compression = compression;
    return builder;
}

bmp_builder with_header_size(bmp_builder builder, std::uint32_t header_size) {
    builder.header_size = header_size;
    return builder;
}

struct header_case {
    const char* name;
    bytes file;
    bmp_status status;
    // The whole of standard output, so an empty string demands that nothing is printed.
    std::string message;
    bmp_info record;  // the record afterwards
    bool no_record = false;  // called with a null record
};

class ReadBmpHeader : public ::testing::Test {
protected:
    scratch_dir dir;
};

TEST_F(ReadBmpHeader, ReportsFieldsOrRefusesAsTheFileDeserves) {
    const bytes valid = image(640, 480, 24, 11811).build();
    // Resolutions are pixels per metre * 0.0254, cut toward zero: 11811 gives 299.9994, so 299,
    // and 2835 gives 72.009, so 72. The cuts at 13 and 53 bytes fall one short of the 14-byte file
    // header and of the 54 bytes both headers take; 54 bytes are enough, as no pixels are needed.
    const header_case cases[] = {
        {"24-bit at 300 dpi reports 299", valid, 0, "", {640, 480, 24, 299, 480}},
        {"top-down reports the negative height twice", image(5, -3, 8, 2835).build(), 0, "",
         {5, -3, 8, 72, -3}},
        {"16-bit is reported", image(3, 2, 16, 0).build(), 0, "", {3, 2, 16, 0, 2}},
        {"32-bit is reported", image(3, 2, 32, 3780).build(), 0, "", {3, 2, 32, 96, 2}},
        {"depth 30000 is reported", image(3, 2, 30000, 3780).build(), 0, "", {3, 2, 30000, 96, 2}},
        {"negative width as it stands", image(-9, 2, 1, 1).build(), 0, "", {-9, 2, 1, 0, 2}},
        {"largest resolution does not overflow", image(1, 1, 24, 0x7FFFFFFF).build(), 0, "",
         {1, 1, 24, 54546084, 1}},
        {"negative resolution truncates toward zero", image(1, 1, 24, -11811).build(), 0, "",
         {1, 1, 24, -299, 1}},
        {"124-byte header", with_header_size(image(2, 2, 24, 2835), 124).build(), 0, "",
         {2, 2, 24, 72, 2}},
        {"signature MB", with_signature(image(1, 1, 24, 0), 'M', 'B').build(), -3, not_bmp,
         caller_record},
        {"run-length encoded", with_compression(image(4, 4, 8, 0), 1).build(), -3, "", caller_record},
        {"bit fields", with_compression(image(4, 4, 32, 0), 3).build(), -3, "", caller_record},
        {"12-byte header", with_header_size(image(4, 4, 8, 0), 12).build(), -3, "", caller_record},
        {"empty file", {}, -3, read_failed, caller_record},
        {"file header cut", truncated(valid, 13), -3, read_failed, caller_record},
        {"information header cut", truncated(valid, 53), -2, read_failed, caller_record},
        {"headers only", truncated(valid, 54), 0, "", {640, 480, 24, 299, 480}},
        {"no record: refused before the file is read", valid, -3, "", caller_record, true},
        {"no record, not even a BMP: nothing printed", {}, -3, "", caller_record, true},
    };
    for (const auto& c : cases) {
        const std::string file = dir.write("case.bmp", c.file);
        bmp_info record = caller_record;
        testing::internal::CaptureStdout();
        // An empty file without a record must give -3 in silence, where the same file with a
        // record prints read_failed: the pointer has to be checked before the reading.
        const bmp_status status = read_BMP_header(file.c_str(), c.no_record ? nullptr : &record);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_TRUE(same(record, c.record)) << c.name;
    }
}

TEST_F(ReadBmpHeader, FilesThatCannotBeOpenedPrintAndLeaveTheRecord) {
    const std::string missing = dir.path("missing.bmp");
    const std::string folder = dir.path("");
    // The cast gives the three entries one type; a bare nullptr would leave the braced list
    // without a deducible element type.
    for (const char* file : {missing.c_str(), folder.c_str(), static_cast<const char*>(nullptr)}) {
        // A std::string must not be built from a null pointer, so that case gets a label of its
        // own.
        const std::string name = file != nullptr ? file : "no name";
        bmp_info record = caller_record;
        testing::internal::CaptureStdout();
        EXPECT_EQ(read_BMP_header(file, &record), -1) << name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), open_failed) << name;
        EXPECT_TRUE(same(record, caller_record)) << name;
    }
}

}  // namespace
}  // namespace tavbmp::test
