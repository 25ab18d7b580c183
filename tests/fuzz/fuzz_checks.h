// What the fuzz targets and the regression test check for one input. Each
// returns an empty string when the library behaved, otherwise what went wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavbmp::fuzz {

// What a check needs beside its input: the one file it may write, and how
// often the memory forms are compared with the file forms. Writing and
// reading a file costs far more than a load from memory, so the fuzz
// targets compare one input in `file_sample`, picked by a hash of its bytes
// (the same input is always picked, so a finding reproduces); the
// regression test compares every input.
struct check_options {
    std::string scratch_file;
    std::uint32_t file_sample = 1;

    bool compares_files(const std::uint8_t* data, std::size_t size) const;
};

// The input becomes the file at `scratch_file`. read_BMP_header must give
// exactly the status and record its bytes call for; read_BMP_file, into a
// buffer of exactly the size the header asks the caller for, must give the
// status and the pixels of a plain decoder and write nothing past the buffer.
std::string check_readers(const std::uint8_t* data, std::size_t size, const check_options& options);

// The input is a BMP file held in memory, in a block of exactly its size.
// read_BMP_header_mem and read_BMP_file_mem never print, never change the
// last-error code, leave the record alone unless they succeed, agree with
// each other (the loader's cells are the record's size, and it refuses what
// the header query refuses), write nothing past a buffer of bmp_buffer_size
// bytes, and one byte short of it give -4 with the cells set and nothing
// placed, as read_BMP_file_bounded does. On the sampled inputs, the input
// also becomes the file at `scratch_file`, and the memory readers must give
// what read_BMP_header, read_BMP_file and read_BMP_file_bounded give for it:
// status, record, cells, and every byte of the buffer and the guard after it.
std::string check_memory_readers(const std::uint8_t* data, std::size_t size,
                                 const check_options& options);

// The input chooses depth, size, stride, resolution and pixels. save_bmp
// reads only the bytes its arguments allow (the buffer is exactly that long),
// refuses invalid arguments without touching the file, and what it saves
// reads back with the same pixels and the resolution truncated each way.
// save_bmp_mem, on the same arguments and pixels, refuses what save_bmp
// refuses (nothing written or counted) and otherwise gives exactly the
// file's bytes, or -4 with their count one byte short and with no buffer;
// it never changes the last-error code.
std::string check_save(const std::uint8_t* data, std::size_t size, const check_options& options);

// The input is a BMP file held in memory, in a block of exactly its size.
// read_BMP_image_mem, asked for the size in each of the five layouts, gives
// the same status and cells in each, and -4 exactly when there are pixels to
// place (bmp_image_size of them). Loaded into exactly that many bytes, with
// guarded bytes between rows, in each layout: the same status (0 or -2) and
// cells, nothing written outside the rows' pixels, one byte short -4 and
// nothing placed; BGRA's colour is BGR, RGB and RGBA are BGR and BGRA
// swapped, GRAY is BGR's luma, and alpha is 255 (or 0 on black, undefined
// pixels) in a file that holds none. read_BMP_image_header_mem accepts
// every file the reader reads, with its width and the height's magnitude;
// read_BMP_file_mem's rows, where it loads them, are the BGR rows. No call
// prints or changes the last-error code. On the sampled inputs the file
// forms (read_BMP_image, read_BMP_image_header) give what the memory forms give.
std::string check_image_readers(const std::uint8_t* data, std::size_t size,
                                const check_options& options);

// The input chooses layout, size, stride (0, larger than a row, negative,
// overlapping rows), resolution and pixels (the layout of 9 bytes is
// described with image_save_seeds). save_BMP_image_mem reads only the bytes
// its arguments allow, never changes the last-error code, refuses invalid
// arguments without writing or counting, counts the bytes in its size
// query, writes nothing one byte short, and fills exactly that count: GRAY
// and BGR as save_bmp_mem writes them at 8 and 24 bits (RGB once swapped),
// BGRA and RGBA as a 108-byte header with fixed bit fields and the pixels
// in blue, green, red, alpha order. read_BMP_image_mem in the same layout
// gives back every byte, read_BMP_image_header_mem the record. On the
// sampled inputs, save_BMP_image writes the same bytes into a file, or
// refuses what the memory form refuses without touching the file.
std::string check_image_save(const std::uint8_t* data, std::size_t size,
                             const check_options& options);

// Where a fuzz target keeps its one scratch file: a fresh folder of this process.
std::string process_scratch_file(const char* name);

}  // namespace tavbmp::fuzz
