// Everything tavbmp-info says about one file.
#pragma once

#include <optional>
#include <string>

#include "description_call.h"
#include "image_reader_calls.h"
#include "library_calls.h"
#include "reasons.h"
#include "shown_fields.h"
#include "stored_fields.h"
#include "system.h"

namespace tavbmp::info {

struct file_report {
    std::string name;  // as the library opens it
    stored_fields stored;
    library_results results;
    description_results described;
    shown_fields shown;  // from the three above
    reason why = reason::read_error;
    std::string explanation;  // one sentence, no final full stop
    // The converting reader's answer, asked only when read_BMP_file does not
    // load the file (a reason other than ok).
    std::optional<image_results> image;
};

// True when the converting reader decodes every pixel of a file that
// read_BMP_file does not load.
bool image_reader_decodes(const file_report& report) noexcept;

file_report examine_file(const std::string& name, output_catcher& catcher);

// The line a reader printed, without its line feed.
std::string printed_line(const std::string& caught);

}  // namespace tavbmp::info
