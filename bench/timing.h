// How the benchmark times its contenders: all of an image's contenders, file
// and memory alike, run once per round in an order shuffled anew every round,
// and each line reports medians over the rounds.
#pragma once

#include <functional>
#include <vector>

#include "report_table.h"

namespace bench {

struct contender {
    const char* name;
    std::function<bool()> run;  // false: it failed, and the run stops
    // A contender in another process times itself: given the calls of a
    // sample, it returns their time in milliseconds (negative: it failed).
    // When set, it is called instead of `run`.
    std::function<double(int calls)> timed_run = nullptr;
};

// Which table a contender's figures go to: the file's or the memory's.
enum class table { files, memory };

struct placed_contender {
    table where;
    column place;
    contender work;
};

// The lines of one folder's two tables.
struct folder_lines {
    std::vector<measured_line> files;
    std::vector<measured_line> memory;
};

// Wall-clock time, or with `thread_time` the time this thread ran: on a
// machine shared with other jobs, the time it waited for a processor is noise.
void use_thread_time(bool thread_time);
double now_ms();

// Runs each contender `calls` times a sample, one sample a round, after one
// untimed round, `prepare` before each sample (untimed); then files each
// table's line (the headings given) with each contender's median time and
// the median of its ratio to that table's baseline in the same round. A
// table without contenders gets no line.
void time_lines(const std::vector<placed_contender>& contenders, int rounds, int calls,
                const std::function<void()>& prepare, const measured_line& file_heading,
                const measured_line& memory_heading, folder_lines& lines);
// The same, each table's line filed in the vector given for it.
void time_lines(const std::vector<placed_contender>& contenders, int rounds, int calls,
                const std::function<void()>& prepare, const measured_line& file_heading,
                const measured_line& memory_heading, std::vector<measured_line>& file_lines,
                std::vector<measured_line>& memory_lines);

}  // namespace bench
