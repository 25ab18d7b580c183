// tavbmp-info's JSON lines, read with nlohmann-json as a script reads them.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tavbmp::test {

// Keys in the order the line holds them.
using json_object = nlohmann::ordered_json;

// nullopt unless `text` is exactly one JSON object, valid UTF-8 throughout.
std::optional<json_object> parse_json_line(const std::string& text);

std::vector<std::string> keys_of(const json_object& line);

// The string at `key`, or "" when it is null.
std::string text_or_empty(const json_object& line, const char* key);

}  // namespace tavbmp::test
