/*
 * Writes a finished report as one JSON object on a single line. Each helper adds its group of keys
 * to the same ordered object, so the order of the calls in json_line is the order of the output.
 * Keys are written even when their value is missing, with null in its place, so the set of keys is
 * the same for every file. Nothing is measured here: the values come from the report, apart from
 * names looked up from its codes.
 */
#include "json_report.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>

#include "field_names.h"
#include "file_report.h"

namespace tavbmp::info {

namespace {

// Keys stay in the order they are added: scripts and people read them so.
using json = nlohmann::ordered_json;

// The value is evaluated by the caller even when it is not known, so callers holding an optional
// must pass a harmless fallback such as 0 or "" instead of dereferencing it. The fallback is never
// printed.
template <class value_type>
json known_or_null(bool known, const value_type& value) {
    return known ? json(value) : json(nullptr);
}

template <class value_type>
json value_or_null(const std::optional<value_type>& value) {
    return value ? json(*value) : json(nullptr);
}

void add_library_part(json& line, const file_report& report) {
    const library_results& results = report.results;
    const bool loaded = results.load == load_state::loaded;
    line["header_status"] = results.header_status;
    // Null when the reader was not called, because the field's initial 0 would otherwise look like
    // a real answer.
    line["load_status"] = known_or_null(loaded, results.load_status);
    line["message"] =
        known_or_null(loaded && !results.load_message.empty(), printed_line(results.load_message));
}

// A missing header size is passed as 0, which selects the common names and not those of the
// 64-byte header.
std::optional<value_name> compression_of(const shown_fields& shown) {
    if (!shown.compression) {
        return std::nullopt;
    }
    return compression_name(*shown.compression, shown.header_size.value_or(0));
}

void add_main_fields(json& line, const file_report& report) {
    const shown_fields& shown = report.shown;
    line["width"] = value_or_null(shown.width);
    line["height"] = value_or_null(shown.height);
    line["depth"] = value_or_null(shown.depth);
    const std::optional<value_name> compression = compression_of(shown);
    line["compression"] =
        known_or_null(compression.has_value(), compression ? compression->key : "");
    line["header_size"] = value_or_null(shown.header_size);
    const std::optional<buffer_need>& buffer = report.results.buffer;
    // Three cases are kept apart. No record or a refused shape gives null for both keys; a shape
    // that needs no pixels, such as a depth of 16, gives 0 bytes and a null layout; otherwise both
    // the size and the layout are given.
    const bool refused = !buffer || buffer->need == buffer_need::kind::refused;
    const bool has_layout = buffer && buffer->need == buffer_need::kind::bytes;
    line["buffer_bytes"] = known_or_null(!refused, has_layout ? buffer->bytes : 0);
    line["layout"] = known_or_null(has_layout, has_layout ? buffer->layout : "");
}

void add_other_fields(json& line, const file_report& report) {
    const stored_fields& stored = report.stored;
    const shown_fields& shown = report.shown;
    line["explanation"] = report.explanation;
    line["load_attempted"] = report.results.load == load_state::loaded;
    line["header_message"] = known_or_null(!report.results.header_message.empty(),
                                           printed_line(report.results.header_message));
    // The name is looked up even without a size, using 0, which is a valid argument; the result is
    // then dropped for null.
    line["header_kind"] = known_or_null(shown.header_size.has_value(),
                                        header_kind(shown.header_size.value_or(0)).key);
    line["compression_code"] = value_or_null(shown.compression);
    line["file_size"] = value_or_null(stored.file_size);
    line["stored_file_size"] = value_or_null(stored.stated_file_size);
    line["pixel_offset"] = value_or_null(stored.pixel_offset);
    line["planes"] = value_or_null(stored.planes);
    line["image_size"] = value_or_null(stored.image_size);
    line["x_pixels_per_metre"] = value_or_null(shown.x_pixels_per_metre);
    line["y_pixels_per_metre"] = value_or_null(shown.y_pixels_per_metre);
    line["colours_used"] = value_or_null(stored.colours_used);
    line["colours_important"] = value_or_null(stored.colours_important);
    line["palette_entries"] = value_or_null(shown.palette_entries);
}

// After the keys of 1.1, so that they keep their places.
void add_image_reader_part(json& line, const file_report& report) {
    const std::optional<image_results>& image = report.image;
    // Null covers two situations: the converting reader was not asked because the reason was ok,
    // or it was asked but its buffer was over the limit or could not be allocated.
    const bool loaded = image && image->load == load_state::loaded;
    line["image_status"] = known_or_null(loaded, loaded ? image->status : 0);
}

// Last, after the keys of 1.2: what only read_BMP_description gives.
void add_description_part(json& line, const file_report& report) {
    const shown_fields& shown = report.shown;
    line["description_status"] = report.described.status;
    constexpr std::array<const char*, 4> mask_keys = {"red_mask", "green_mask", "blue_mask",
                                                      "alpha_mask"};
    // The keys are paired with the masks by index, so the order of the names must match the order
    // in which the masks are stored. Without masks, all four keys are still written, as null.
    for (std::size_t k = 0; k < mask_keys.size(); ++k) {
        line[mask_keys.at(k)] =
            known_or_null(shown.masks.has_value(), shown.masks ? shown.masks->at(k) : 0);
    }
    line["has_alpha"] = value_or_null(shown.has_alpha);
    // Here 0 is a real code, calibrated RGB, so a missing colour space must become null and not
    // the name that the fallback 0 would give.
    line["colour_space"] = known_or_null(shown.colour_space.has_value(),
                                         colour_space_name(shown.colour_space.value_or(0)).key);
    line["colour_space_code"] = value_or_null(shown.colour_space);
    const std::optional<colour_profile>& profile = shown.profile;
    line["profile_offset"] = known_or_null(profile.has_value(), profile ? profile->offset : 0);
    line["profile_size"] = known_or_null(profile.has_value(), profile ? profile->size : 0);
}

}  // namespace

// A key added in one of these helpers moves those of the later helpers along, so a new key that
// must not disturb the existing order belongs at the end.
std::string json_line(const file_report& report) {
    json line;
    line["file"] = utf8_name(report.name);
    add_library_part(line, report);
    line["reason"] = reason_name(report.why);
    add_main_fields(line, report);
    add_other_fields(line, report);
    add_image_reader_part(line, report);
    add_description_part(line, report);
    // Compact, non-ASCII text as it is; a name's bytes that are not UTF-8
    // become U+FFFD rather than an error.
    constexpr int compact = -1;
    // Line feeds inside strings are escaped by the dump, so the one appended here is the only raw
    // one and each report stays on its own line.
    return line.dump(compact, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace tavbmp::info
