/*
 * Finds a folder's file system by resolving it to an absolute path and matching that against the
 * mount points in /proc/self/mounts, and lists the writable folders to measure by default.
 */
#include "file_systems.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace bench {

std::string file_system_type(const std::string& folder) {
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr) {
        return "unknown";
    }
    const std::string path = resolved;
    // The longest mount point that contains the folder is the one it lives on.
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    std::string best_point;
    std::string best_type = "unknown";
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device;
        std::string point;
        std::string type;
        fields >> device >> point >> type;
        // The match must end at a separator: /tmp holds /tmp/a but not /tmpfiles. The root already
        // ends in one.
        const bool contains =
            path.compare(0, point.size(), point) == 0 &&
            (path.size() == point.size() || point == "/" || path[point.size()] == '/');
        // At equal length the later line wins, since a later mount on the same point covers the
        // earlier one.
        if (contains && point.size() >= best_point.size()) {
            best_point = point;
            best_type = type;
        }
    }
    return best_type;
}

std::vector<std::string> default_folders() {
    std::vector<std::string> folders;
    for (const char* candidate : {"/dev/shm", "/tmp"}) {
        if (::access(candidate, W_OK) == 0) {
            folders.emplace_back(candidate);
        }
    }
    return folders;
}

}  // namespace bench
