// The buffers the contenders fill: each starts on a page, every byte
// touched once so that no contender pays for first use.
//
// On a page, not where malloc puts a large block (16 bytes past a page): on
// the AMD EPYC machine of the tables in docs/performance.md, the kernel
// copies a file into memory 8 to 24 bytes past the page offset of its source
// bytes at a third to an eighth of the speed it copies into a page's start
// (a 34.8 MB read() took 40 ms into a std::vector, 16 ms into a page). A
// limit that read into such a buffer was slower than tavbmp's reads of the
// same file's rows, and no limit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "result_checks.h"

namespace bench {

class page_buffer {
public:
    explicit page_buffer(std::size_t size)
        : size_(size),
          bytes_(static_cast<std::uint8_t*>(std::aligned_alloc(
              page, std::max<std::size_t>((size + page - 1) / page, 1) * page))) {
        if (!bytes_) {
            fail("cannot allocate " + std::to_string(size) + " bytes");
        }
        std::memset(bytes_.get(), 0xA5, size);
    }
    std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

private:
    static constexpr std::size_t page = 4096;
    struct release {
        void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };
    std::size_t size_;
    std::unique_ptr<std::uint8_t, release> bytes_;
};

}  // namespace bench
