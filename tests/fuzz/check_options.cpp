#include <functional>
#include <string_view>

#include "fuzz/fuzz_checks.h"

namespace tavbmp::fuzz {

bool check_options::compares_files(const std::uint8_t* data, std::size_t size) const {
    if (file_sample <= 1) {
        return true;
    }
    // Every byte counts, so a mutation anywhere can bring an input into the
    // sample; the standard library's hash takes them a word at a time.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    return std::hash<std::string_view>{}(bytes) % file_sample == 0;
}

}  // namespace tavbmp::fuzz
