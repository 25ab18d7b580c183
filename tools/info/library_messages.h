// The three lines the classic readers print, exactly as they print them: the
// one place this tool spells them. A reader's line is part of its answer, so
// a line other than these is an answer no kind of file gets.
#pragma once

namespace tavbmp::info {

inline constexpr char open_failed_line[] = "ERROR: CreateFile () failed..\n";
inline constexpr char read_failed_line[] = "ERROR: ReadFile () failed..\n";
inline constexpr char not_bmp_line[] = "ERROR: NOT BMP file\n";

}  // namespace tavbmp::info
