#include "fuzz/scratch_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>

#include <filesystem>
#endif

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

bool read_scratch_file(const std::string& path, std::vector<std::uint8_t>& content) {
    content.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    // A scratch file stays as it was written: its length is all there is to read.
    std::fseek(file, 0, SEEK_END);
    const long length = std::ftell(file);
    std::rewind(file);
    content.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    content.resize(std::fread(content.data(), 1, content.size(), file));
    const bool read = std::ferror(file) == 0;
    return std::fclose(file) == 0 && read;
}

namespace {

std::string scratch_folder;
std::string scratch_path;

void remove_scratch() {
    std::remove(scratch_path.c_str());
    rmdir(scratch_folder.c_str());
}

#ifdef _WIN32
// A fresh folder under the temporary folder, named after the process.
std::string make_scratch_folder() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tavbmp-fuzz-" + std::to_string(_getpid()));
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (failed) {
        std::perror("create_directories");
        std::abort();
    }
    return folder.string();
}

// An empty file, open for reading and writing, deleted when closed.
int make_capture_file() {
    const std::string name = make_scratch_folder() + "\\stdout";
    return _open(name.c_str(), _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY | _O_TEMPORARY, 0600);
}
#endif

}  // namespace

std::string process_scratch_file(const char* name) {
    if (scratch_path.empty()) {
#ifdef _WIN32
        scratch_folder = make_scratch_folder();
#else
        // Memory-backed where there is such a folder: every input is written once.
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        scratch_folder = std::string(base) + "/tavbmp-fuzz-XXXXXX";
        if (mkdtemp(scratch_folder.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
#endif
        scratch_path = scratch_folder + "/" + name;
        std::atexit(remove_scratch);
    }
    return scratch_path;
}

namespace {

// One capture file serves every capture of the process, emptied after each
// use: creating a file per capture would cost more than the calls captured.
int capture_file() {
    static const int file = [] {
#ifdef _WIN32
        const int made = make_capture_file();
#else
        char name[] = "/tmp/tavbmp-stdout-XXXXXX";
        const int made = mkstemp(name);
        unlink(name);
#endif
        if (made < 0) {
            std::perror("capture file");
            std::abort();
        }
        return made;
    }();
    return file;
}

bool capturing = false;

void empty_capture_file(int file) {
#ifdef _WIN32
    _chsize(file, 0);
#else
    if (ftruncate(file, 0) != 0) {
        std::perror("ftruncate");
        std::abort();
    }
#endif
    lseek(file, 0, SEEK_SET);
}

}  // namespace

stdout_capture::stdout_capture() {
    if (capturing) {
        std::fputs("stdout_capture: one capture at a time\n", stderr);
        std::abort();
    }
    capturing = true;
    std::fflush(stdout);
    capture_file_ = capture_file();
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
    capturing = false;
    // Standard output shared the file's offset: it stands past what was printed.
    if (lseek(capture_file_, 0, SEEK_CUR) <= 0) {
        return "";
    }
    std::string printed;
    char chunk[256];
    lseek(capture_file_, 0, SEEK_SET);
    for (ssize_t got; (got = read(capture_file_, chunk, sizeof chunk)) > 0;) {
        printed.append(chunk, static_cast<std::size_t>(got));
    }
    empty_capture_file(capture_file_);
    return printed;
}

stdout_capture::~stdout_capture() {
    finish();
}

}  // namespace tavbmp::fuzz
