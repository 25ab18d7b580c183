/*
 * Turns measured lines into pipe-delimited tables on standard output. A column is a header paired
 * with a function that renders one cell, so a table is just an ordered list of columns. The
 * exported print functions assemble that list from the small column builders and hand it to
 * print_table, which walks the lines and asks the columns for their text. A negative time or ratio
 * means "not run" throughout and shows as "-". The goal columns get their verdict from goal_met,
 * which reads the same line and keeps no state.
 */
#include "report_table.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace bench {

namespace {

// One column of a table. The cell function takes the whole line, so a column can combine several
// of its fields, and it returns an owned string.
struct table_column {
    std::string header;
    std::function<std::string(const measured_line&)> cell;
};

// Keeps about three significant digits across the range: 0.05 gives "0.0500", 2.5 gives "2.500"
// and 12.34 gives "12.3". The "-" format has no conversion, so the extra argument is ignored.
std::string format_ms(double ms) {
    char text[32];
    std::snprintf(text, sizeof text,
                  ms < 0     ? "-"
                  : ms < 0.1 ? "%.4f"
                  : ms < 10  ? "%.3f"
                             : "%.1f",
                  ms);
    return text;
}

// Only a negative ratio turns into "-". The arrays of a measured_line start at zero, which prints
// as "0.00", so a contender that did not run needs a negative value stored.
std::string format_ratio(double ratio) {
    char text[32];
    std::snprintf(text, sizeof text, ratio < 0 ? "-" : "%.2f", ratio);
    return text;
}

// Megabytes per second from a time in milliseconds: 6 MB in 3 ms is 6 / 0.003, printed as "2000".
// The sign of the time, not of the quotient, decides on "-".
std::string format_rate(double megabytes, double ms) {
    char text[32];
    std::snprintf(text, sizeof text, ms < 0 ? "-" : "%.0f", megabytes / (ms / 1000.0));
    return text;
}

// The median alone tells whether there is a measurement; the quartiles are then printed as they
// stand, as in "1.05 (1.02-1.09)".
std::string format_spread(const spread& ratio) {
    if (ratio.median < 0) {
        return "-";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", ratio.median, ratio.low, ratio.high);
    return text;
}

// The lambda captures the column index by value because it runs later, in print_table, after this
// call has returned.
table_column time_of(const std::string& header, column place) {
    return {header + " ms",
            [place](const measured_line& line) { return format_ms(line.ms[place]); }};
}

// Divides the line's file megabytes, not its output or index megabytes, by the contender's time.
table_column rate_of(const std::string& header, column place) {
    return {header + " MB/s", [place](const measured_line& line) {
                return format_rate(line.megabytes, line.ms[place]);
            }};
}

// The baseline is only a word for the header. The number was computed beforehand and is read from
// the line, so the name given here has to match what the ratio was taken against.
table_column ratio_of(const std::string& header, const std::string& baseline, column place) {
    return {header + " / " + baseline,
            [place](const measured_line& line) { return format_ratio(line.ratio[place]); }};
}

std::vector<table_column> leading_columns() {
    return {
        {"image", [](const measured_line& line) { return line.image; }},
        {"bits", [](const measured_line& line) { return std::to_string(line.depth); }},
        {"op", [](const measured_line& line) { return std::string(line.operation); }},
        {"MB",
         [](const measured_line& line) {
             char text[32];
             std::snprintf(text, sizeof text, "%.2f", line.megabytes);
             // The conversion happens inside the lambda: returning the array itself would hand
             // std::function a pointer to a buffer that is already gone when it builds the string.
             return std::string(text);
         }},
    };
}

// The goal and the verdict on it, kept together because every table ends its main columns with
// this pair.
std::vector<table_column> goal_columns() {
    return {
        {"goal",
         [](const measured_line& line) {
             char text[32];
             // A judged line without a ratio goal or a rate goal shows "-" here, yet still gets a
             // verdict in the next column, since goal_met also compares it with the peers.
             if (!line.judged || (line.goal < 0 && line.least_indices_rate < 0)) {
                 return std::string("-");
             }
             // A rate goal takes the cell when a line has both kinds; goal_met tests both
             // regardless.
             if (line.least_indices_rate >= 0) {
                 std::snprintf(text, sizeof text, ">= %.0f MB/s", line.least_indices_rate);
             } else {
                 std::snprintf(text, sizeof text, "<= %.2f", line.goal);
             }
             return std::string(text);
         }},
        {"met",
         [](const measured_line& line) {
             // Lines that are not judged never reach goal_met. The capitals make a missed goal
             // stand out in a long table.
             return std::string(!line.judged ? "-" : goal_met(line) ? "yes" : "NO");
         }},
    };
}

// Prints header, rule and one row per line, with cells in the order of the column list, then the
// notes.
void print_table(const std::vector<measured_line>& lines,
                 const std::vector<table_column>& columns) {
    std::string header = "|";
    std::string rule = "|";
    for (const table_column& each : columns) {
        header += " " + each.header + " |";
        rule += "---|";
    }
    std::printf("%s\n%s\n", header.c_str(), rule.c_str());
    for (const measured_line& line : lines) {
        std::string text = "|";
        for (const table_column& each : columns) {
            text += " " + each.cell(line) + " |";
        }
        std::printf("%s\n", text.c_str());
    }
    // Each note once, after the table.
    std::vector<std::string> notes;
    for (const measured_line& line : lines) {
        // The subject names what the note is about: "24-bit" and the operation when the line has
        // no kind, kind and operation when it has no layout, otherwise "alpha32 to" and the
        // layout. The image is left out, so a note repeated for several images of the same subject
        // compares equal and is printed once.
        const std::string subject = line.kind.empty()
                                        ? std::to_string(line.depth) + "-bit " + line.operation
                                    : line.layout.empty() ? line.kind + " " + line.operation
                                                          : line.kind + " to " + line.layout;
        const std::string note = subject + ": " + line.note;
        if (!line.note.empty() && std::find(notes.begin(), notes.end(), note) == notes.end()) {
            notes.push_back(note);
            // The leading newline sets the first note off from the table with a blank line and
            // ends the previous note for later ones; the newline after the loop ends the last.
            std::printf("\n%s", note.c_str());
        }
    }
    std::printf("\n");
}

// Adds at the right-hand end, so the order of the calls is the order of the columns on the page.
void append(std::vector<table_column>& columns, std::vector<table_column> more) {
    columns.insert(columns.end(), more.begin(), more.end());
}

}  // namespace

// For example, with a goal of 1.10 a ratio of 1.08 passes, and 6 MB of indices in 2 ms is 3000
// MB/s, which passes a least rate of 2500. Negative goals are skipped. The bounded, SDL to BGR and
// other columns have no say in the verdict.
bool goal_met(const measured_line& line) {
    const double tavbmp = line.ms[tavbmp_column];
    const bool within_goal =
        (line.goal < 0 || line.ratio[tavbmp_column] <= line.goal) &&
        (line.least_indices_rate < 0 ||
         line.indices_megabytes / (tavbmp / 1000.0) >= line.least_indices_rate);
    bool beats_peers = true;
    for (const column peer : {stb_column, sdl_column, opencv_column, pillow_column}) {
        // The comparison is strict, so a tie counts as not beaten. A peer that did not run must
        // hold a negative time: a zero left from initialisation would count as a time that cannot
        // be beaten.
        beats_peers = beats_peers && (line.ms[peer] < 0 || tavbmp < line.ms[peer]);
    }
    return within_goal && beats_peers;
}

// Here the baseline column is labelled "limit". The bounded reader is compared with tavbmp rather
// than with the limit, using its own spread.
void print_file_table(const std::vector<measured_line>& lines, bool with_other) {
    std::vector<table_column> columns = leading_columns();
    append(columns,
           {time_of("limit", baseline_column), time_of("tavbmp", tavbmp_column),
            time_of("stb", stb_column), rate_of("limit", baseline_column),
            rate_of("tavbmp", tavbmp_column), rate_of("stb", stb_column),
            ratio_of("tavbmp", "limit", tavbmp_column), ratio_of("stb", "limit", stb_column)});
    append(columns, goal_columns());
    append(columns, {time_of("bounded", bounded_column),
                     {"bounded / tavbmp (quartiles)", [](const measured_line& line) {
                          return format_spread(line.bounded_to_tavbmp);
                      }}});
    if (with_other) {
        append(columns, {time_of("other", other_column), ratio_of("other", "limit", other_column)});
    }
    print_table(lines, columns);
}

// The same baseline column is labelled "memcpy" here. SDL's columns are added in two places, so
// that times stay beside times and ratios beside ratios.
void print_memory_table(const std::vector<measured_line>& lines, bool with_sdl, bool with_other) {
    std::vector<table_column> columns = leading_columns();
    append(columns, {time_of("memcpy", baseline_column), time_of("tavbmp", tavbmp_column),
                     time_of("stb", stb_column)});
    if (with_sdl) {
        append(columns, {time_of("SDL", sdl_column), time_of("SDL to BGR", sdl_bgr_column)});
    }
    append(columns,
           {rate_of("memcpy", baseline_column), rate_of("tavbmp", tavbmp_column),
            ratio_of("tavbmp", "memcpy", tavbmp_column), ratio_of("stb", "memcpy", stb_column)});
    if (with_sdl) {
        append(columns, {ratio_of("SDL", "memcpy", sdl_column),
                         ratio_of("SDL to BGR", "memcpy", sdl_bgr_column)});
    }
    append(columns, goal_columns());
    if (with_other) {
        append(columns,
               {time_of("other", other_column), ratio_of("other", "memcpy", other_column)});
    }
    print_table(lines, columns);
}

void print_conversion_table(const std::vector<measured_line>& lines,
                            const conversion_peer_columns& peers) {
    // A peer that is missing says so in its column; one that does not
    // decode a file shows "-" there.
    const auto peer_time = [](const std::string& header, column place,
                              const std::string& absent) -> table_column {
        // An empty reason means the peer is present. The lambda spells out its return type because
        // a braced list gives the compiler nothing to deduce it from.
        if (absent.empty()) {
            return time_of(header, place);
        }
        return {header + " ms", [](const measured_line&) { return std::string("absent"); }};
    };
    std::vector<table_column> columns = {
        {"image", [](const measured_line& line) { return line.image; }},
        {"file", [](const measured_line& line) { return line.kind; }},
        {"layout", [](const measured_line& line) { return line.layout; }},
        {"file MB",
         [](const measured_line& line) {
             char text[32];
             std::snprintf(text, sizeof text, "%.2f", line.megabytes);
             return std::string(text);
         }},
        {"out MB",
         [](const measured_line& line) {
             char text[32];
             std::snprintf(text, sizeof text, "%.2f", line.output_megabytes);
             return std::string(text);
         }},
        time_of("limit", baseline_column),
        time_of("tavbmp", tavbmp_column),
        time_of("stb", stb_column),
        peer_time("SDL", sdl_column, peers.sdl_absent),
        peer_time("OpenCV", opencv_column, peers.opencv_absent),
        peer_time("Pillow", pillow_column, peers.pillow_absent),
        {"tavbmp / limit (quartiles)",
         [](const measured_line& line) { return format_spread(line.ratio_spread[tavbmp_column]); }},
    };
    append(columns, goal_columns());
    if (peers.with_other) {
        append(columns, {time_of("other", other_column),
                         {"other / limit (quartiles)", [](const measured_line& line) {
                              return format_spread(line.ratio_spread[other_column]);
                          }}});
    }
    print_table(lines, columns);
    // The cells only say "absent"; the reasons themselves follow the table, in the order of the
    // peers' columns.
    for (const std::string& absent : {peers.sdl_absent, peers.opencv_absent, peers.pillow_absent}) {
        if (!absent.empty()) {
            std::printf("\n%s", absent.c_str());
        }
    }
    std::printf("\n");
}

void print_palette_table(const std::vector<measured_line>& lines, const std::string& pillow_absent,
                         bool with_other) {
    // Shared by the two size columns, which hold different quantities: the indices and the file
    // they are stored in.
    const auto megabytes = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", value);
        return std::string(text);
    };
    std::vector<table_column> columns = {
        {"image", [](const measured_line& line) { return line.image; }},
        {"file", [](const measured_line& line) { return line.kind; }},
        {"op", [](const measured_line& line) { return std::string(line.operation); }},
        {"indices MB",
         [megabytes](const measured_line& line) { return megabytes(line.indices_megabytes); }},
        {"file MB", [megabytes](const measured_line& line) { return megabytes(line.megabytes); }},
        time_of("limit", baseline_column),
        time_of("tavbmp", tavbmp_column),
        pillow_absent.empty()
            ? time_of("Pillow", pillow_column)
            : table_column{"Pillow ms", [](const measured_line&) { return std::string("absent"); }},
        {"tavbmp / limit (quartiles)",
         [](const measured_line& line) { return format_spread(line.ratio_spread[tavbmp_column]); }},
        {"tavbmp indices MB/s",
         [](const measured_line& line) {
             // Uses the index megabytes, as goal_met does, so this figure can be read directly
             // against a ">= MB/s" goal. For a run-length coded file the file size would give
             // another rate.
             return format_rate(line.indices_megabytes, line.ms[tavbmp_column]);
         }},
        {"Pillow / tavbmp",
         [](const measured_line& line) {
             // The inverse sense of the other ratios: 6 ms for Pillow against 2 ms for tavbmp
             // shows "3.00", and larger is better for tavbmp. The -1 makes format_ratio print "-"
             // when Pillow has no time.
             const double pillow = line.ms[pillow_column];
             return format_ratio(pillow < 0 ? -1 : pillow / line.ms[tavbmp_column]);
         }},
    };
    append(columns, goal_columns());
    if (with_other) {
        append(columns, {time_of("other", other_column),
                         {"other / limit (quartiles)", [](const measured_line& line) {
                              return format_spread(line.ratio_spread[other_column]);
                          }}});
    }
    print_table(lines, columns);
    if (!pillow_absent.empty()) {
        std::printf("\n%s\n", pillow_absent.c_str());
    }
}

}  // namespace bench
