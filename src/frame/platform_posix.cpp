// POSIX services: file descriptors for reading, C streams for writing,
// errno as the last-error code.
#include "frame/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavbmp::platform {

bool open_for_reading(const char* file_name, read_handle* handle) noexcept {
    int descriptor;
    do {
        descriptor = ::open(file_name, O_RDONLY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        return false;
    }
    // A folder opens on POSIX but never holds a bitmap; refuse it as an open failure.
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        const int open_error = S_ISDIR(status.st_mode) ? EISDIR : errno;
        ::close(descriptor);
        errno = open_error;
        return false;
    }
    handle->value = descriptor;
    return true;
}

bool read(read_handle handle, void* destination, std::uint32_t byte_count,
          std::uint32_t* bytes_delivered) noexcept {
    auto* cursor = static_cast<unsigned char*>(destination);
    std::uint32_t delivered = 0;
    while (delivered < byte_count) {
        const ssize_t got =
            ::read(static_cast<int>(handle.value), cursor + delivered, byte_count - delivered);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            *bytes_delivered = delivered;
            return false;
        }
        if (got == 0) {
            break;
        }
        delivered += static_cast<std::uint32_t>(got);
    }
    *bytes_delivered = delivered;
    return true;
}

bool close(read_handle handle) noexcept {
    // After EINTR the descriptor is already released on Linux; retrying could
    // close a descriptor another thread has just been given.
    const int result = ::close(static_cast<int>(handle.value));
    return result == 0 || errno == EINTR;
}

write_stream* open_for_writing(const char* file_name) noexcept {
    return reinterpret_cast<write_stream*>(std::fopen(file_name, "wb"));
}

std::size_t write(write_stream* stream, const void* source, std::size_t byte_count) noexcept {
    return std::fwrite(source, 1, byte_count, reinterpret_cast<std::FILE*>(stream));
}

bool close(write_stream* stream) noexcept {
    return std::fclose(reinterpret_cast<std::FILE*>(stream)) == 0;
}

error_code last_error() noexcept {
    return static_cast<error_code>(errno);
}

void set_last_error(error_code code) noexcept {
    errno = static_cast<int>(code);
}

error_code invalid_parameter_error() noexcept {
    return EINVAL;
}

void* allocate(std::size_t byte_count) noexcept {
    return std::malloc(byte_count);
}

void release(void* block) noexcept {
    std::free(block);
}

void print_message(const char* message) noexcept {
    std::fputs(message, stdout);
    std::fflush(stdout);
}

}  // namespace tavbmp::platform
