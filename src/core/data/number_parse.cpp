/*
 * Reads text as a double or a 64-bit whole number, and gives nothing if any character does not
 * fit. Both readers strip one leading sign, check the characters by hand, then let std::from_chars
 * convert them. The real reader also tracks the place of the first non-zero digit, to tell
 * overflow from underflow.
 */
#include "core/data/number_parse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "core/text/ascii_case.h"

namespace vantric {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Lowers the characters of a alone, so b must already be in lower case.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == y; });
}

}  // namespace

std::optional<double> parse_real(std::string_view text) {
    std::string_view body = text;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (equals_ignoring_case(body, "nan")) {
        return negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
    }

    // Check the grammar ourselves: from_chars would accept a prefix and hex-like forms.
    std::size_t i = 0;
    std::size_t int_digits = 0, frac_digits = 0;
    std::size_t first_nonzero = std::string_view::npos;  // position among the mantissa digits
    long long lead_position = 0;  // decimal exponent of the first non-zero digit, before the exponent part
    while (i < body.size() && is_digit(body[i])) {
        if (first_nonzero == std::string_view::npos && body[i] != '0') first_nonzero = i;
        ++i;
        ++int_digits;
    }
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && is_digit(body[i])) {
            if (first_nonzero == std::string_view::npos && body[i] != '0') {
                first_nonzero = i;
                // frac_digits does not yet count this digit: at the 5 of 0.05 it is 1, giving -2,
                // as 0.05 is 5e-2.
                lead_position = -static_cast<long long>(frac_digits + 1);
            }
            ++i;
            ++frac_digits;
        }
    }
    // Rejects "." and "e5", and also a second sign as in "+-5"; "5." and ".5" pass.
    if (int_digits + frac_digits == 0) return std::nullopt;
    // The decimal point puts a fraction digit's index past int_digits, so it keeps the value set
    // in the loop. For 1234 this gives 4 - 0 - 1 = 3.
    if (first_nonzero != std::string_view::npos && first_nonzero < int_digits)
        lead_position = static_cast<long long>(int_digits - first_nonzero - 1);
    long long exponent = 0;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) exp_negative = body[i++] == '-';
        const std::size_t exp_start = i;
        while (i < body.size() && is_digit(body[i])) {
            // Growth stops at 1e9, so the value cannot overflow, while the loop still consumes the
            // remaining digits.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (body[i] - '0');
            ++i;
        }
        if (i == exp_start) return std::nullopt;
        if (exp_negative) exponent = -exponent;
    }
    if (i != body.size()) return std::nullopt;

    double value = 0.0;
    // A mantissa of zeros stays 0 whatever the exponent, so 0e999 skips the conversion.
    if (first_nonzero != std::string_view::npos) {
        const auto res = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
        // from_chars does not say which limit was passed, so the leading digit's exponent decides:
        // 1e400 gives 0 + 400 and infinity, 0.01e-400 gives -2 - 400 and zero.
        if (res.ec == std::errc::result_out_of_range) {
            // Too large or too small for a double: a decimal reading gives inf or zero.
            value = lead_position + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        } else if (res.ec != std::errc{} || res.ptr != body.data() + body.size()) {
            return std::nullopt;
        }
    }
    return negative ? -value : value;
}

std::optional<long long> parse_whole(std::string_view text) {
    std::string_view body = text;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // Digits at both ends keep body[i - 1] and body[i + 1] in range below.
    if (body.empty() || !is_digit(body.front()) || !is_digit(body.back())) return std::nullopt;
    std::string digits;
    digits.reserve(body.size() + 1);
    // Added before parsing because the lowest 64-bit value has no positive counterpart to negate.
    // A plus is left out, as from_chars rejects it.
    if (negative) digits += '-';
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (is_digit(c)) {
            digits += c;
        } else if (c == '_' && is_digit(body[i + 1]) && is_digit(body[i - 1])) {
            continue;  // a single underscore between digits
        } else {
            return std::nullopt;
        }
    }
    long long value = 0;
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (res.ec != std::errc{} || res.ptr != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace vantric
