// The failure points a walk visits: each call of the chosen operations that a
// clean run made, with every effect that call can take, alone and together
// with a failing close.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "fault/fault_platform.h"

namespace tavbmp::fault {

struct failure_point {
    injection primary;
    bool close_fails_too;
    operation close;  // the close that fails too: of a read handle or of a stream

    void arm() const;  // resets the layer first
    std::string describe(const std::string& subject) const;
    // The first read ends the file early: a pipe may have had no more ready,
    // so the reader is free to ask once more before it knows the file ended.
    bool ends_opening_read() const;
};

// The errno a failing call leaves: EACCES for an open, ENOMEM for an
// allocation, ENOSPC for a write, EIO for a read or a close.
int error_for(operation op);

// The first read failing after, or seeming to end at, each of these offsets.
std::vector<injection> opening_read_stops(const std::vector<std::int64_t>& offsets);

// Every call of `ops` that the clean run just counted (sampled for long runs,
// as calls_to_visit says), failing at once and, for reads and writes, after
// half their bytes or (reads) ending the file there; then `extra`. Each
// alone, and each but an open or a close again with `close` failing too.
std::vector<failure_point> failure_points(std::initializer_list<operation> ops, operation close,
                                          const std::vector<injection>& extra = {});

}  // namespace tavbmp::fault
