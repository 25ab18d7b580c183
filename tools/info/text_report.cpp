/*
 * Turns a finished file_report into the lines of the text output, and the counts of a run into its
 * summary. text_report passes one text_lines through the add_ functions, which append in the order
 * they are called, so that order is the layout. A field that is nullopt gets no line. The _words
 * functions build the value part of a line, and the ones for the calls put the numeric status
 * first and its meaning after it. Nothing here opens a file or calls the library: it words what
 * the report already holds.
 */
#include "text_report.h"

#include <array>
#include <cstdio>
#include <numeric>

#include "field_names.h"
#include "file_report.h"

namespace tavbmp::info {

namespace {

using std::to_string;

// Control characters would break the report's lines: they show as '?'.
std::string shown_name(const std::string& name) {
    std::string shown = name;
    for (char& c : shown) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
        // taken for control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return shown;
}

// Values start in one column, two spaces after the longest label
// ("read_BMP_description").
constexpr std::size_t value_column = 24;

// Collects the report as one string: the title first, then an indented line for each add.
class text_lines {
public:
    explicit text_lines(const std::string& title) : text_(title + "\n") {}
    void add(const char* label, const std::string& value) {
        std::string line = std::string("  ") + label;
        // Pads the label to the value column: "  width" has 7 characters and gets 17 spaces. A
        // label too long for the column still gets one space, so it never runs into its value.
        line.resize(std::max<std::size_t>(line.size() + 1, value_column), ' ');
        text_ += line + value + "\n";
    }
    std::string finish() { return text_; }

private:
    std::string text_;
};

// digits is a minimum, filled with zeros: 0x1F with 4 digits gives 0x001F. Eight digits and the
// prefix take 10 characters, well within the array.
std::string hex(std::uint32_t value, int digits) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "0x%0*X", digits, value);
    return text.data();
}

void add_file_header(text_lines& lines, const file_report& report) {
    const stored_fields& stored = report.stored;
    // The size the file states is shown beside the real one, so that a difference stands out. When
    // the real size is unknown, neither is shown.
    if (stored.file_size) {
        lines.add("file size",
                  to_string(*stored.file_size) + " bytes" +
                      (stored.stated_file_size
                           ? "; the file header says " + to_string(*stored.stated_file_size)
                           : std::string()));
    }
    if (stored.pixel_offset) {
        lines.add("pixel data offset", to_string(*stored.pixel_offset));
    }
    // Taken from the shown fields, not the stored ones, so the description's value is used when
    // there is one.
    if (const std::optional<std::uint32_t> size = report.shown.header_size) {
        lines.add("information header", to_string(*size) + " bytes, " + header_kind(*size).words);
    }
}

// Joins two sources: the stored pixels per metre, used when both directions are known, and the dpi
// of read_BMP_header's record. With both, the dpi follows in brackets, as in "2835 x 2835 pixels
// per metre (read_BMP_header: 72 dpi)". With one, it stands alone, and with neither the result is
// empty.
std::string resolution_words(const file_report& report) {
    const shown_fields& shown = report.shown;
    std::string words;
    if (shown.x_pixels_per_metre && shown.y_pixels_per_metre) {
        words = to_string(*shown.x_pixels_per_metre) + " x " +
                to_string(*shown.y_pixels_per_metre) + " pixels per metre";
    }
    if (report.results.info) {
        const std::string dpi =
            "read_BMP_header: " + to_string(report.results.info->resolution) + " dpi";
        words = words.empty() ? dpi : words + " (" + dpi + ")";
    }
    return words;
}

// Red, green and blue, and alpha when the reader uses it; none for palette files.
std::string masks_words(const std::array<std::uint32_t, 4>& masks, int depth) {
    // Masks of pixels of up to 16 bits fit in four hex digits. An unknown depth arrives as 0 and
    // gets four as well.
    const int digits = depth <= 16 ? 4 : 8;
    std::string words = "red " + hex(masks[0], digits) + ", green " + hex(masks[1], digits) +
                        ", blue " + hex(masks[2], digits);
    // A mask of 0 means there is no alpha to show.
    if (masks[3] != 0) {
        words += ", alpha " + hex(masks[3], digits);
    }
    return words;
}

// The same offset and size mean two things: for a linked profile they mark a file name inside the
// BMP, otherwise the profile itself.
std::string profile_words(const colour_profile& profile, std::uint32_t colour_space) {
    const std::string place = " at byte " + to_string(profile.offset);
    if (names_linked_profile(colour_space)) {
        return "linked: a file name of " + to_string(profile.size) + " bytes" + place;
    }
    return "embedded: " + to_string(profile.size) + " bytes" + place;
}

