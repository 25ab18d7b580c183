// The fuzz targets' seed inputs, made with the test builder: for the readers,
// small files of every depth with the parts a reader skips, cut and hostile
// headers; for save_bmp, argument blocks of every depth and refusal.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/bmp_builder.h"

namespace tavbmp::fuzz {

using seed_list = std::vector<std::pair<std::string, test::bytes>>;

seed_list reader_seeds();

// Each: depth choice (bit 7: rows walk upward), the depth when the choice is 3, width
// low byte, width high bits and flags, height (bit 7: eight rows a step), dpi (4 bytes), then
// pixels.
seed_list save_seeds();

}  // namespace tavbmp::fuzz
