#include "core/text/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace vantric {

std::string fixed_text(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    if (decimals < 0) decimals = 0;
    // Past this magnitude fixed point only adds digits that say nothing and widens a column past
    // its table (a value near the double maximum has 309 of them): the same decimals in
    // scientific notation instead.
    if (std::fabs(value) >= FIXED_TEXT_LIMIT) {
        // Near the largest double, rounding to few digits can step past it ("2e+308" for 1.75e308),
        // a text that reads back as infinity: take as many more digits as keep it a number.
        char buf[64];
        for (int digits = std::min(decimals, 16);; ++digits) {
            const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, digits);
            double back = 0.0;
            if (digits >= 16 || std::from_chars(buf, res.ptr, back).ec == std::errc()) return std::string(buf, res.ptr);
        }
    }
    // to_chars, not printf: printf follows the C locale's decimal separator, which the GUI
    // toolkit sets from the desktop (a comma in many countries) and would corrupt saved files.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return real_value_text(value);
    return std::string(buf, res.ptr);
}

std::string integer_text(long long value) {
    return std::to_string(value);
}

std::string real_value_text(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";

    // Shortest round-trip digits, read off the scientific form d.ddddde±XX.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    const auto epos = sci.find('e');
    const int exponent = std::atoi(sci.c_str() + epos + 1);
    std::string mantissa = sci.substr(0, epos);
    const bool negative = mantissa[0] == '-';
    if (negative) mantissa.erase(0, 1);
    std::string digits;
    for (char ch : mantissa)
        if (ch != '.') digits += ch;

    std::string out;
    if (exponent < -4 || exponent >= 16) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char ebuf[16];
        std::snprintf(ebuf, sizeof ebuf, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += ebuf;
    } else if (exponent < 0) {
        out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const auto int_len = static_cast<std::size_t>(exponent + 1);
        if (digits.size() <= int_len) {
            out = digits + std::string(int_len - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, int_len) + "." + digits.substr(int_len);
        }
    }
    return negative ? "-" + out : out;
}

}  // namespace vantric
