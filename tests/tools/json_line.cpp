#include "json_line.h"

#include <cstdlib>

namespace tavbmp::test {

std::vector<std::string> json_object::keys() const {
    std::vector<std::string> names;
    for (const auto& member : members) {
        names.push_back(member.first);
    }
    return names;
}

json_value json_object::at(const std::string& key) const {
    for (const auto& member : members) {
        if (member.first == key) {
            return member.second;
        }
    }
    return {};
}

namespace {

bool valid_utf8(const std::string& text) {
    for (std::size_t k = 0; k < text.size();) {
        const auto lead = static_cast<unsigned char>(text[k]);
        const std::size_t length = lead < 0x80                    ? 1
                                   : lead >= 0xC2 && lead <= 0xDF ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        if (length == 0 || k + length > text.size()) {
            return false;
        }
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t n = 1; n < length; ++n) {
            const auto next = static_cast<unsigned char>(text[k + n]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = code << 6 | (next & 0x3F);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        k += length;
    }
    return true;
}

void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

class reader {
public:
    explicit reader(const std::string& line) : line_(line) {}

    std::optional<json_object> object() {
        json_object result;
        if (!take('{')) {
            return std::nullopt;
        }
        do {
            std::optional<std::string> key = string();
            if (!key || !take(':') || has_key(result, *key)) {
                return std::nullopt;
            }
            std::optional<json_value> value = this->value();
            if (!value) {
                return std::nullopt;
            }
            result.members.emplace_back(*key, *value);
        } while (take(','));
        if (!take('}') || at_ != line_.size()) {
            return std::nullopt;
        }
        return result;
    }

private:
    static bool has_key(const json_object& object, const std::string& key) {
        for (const auto& member : object.members) {
            if (member.first == key) {
                return true;
            }
        }
        return false;
    }

    bool take(char c) {
        if (at_ < line_.size() && line_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    bool take_word(const char* word) {
        const std::string expected(word);
        if (line_.compare(at_, expected.size(), expected) == 0) {
            at_ += expected.size();
            return true;
        }
        return false;
    }

    std::optional<std::uint32_t> hex4() {
        if (at_ + 4 > line_.size()) {
            return std::nullopt;
        }
        std::uint32_t code = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = line_[at_++];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) {
                return std::nullopt;
            }
            code = code << 4 | static_cast<std::uint32_t>(digit);
        }
        return code;
    }

    bool escape(std::string& out) {
        const char c = at_ < line_.size() ? line_[at_++] : '\0';
        const std::string simple = "\"\\/bfnrt";
        const std::string meaning = "\"\\/\b\f\n\r\t";
        if (simple.find(c) != std::string::npos && c != '\0') {
            out += meaning[simple.find(c)];
            return true;
        }
        if (c != 'u') {
            return false;
        }
        std::optional<std::uint32_t> code = hex4();
        if (code && *code >= 0xD800 && *code <= 0xDBFF && take_word("\\u")) {
            const std::optional<std::uint32_t> low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) {
                return false;
            }
            code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
        } else if (code && *code >= 0xD800 && *code <= 0xDFFF) {
            return false;  // a lone surrogate is no character
        }
        if (!code) {
            return false;
        }
        append_utf8(out, *code);
        return true;
    }

    std::optional<std::string> string() {
        if (!take('"')) {
            return std::nullopt;
        }
        std::string out;
        while (at_ < line_.size() && line_[at_] != '"') {
            const char c = line_[at_++];
            if (static_cast<unsigned char>(c) < 0x20) {
                return std::nullopt;
            }
            if (c != '\\') {
                out += c;
            } else if (!escape(out)) {
                return std::nullopt;
            }
        }
        if (!take('"')) {
            return std::nullopt;
        }
        return out;
    }

    std::optional<json_value> value() {
        json_value result;
        if (take_word("null")) {
            return result;
        }
        if (take_word("true") || take_word("false")) {
            result.type = json_value::kind::boolean;
            result.number = line_[at_ - 2] == 'u' ? 1 : 0;  // tr(u)e, fal(s)e
            return result;
        }
        if (at_ < line_.size() && line_[at_] == '"') {
            std::optional<std::string> text = string();
            if (!text) {
                return std::nullopt;
            }
            result.type = json_value::kind::string;
            result.text = *text;
            return result;
        }
        const std::size_t start = at_;
        take('-');
        const std::size_t digits = at_;
        while (at_ < line_.size() && line_[at_] >= '0' && line_[at_] <= '9') {
            ++at_;
        }
        const bool leading_zero = at_ - digits > 1 && line_[digits] == '0';
        if (at_ == digits || leading_zero) {
            return std::nullopt;
        }
        result.type = json_value::kind::integer;
        result.number = std::strtoll(line_.substr(start, at_ - start).c_str(), nullptr, 10);
        return result;
    }

    const std::string& line_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<json_object> parse_json_line(const std::string& line) {
    if (!valid_utf8(line)) {
        return std::nullopt;
    }
    return reader(line).object();
}

}  // namespace tavbmp::test
