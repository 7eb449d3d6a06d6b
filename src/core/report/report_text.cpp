/*
 * Turns numbers, labels and test statistics into the pieces that report rows and sentences are
 * built from. Number formatting runs in two steps: the value becomes text first, then padding goes
 * in front of it. No state is kept between calls, so the helpers can be used in any order.
 */
#include "core/report/report_text.h"

#include <cmath>

#include "core/stats/distributions.h"
#include "core/text/number_text.h"

namespace vantric {

namespace {

// Compares as signed integers, so a zero or negative width adds no padding. Text already wider
// than the width is returned whole, never cut.
std::string right_aligned(std::string text, int width) {
    if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
    return text;
}

}  // namespace

std::string InlineFloat::operator()(double value) const {
    return fixed_text(value, decimals);
}

InlineFloat inline_float(int decimal_places) {
    return InlineFloat{decimal_places};
}

std::string format_number(long long number, int width, int /*decimals*/) {
    return right_aligned(integer_text(number), width);
}

std::string format_number(int number, int width, int decimals) {
    // The cast selects the long long overload; without it this function would call itself forever.
    return format_number(static_cast<long long>(number), width, decimals);
}

std::string format_number(double number, int width, int decimals) {
    return right_aligned(fixed_text(number, decimals), width);
}

std::string interval_to_str(double lower, double upper, int decimal_places) {
    return fixed_text(lower, decimal_places) + " to " + fixed_text(upper, decimal_places);
}

std::string strong_text(std::string_view text) {
    std::string out = "<strong>";
    out.append(text).append("</strong>");
    return out;
}

std::string strip_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            // the tag body needs at least one character, so the closing ">" is searched from i + 2
            const std::size_t close = i + 2 <= text.size() ? text.find('>', i + 2) : text.npos;
            // A "<" with no usable ">" is copied as ordinary text, so "n < 5" comes out unchanged.
            if (close != text.npos && text.substr(i + 1, close - i - 1).find('\n') == text.npos) {
                i = close + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

std::string exponential_label(std::string_view name) {
    // The prefix includes the space, so "lnX" becomes "exp(lnX)".
    if (name.starts_with("ln ")) return std::string(name.substr(3));
    std::string out = "exp(";
    out.append(name).append(")");
    return out;
}

double prob_z_score(double z) {
    return 2.0 * normal_upper_tail(std::fabs(z));
}

double prob_t_score(double t, double df) {
    return 2.0 * t_upper_tail(std::fabs(t), df);
}

}  // namespace vantric
