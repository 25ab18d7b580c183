#include "fuzz/scratch_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace tavbmp::fuzz
