// libFuzzer target: the input chooses a save_bmp call, whose file is read back.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string file = tavbmp::fuzz::process_scratch_file("saved.bmp");
    const std::string finding = tavbmp::fuzz::check_save(data, size, file);
    if (!finding.empty()) {
        std::fprintf(stderr, "finding: %s\n", finding.c_str());
        std::abort();
    }
    return 0;
}
