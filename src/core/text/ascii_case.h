#pragma once
// Letter case of ASCII text, whatever the C locale. std::tolower follows LC_CTYPE, which the GUI
// toolkit takes from the desktop: under a Turkish locale it leaves "I" as it is (the lower case
// there is a dotless i), so "INF" read as a text and the colour "Ivory" was not found.

#include <string>
#include <string_view>

namespace vantric {

constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

}  // namespace vantric