void add_info_header(text_lines& lines, const file_report& report) {
    const stored_fields& stored = report.stored;
    const shown_fields& shown = report.shown;
    if (shown.width) {
        lines.add("width", to_string(*shown.width));
    }
    if (shown.height) {
        // The sign of the stored height tells the direction, and the number is shown with its
        // sign. A height of 0 is worded as bottom-up.
        lines.add("height", to_string(*shown.height) +
                                (*shown.height < 0 ? ", rows top-down" : ", rows bottom-up"));
    }
    if (stored.planes) {
        lines.add("planes", to_string(*stored.planes));
    }
    if (shown.depth) {
        lines.add("depth", to_string(*shown.depth) +
                               (*shown.depth == 1 ? " bit per pixel" : " bits per pixel"));
    }
    if (shown.compression) {
        // The name is looked up with the header size as well as the number. An unknown size is
        // passed as 0.
        lines.add("compression",
                  to_string(*shown.compression) + ", " +
                      compression_name(*shown.compression, shown.header_size.value_or(0)).words);
    }
    if (stored.image_size) {
        lines.add("image size", to_string(*stored.image_size) + " bytes");
    }
    // An empty result means neither source had a resolution, so the line is left out.
    if (const std::string resolution = resolution_words(report); !resolution.empty()) {
        lines.add("resolution", resolution);
    }
    // The important colours are the later field: a header of 36 bytes holds the used count (14 +
    // 36 = 50) but not this one, so it is added when known.
    if (stored.colours_used) {
        lines.add("colours used", to_string(*stored.colours_used) +
                                      (stored.colours_important
                                           ? ", important " + to_string(*stored.colours_important)
                                           : std::string()));
    }
}

// What read_BMP_description alone gives: the palette, the masks, the colour space.
void add_description_fields(text_lines& lines, const shown_fields& shown) {
    if (shown.palette_entries) {
        lines.add("palette entries", to_string(*shown.palette_entries));
    }
    // Four zero masks are what a palette file has, and they get no line.
    if (shown.masks && *shown.masks != std::array<std::uint32_t, 4>{}) {
        lines.add("masks", masks_words(*shown.masks, shown.depth.value_or(0)));
    }
    if (shown.colour_space) {
        const value_name name = colour_space_name(*shown.colour_space);
        // The key is compared as text. For a value without a name, the number follows in hex so
        // that it is not lost.
        lines.add("colour space",
                  std::string(name.words) + (std::string(name.key) == "unknown"
                                                 ? ", " + hex(*shown.colour_space, 8)
                                                 : std::string()));
    }
    // A size of 0 means no profile, though the field itself is set.
    if (shown.profile && shown.profile->size != 0) {
        lines.add("profile", profile_words(*shown.profile, shown.colour_space.value_or(0)));
    }
}

// Whether the fields only the description gives are shown, in the words of its codes.
std::string description_words(const description_results& described) {
    switch (described.status) {
        case BMP_OK: return "0, describes the file";
        case BMP_ERR_FILE: return "-1, cannot open the file";
        case BMP_ERR_READ: return "-2, closing the file failed";
        case BMP_ERR_FORMAT: return "-3, refuses the file: the fields only it gives are not shown";
        // A status without words of its own is shown as its number.
        default: return to_string(described.status);
    }
}

// What was caught goes through printed_line before it is put in quotes.
std::string call_words(bmp_status status, const std::string& caught) {
    return caught.empty() ? to_string(status) + ", nothing printed"
                          : to_string(status) + ", printed \"" + printed_line(caught) + "\"";
}

std::string load_words(const library_results& results) {
    // The status and line of the load mean something only after a load, so the other states say
    // why there was none.
    switch (results.load) {
        case load_state::loaded: return call_words(results.load_status, results.load_message);
        case load_state::over_limit: return "not called: its buffer is over this tool's limit";
        case load_state::no_memory: return "not called: no memory for its buffer";
    }
    return {};
}

