#include "fuzz/scratch_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "fuzz/fuzz_checks.h"

namespace tavbmp::fuzz {

bool write_scratch_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

namespace {

std::string scratch_folder;
std::string scratch_path;

void remove_scratch() {
    std::remove(scratch_path.c_str());
    rmdir(scratch_folder.c_str());
}

}  // namespace

std::string process_scratch_file(const char* name) {
    if (scratch_path.empty()) {
        // Memory-backed where there is such a folder: every input is written once.
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        scratch_folder = std::string(base) + "/tavbmp-fuzz-XXXXXX";
        if (mkdtemp(scratch_folder.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        scratch_path = scratch_folder + "/" + name;
        std::atexit(remove_scratch);
    }
    return scratch_path;
}

stdout_capture::stdout_capture() {
    std::fflush(stdout);
    char name[] = "/tmp/tavbmp-stdout-XXXXXX";
    capture_file_ = mkstemp(name);
    if (capture_file_ < 0) {
        std::perror("mkstemp");
        std::abort();
    }
    unlink(name);
    saved_stdout_ = dup(STDOUT_FILENO);
    dup2(capture_file_, STDOUT_FILENO);
}

std::string stdout_capture::finish() {
    if (saved_stdout_ < 0) {
        return "";
    }
    std::fflush(stdout);
    dup2(saved_stdout_, STDOUT_FILENO);
    close(saved_stdout_);
    saved_stdout_ = -1;
    std::string printed;
    char chunk[256];
    lseek(capture_file_, 0, SEEK_SET);
    for (ssize_t got; (got = read(capture_file_, chunk, sizeof chunk)) > 0;) {
        printed.append(chunk, static_cast<std::size_t>(got));
    }
    close(capture_file_);
    return printed;
}

stdout_capture::~stdout_capture() {
    finish();
}

}  // namespace tavbmp::fuzz
