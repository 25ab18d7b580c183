// The two readers on an arbitrary file, against a plain decoder written from
// the format: where the palette and the rows stand, which entries exist, what
// a short file yields.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "fuzz/scratch_file.h"
#include "tavbmp.h"

namespace tavbmp::fuzz {

namespace {

// The load buffer and the expected rows both start with this value, so a byte the reader leaves
// alone compares equal and a stray write shows.
constexpr std::uint8_t fill = 0xA5;
constexpr std::size_t guard_bytes = 64;
// Placed in the record and the size cells before a call, so that a reader that stops early can be
// seen to have left them alone.
constexpr std::int32_t unset = -7;
// Larger images take long to fill and compare and say nothing new.
constexpr std::int64_t largest_buffer = std::int64_t{4} << 20;
// Row sizes and whole-buffer sizes past this are expected to be refused with -3.
constexpr std::int64_t int32_limit = 0x7FFFFFFF;

// Little-endian reads from bytes it does not own. Nothing here checks bounds: judge_headers must
// have found the file long enough first.
struct file_view {
    const std::uint8_t* data;
    std::size_t size;

    // Each byte is widened before its shift; as a promoted int, a top byte of 0x80 or more would
    // shift into the sign bit. Bytes 00 01 00 00 give 256.
    std::uint32_t u32(std::size_t at) const {
        return static_cast<std::uint32_t>(data[at]) |
               static_cast<std::uint32_t>(data[at + 1]) << 8 |
               static_cast<std::uint32_t>(data[at + 2]) << 16 |
               static_cast<std::uint32_t>(data[at + 3]) << 24;
    }
    std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
    std::uint16_t u16(std::size_t at) const {
        return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
    }
};

// What both readers make of the two headers.
enum class headers_verdict {
    file_header_cut,
    not_bmp,
    info_header_cut,
    old_header,
    compressed,
    ok
};

// The order decides which fault wins and keeps the reads in bounds: a 20-byte file with a wrong
// signature is not_bmp, not info_header_cut, and the fields at 14 and 30 are read once 54 bytes
// are known to exist.
headers_verdict judge_headers(const file_view& file) {
    if (file.size < 14)
        return headers_verdict::file_header_cut;
    if (file.u16(0) != 0x4D42)
        return headers_verdict::not_bmp;
    if (file.size < 54)
        return headers_verdict::info_header_cut;
    if (file.u32(14) < 40)
        return headers_verdict::old_header;
    if (file.u32(30) != 0)
        return headers_verdict::compressed;
    return headers_verdict::ok;
}

constexpr char read_failed[] = "ERROR: ReadFile () failed..\n";
constexpr char not_bmp[] = "ERROR: NOT BMP file\n";

// The line a reader prints when the headers stop it.
const char* headers_message(headers_verdict verdict) {
    switch (verdict) {
        case headers_verdict::file_header_cut:
        case headers_verdict::info_header_cut: return read_failed;
        case headers_verdict::not_bmp: return not_bmp;
        // An old header, a compressed file and a good one all print nothing.
        default: return "";
    }
}

std::string mismatch(const char* what, std::int64_t got, std::int64_t expected) {
    return std::string(what) + " is " + std::to_string(got) + ", expected " +
           std::to_string(expected);
}

// Compares the printed text, then the status, then the record, and returns the first difference,
// or an empty string. After a failure the record must still hold unset in its fields.
std::string check_header_query(const file_view& file, headers_verdict verdict,
                               const std::string& path) {
    bmp_info info{unset, unset, unset, unset, unset};
    stdout_capture capture;
    const bmp_status status = read_BMP_header(path.c_str(), &info);
    const std::string printed = capture.finish();
    if (printed != headers_message(verdict)) {
        return "read_BMP_header printed \"" + printed + "\"";
    }
    bmp_status expected = 0;
    switch (verdict) {
        case headers_verdict::file_header_cut:
        case headers_verdict::not_bmp:
        case headers_verdict::old_header:
        case headers_verdict::compressed: expected = -3; break;
        // A cut info header is the one case that gives -2 here; check_loader expects -3 for the
        // same file.
        case headers_verdict::info_header_cut: expected = -2; break;
        case headers_verdict::ok: break;
    }
    if (status != expected) {
        return mismatch("read_BMP_header status", status, expected);
    }
    const std::int32_t height = expected == 0 ? file.i32(22) : unset;
    // The resolution is multiplied in 64 bits, then truncated: 3780 pixels per metre give 960120 /
    // 10000 = 96. The height is expected twice in the record.
    const bmp_info wanted =
        expected == 0
            ? bmp_info{file.i32(18), height, file.u16(28),
                       static_cast<std::int32_t>(std::int64_t{file.i32(38)} * 254 / 10000), height}
            : bmp_info{unset, unset, unset, unset, unset};
    if (std::memcmp(&info, &wanted, sizeof info) != 0) {
        return "read_BMP_header record differs";
    }
    return "";
}

// Where the palette and the rows of a 1-, 4-, 8- or 24-bit file stand.
struct layout {
    int depth;
    std::int64_t width, height;
    // Offsets from the start of the file, in 64 bits so that sums of 32-bit header fields cannot
    // wrap.
    std::uint64_t palette_start, palette_entries, rows_start;
    std::int64_t file_row, caller_row;
};

// Needs the 54 header bytes. A negative width or height passes through unchecked; check_loader
// sorts those out before it uses the row sizes.
layout lay_out(const file_view& file) {
    layout l{};
    l.depth = file.u16(28);
    l.width = file.i32(18);
    l.height = file.i32(22);
    const std::uint32_t colours = file.u32(46);
    // Depth 1 takes 2 entries whatever the header's count says; at depths 4 and 8 a count of 0
    // means the full 16 or 256.
    const std::uint64_t wanted = l.depth == 1   ? 2
                                 : l.depth == 4 ? (colours != 0 ? colours : 16)
                                 : l.depth == 8 ? (colours != 0 ? colours : 256)
                                                : 0;
    l.palette_start = 14 + std::uint64_t{file.u32(14)};
    const std::uint64_t pixel_offset = file.u32(10);
    // A pixel offset past the palette's start limits the palette to the gap: start 54 and offset
    // 62 leave 2 entries. Otherwise the offset is ignored and the rows follow the wanted palette,
    // so 256 entries from 54 put them at 1078.
    if (pixel_offset > l.palette_start) {
        l.palette_entries = std::min(wanted, (pixel_offset - l.palette_start) / 4);
        l.rows_start = pixel_offset;
    } else {
        l.palette_entries = wanted;
        l.rows_start = l.palette_start + 4 * wanted;
    }
    const std::int64_t w = l.width;
    // File rows are padded to 4 bytes: width 10 takes 4, 8, 12 and 32 bytes at depths 1, 4, 8 and
    // 24.
    l.file_row = l.depth == 1   ? 4 * (((w + 7) / 8 + 3) / 4)
                 : l.depth == 4 ? 4 * (((w + 1) / 2 + 3) / 4)
                 : l.depth == 8 ? 4 * ((w + 3) / 4)
                                : 4 * ((3 * w + 3) / 4);
    // The caller gets 1-bit rows unpadded and other depths as padded 24-bit rows: width 10 gives 2
    // or 32 bytes.
    l.caller_row = l.depth == 1 ? (w + 7) / 8 : 4 * ((3 * w + 3) / 4);
    return l;
}

// One file row as the caller should receive it; bytes the reader must not
// write (a palette row's padding) keep the fill.
void decode_row(const file_view& file, const layout& l, const std::uint8_t* row,
                std::uint8_t* out) {
    const auto width = static_cast<std::size_t>(l.width);
    if (l.depth == 24) {
        std::memcpy(out, row, static_cast<std::size_t>(l.caller_row));
        return;
    }
    // The header may claim more entries, but an index is at most 255. The palette ends no later
    // than the rows start, so a row that lies whole in the file puts these entries inside it too.
    const std::uint64_t stored = std::min<std::uint64_t>(l.palette_entries, 256);
    if (l.depth == 1) {
        // Entry 0 without blue (or missing, hence black) means black is bit 0.
        const bool invert = stored == 0 || file.data[l.palette_start] == 0;
        for (std::size_t k = 0; k < (width + 7) / 8; ++k) {
            out[k] = static_cast<std::uint8_t>(invert ? ~row[k] : row[k]);
        }
        return;
    }
    // At depth 4 the high half of a byte is the left pixel: 0x3A gives index 3, then 10. An index
    // without a stored entry becomes black.
    for (std::size_t x = 0; x < width; ++x) {
        const unsigned index =
            l.depth == 8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
        for (std::size_t c = 0; c < 3; ++c) {
            out[3 * x + c] = index < stored ? file.data[l.palette_start + 4 * index + c] : 0;
        }
    }
}

std::string check_loader(const file_view& file, headers_verdict verdict, const std::string& path) {
    std::int32_t width = unset;
    std::int32_t height = unset;
    // A compressed file counts as read because the loader still sets width and height before it
    // returns -3.
    const bool headers_read =
        verdict == headers_verdict::compressed || verdict == headers_verdict::ok;
    const layout l = headers_read ? lay_out(file) : layout{};
    const bool loaded_depth = l.depth == 1 || l.depth == 4 || l.depth == 8 || l.depth == 24;
    const bool reads_rows =
        verdict == headers_verdict::ok && loaded_depth && l.height > 0 && l.width != 0;
    // The row sizes are tested before the product: with both factors within 32 bits it fits in 64,
    // while an unchecked 24-bit row times a large height could overflow.
    const bool refused =
        reads_rows && (l.width < 0 || l.file_row > int32_limit || l.caller_row > int32_limit ||
                       l.caller_row * l.height > int32_limit);

    std::int64_t buffer_bytes = 0;
    if (reads_rows && !refused) {
        buffer_bytes = l.caller_row * l.height;
        // Skipped without a load, as if it had passed: 1200 x 1200 at 24 bits needs 4320000 bytes,
        // over the limit of 4194304.
        if (buffer_bytes > largest_buffer) {
            return "";
        }
    }
    const auto size = static_cast<std::size_t>(buffer_bytes);
    // When no rows are due, size is 0 and the block is all guard, so a single byte written into it
    // is reported.
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[size + guard_bytes]);
    std::memset(buffer.get(), fill, size + guard_bytes);
    stdout_capture capture;
    const bmp_status status = read_BMP_file(path.c_str(), buffer.get(), &width, &height);
    const std::string printed = capture.finish();

