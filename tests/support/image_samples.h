// Small BMP files of every kind the converting reader decodes, built byte by
// byte, for the tests that walk them: at every cut, at every failure point,
// with every capacity and stride.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/bmp_builder.h"

namespace tavbmp::test {

// `count` palette entries (4 bytes each), all different, none black: entry
// k is red k, green 255 - k, blue 7k + 1.
bytes distinct_palette(int count);

// `count` bytes that vary from one to the next.
bytes varied_bytes(std::size_t count, unsigned seed);

struct image_sample {
    std::string name;
    bytes file;
    bool run_length_coded;        // the pixels of a cut file are placed in code order
    std::uint32_t headers_end;    // where the headers and masks end
    std::uint32_t rows_start;     // where the pixels start
    std::int32_t bits_per_pixel;  // of plain rows
    std::int32_t width;
    std::int32_t height;  // rows, whatever their order
    bool top_down;
};

// Whether pixel `index` (top row first) of a sample of plain rows lies
// wholly within the file's first `delivered` bytes.
bool pixel_arrived(const image_sample& sample, std::size_t index, std::uint64_t delivered);

// Whether every pixel of a sample of plain rows lies within the file's first
// `delivered` bytes: all but the padding of the row stored last.
bool every_pixel_arrived(const image_sample& sample, std::uint64_t delivered);

// The sample `b` builds, its parts located.
image_sample sample_of(std::string name, const bmp_builder& b, bool run_length_coded);

// 8-bit, 4-bit RLE, 8-bit RLE and 24-bit RLE (each with runs, absolute runs
// of odd length, a delta and end-of-line codes), 16-bit 5-6-5 bit fields,
// 24-bit, 32-bit with alpha, 4-bit with a short palette, and an OS/2 1.x
// 8-bit file with 3-byte palette entries: widths whose rows need padding.
std::vector<image_sample> image_samples();

}  // namespace tavbmp::test
