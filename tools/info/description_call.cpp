/*
 * Asks the library for a file's description and keeps it only when the status is BMP_OK; otherwise
 * the status comes back alone.
 */
#include "description_call.h"

namespace tavbmp::info {

description_results call_description(const std::string& name) {
    description_results results;
    bmp_description description{};
    description.size = static_cast<std::int32_t>(sizeof description);
    results.status = read_BMP_description(name.c_str(), &description);
    if (results.status == BMP_OK) {
        results.description = description;
    }
    return results;
}

}  // namespace tavbmp::info
