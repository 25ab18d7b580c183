// The memory readers against the file readers on the same bytes: the file is
// the input written out, the memory a block of exactly the input's size, so
// that a read past its end stops AddressSanitizer.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "fuzz/scratch_file.h"
#include "support/last_error.h"
#include "tavbmp.h"

namespace tavbmp::fuzz {

using test::save_error;
using test::set_save_error;
using test::some_error;

namespace {

constexpr std::uint8_t fill = 0xA5;
constexpr std::size_t guard_bytes = 64;
constexpr std::int32_t unset = -7;
// Larger images take long to fill and compare and say nothing new.
constexpr std::size_t largest_buffer = std::size_t{4} << 20;

struct header_result {
    bmp_status status = unset;
    bmp_info info{unset, unset, unset, unset, unset};
};

// A load's status and cells, and the caller's buffer: `room` bytes and the
// guard after them, all holding the fill before the call. The load is told
// `capacity`, which is the room but for a load that must place nothing.
struct load_result {
    std::size_t capacity;
    std::vector<std::uint8_t> buffer;
    bmp_status status = unset;
    std::int32_t width = unset;
    std::int32_t height = unset;

    explicit load_result(std::size_t room) : capacity(room), buffer(room + guard_bytes, fill) {}

    bool untouched_from(std::size_t at) const {
        return std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(at), buffer.end(),
                           [](std::uint8_t byte) { return byte == fill; });
    }
    bool guard_untouched() const { return untouched_from(buffer.size() - guard_bytes); }
};

// A load one byte short of what the image needs must place nothing, so its
// buffer holds the guard alone whatever capacity it is told: a byte placed
// changes the guard or lands past the block, where AddressSanitizer stops.
load_result short_by_one(std::size_t needed) {
    load_result load(0);
    load.capacity = needed > 0 ? needed - 1 : 0;
    return load;
}

// What the file readers make of the file: the header, read_BMP_file into a
// buffer of exactly bmp_buffer_size bytes, read_BMP_file_bounded one byte short.
struct file_readings {
    header_result header;
    std::size_t needed = 0;
    bool whole_load = false;
    load_result whole{0};
    load_result bounded{0};
};

file_readings read_file(const std::string& path) {
    file_readings r;
    stdout_capture quiet;  // the file readers' messages are checked with the readers
    r.header.status = read_BMP_header(path.c_str(), &r.header.info);
    r.needed = r.header.status == 0 ? bmp_buffer_size(&r.header.info) : 0;
    r.whole_load = r.needed <= largest_buffer;
    if (r.whole_load) {
        r.whole = load_result(r.needed);
        r.whole.status =
            read_BMP_file(path.c_str(), r.whole.buffer.data(), &r.whole.width, &r.whole.height);
    }
    if (r.needed > 0) {
        r.bounded = short_by_one(r.needed);
        r.bounded.status =
            read_BMP_file_bounded(path.c_str(), r.bounded.buffer.data(), r.bounded.capacity,
                                  &r.bounded.width, &r.bounded.height);
    }
    return r;
}

std::string differs(const std::string& what, std::int64_t memory, std::int64_t file) {
    return what + " is " + std::to_string(memory) + " from memory, " + std::to_string(file) +
           " from the file";
}

std::string compare_loads(const std::string& call, const load_result& memory,
                          const load_result& file) {
    if (memory.status != file.status) {
        return differs(call + " status", memory.status, file.status);
    }
    if (memory.width != file.width || memory.height != file.height) {
        return call + " cells are " + std::to_string(memory.width) + " x " +
               std::to_string(memory.height) + " from memory, " + std::to_string(file.width) +
               " x " + std::to_string(file.height) + " from the file";
    }
    if (!memory.guard_untouched()) {
        return call + " wrote past the capacity";
    }
    const auto first_difference =
        std::mismatch(memory.buffer.begin(), memory.buffer.end(), file.buffer.begin());
    if (first_difference.first != memory.buffer.end()) {
        return call + " placed other bytes than the file reader, from byte " +
               std::to_string(first_difference.first - memory.buffer.begin());
    }
    return "";
}

// The calls from memory, in one capture: any of them printing is a finding,
// and so is any of them changing the last-error code.
std::string check_memory(const std::uint8_t* data, std::size_t size, const file_readings& file) {
    header_result header;
    load_result whole(file.whole_load ? file.needed : 0);
    load_result bounded = short_by_one(file.needed);
    bool kept_last_error = true;
    const auto keeping_last_error = [&](auto call) {
        set_save_error(some_error);
        call();
        kept_last_error = kept_last_error && save_error() == some_error;
    };

    stdout_capture capture;
    keeping_last_error([&] { header.status = read_BMP_header_mem(data, size, &header.info); });
    if (file.whole_load) {
        keeping_last_error([&] {
            whole.status = read_BMP_file_mem(data, size, whole.buffer.data(), whole.capacity,
                                             &whole.width, &whole.height);
        });
    }
    if (file.needed > 0) {
        keeping_last_error([&] {
            bounded.status = read_BMP_file_mem(data, size, bounded.buffer.data(), bounded.capacity,
                                               &bounded.width, &bounded.height);
        });
    }
    const std::string printed = capture.finish();
    if (!printed.empty()) {
        return "a memory reader printed \"" + printed + "\"";
    }
    if (!kept_last_error) {
        return "a memory reader changed the last-error code";
    }

    if (header.status != file.header.status) {
        return differs("read_BMP_header_mem status", header.status, file.header.status);
    }
    if (std::memcmp(&header.info, &file.header.info, sizeof header.info) != 0) {
        return "read_BMP_header_mem gives another record than read_BMP_header";
    }
    if (file.whole_load) {
        if (std::string finding = compare_loads("read_BMP_file_mem", whole, file.whole);
            !finding.empty()) {
            return finding;
        }
    }
    if (file.needed == 0) {
        return "";
    }
    if (bounded.status != BMP_ERR_CAPACITY || bounded.width != file.header.info.width ||
        bounded.height != file.header.info.height || !bounded.untouched_from(0)) {
        return "read_BMP_file_mem one byte short of bmp_buffer_size returned " +
               std::to_string(bounded.status) + " with cells " + std::to_string(bounded.width) +
               " x " + std::to_string(bounded.height) +
               (bounded.untouched_from(0) ? "" : ", touching the buffer");
    }
    return compare_loads("read_BMP_file_mem one byte short", bounded, file.bounded);
}

}  // namespace

std::string check_memory_readers(const std::uint8_t* data, std::size_t size,
                                 const std::string& scratch_file) {
    if (!write_scratch_file(scratch_file, data, size)) {
        return "";  // nothing to compare with without a file
    }
    const file_readings file = read_file(scratch_file);
    const std::unique_ptr<std::uint8_t[]> exact_copy(new std::uint8_t[size]);
    std::copy_n(data, size, exact_copy.get());
    return check_memory(exact_copy.get(), size, file);
}

}  // namespace tavbmp::fuzz
