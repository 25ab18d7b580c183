#include "json_report.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "field_names.h"
#include "file_report.h"

namespace tavbmp::info {

namespace {

// Length of the well-formed UTF-8 sequence at `at`, or 0 when there is none.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[at + k]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    }
    if (length == 0 || at + length > bytes.size() || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

void append_escaped_ascii(std::string& out, char c) {
    switch (c) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: break;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
        std::array<char, 8> escaped{};
        std::snprintf(escaped.data(), escaped.size(), "\\u%04x", static_cast<unsigned>(c));
        out += escaped.data();
    } else {
        out += c;
    }
}

// Appends `"key":value` pairs in the order they are given.
class json_object {
public:
    void raw(const char* key, const std::string& value) {
        text_ += text_.empty() ? "{" : ",";
        text_ += json_string(key) + ":" + value;
    }
    void text(const char* key, std::string_view value) { raw(key, json_string(value)); }
    void text_or_null(const char* key, bool known, std::string_view value) {
        raw(key, known ? json_string(value) : "null");
    }
    template <class integer>
    void number(const char* key, bool known, integer value) {
        raw(key, known ? std::to_string(value) : "null");
    }
    void boolean(const char* key, bool value) { raw(key, value ? "true" : "false"); }
    std::string finish() { return text_ + "}\n"; }

private:
    std::string text_;
};

void add_library_part(json_object& json, const file_report& report) {
    const library_results& results = report.results;
    const bool loaded = results.load == load_state::loaded;
    json.number("header_status", true, results.header_status);
    json.number("load_status", loaded, results.load_status);
    json.text_or_null("message", loaded && !results.load_message.empty(),
                      printed_line(results.load_message));
}

void add_main_fields(json_object& json, const file_report& report) {
    const header_facts& facts = report.facts;
    const bmp_headers& headers = facts.headers;
    const bool fields = info_fields_known(facts);
    json.number("width", fields, headers.width);
    json.number("height", fields, headers.height);
    json.number("depth", fields, headers.bit_count);
    json.text_or_null("compression", fields,
                      compression_name(headers.compression, headers.header_size).key);
    json.number("header_size", file_header_known(facts), headers.header_size);
    const std::optional<buffer_need>& buffer = report.results.buffer;
    const bool refused = !buffer || buffer->need == buffer_need::kind::refused;
    const bool has_layout = buffer && buffer->need == buffer_need::kind::bytes;
    json.number("buffer_bytes", !refused, has_layout ? buffer->bytes : 0);
    json.text_or_null("layout", has_layout, has_layout ? buffer->layout : "");
}

void add_other_fields(json_object& json, const file_report& report) {
    const header_facts& facts = report.facts;
    const bmp_headers& headers = facts.headers;
    const bool fields = info_fields_known(facts);
    const bool file_header = file_header_known(facts);
    json.text("explanation", report.explanation);
    json.boolean("load_attempted", report.results.load == load_state::loaded);
    json.text_or_null("header_message", !report.results.header_message.empty(),
                      printed_line(report.results.header_message));
    json.text_or_null("header_kind", file_header, header_kind(headers.header_size).key);
    json.number("compression_code", fields, headers.compression);
    json.number("file_size", facts.file_size.has_value(), facts.file_size.value_or(0));
    json.number("stored_file_size", file_header, headers.file_size);
    json.number("pixel_offset", file_header, headers.pixel_offset);
    json.number("planes", fields, headers.planes);
    json.number("image_size", fields, headers.image_size);
    json.number("x_pixels_per_metre", fields, headers.x_pixels_per_metre);
    json.number("y_pixels_per_metre", fields, headers.y_pixels_per_metre);
    json.number("colours_used", fields, headers.colours_used);
    json.number("colours_important", fields, headers.colours_important);
    json.number("palette_entries", fields, palette_entries_present(facts));
}

}  // namespace

std::string json_string(std::string_view bytes) {
    std::string out = "\"";
    for (std::size_t at = 0; at < bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            append_escaped_ascii(out, bytes[at]);
            ++at;
            continue;
        }
        const std::size_t length = utf8_sequence_length(bytes, at);
        if (length == 0) {
            out += "\\ufffd";
            ++at;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    return out + "\"";
}

std::string json_line(const file_report& report) {
    json_object json;
    json.text("file", utf8_name(report.name));
    add_library_part(json, report);
    json.text("reason", reason_name(report.why));
    add_main_fields(json, report);
    add_other_fields(json, report);
    return json.finish();
}

}  // namespace tavbmp::info
