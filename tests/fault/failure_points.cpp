/*
 * Turns the call counts of a clean run into a list of faults to try, and arms them one at a time.
 * The list is built from the counts held at that moment, and arming a point resets the layer and
 * those counts, so the whole list has to be made before the first point is armed. Each point
 * carries one primary fault and may add a failing first close, and its description names both.
 */
#include "fault/failure_points.h"

#include <cerrno>

namespace tavbmp::fault {

void failure_point::arm() const {
    reset();
    fault::arm(primary);
    if (close_fails_too) {
        fault::arm({close, 1, effect::fail, EIO});
    }
}

std::string failure_point::describe(const std::string& subject) const {
    // A negative bytes_first means no offset was chosen, so none is printed. An offset of 10 on
    // the first read gives "read #1 fails after half (10 bytes first)".
    const std::string first = primary.bytes_first >= 0
                                  ? " (" + std::to_string(primary.bytes_first) + " bytes first)"
                                  : "";
    return subject + ": " + name_of(primary.op) + " #" + std::to_string(primary.nth) + " " +
           name_of(primary.what) + first + (close_fails_too ? ", and the close fails" : "");
}

bool failure_point::ends_opening_read() const {
    return primary.op == operation::read && primary.nth == 1 && primary.what == effect::short_read;
}

int error_for(operation op) {
    switch (op) {
        case operation::open:
        case operation::stream_open: return EACCES;
        case operation::allocate: return ENOMEM;
        case operation::stream_write: return ENOSPC;
        default: return EIO;
    }
}

std::vector<injection> opening_read_stops(const std::vector<std::int64_t>& offsets) {
    std::vector<injection> stops;
    for (const std::int64_t at : offsets) {
        for (const effect what : {effect::fail_after_half, effect::short_read}) {
            stops.push_back({operation::read, 1, what, EIO, at});
        }
    }
    return stops;
}

std::vector<failure_point> failure_points(std::initializer_list<operation> ops, operation close,
                                          const std::vector<injection>& extra) {
    std::vector<injection> primaries;
    for (const operation op : ops) {
        std::vector<effect> effects = {effect::fail};
        if (op == operation::read || op == operation::stream_write) {
            effects.push_back(effect::fail_after_half);
        }
        if (op == operation::read) {
            effects.push_back(effect::short_read);
        }
        for (const int nth : calls_to_visit(op)) {
            for (const effect what : effects) {
                primaries.push_back({op, nth, what, error_for(op)});
            }
        }
    }
    primaries.insert(primaries.end(), extra.begin(), extra.end());
    std::vector<failure_point> points;
    for (const injection& primary : primaries) {
        points.push_back({primary, false, close});
        const bool opens_or_closes =
            primary.op == operation::open || primary.op == operation::stream_open ||
            primary.op == operation::close || primary.op == operation::stream_close;
        // A failed open leaves nothing of its own to close, and a failing close is already the
        // fault under test. Each visited read call therefore yields six points, three effects with
        // and without the failing close, while an open yields one.
        if (!opens_or_closes) {
            points.push_back({primary, true, close});
        }
    }
    return points;
}

}  // namespace tavbmp::fault