std::string buffer_words(const library_results& results) {
    // Without a buffer entry there is no size to word.
    if (!results.buffer) {
        return "unknown: read_BMP_header gives no size";
    }
    const buffer_need& buffer = *results.buffer;
    switch (buffer.need) {
        case buffer_need::kind::none: return "none needed: no pixel is written";
        case buffer_need::kind::refused: return "none: the file is refused";
        case buffer_need::kind::bytes: break;
    }
    // Made a std::string so that the characters are compared, not two pointers.
    const bool mono = std::string(buffer.layout) == "mono";
    // The row size is the buffer divided by the height: 1200 bytes and 100 rows give 12. This
    // relies on a buffer counted in bytes coming with a record whose height is above 0.
    return to_string(buffer.bytes) + " bytes, " + (mono ? "mono" : "BGR") + " rows of " +
           to_string(buffer.bytes / results.info->height) + " bytes, top row first";
}

// The converting reader's verdict, in the words of its codes.
std::string image_reader_words(const image_results& image) {
    // The state is looked at before the status, which is worded only when the reader was really
    // called.
    switch (image.load) {
        case load_state::loaded: break;
        case load_state::over_limit: return "no verdict: its BGRA buffer is over this tool's limit";
        case load_state::no_memory: return "no verdict: no memory for its BGRA buffer";
    }
    std::string words;
    // The words begin with a comma because the number is put before them at the end, as in "-3,
    // refuses the file". A status not listed leaves them empty and shows the number alone.
    switch (image.status) {
        case BMP_OK:
            words =
                ", decodes every pixel into a BGRA buffer of " + to_string(image.bytes) + " bytes";
            break;
        case BMP_ERR_FILE: words = ", cannot open the file"; break;
        case BMP_ERR_READ:
            words = ", the file ends inside its palette or pixels: decodes what it holds";
            break;
        case BMP_ERR_FORMAT: words = ", refuses the file"; break;
        case BMP_ERR_CAPACITY:
            words = ", the file grew after read_BMP_image_header: nothing placed";
            break;
        default: break;
    }
    return to_string(image.status) + words;
}

}  // namespace

std::string text_report(const file_report& report) {
    // The name goes through shown_name, so a line break in it cannot split the title.
    text_lines lines(shown_name(report.name));
    add_file_header(lines, report);
    add_info_header(lines, report);
    add_description_fields(lines, report.shown);
    lines.add("read_BMP_description", description_words(report.described));
    lines.add("read_BMP_header",
              call_words(report.results.header_status, report.results.header_message));
    lines.add("read_BMP_file", load_words(report.results));
    lines.add("buffer", buffer_words(report.results));
    lines.add("reason", std::string(reason_name(report.why)) + ": " + report.explanation);
    // What a host can do about it: the converting reader's answer.
    if (report.image) {
        // Comes after the reason, and is left out when the report holds no answer from this
        // reader.
        lines.add("read_BMP_image", image_reader_words(*report.image));
    }
    return lines.finish();
}

std::string text_summary(const reason_counts& counts, std::size_t decoded_by_image_reader) {
    // The start value is a size_t so that the sum is made in that type and not in int.
    const std::size_t total = std::accumulate(counts.begin(), counts.end(), std::size_t{0});
    const std::size_t loading = counts.at(static_cast<std::size_t>(reason::ok));
    const std::size_t failing = total - loading;
    std::string text = to_string(total) + (total == 1 ? " file: " : " files: ") +
                       to_string(loading) + (loading == 1 ? " loads, " : " load, ") +
                       to_string(failing) + (failing == 1 ? " does not" : " do not");
    // The count of decoded files is worded as a part of the failing ones, so it must cover those
    // alone. With 5 files, 3 ok and 1 of the others decoded, the text is "5 files: 3 load, 2 do
    // not (read_BMP_image decodes 1 of them)". When all load, nothing is added.
    if (failing == 1) {
        text += decoded_by_image_reader == 1 ? " (read_BMP_image decodes it)"
                                             : " (read_BMP_image does not decode it)";
    } else if (failing > 1) {
        text += " (read_BMP_image decodes " + to_string(decoded_by_image_reader) + " of them)";
    }
    text += "\n";
    // Goes through the reasons in the order of the enumerators and leaves out those with no file.
    for (std::size_t k = 0; k < reason_count; ++k) {
        if (counts.at(k) != 0) {
            std::string line = std::string("  ") + reason_name(static_cast<reason>(k));
            // resize would also cut a name, so a reason name must stay under 22 characters. The
            // longest, depth_not_loaded, has 16.
            line.resize(value_column, ' ');
            text += line + to_string(counts.at(k)) + "\n";
        }
    }
    return text;
}

}  // namespace tavbmp::info
