#pragma once
// Numbers in the text back ends (PostScript, PGF): three decimals at most, trailing zeros and a
// negative zero dropped, non-finite values written as 0 so a file never carries "nan".

#include <cmath>
#include <cstdio>
#include <string>

namespace vantric::render {

inline std::string compact_number(double v) {
    if (!std::isfinite(v)) v = 0.0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s = buf;
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

}  // namespace vantric::render
