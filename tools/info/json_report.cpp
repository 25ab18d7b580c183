#include "json_report.h"

#include <nlohmann/json.hpp>

#include "field_names.h"
#include "file_report.h"

namespace tavbmp::info {

namespace {

// Keys stay in the order they are added: scripts and people read them so.
using json = nlohmann::ordered_json;

template <class value_type>
json known_or_null(bool known, const value_type& value) {
    return known ? json(value) : json(nullptr);
}

void add_library_part(json& line, const file_report& report) {
    const library_results& results = report.results;
    const bool loaded = results.load == load_state::loaded;
    line["header_status"] = results.header_status;
    line["load_status"] = known_or_null(loaded, results.load_status);
    line["message"] =
        known_or_null(loaded && !results.load_message.empty(), printed_line(results.load_message));
}

void add_main_fields(json& line, const file_report& report) {
    const header_facts& facts = report.facts;
    const bmp_headers& headers = facts.headers;
    const bool fields = info_fields_known(facts);
    line["width"] = known_or_null(fields, headers.width);
    line["height"] = known_or_null(fields, headers.height);
    line["depth"] = known_or_null(fields, headers.bit_count);
    line["compression"] =
        known_or_null(fields, compression_name(headers.compression, headers.header_size).key);
    line["header_size"] = known_or_null(file_header_known(facts), headers.header_size);
    const std::optional<buffer_need>& buffer = report.results.buffer;
    const bool refused = !buffer || buffer->need == buffer_need::kind::refused;
    const bool has_layout = buffer && buffer->need == buffer_need::kind::bytes;
    line["buffer_bytes"] = known_or_null(!refused, has_layout ? buffer->bytes : 0);
    line["layout"] = known_or_null(has_layout, has_layout ? buffer->layout : "");
}

void add_other_fields(json& line, const file_report& report) {
    const header_facts& facts = report.facts;
    const bmp_headers& headers = facts.headers;
    const bool fields = info_fields_known(facts);
    const bool file_header = file_header_known(facts);
    line["explanation"] = report.explanation;
    line["load_attempted"] = report.results.load == load_state::loaded;
    line["header_message"] = known_or_null(!report.results.header_message.empty(),
                                           printed_line(report.results.header_message));
    line["header_kind"] = known_or_null(file_header, header_kind(headers.header_size).key);
    line["compression_code"] = known_or_null(fields, headers.compression);
    line["file_size"] = known_or_null(facts.file_size.has_value(), facts.file_size.value_or(0));
    line["stored_file_size"] = known_or_null(file_header, headers.file_size);
    line["pixel_offset"] = known_or_null(file_header, headers.pixel_offset);
    line["planes"] = known_or_null(fields, headers.planes);
    line["image_size"] = known_or_null(fields, headers.image_size);
    line["x_pixels_per_metre"] = known_or_null(fields, headers.x_pixels_per_metre);
    line["y_pixels_per_metre"] = known_or_null(fields, headers.y_pixels_per_metre);
    line["colours_used"] = known_or_null(fields, headers.colours_used);
    line["colours_important"] = known_or_null(fields, headers.colours_important);
    line["palette_entries"] = known_or_null(fields, palette_entries_present(facts));
}

// Last, so that the keys of earlier versions keep their places.
void add_image_reader_part(json& line, const file_report& report) {
    const std::optional<image_results>& image = report.image;
    const bool loaded = image && image->load == load_state::loaded;
    line["image_status"] = known_or_null(loaded, loaded ? image->status : 0);
}

}  // namespace

std::string json_line(const file_report& report) {
    json line;
    line["file"] = utf8_name(report.name);
    add_library_part(line, report);
    line["reason"] = reason_name(report.why);
    add_main_fields(line, report);
    add_other_fields(line, report);
    add_image_reader_part(line, report);
    // Compact, non-ASCII text as it is; a name's bytes that are not UTF-8
    // become U+FFFD rather than an error.
    constexpr int compact = -1;
    return line.dump(compact, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace tavbmp::info
