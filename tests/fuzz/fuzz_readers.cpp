// libFuzzer target: the input bytes are a file for read_BMP_header and read_BMP_file.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string file = tavbmp::fuzz::process_scratch_file("input.bmp");
    const std::string finding = tavbmp::fuzz::check_readers(data, size, file);
    if (!finding.empty()) {
        std::fprintf(stderr, "finding: %s\n", finding.c_str());
        std::abort();
    }
    return 0;
}
