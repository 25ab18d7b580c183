#include "text_report.h"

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
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return shown;
}

class text_lines {
public:
    explicit text_lines(const std::string& title) : text_(title + "\n") {}
    void add(const char* label, const std::string& value) {
        std::string line = std::string("  ") + label;
        line.resize(std::max<std::size_t>(line.size() + 1, 22), ' ');
        text_ += line + value + "\n";
    }
    std::string finish() { return text_; }

private:
    std::string text_;
};

void add_file_header(text_lines& lines, const header_facts& facts) {
    const bmp_headers& headers = facts.headers;
    const bool file_header = file_header_known(facts);
    if (facts.file_size) {
        lines.add("file size",
                  to_string(*facts.file_size) + " bytes" +
                      (file_header ? "; the file header says " + to_string(headers.file_size)
                                   : std::string()));
    }
    if (file_header) {
        lines.add("pixel data offset", to_string(headers.pixel_offset));
        lines.add("information header", to_string(headers.header_size) + " bytes, " +
                                            header_kind(headers.header_size).words);
    }
    if (facts.opened && facts.outcome == header_outcome::old_header) {
        lines.add("other fields", "not shown: a header of " + to_string(headers.header_size) +
                                      " bytes keeps them elsewhere");
    }
}

void add_info_header(text_lines& lines, const file_report& report) {
    const header_facts& facts = report.facts;
    const bmp_headers& headers = facts.headers;
    lines.add("width", to_string(headers.width));
    lines.add("height", to_string(headers.height) +
                            (headers.height < 0 ? ", rows top-down" : ", rows bottom-up"));
    lines.add("planes", to_string(headers.planes));
    lines.add("depth", to_string(headers.bit_count) +
                           (headers.bit_count == 1 ? " bit per pixel" : " bits per pixel"));
    lines.add("compression", to_string(headers.compression) + ", " +
                                 compression_name(headers.compression, headers.header_size).words);
    lines.add("image size", to_string(headers.image_size) + " bytes");
    std::string resolution = to_string(headers.x_pixels_per_metre) + " x " +
                             to_string(headers.y_pixels_per_metre) + " pixels per metre";
    if (report.results.info) {
        resolution += " (read_BMP_header: " + to_string(report.results.info->resolution) + " dpi)";
    }
    lines.add("resolution", resolution);
    lines.add("colours used", to_string(headers.colours_used) + ", important " +
                                  to_string(headers.colours_important));
    lines.add("palette entries", to_string(palette_entries_present(facts)));
}

std::string call_words(bmp_status status, const std::string& caught) {
    return caught.empty() ? to_string(status) + ", nothing printed"
                          : to_string(status) + ", printed \"" + printed_line(caught) + "\"";
}

std::string load_words(const library_results& results) {
    switch (results.load) {
        case load_state::loaded: return call_words(results.load_status, results.load_message);
        case load_state::over_limit: return "not called: its buffer is over this tool's limit";
        case load_state::no_memory: return "not called: no memory for its buffer";
    }
    return {};
}

std::string buffer_words(const library_results& results) {
    if (!results.buffer) {
        return "unknown: read_BMP_header gives no size";
    }
    const buffer_need& buffer = *results.buffer;
    switch (buffer.need) {
        case buffer_need::kind::none: return "none needed: no pixel is written";
        case buffer_need::kind::refused: return "none: the file is refused";
        case buffer_need::kind::bytes: break;
    }
    const bool mono = std::string(buffer.layout) == "mono";
    return to_string(buffer.bytes) + " bytes, " + (mono ? "mono" : "BGR") + " rows of " +
           to_string(buffer.bytes / results.info->height) + " bytes, top row first";
}

// The converting reader's verdict, in the words of its codes.
std::string image_reader_words(const image_results& image) {
    switch (image.load) {
        case load_state::loaded: break;
        case load_state::over_limit: return "no verdict: its BGRA buffer is over this tool's limit";
        case load_state::no_memory: return "no verdict: no memory for its BGRA buffer";
    }
    std::string words;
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
    text_lines lines(shown_name(report.name));
    add_file_header(lines, report.facts);
    if (info_fields_known(report.facts)) {
        add_info_header(lines, report);
    }
    lines.add("read_BMP_header",
              call_words(report.results.header_status, report.results.header_message));
    lines.add("read_BMP_file", load_words(report.results));
    lines.add("buffer", buffer_words(report.results));
    lines.add("reason", std::string(reason_name(report.why)) + ": " + report.explanation);
    // What a host can do about it: the converting reader's answer.
    if (report.image) {
        lines.add("read_BMP_image", image_reader_words(*report.image));
    }
    return lines.finish();
}

std::string text_summary(const reason_counts& counts, std::size_t decoded_by_image_reader) {
    const std::size_t total = std::accumulate(counts.begin(), counts.end(), std::size_t{0});
    const std::size_t loading = counts.at(static_cast<std::size_t>(reason::ok));
    const std::size_t failing = total - loading;
    std::string text = to_string(total) + (total == 1 ? " file: " : " files: ") +
                       to_string(loading) + (loading == 1 ? " loads, " : " load, ") +
                       to_string(failing) + (failing == 1 ? " does not" : " do not");
    if (failing == 1) {
        text += decoded_by_image_reader == 1 ? " (read_BMP_image decodes it)"
                                             : " (read_BMP_image does not decode it)";
    } else if (failing > 1) {
        text += " (read_BMP_image decodes " + to_string(decoded_by_image_reader) + " of them)";
    }
    text += "\n";
    for (std::size_t k = 0; k < reason_count; ++k) {
        if (counts.at(k) != 0) {
            std::string line = std::string("  ") + reason_name(static_cast<reason>(k));
            line.resize(22, ' ');
            text += line + to_string(counts.at(k)) + "\n";
        }
    }
    return text;
}

}  // namespace tavbmp::info
