// The tables the benchmark prints: one line per image, depth and operation,
// each contender's median time and its median ratio to the line's baseline.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace bench {

// Where a contender's figures go. The baseline is the limit of a file line
// (the bare system calls) and the memcpy of a memory line.
enum column {
    baseline_column,
    tavbmp_column,
    bounded_column,
    stb_column,
    sdl_column,
    sdl_bgr_column,  // SDL's load converted to BGR, where it places palette indices
    opencv_column,
    pillow_column,
    other_column,
    column_count
};

// The median and the quartiles of a per-round ratio.
struct spread {
    double median = -1;
    double low = -1;
    double high = -1;
};

struct measured_line {
    std::string image;
    int depth = 0;
    const char* operation = "";
    double megabytes = 0;
    // The converting reader's lines: what the file holds ("alpha32"), the
    // layout asked for, and the bytes placed.
    std::string kind;
    std::string layout;
    double output_megabytes = 0;
    // The palette lines: the indices a load places or a save takes, and the
    // rate of them tavbmp reaches at least (MB/s; negative: no such goal).
    double indices_megabytes = 0;
    double least_indices_rate = -1;
    bool judged = false;  // the full run's images are judged against goals
    double goal = -1;     // tavbmp's ratio to the baseline, at most; negative: none
    std::array<double, column_count> ms{};            // median time; negative: not run
    std::array<double, column_count> ratio{};         // median of the round's ratio to the baseline
    std::array<spread, column_count> ratio_spread{};  // the same with its quartiles
    spread bounded_to_tavbmp;  // file loads: read_BMP_file_bounded / read_BMP_file
    std::string note;
};

// "met": at most the goal and at least the rate (when there are such), and
// faster than every peer that ran.
bool goal_met(const measured_line& line);

void print_file_table(const std::vector<measured_line>& lines, bool with_other);
void print_memory_table(const std::vector<measured_line>& lines, bool with_sdl, bool with_other);

// Which peers the converting reader's table shows; a peer that is not there
// has its column say why (an empty reason: it is there).
struct conversion_peer_columns {
    std::string sdl_absent;
    std::string opencv_absent;
    std::string pillow_absent;
    bool with_other = false;
};

// The converting reader's lines: the file's kind and the layout, each
// contender's median time, tavbmp's ratio to the limit with its quartiles.
void print_conversion_table(const std::vector<measured_line>& lines,
                            const conversion_peer_columns& peers);

// The palette lines: the file (plain or run-length coded) and the
// operation, each contender's median time, tavbmp's ratio to the limit with
// its quartiles and its rate of indices, and how many times tavbmp's time
// Pillow takes. `pillow_absent` says why Pillow is missing ("": it is there).
void print_palette_table(const std::vector<measured_line>& lines, const std::string& pillow_absent,
                         bool with_other);

}  // namespace bench
