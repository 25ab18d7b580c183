/*
 * Implements the platform calls the library makes for reading, writing, closing, allocating and
 * messages on top of one shared state, so the handles passed back and forth carry no information.
 * A test resets that state, puts files in and sets limits, then runs library code and looks at the
 * written bytes and the record. Reads all go through one helper that applies the read limit, while
 * gathered writes apply their own limit against the size of the file being written. Because the
 * state has one slot for each direction, at most one file can be open for reading and one for
 * writing at a time.
 */
#include "memory_platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

namespace tavbmp::test::memory_platform {

namespace {

// As a limit, this largest value leaves more room than a file can use, so no transfer is cut
// short.
constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();

struct state {
    std::map<std::string, bytes> files;
    record log;
    std::uint64_t read_limit = never;
    std::uint64_t write_limit = never;
    platform::error_code write_failure = 0;
    platform::error_code close_failure = 0;
    // The one file open for reading and the one open for writing.
    const bytes* reading = nullptr;
    std::uint64_t read_position = 0;
    bytes* writing = nullptr;
};

state& current() {
    static state everything;
    return everything;
}

// Kept per thread and outside the shared state, so a reset leaves the last code in place.
thread_local platform::error_code last_error_code = 0;

// Delivers up to `wanted` bytes; false when the read limit cuts the read short.
bool deliver(std::uint8_t* destination, std::uint64_t wanted, std::uint64_t* delivered) {
    state& s = current();
    const std::uint64_t left = s.reading->size() - s.read_position;
    // Taking the minimum first keeps the unsigned subtraction from wrapping if the position is
    // already past the limit.
    const std::uint64_t allowed = s.read_limit - std::min(s.read_limit, s.read_position);
    const std::uint64_t count = std::min({wanted, left, allowed});
    std::memcpy(destination, s.reading->data() + s.read_position, static_cast<std::size_t>(count));
    s.read_position += count;
    // The maximum survives a second opening, which starts the position at 0 again.
    s.log.furthest_read = std::max(s.log.furthest_read, s.read_position);
    *delivered = count;
    // Running out of file is a success with a short count. With a limit of 100, position 90, 50
    // bytes left and 20 wanted, 10 are delivered, which matches neither number, so the read fails.
    return count == wanted || count == left;
}

}  // namespace

void reset() {
    current() = state{};
}

void put_file(const std::string& name, const bytes& content) {
    current().files[name] = content;
}

const bytes& file(const std::string& name) {
    // An unknown name gets an empty entry here, so the reference has an element to refer to; it
    // holds until the next reset.
    return current().files[name];
}

void fail_reads_after(std::uint64_t byte_count) {
    current().read_limit = byte_count;
}

void fail_writes_after(std::uint64_t byte_count, platform::error_code code) {
    current().write_limit = byte_count;
    current().write_failure = code;
}

void fail_write_close(platform::error_code code) {
    current().close_failure = code;
}

const record& recorded() {
    return current().log;
}

}  // namespace tavbmp::test::memory_platform

namespace tavbmp::platform {

using namespace tavbmp::test::memory_platform;

bool open_for_reading(file_name name, read_handle* handle, opening_read* start) noexcept {
    auto& files = current().files;
    const auto found = files.find(name.narrow);
    if (found == files.end()) {
        return false;
    }
    // Map elements keep their address when other files are added, so this pointer stays good while
    // a different file is opened for writing.
    current().reading = &found->second;
    current().read_position = 0;
    handle->value = 1;
    start->bytes_delivered = 0;
    // An opening read of 0 bytes counts as successful without touching the destination, which may
    // then be null.
    start->read_ok = start->byte_count == 0 ||
                     read(*handle, start->destination, start->byte_count, &start->bytes_delivered);
    return true;
}

bool read(read_handle, void* destination, std::uint32_t byte_count,
          std::uint32_t* bytes_delivered) noexcept {
    std::uint64_t delivered = 0;
    const bool read_ok = deliver(static_cast<std::uint8_t*>(destination), byte_count, &delivered);
    *bytes_delivered = static_cast<std::uint32_t>(delivered);
    return read_ok;
}

bool read_scattered(read_handle, const read_piece* pieces, std::size_t piece_count,
                    std::uint64_t* bytes_delivered) noexcept {
    *bytes_delivered = 0;
    for (std::size_t k = 0; k < piece_count; ++k) {
        std::uint64_t delivered = 0;
        const bool read_ok =
            deliver(static_cast<std::uint8_t*>(pieces[k].destination), pieces[k].byte_count, &delivered);
        *bytes_delivered += delivered;
        // The count already includes this piece's partial bytes, so the caller learns how far a
        // failed read got.
        if (!read_ok) {
            return false;
        }
        if (delivered < pieces[k].byte_count) {
            break;  // the end of the file
        }
    }
    return true;
}

bool close(read_handle) noexcept {
    current().reading = nullptr;
    return true;
}

write_stream* open_for_writing(file_name name) noexcept {
    bytes& content = current().files[name.narrow];
    content.clear();
    current().writing = &content;
    return reinterpret_cast<write_stream*>(&content);
}

std::uint64_t write_gathered(write_stream*, const write_piece* pieces,
                             std::size_t piece_count) noexcept {
    state& s = current();
    std::uint64_t accepted = 0;
    for (std::size_t k = 0; k < piece_count; ++k) {
        const auto* source = static_cast<const std::uint8_t*>(pieces[k].source);
        // Room is measured from the file's size, so the limit spans calls: with a limit of 100 and
        // 90 bytes written, a piece of 20 has 10 accepted, sets the error code and ends the loop.
        const std::uint64_t room = s.write_limit - std::min<std::uint64_t>(s.write_limit, s.writing->size());
        const std::uint64_t count = std::min<std::uint64_t>(pieces[k].byte_count, room);
        s.writing->insert(s.writing->end(), source, source + count);
        accepted += count;
        if (count < pieces[k].byte_count) {
            last_error_code = s.write_failure;
            break;
        }
    }
    return accepted;
}

bool close(write_stream*) noexcept {
    current().writing = nullptr;
    // A code of 0 means no failure was requested; otherwise the bytes already written stay in the
    // file.
    if (current().close_failure != 0) {
        last_error_code = current().close_failure;
        return false;
    }
    return true;
}

error_code last_error() noexcept {
    return last_error_code;
}

void set_last_error(error_code code) noexcept {
    last_error_code = code;
}

error_code invalid_parameter_error() noexcept {
    return 87;
}

void* allocate(std::size_t byte_count) noexcept {
    record& log = current().log;
    // Counted before the allocation is tried, so a request that yields null is recorded too.
    ++log.allocations;
    log.largest_allocation = std::max(log.largest_allocation, byte_count);
    return std::malloc(byte_count);
}

void release(void* block) noexcept {
    std::free(block);
}

void print_message(const char* message) noexcept {
    current().log.messages.emplace_back(message);
}

}  // namespace tavbmp::platform
