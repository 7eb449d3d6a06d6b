#pragma once
// Small text helpers of the report: numbers in sentences and intervals, bold, tag stripping,
// labels of back-transformed rows and two-tailed probabilities.

#include <string>
#include <string_view>

namespace vantric {

// Formatter for a number inside a sentence: fixed point with `decimals` places, no padding.
struct InlineFloat {
    int decimals = 4;
    std::string operator()(double value) const;
};
InlineFloat inline_float(int decimal_places);

// An integer right-aligned in `width`; any other number in fixed point with `decimals` decimals,
// right-aligned in `width`.
std::string format_number(long long number, int width = 0, int decimals = 2);
std::string format_number(int number, int width = 0, int decimals = 2);
std::string format_number(double number, int width = 0, int decimals = 2);

// "lower to upper", both in fixed point.
std::string interval_to_str(double lower, double upper, int decimal_places = 4);

std::string strong_text(std::string_view text);

// `text` with every tag (a "<", at least one character on the same line, up to the nearest
// following ">") removed.
std::string strip_html(std::string_view text);

// Label of a back-transformed row: "ln Odds Ratio" -> "Odds Ratio", "Rate Difference" ->
// "exp(Rate Difference)".
std::string exponential_label(std::string_view name);

// Two-tailed probabilities 2 (1 - F(|x|)), computed from the upper tail so they stay accurate
// for large statistics.
double prob_z_score(double z);
double prob_t_score(double t, double df);

}  // namespace vantric
