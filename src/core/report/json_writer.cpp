/*
 * Builds JSON text by appending to one string, placing the commas and escaping the strings itself.
 * Values, keys and container openings first pass through separate(), which reads the shared state:
 * a stack with one flag per open container, true once it holds an item, and a flag set between a
 * key and its value. The nesting rests on the caller: each begin needs its matching end, and each
 * key in an object one value after it.
 */
#include "core/report/json_writer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/text/number_text.h"

namespace vantric {

namespace {

// Length of the well-formed UTF-8 sequence at `i` (no overlong forms, surrogates or code points
// past U+10FFFF), or 0 when the bytes there are not one.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) {
        len = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        len = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        len = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    // Tested before the loop, so a sequence cut off by the end of the text is refused without
    // reading past it.
    if (i + len > text.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Smallest code point that needs this length: C0 80 decodes to 0, below 0x80, and is refused
    // as overlong.
    const std::uint32_t min = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

std::string json_quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
                    out += buffer;
                } else if (c < 0x80) {
                    out += ch;
                } else if (const std::size_t len = utf8_sequence_length(text, i)) {
                    // UTF-8 passes through unchanged: JSON texts are UTF-8.
                    out.append(text.substr(i, len));
                    // The loop's own increment steps over the last byte. An invalid byte advances
                    // by one only, so each gets its own replacement.
                    i += len - 1;
                } else {
                    // A byte that is not UTF-8 (a file name in another encoding) would make the
                    // whole document unreadable: it becomes the replacement character.
                    out += "\\ufffd";
                }
        }
    }
    out += '"';
    return out;
}

// A value right after its key takes no comma, as the key already wrote it. In {"a": 1, "b": 2} key
// a marks the object filled, 1 only clears after_key_, and key b writes the comma. At top level
// the stack is empty and nothing is written.
void JsonWriter::separate() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!filled_.empty()) {
        if (filled_.back()) out_ += ", ";
        filled_.back() = true;
    }
}

JsonWriter& JsonWriter::begin_object() {
    separate();
    out_ += '{';
    // Pushed after separate(), which must mark the enclosing container, not this new one.
    filled_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::end_object() {
    filled_.pop_back();
    out_ += '}';
    return *this;
}

JsonWriter& JsonWriter::begin_array() {
    separate();
    out_ += '[';
    filled_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::end_array() {
    filled_.pop_back();
    out_ += ']';
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    out_ += json_quote(name);
    out_ += ": ";
    after_key_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    separate();
    out_ += json_quote(text);
    return *this;
}

JsonWriter& JsonWriter::value(double number) {
    // JSON has no NaN or infinity. This returns before separate(), since null() calls it and a
    // second call would add a comma in an array.
    if (!std::isfinite(number)) return null();
    separate();
    // The shortest round-trip text; its forms ("3.0", "1e-05", "1e+16") are all valid JSON.
    out_ += real_value_text(number);
    return *this;
}

JsonWriter& JsonWriter::value(int number) {
    // The cast selects the long long overload; without it this would call itself.
    return value(static_cast<long long>(number));
}

JsonWriter& JsonWriter::value(long long number) {
    separate();
    out_ += integer_text(number);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
    separate();
    out_ += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    out_ += "null";
    return *this;
}

JsonWriter& JsonWriter::value(const std::vector<std::string>& texts) {
    begin_array();
    for (const std::string& text : texts) value(text);
    return end_array();
}

}  // namespace vantric
