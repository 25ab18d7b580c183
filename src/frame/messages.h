// The three diagnostic lines the readers print, exactly as callers see them.
#pragma once

namespace tavbmp {

inline constexpr char open_failed_message[] = "ERROR: CreateFile () failed..\n";
inline constexpr char read_failed_message[] = "ERROR: ReadFile () failed..\n";
inline constexpr char not_bmp_message[] = "ERROR: NOT BMP file\n";

}  // namespace tavbmp
