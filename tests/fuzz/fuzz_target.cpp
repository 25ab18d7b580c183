// libFuzzer target: each input goes through the check the build names in
// TAVBMP_FUZZ_CHECK (check_readers, check_memory_readers, check_save).
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string file = tavbmp::fuzz::process_scratch_file("input.bmp");
    const std::string finding = tavbmp::fuzz::TAVBMP_FUZZ_CHECK(data, size, file);
    if (!finding.empty()) {
        std::fprintf(stderr, "finding: %s\n", finding.c_str());
        std::abort();
    }
    return 0;
}
