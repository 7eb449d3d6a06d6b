/*
 * Strips white space from the ends of UTF-8 text without copying: the results are views into the
 * caller's buffer, which must outlive them. Both directions rest on one test that decodes the
 * character at a byte offset and gives its length in bytes, or 0 for anything else. Trimming on
 * the left steps forward by that length; trimming on the right first has to walk back over
 * continuation bytes to find where the last character starts.
 */
#include "core/data/whitespace.h"

namespace vantric {

namespace {

bool is_ascii_space(unsigned char c) {
    // \t \n \v \f \r, the four information separators and the blank.
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F) || c == 0x20;
}

bool is_unicode_space(char32_t cp) {
    return cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
           cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// Length of a white-space character starting at `s[i]`, or 0.
std::size_t space_at(std::string_view s, std::size_t i) {
    // Reads the byte unchecked, so the offset must be below the size; both trim loops guarantee
    // that.
    const auto c0 = static_cast<unsigned char>(s[i]);
    if (c0 < 0x80) return is_ascii_space(c0) ? 1 : 0;
    if ((c0 & 0xE0) == 0xC0 && i + 1 < s.size()) {
        // The no-break space C2 A0 gives (0x02 << 6) | 0x20 = 0xA0.
        const char32_t cp = ((c0 & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
        return is_unicode_space(cp) ? 2 : 0;
    }
    if ((c0 & 0xF0) == 0xE0 && i + 2 < s.size()) {
        const char32_t cp = ((c0 & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                            (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
        return is_unicode_space(cp) ? 3 : 0;
    }
    // Four-byte characters, stray continuation bytes and sequences cut off by the end of the text
    // count as non-space, which stops the trimming.
    return 0;
}

// Start of the UTF-8 character that ends just before `end`.
std::size_t char_start_before(std::string_view s, std::size_t end) {
    // Needs `end` above 0, or the subtraction wraps around. The walk covers at most four bytes,
    // the longest UTF-8 character.
    std::size_t i = end - 1;
    while (i > 0 && end - i < 4 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
}

}  // namespace

std::string_view trim_right(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        const std::size_t start = char_start_before(text, end);
        const std::size_t len = space_at(text, start);
        // The character must finish exactly at `end`. For the bytes C2 A0 80 the walk back reaches
        // C2, whose length 2 is not 3, so the malformed tail is kept.
        if (len == 0 || start + len != end) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim_left(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = space_at(text, i);
        if (len == 0) break;
        i += len;
    }
    return text.substr(i);
}

std::string_view trim(std::string_view text) {
    return trim_left(trim_right(text));
}

}  // namespace vantric
