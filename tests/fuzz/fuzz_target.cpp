// libFuzzer target: each input goes through the check the build names in
// TAVBMP_FUZZ_CHECK (check_readers, check_memory_readers, check_save, ...).
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_checks.h"

namespace {

// One input in this many meets the file forms: the rest run at the speed
// of the memory forms, and a finding's input is always in the sample.
constexpr std::uint32_t file_sample = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavbmp::fuzz::check_options options{
        tavbmp::fuzz::process_scratch_file("input.bmp"), file_sample};
    const std::string finding = tavbmp::fuzz::TAVBMP_FUZZ_CHECK(data, size, options);
    if (!finding.empty()) {
        std::fprintf(stderr, "finding: %s\n", finding.c_str());
        std::abort();
    }
    return 0;
}
