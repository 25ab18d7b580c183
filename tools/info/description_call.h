// read_BMP_description, called for real through the library as a host calls
// it: every field of the headers the converting reader takes, and its palette.
#pragma once

#include <optional>
#include <string>

#include "tavbmp.h"

namespace tavbmp::info {

struct description_results {
    bmp_status status = 0;
    std::optional<bmp_description> description;  // when the status is 0
};

// It never prints, so nothing is caught.
description_results call_description(const std::string& name);

}  // namespace tavbmp::info
