/*
 * Times a set of contenders against each other over several rounds and reduces the samples to one
 * line per table. time_lines collects the samples of both tables in one go, then builds a line for
 * each table that has contenders, with median times, ratios to the baseline column and the
 * quartiles of those ratios. Samples are stored in the contenders' own order, whatever order they
 * ran in. The choice of clock is shared by the whole file and must be made before timing starts.
 */
#include "timing.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <string>

#include "result_checks.h"

namespace bench {

namespace {

// Read by now_ms on each call; changing it between two readings would subtract times of different
// clocks.
bool thread_time_only = false;

// Per contender, its time in each round.
using round_times = std::vector<std::vector<double>>;

// The value at `fraction` of the sorted values (0.5: the median).
double quantile(std::vector<double> values, double fraction) {
    // The copy taken by value is sorted, so the caller's samples keep their round order, which
    // round_ratios relies on.
    std::sort(values.begin(), values.end());
    // Picks the nearest sample instead of interpolating: of 5 values, 0.25 gives 0.25 * 4 + 0.5 =
    // 1.5, so index 1; of 4 values, 0.5 gives index 2, the upper of the middle two. There must be
    // at least one value.
    const auto at =
        static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

// Divides times of the same round, so a slowdown that lasts a whole round largely cancels out.
// Times 2, 4, 3 over 4, 4, 4 give 0.5, 1, 0.75. Both vectors must cover the same rounds.
std::vector<double> round_ratios(const std::vector<double>& numerator,
                                 const std::vector<double>& denominator) {
    std::vector<double> ratios;
    for (std::size_t round = 0; round < numerator.size(); ++round) {
        ratios.push_back(numerator[round] / denominator[round]);
    }
    return ratios;
}

// One sample of `calls` calls, in milliseconds.
double sample_ms(const contender& next, int calls) {
    // A contender with timed_run measures its own calls and reports a failure as a negative time;
    // otherwise the loop below is timed as a whole.
    if (next.timed_run) {
        const double ms = next.timed_run(calls);
        if (ms < 0) {
            fail(std::string(next.name) + " failed");
        }
        return ms;
    }
    const double start = now_ms();
    for (int call = 0; call < calls; ++call) {
        if (!next.run()) {
            fail(std::string(next.name) + " failed");
        }
    }
    return now_ms() - start;
}

// The order is shuffled every round (the same shuffles every run): what a
// contender leaves behind (a cache full of its buffers, pages to give back)
// then weighs on a different one each round, not always on its neighbour.
round_times time_contenders(const std::vector<placed_contender>& contenders, int rounds, int calls,
                            const std::function<void()>& prepare) {
    const std::size_t count = contenders.size();
    round_times samples(count);
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 shuffler(20240601);
    // Round -1 is a warm-up: everything runs as in the other rounds, but its times are dropped.
    for (int round = -1; round < rounds; ++round) {
        std::shuffle(order.begin(), order.end(), shuffler);
        for (const std::size_t which : order) {
            const contender& next = contenders[which].work;
            // Runs before each sample and outside the measured time.
            prepare();
            const double per_call = sample_ms(next, calls) / calls;
            if (round >= 0) {
                samples[which].push_back(per_call);
            }
        }
    }
    return samples;
}

// Takes the heading by value and returns it with the figures filled in. A table with contenders
// must have one in the baseline column, since every ratio divides by its times.
measured_line line_of(table where, const std::vector<placed_contender>& contenders,
                      const round_times& samples, measured_line line) {
    // -1 marks a column with no contender in this table.
    line.ms.fill(-1);
    line.ratio.fill(-1);
    std::vector<const std::vector<double>*> by_column(column_count, nullptr);
    for (std::size_t k = 0; k < contenders.size(); ++k) {
        if (contenders[k].where == where) {
            by_column[contenders[k].place] = &samples[k];
        }
    }
    for (std::size_t place = 0; place < by_column.size(); ++place) {
        if (by_column[place] != nullptr) {
            // The median of the per-round ratios can differ from the ratio of the two median
            // times. The baseline's own ratio comes out as 1.
            const std::vector<double> ratios =
                round_ratios(*by_column[place], *by_column[baseline_column]);
            line.ms[place] = quantile(*by_column[place], 0.5);
            line.ratio[place] = quantile(ratios, 0.5);
            line.ratio_spread[place] = {line.ratio[place], quantile(ratios, 0.25),
                                        quantile(ratios, 0.75)};
        }
    }
    // This comparison divides by tavbmp's times instead of the baseline's, so a bounded contender
    // needs a tavbmp one in the same table.
    if (by_column[bounded_column] != nullptr) {
        const std::vector<double> ratios =
            round_ratios(*by_column[bounded_column], *by_column[tavbmp_column]);
        line.bounded_to_tavbmp = {quantile(ratios, 0.5), quantile(ratios, 0.25),
                                  quantile(ratios, 0.75)};
    }
    return line;
}

}  // namespace

void use_thread_time(bool thread_time) {
    thread_time_only = thread_time;
}

double now_ms() {
    if (thread_time_only) {
        // CPU time of the calling thread alone: waiting, and work done on other threads, do not
        // count.
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }
    using clock = std::chrono::steady_clock;
    // The clock's starting point is arbitrary, so only differences between readings mean anything.
    return std::chrono::duration<double, std::milli>(clock::now().time_since_epoch()).count();
}

void time_lines(const std::vector<placed_contender>& contenders, int rounds, int calls,
                const std::function<void()>& prepare, const measured_line& file_heading,
                const measured_line& memory_heading, folder_lines& lines) {
    time_lines(contenders, rounds, calls, prepare, file_heading, memory_heading, lines.files,
               lines.memory);
}

void time_lines(const std::vector<placed_contender>& contenders, int rounds, int calls,
                const std::function<void()>& prepare, const measured_line& file_heading,
                const measured_line& memory_heading, std::vector<measured_line>& file_lines,
                std::vector<measured_line>& memory_lines) {
    // Contenders of both tables share the same shuffled rounds, so files and memory are measured
    // under the same conditions.
    const round_times samples = time_contenders(contenders, rounds, calls, prepare);
    for (const table where : {table::files, table::memory}) {
        const bool any =
            std::any_of(contenders.begin(), contenders.end(),
                        [where](const placed_contender& each) { return each.where == where; });
        // A table without contenders gets no line, which also keeps line_of from running without a
        // baseline.
        if (any) {
            (where == table::files ? file_lines : memory_lines)
                .push_back(line_of(where, contenders, samples,
                                   where == table::files ? file_heading : memory_heading));
        }
    }
}

}  // namespace bench
