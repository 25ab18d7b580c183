/*
 * Catches standard output on POSIX by pointing descriptor 1 at a temporary file, and answers
 * questions about file names and sizes. begin() and end() must come in pairs: begin() notes where
 * the file ends and saves the real output, end() puts it back and reads what was added since.
 * Names are plain bytes here, so the conversions hand them on unchanged.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "system.h"

namespace tavbmp::info {

output_catcher::output_catcher() {
    // An unset or empty TMPDIR falls back to /tmp.
    const char* folder = std::getenv("TMPDIR");  // NOLINT(concurrency-mt-unsafe): one thread
    std::string pattern =
        std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/tavbmp-info-XXXXXX";
    // mkstemp writes the chosen name over the X's in this buffer, and unlink then needs that name.
    file_ = mkstemp(pattern.data());
    if (file_ >= 0) {
        unlink(pattern.c_str());  // gone with the descriptor, whatever happens
    }
}

output_catcher::~output_catcher() {
    if (file_ >= 0) {
        close(file_);
    }
}

void output_catcher::begin() {
    // Text still buffered belongs to the real output, so it must leave before the descriptor is
    // switched.
    std::fflush(stdout);
    start_ = static_cast<std::int64_t>(lseek(file_, 0, SEEK_END));
    // Gives -1 when descriptor 1 is closed, and end() then closes it again.
    saved_output_ = dup(STDOUT_FILENO);
    dup2(file_, STDOUT_FILENO);
}

std::string output_catcher::end() {
    // The library's last text may still be buffered. It must reach the file before the output is
    // restored.
    std::fflush(stdout);
    // Descriptor 1 shares the file's position: it stands after what was written.
    const auto stop = static_cast<std::int64_t>(lseek(file_, 0, SEEK_CUR));
    if (saved_output_ >= 0) {
        dup2(saved_output_, STDOUT_FILENO);
        close(saved_output_);
        saved_output_ = -1;
    } else {
        close(STDOUT_FILENO);  // there was no standard output to give back
    }
    std::string caught(stop > start_ ? static_cast<std::size_t>(stop - start_) : 0, '\0');
    // pread leaves the file position alone.
    const ssize_t got = pread(file_, caught.data(), caught.size(), static_cast<off_t>(start_));
    caught.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return caught;
}

std::optional<std::uint64_t> file_size_of(const std::string& name) {
    struct stat facts {};
    // Folders and devices have no size to report, so they count as unknown.
    if (stat(name.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(facts.st_size);
}

std::filesystem::path path_of(const std::string& name) {
    return {name};
}

std::string name_of(const std::filesystem::path& path) {
    return path.native();
}

std::string utf8_name(const std::string& name) {
    return name;
}

}  // namespace tavbmp::info
