// The fuzz targets' seed inputs: for the readers, small files of every depth
// and kind with the parts a reader skips, cut and hostile headers; for the
// savers, argument blocks of every depth or layout and refusal.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/bmp_builder.h"

namespace tavbmp::fuzz {

using seed_list = std::vector<std::pair<std::string, test::bytes>>;

// Small files of every depth and kind, cut and hostile headers: for every
// reader target. They include kind_seeds().
seed_list reader_seeds();

// The kinds only the converting reader decodes: RLE8, RLE4 and OS/2's RLE24
// with every code, OS/2 headers of 12, 16 and 64 bytes, 16 and 32 bits with
// and without bit fields and alpha masks, top-down rows.
seed_list kind_seeds();

// Each: depth choice (bit 7: rows walk upward), the depth when the choice is 3, width
// low byte, width high bits and flags, height (bit 7: eight rows a step), dpi (4 bytes), then
// pixels.
seed_list save_seeds();

// Argument blocks for save_BMP_image_mem (their layout is described with
// check_image_save): each layout, each kind of stride, and each refusal.
seed_list image_save_seeds();

}  // namespace tavbmp::fuzz
