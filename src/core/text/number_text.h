#pragma once
// Number texts shared by the grid, the report and saved files.

#include <string>

namespace vantric {

// Magnitudes from which fixed_text writes scientific notation.
constexpr double FIXED_TEXT_LIMIT = 1e15;

// Fixed point with `decimals` places: fixed_text(3.14159, 2) -> "3.14". From FIXED_TEXT_LIMIT in
// magnitude, scientific notation with `decimals` places (up to the 16 a double holds): fixed_text(-2.5e20, 2) ->
// "-2.50e+20". Non-finite values give "nan", "inf" or "-inf".
std::string fixed_text(double value, int decimals);

// The shortest decimal text that reads back as the same double, switching to exponent notation
// for exponents below -4 or from 16 up: 0.05 -> "0.05", 1e-05 -> "1e-05", 3.0 -> "3.0",
// 1e16 -> "1e+16", 123456789.0 -> "123456789.0".
std::string real_value_text(double value);

// Whole numbers as plain digits.
std::string integer_text(long long value);

}  // namespace vantric
