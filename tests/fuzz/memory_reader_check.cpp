// The memory readers on a block of exactly the input's size, so that a read
// past its end stops AddressSanitizer: against each other on every input,
// and against the file readers on the same bytes on a sample of inputs.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "fuzz/guarded_buffer.h"
#include "fuzz/scratch_file.h"
#include "support/last_error.h"
#include "tavbmp.h"

namespace tavbmp::fuzz {

using test::save_error;
using test::set_save_error;
using test::some_error;

namespace {

constexpr std::int32_t unset = -7;
// Larger images take long to fill and compare and say nothing new.
constexpr std::size_t largest_buffer = std::size_t{4} << 20;

struct header_result {
    bmp_status status = unset;
    bmp_info info{unset, unset, unset, unset, unset};
};

// A load's status and cells, and the caller's buffer: `room` bytes and the
// guard after them. The load is told `capacity`, which is the room but for a
// load that must place nothing.
struct load_result {
    std::size_t capacity;
    guarded_buffer buffer;
    bmp_status status = unset;
    std::int32_t width = unset;
    std::int32_t height = unset;

    load_result(std::size_t room, bool filled) : capacity(room), buffer(room, filled) {}
};

// A load one byte short of what the image needs must place nothing, so its
// buffer holds the guard alone whatever capacity it is told: a byte placed
// changes the guard or lands past the block, where AddressSanitizer stops.
load_result short_by_one(std::size_t needed) {
    load_result load(0, true);
    load.capacity = needed > 0 ? needed - 1 : 0;
    return load;
}

// What one reader family makes of the input: the header query, a whole load
// into a buffer of exactly bmp_buffer_size bytes (when it is not too large),
// and a load one byte short.
struct readings {
    header_result header;
    std::size_t needed = 0;
    bool whole_load = false;
    load_result whole{0, false};
    load_result bounded{0, true};

    // The buffers take the fill everywhere only when they will be compared
    // byte for byte; otherwise the guard after them is all that is checked.
    void prepare_loads(bool compared) {
        needed = header.status == 0 ? bmp_buffer_size(&header.info) : 0;
        whole_load = needed <= largest_buffer;
        if (whole_load) {
            whole = load_result(needed, compared);
        }
        bounded = short_by_one(needed);
    }
};

readings read_file(const std::string& path, const readings& memory) {
    readings r;
    stdout_capture quiet;  // the file readers' messages are checked with the readers
    r.header.status = read_BMP_header(path.c_str(), &r.header.info);
    // Past a record that differs the loads are not compared; when the records
    // agree, so do the buffer sizes.
    r.needed = memory.needed;
    r.whole_load = memory.whole_load;
    if (r.whole_load) {
        r.whole = load_result(r.needed, true);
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

// The calls from memory, in one capture: any of them printing is a finding,
// and so is any of them changing the last-error code.
std::string read_memory(const std::uint8_t* data, std::size_t size, bool compared, readings& r) {
    bool kept_last_error = true;
    const auto keeping_last_error = [&](auto call) {
        set_save_error(some_error);
        call();
        kept_last_error = kept_last_error && save_error() == some_error;
    };
    stdout_capture capture;
    keeping_last_error([&] { r.header.status = read_BMP_header_mem(data, size, &r.header.info); });
    r.prepare_loads(compared);
    if (r.whole_load) {
        keeping_last_error([&] {
            r.whole.status = read_BMP_file_mem(data, size, r.whole.buffer.data(), r.whole.capacity,
                                               &r.whole.width, &r.whole.height);
        });
    }
    if (r.needed > 0) {
        keeping_last_error([&] {
            r.bounded.status =
                read_BMP_file_mem(data, size, r.bounded.buffer.data(), r.bounded.capacity,
                                  &r.bounded.width, &r.bounded.height);
        });
    }
    const std::string printed = capture.finish();
    if (!printed.empty()) {
        return "a memory reader printed \"" + printed + "\"";
    }
    if (!kept_last_error) {
        return "a memory reader changed the last-error code";
    }
    return "";
}

std::string cells_text(std::int32_t width, std::int32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// What the memory readers must give whatever the bytes: the loader stops
// where the header query stops, and once the query has the record, the
// loader's cells are its size.
std::string check_consistent(const readings& memory) {
    const header_result& header = memory.header;
    const header_result untouched;
    if (header.status != 0 && std::memcmp(&header.info, &untouched.info, sizeof header.info) != 0) {
        return "read_BMP_header_mem returned " + std::to_string(header.status) +
               " and wrote the record";
    }
    if (memory.whole_load) {
        const load_result& whole = memory.whole;
        if (!whole.buffer.guard_untouched()) {
            return "read_BMP_file_mem wrote past bmp_buffer_size";
        }
        if (header.status != 0 && whole.status != BMP_ERR_FORMAT) {
            return "read_BMP_file_mem returned " + std::to_string(whole.status) +
                   " where read_BMP_header_mem returned " + std::to_string(header.status);
        }
        if (header.status == 0 &&
            (whole.width != header.info.width || whole.height != header.info.height)) {
            return "read_BMP_file_mem cells are " + cells_text(whole.width, whole.height) +
                   " for a record of " + cells_text(header.info.width, header.info.height);
        }
    }
    if (memory.needed == 0) {
        return "";
    }
    const load_result& bounded = memory.bounded;
    if (bounded.status != BMP_ERR_CAPACITY || bounded.width != header.info.width ||
        bounded.height != header.info.height || !bounded.buffer.untouched()) {
        return "read_BMP_file_mem one byte short of bmp_buffer_size returned " +
               std::to_string(bounded.status) + " with cells " +
               cells_text(bounded.width, bounded.height) +
               (bounded.buffer.untouched() ? "" : ", touching the buffer");
    }
    return "";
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
        return call + " cells are " + cells_text(memory.width, memory.height) + " from memory, " +
               cells_text(file.width, file.height) + " from the file";
    }
    if (const std::size_t at = memory.buffer.first_difference(file.buffer);
        at != guarded_buffer::no_difference) {
        return call + " placed other bytes than the file reader, from byte " + std::to_string(at);
    }
    return "";
}

std::string compare_with_file(const readings& memory, const readings& file) {
    if (memory.header.status != file.header.status) {
        return differs("read_BMP_header_mem status", memory.header.status, file.header.status);
    }
    if (std::memcmp(&memory.header.info, &file.header.info, sizeof memory.header.info) != 0) {
        return "read_BMP_header_mem gives another record than read_BMP_header";
    }
    if (memory.whole_load) {
        if (std::string finding = compare_loads("read_BMP_file_mem", memory.whole, file.whole);
            !finding.empty()) {
            return finding;
        }
    }
    if (memory.needed == 0) {
        return "";
    }
    return compare_loads("read_BMP_file_mem one byte short", memory.bounded, file.bounded);
}

}  // namespace

std::string check_memory_readers(const std::uint8_t* data, std::size_t size,
                                 const check_options& options) {
    const bool compared = options.compares_files(data, size);
    const std::unique_ptr<std::uint8_t[]> exact_copy(new std::uint8_t[size]);
    std::copy_n(data, size, exact_copy.get());
    readings memory;
    std::string finding = read_memory(exact_copy.get(), size, compared, memory);
    if (finding.empty()) {
        finding = check_consistent(memory);
    }
    if (!finding.empty() || !compared || !write_scratch_file(options.scratch_file, data, size)) {
        return finding;  // without a file there is nothing more to compare with
    }
    return compare_with_file(memory, read_file(options.scratch_file, memory));
}

}  // namespace tavbmp::fuzz
