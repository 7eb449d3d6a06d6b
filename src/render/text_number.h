#pragma once
// Numbers in the text back ends (PostScript, PGF): three decimals at most, trailing zeros and a
// negative zero dropped, non-finite values written as 0 so a file never carries "nan".

#include <charconv>
#include <cmath>
#include <string>

namespace vantric::render {

inline std::string compact_number(double v) {
    if (!std::isfinite(v)) v = 0.0;
    // Locale-free: a decimal comma would break the file's syntax.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    std::string s(buf, res.ec == std::errc() ? res.ptr : buf);
    if (s.empty()) return "0";
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

}  // namespace vantric::render
