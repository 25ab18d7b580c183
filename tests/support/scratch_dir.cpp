/*
 * Gives each scratch_dir a folder of its own, made by the constructor and deleted with all its
 * contents by the destructor, and moves whole files in binary mode. Paths handed out are useful
 * only while the object lives.
 */
#include "support/scratch_dir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <random>

namespace tavbmp::test {

namespace {

std::filesystem::path unique_folder() {
    // Tests run as parallel processes: the random part keeps their folders apart.
    static std::atomic<unsigned> counter{0};
    // The counter separates folders made within one process, even at the same clock reading.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const unsigned salt = std::random_device{}();
    return std::filesystem::temp_directory_path() /
           ("tavbmp-test-" + std::to_string(stamp) + "-" + std::to_string(salt) + "-" +
            std::to_string(counter++));
}

}  // namespace

scratch_dir::scratch_dir() : root_(unique_folder()) {
    std::filesystem::create_directories(root_);
}

scratch_dir::~scratch_dir() {
    // Passing an error code keeps a failed removal from throwing out of the destructor, which
    // would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string scratch_dir::path(const std::string& name) const {
    return (root_ / name).string();
}

std::string scratch_dir::write(const std::string& name, const bytes& content) const {
    const std::string file = path(name);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    return file;
}

bytes read_whole_file(const std::string& path) {
    // In one read: the corpora's megabytes byte by byte take seconds in a
    // debug build.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return {};
    }
    // The stream was opened at its end, so tellg gives the size; a failure, -1, becomes 0 and not
    // a huge allocation.
    bytes content(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(content.data()), static_cast<std::streamsize>(content.size()));
    // Keeps only the bytes that really arrived.
    content.resize(static_cast<std::size_t>(in.gcount()));
    return content;
}

}  // namespace tavbmp::test