    std::vector<bmp_status> allowed;
    const std::uint64_t palette_end = l.palette_start + 4 * l.palette_entries;
    // Only rows that will be read have a size that fits.
    const std::uint64_t rows_end =
        reads_rows && !refused ? l.rows_start + static_cast<std::uint64_t>(l.file_row * l.height)
                               : 0;
    if (!headers_read || verdict == headers_verdict::compressed || refused) {
        allowed = {-3};
    } else if (!loaded_depth || (l.depth == 24 && !reads_rows)) {
        // Without a palette or rows to read, the file's length cannot make the load fail.
        allowed = {0};
    } else if (!reads_rows) {
        // Whether a palette is read when no row will be is left open; a
        // whole palette must not fail.
        allowed =
            file.size >= palette_end ? std::vector<bmp_status>{0} : std::vector<bmp_status>{0, -2};
    } else {
        // Bytes after the last row do no harm. With rows at 1078, an 8-bit 10 x 2 image ends at
        // 1078 + 2 * 12 = 1102, so 1101 bytes must give -2.
        allowed = {file.size >= rows_end ? 0 : -2};
    }
    if (std::find(allowed.begin(), allowed.end(), status) == allowed.end()) {
        return mismatch("read_BMP_file status", status, allowed.front());
    }
    // The status has already been accepted, so it can choose the message here; where a short
    // palette may give 0 or -2, the text must match the one returned.
    const std::string expected_message = !headers_read  ? headers_message(verdict)
                                         : status == -2 ? read_failed
                                                        : "";
    if (printed != expected_message) {
        return "read_BMP_file printed \"" + printed + "\" with status " + std::to_string(status);
    }
    const bool cells_set = headers_read;
    if (width != (cells_set ? l.width : unset) || height != (cells_set ? l.height : unset)) {
        return "read_BMP_file width or height cell wrong";
    }
    for (std::size_t k = 0; k < guard_bytes; ++k) {
        if (buffer[size + k] != fill) {
            return "read_BMP_file wrote past the buffer";
        }
    }
    if (!reads_rows || refused) {
        return "";
    }
    // Rows the file holds whole are placed, the others untouched; a cut
    // 24-bit row may hold the bytes that arrived.
    const auto caller_row = static_cast<std::size_t>(l.caller_row);
    std::vector<std::uint8_t> expected(caller_row);
    for (std::int64_t r = 0; r < l.height; ++r) {
        const std::uint64_t start = l.rows_start + static_cast<std::uint64_t>(r * l.file_row);
        // File rows run from the bottom up: with height 3, file row 0 belongs in the caller's
        // third row.
        const std::uint8_t* got =
            buffer.get() + caller_row * static_cast<std::size_t>(l.height - 1 - r);
        std::fill(expected.begin(), expected.end(), fill);
        // The padding counts: a row that lacks just its last padding byte is not whole, and a
        // palette row must then stay untouched.
        const bool whole = start + static_cast<std::uint64_t>(l.file_row) <= file.size;
        if (whole) {
            decode_row(file, l, file.data + start, expected.data());
        }
        if (std::memcmp(got, expected.data(), caller_row) == 0) {
            continue;
        }
        for (std::size_t k = 0; k < caller_row; ++k) {
            // Tested byte by byte, so a cut row may hold the arrived bytes, the fill or a mix, but
            // no other value.
            const bool cut_prefix =
                !whole && l.depth == 24 && start + k < file.size && got[k] == file.data[start + k];
            if (got[k] != expected[k] && !cut_prefix) {
                return "read_BMP_file file row " + std::to_string(r) + " byte " +
                       std::to_string(k) + " is " + std::to_string(got[k]) + ", expected " +
                       std::to_string(expected[k]);
            }
        }
    }
    return "";
}

}  // namespace

// Returns the first finding, or an empty string when both readers agree with the decoder. The
// loader runs only after the header query has passed, on the same scratch file and verdict.
std::string check_readers(const std::uint8_t* data, std::size_t size,
                          const check_options& options) {
    const std::string& scratch_file = options.scratch_file;
    if (!write_scratch_file(scratch_file, data, size)) {
        return "";  // nothing to test without a file
    }
    const file_view file{data, size};
    const headers_verdict verdict = judge_headers(file);
    std::string finding = check_header_query(file, verdict, scratch_file);
    if (finding.empty()) {
        finding = check_loader(file, verdict, scratch_file);
    }
    return finding;
}

}  // namespace tavbmp::fuzz
