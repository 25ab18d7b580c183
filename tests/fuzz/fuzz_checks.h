// What the fuzz targets and the regression test check for one input. Each
// returns an empty string when the library behaved, otherwise what went wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavbmp::fuzz {

// The input becomes the file at `scratch_file`. read_BMP_header must give
// exactly the status and record its bytes call for; read_BMP_file, into a
// buffer of exactly the size the header asks the caller for, must give the
// status and the pixels of a plain decoder and write nothing past the buffer.
std::string check_readers(const std::uint8_t* data, std::size_t size,
                          const std::string& scratch_file);

// The input is a BMP file held in memory, in a block of exactly its size,
// and the file at `scratch_file`. read_BMP_header_mem and read_BMP_file_mem
// must give what read_BMP_header and read_BMP_file give for the file (status,
// record, cells, every byte of a buffer of bmp_buffer_size bytes and the
// guard after it), never print, never change the last-error code, and one
// byte short of bmp_buffer_size give -4 with the cells set and nothing
// placed, as read_BMP_file_bounded does.
std::string check_memory_readers(const std::uint8_t* data, std::size_t size,
                                 const std::string& scratch_file);

// The input chooses depth, size, stride, resolution and pixels. save_bmp
// reads only the bytes its arguments allow (the buffer is exactly that long),
// refuses invalid arguments without touching the file, and what it saves
// reads back with the same pixels and the resolution truncated each way.
// save_bmp_mem, on the same arguments and pixels, refuses what save_bmp
// refuses (nothing written or counted) and otherwise gives exactly the
// file's bytes, or -4 with their count one byte short and with no buffer;
// it never changes the last-error code.
std::string check_save(const std::uint8_t* data, std::size_t size, const std::string& scratch_file);

// Where a fuzz target keeps its one scratch file: a fresh folder of this process.
std::string process_scratch_file(const char* name);

}  // namespace tavbmp::fuzz
