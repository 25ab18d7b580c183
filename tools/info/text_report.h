// A file's report as text for people, and the summary of several files.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "reasons.h"

namespace tavbmp::info {

struct file_report;

// The file's name, then one indented line per fact; ends in a line feed.
std::string text_report(const file_report& report);

using reason_counts = std::array<std::size_t, reason_count>;

// How many files load, how many do not and how many of those the converting
// reader decodes, then the count of each reason met.
std::string text_summary(const reason_counts& counts, std::size_t decoded_by_image_reader);

}  // namespace tavbmp::info
