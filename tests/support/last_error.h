// The thread's last-error code that save_bmp sets: errno on POSIX,
// GetLastError() on Windows, with a few codes tests compare it with.
#pragma once

#include <cerrno>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace tavbmp::test {

#ifdef _WIN32
using last_error_code = unsigned;
inline void set_save_error(last_error_code code) { SetLastError(code); }
inline last_error_code save_error() { return GetLastError(); }
inline constexpr last_error_code invalid_parameter = ERROR_INVALID_PARAMETER;
inline constexpr last_error_code some_error = ERROR_INVALID_HANDLE;
#else
using last_error_code = int;
inline void set_save_error(last_error_code code) { errno = code; }
inline last_error_code save_error() { return errno; }
inline constexpr last_error_code invalid_parameter = EINVAL;
inline constexpr last_error_code some_error = EBADF;
#endif

}  // namespace tavbmp::test
