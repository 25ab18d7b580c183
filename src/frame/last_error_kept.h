// Keeps the thread's last-error code as a call found it: the code is read
// when the guard is made and set back when it goes, on every path.
#pragma once

#include "frame/platform.h"

namespace tavbmp {

class last_error_kept {
public:
    last_error_kept() noexcept : saved_(platform::last_error()) {}
    last_error_kept(const last_error_kept&) = delete;
    last_error_kept& operator=(const last_error_kept&) = delete;
    ~last_error_kept() { platform::set_last_error(saved_); }

private:
    platform::error_code saved_;
};

}  // namespace tavbmp
