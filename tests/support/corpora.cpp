/*
 * Locates the test corpora at directories fixed at compile time, lists their files under stable
 * names, and reads from a file's raw bytes the few header fields that tests sort by. Missing
 * folders add no files, and fields past the end of the bytes read as zero, so neither case stops a
 * test run.
 */
#include "support/corpora.h"

#include <algorithm>

namespace tavbmp::test {

namespace fs = std::filesystem;

fs::path bmpsuite_root() {
    return fs::path(TAVBMP_BMPSUITE_DIR);
}

fs::path realworld_root() {
    return fs::path(TAVBMP_REALWORLD_DIR);
}

std::vector<corpus_file> corpus_files(const fs::path& root,
                                      const std::vector<std::string>& folders) {
    std::vector<corpus_file> files;
    const std::vector<std::string> starts =
        folders.empty() ? std::vector<std::string>{""} : folders;
    for (const std::string& start : starts) {
        const fs::path folder = root / start;
        if (!fs::is_directory(folder)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files.push_back({fs::relative(entry.path(), root).generic_string(), entry.path()});
            }
        }
    }
    // Directory iteration has no set order, so sorting keeps runs comparable. A file reached
    // through two overlapping folders stays listed twice.
    std::sort(files.begin(), files.end(),
              [](const corpus_file& a, const corpus_file& b) { return a.name < b.name; });
    return files;
}

stored_format stored_format_of(const bytes& file) {
    const auto u16 = [&](std::size_t at) -> std::uint32_t {
        return at + 2 <= file.size() ? static_cast<std::uint32_t>(file[at] | file[at + 1] << 8) : 0;
    };
    const auto u32 = [&](std::size_t at) -> std::uint32_t {
        return at + 4 <= file.size() ? u16(at) | u16(at + 2) << 16 : 0;
    };
    stored_format format;
    format.header_size = u32(14);
    // A field counts when the header, as long as it says it is, holds it.
    const auto held = [&](std::size_t at) {
        // A 16-byte header ends at byte 30, so the compression field at 30 is not held and stays
        // 0, whatever bytes lie there.
        return at + 4 <= 14 + std::size_t{format.header_size};
    };
    if (format.header_size == 12) {
        // The 16 bits are widened without a sign, so 65535 stays 65535 rather than becoming -1.
        format.width = static_cast<std::int32_t>(u16(18));
        format.height = static_cast<std::int32_t>(u16(20));
        format.bit_count = u16(24);
        return format;
    }
    format.width = static_cast<std::int32_t>(u32(18));
    format.height = static_cast<std::int32_t>(u32(22));
    format.bit_count = u16(28);
    format.compression = held(30) ? u32(30) : 0;
    format.x_pixels_per_metre = held(38) ? static_cast<std::int32_t>(u32(38)) : 0;
    return format;
}

}  // namespace tavbmp::test
