// A strict reader for the flat JSON objects tavbmp-info prints, one per line:
// string, integer, boolean and null values only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavbmp::test {

struct json_value {
    enum class kind { null, string, integer, boolean } type = kind::null;
    std::string text;         // a string, decoded to UTF-8
    std::int64_t number = 0;  // an integer, or a boolean as 0 or 1
};

struct json_object {
    std::vector<std::pair<std::string, json_value>> members;  // in the order written

    std::vector<std::string> keys() const;
    // The value of `key`; a null value when the key is missing.
    json_value at(const std::string& key) const;
    bool is_null(const std::string& key) const { return at(key).type == json_value::kind::null; }
    std::int64_t integer(const std::string& key) const { return at(key).number; }
    std::string text(const std::string& key) const { return at(key).text; }
};

// nullopt unless `line` is exactly one JSON object of that kind, valid UTF-8
// throughout, with no key twice.
std::optional<json_object> parse_json_line(const std::string& line);

}  // namespace tavbmp::test
