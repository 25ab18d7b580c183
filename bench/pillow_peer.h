// Pillow as a peer: one Python process, started once, that loads and times
// the files the benchmark names (bench/pillow_peer.py says how). Its time is
// the one Python measures around its loads, so the pipe costs nothing. When
// Python or Pillow is missing, every request fails and status() says why.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "conversion_images.h"

namespace bench {

// A palette image in files the Pillow process reads once: one byte a pixel
// (tight rows, top row first) and entries of 4 bytes (blue, green, red, 0).
struct held_indices {
    std::string indices_path;
    std::string palette_path;
    std::int32_t width;
    std::int32_t height;
};

class pillow_peer {
public:
    pillow_peer() = default;
    pillow_peer(const pillow_peer&) = delete;
    pillow_peer& operator=(const pillow_peer&) = delete;
    // Closes the process's input, which ends it, and waits for it.
    ~pillow_peer();

    // Starts `python` on the script; cpu_time asks it to time its thread's
    // processor time.
    void start(const std::string& python, bool cpu_time);
    bool available() const { return available_; }
    // "Pillow 9.4.0", or why there is no Pillow.
    const std::string& status() const { return status_; }

    // Pillow's own time for `calls` loads into the layout, in milliseconds;
    // negative when a load failed.
    double time_loads(const encoded_image& image, std::int32_t layout, int calls);
    // Pillow's own time for `calls` saves of the indices as a BMP file
    // (Image.fromarray in mode "P", putpalette, save) into `output`, or with
    // `into_memory` into a new io.BytesIO each; negative when a save failed.
    double time_index_saves(const held_indices& image, bool into_memory, const std::string& output,
                            int calls);
    // One load's pixels (tight rows, top row first), through the file
    // `scratch_path`; false, with the reason in *why, when Pillow failed.
    bool load(const encoded_image& image, std::int32_t layout, const std::string& scratch_path,
              std::vector<std::uint8_t>& pixels, std::string* why);

private:
    // Sends one request line and returns the answer line ("" when the process is gone).
    std::string ask(const std::string& request);
    // The milliseconds a timing request answers; negative, said on stderr
    // with the file's path, when it failed.
    double timed(const std::string& request, const std::string& path);

    bool available_ = false;
    std::string status_ = "not started";
    pid_t process_ = -1;
    int requests_ = -1;             // the process's standard input
    std::FILE* answers_ = nullptr;  // its standard output
};

}  // namespace bench
