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
    bool judged = false;  // the full run's images are judged against goals
    double goal = -1;     // tavbmp's ratio to the baseline, at most; negative: none
    std::array<double, column_count> ms{};     // median time; negative: not run
    std::array<double, column_count> ratio{};  // median of the round's ratio to the baseline
    spread bounded_to_tavbmp;                  // file loads: read_BMP_file_bounded / read_BMP_file
    std::string note;
};

// "met": at most the goal (when there is one) and faster than every peer that ran.
bool goal_met(const measured_line& line);

void print_file_table(const std::vector<measured_line>& lines, bool with_other);
void print_memory_table(const std::vector<measured_line>& lines, bool with_sdl, bool with_other);

}  // namespace bench
