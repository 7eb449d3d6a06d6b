#pragma once
// Reading cell texts as numbers, independent of the C locale (the GUI may set one with a decimal
// comma).

#include <optional>
#include <string_view>

namespace vantric {

// A real number: optional sign; digits with an optional decimal point and fraction, or a
// fraction alone; optional exponent (e or E, optional sign, digits); or inf, infinity or nan in
// any letter case. Surrounding white space is not allowed. Magnitudes beyond double range give
// inf or 0, as a decimal reading does.
std::optional<double> parse_real(std::string_view text);

// A whole number: optional sign and decimal digits, single underscores allowed between digits
// ("1_000"). A value that does not fit in 64 bits is not a whole number (it reads as a real).
std::optional<long long> parse_whole(std::string_view text);

}  // namespace vantric
