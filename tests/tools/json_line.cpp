/*
 * Turns one line of tool output into an order-keeping JSON object without throwing, so that a test
 * can report bad text and go on.
 */
#include "json_line.h"

namespace tavbmp::test {

std::optional<json_object> parse_json_line(const std::string& text) {
    constexpr bool throw_on_error = false;
    json_object line = json_object::parse(text, nullptr, throw_on_error);
    // A lone number or array parses too, so the type is checked as well.
    if (line.is_discarded() || !line.is_object()) {
        return std::nullopt;
    }
    return line;
}

std::vector<std::string> keys_of(const json_object& line) {
    std::vector<std::string> keys;
    for (const auto& item : line.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

std::string text_or_empty(const json_object& line, const char* key) {
    const json_object& value = line.at(key);
    return value.is_null() ? std::string() : value.get<std::string>();
}

}  // namespace tavbmp::test
