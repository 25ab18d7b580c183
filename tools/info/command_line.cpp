/*
 * Turns the arguments of tavbmp-info into a parsed_command_line and supplies the help text. The
 * parser walks the arguments once from left to right, sets flags and collects names; it neither
 * prints nor exits, but leaves any complaint in the error string. A caller must look at error
 * before using chosen, because a refused command line still carries what was read up to that
 * point. The help text describes the same options by hand, so the two have to change together.
 */
#include "command_line.h"

#include <string_view>

namespace tavbmp::info {

// Whether a name exists, or is a file or a folder, is not checked here. With no arguments at all
// the result is the error about a missing name.
parsed_command_line parse_command_line(int argc, const char* const* argv) {
    parsed_command_line parsed;
    // Goes from false to true once and stays there. After it, even a second "--" is a name: "--
    // --json --" yields the names "--json" and "--".
    bool options_ended = false;
    // Starts at 1 because argv[0] is the program's own name.
    for (int k = 1; k < argc; ++k) {
        const std::string_view argument = argv[k];
        // The test for an empty argument must come before argument[0], which an empty view does
        // not have. An empty argument and a single "-" both count as names.
        if (options_ended || argument.empty() || argument[0] != '-' || argument == "-") {
            // The view only points into argv; the string built here is a copy, so the result does
            // not depend on argv afterwards.
            parsed.chosen.names.emplace_back(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument == "--json") {
            // Flags may stand before, between or after names, and repeating one changes nothing.
            parsed.chosen.json = true;
        } else if (argument == "--recursive" || argument == "-r") {
            // Short options are compared whole, so a combined "-rh" ends up as an unknown option.
            parsed.chosen.recursive = true;
        } else if (argument == "--help" || argument == "-h") {
            parsed.chosen.help = true;
        } else if (argument == "--version") {
            parsed.chosen.version = true;
        } else {
            parsed.error = "unknown option " + std::string(argument);
            // Stops at the first unknown option, and later arguments are not looked at. An earlier
            // --help does not prevent the error: "--help --bogus" is refused just as "--bogus
            // --help" is.
            return parsed;
        }
    }
    // Help and version requests need no name; --json or --recursive alone do.
    if (parsed.chosen.names.empty() && !parsed.chosen.help && !parsed.chosen.version) {
        parsed.error = "no file or folder named";
    }
    return parsed;
}

// Returns a string literal: it lasts as long as the program and must not be freed.
const char* help_text() noexcept {
    // In a raw string, line breaks and quotes stand as typed, and the first closing bracket
    // followed by a quote would end it. The buffer limit is written out as a number here, while
    // the explanations print largest_load_buffer, so changing that limit means changing this text
    // too.
    return R"(Usage: tavbmp-info [--json] [--recursive] FILE|FOLDER...

Tells what the tavbmp library does with each BMP file, and why. For every file:
the header fields as read_BMP_description gives them (with the palette entries
the file supplies, the masks the reader decodes with, the colour space and an
embedded or linked profile); the status of read_BMP_header and of
read_BMP_file, both called for real through the library, and the line either
printed (caught, never mixed into this output); the buffer a caller provides
and its layout (mono or BGR); and a reason, in a word and in a sentence. For a
file read_BMP_file does not load, also the status of the converting reader
read_BMP_image (below): whether it decodes the file.

Options:
  --json           one JSON object per file and line (JSON Lines) instead of
                   text; no summary
  -r, --recursive  every *.bmp and *.dib file (any case) under each FOLDER,
                   in name order; without it, a FOLDER is a usage error
  -h, --help       this text
  --version        the version, which is that of the library it was built with
  --               every argument after it is a name

Reasons (when several apply, the one the library meets first):
  cannot_open       the file cannot be opened
  file_header_cut   the file ends inside its 14-byte file header
  not_bmp           the file does not start with "BM"
  info_header_cut   the file ends inside its 40-byte information header
  old_header        an information header of fewer than 40 bytes (OS/2)
  compressed        compressed (RLE, bit fields, JPEG, PNG, ...): not loaded
  depth_not_loaded  a depth other than 1, 4, 8 and 24: status 0, no pixel
  negative_width    refused before any row is read
  too_large         a row or the buffer past 2^31 - 1 bytes: refused
  empty             width or height 0: status 0, no pixel
  palette_cut       the file ends inside its palette
  top_down          a negative height (rows top-down): status 0, no pixel
  rows_cut          the file ends inside its pixel rows
  ok                read_BMP_file loads the pixels
  read_error        the statuses are not what the headers lead to (a read,
                    close or memory failure, or the file changed meanwhile)

read_BMP_file is called in its bounded form, read_BMP_file_bounded, with a
buffer of exactly the size bmp_buffer_size gives for the record
read_BMP_header filled: it answers as read_BMP_file does, and -4 (read_error)
for a file that grew in between. A buffer over 1 GiB (1073741824 bytes), or
one that cannot be allocated, is not given: the file is then not loaded, its
reason comes from its headers and its size alone, and the JSON says
"load_attempted": false.

Every field comes from the library's entry points but those no entry point
reports, which the tool reads from the file's first 54 bytes: the size and
pixel offset the file header states, planes, image size, colours used and
important, and for a file read_BMP_description refuses, the information
header's size and the compression. A field no source has is left out (null in
JSON). Width, height and depth of such a file come from read_BMP_header.

read_BMP_image is asked as a host asks it: read_BMP_image_header, then a load
in BGRA into a buffer of the size bmp_image_size gives. Its status is the
verdict: 0 it decodes every pixel, -2 the file ends inside its palette or
pixels (what it holds is decoded), -3 it refuses the file, -1 the file cannot
be opened. A buffer over the same limit is not given: no verdict. The exit
status does not depend on it.

JSON keys, always in this order: file, header_status, load_status, message,
reason, width, height, depth, compression, header_size, buffer_bytes, layout,
explanation, load_attempted, header_message, header_kind, compression_code,
file_size, stored_file_size, pixel_offset, planes, image_size,
x_pixels_per_metre, y_pixels_per_metre, colours_used, colours_important,
palette_entries, image_status, description_status, red_mask, green_mask,
blue_mask, alpha_mask, has_alpha, colour_space, colour_space_code,
profile_offset, profile_size. A value that is unknown is null; image_status
is null when the file loads (reason ok) or there is no verdict.

Exit status: 0 when every file loads (reason ok); 1 when any does not, when a
folder cannot be read to the end, or when no file was found; 2 for a usage
error, or when the tool itself cannot go on (no temporary file to catch the
library's lines, no memory, its output cannot be written).
)";
}

}  // namespace tavbmp::info
