#pragma once
// Number texts shared by the grid, the report and saved files.

#include <string>

namespace vantric {

// Fixed point with `decimals` places: fixed_text(3.14159, 2) -> "3.14". Non-finite values give
// "nan", "inf" or "-inf".
std::string fixed_text(double value, int decimals);

// The shortest decimal text that reads back as the same double, switching to exponent notation
// for exponents below -4 or from 16 up: 0.05 -> "0.05", 1e-05 -> "1e-05", 3.0 -> "3.0",
// 1e16 -> "1e+16", 123456789.0 -> "123456789.0".
std::string real_value_text(double value);

// Whole numbers as plain digits.
std::string integer_text(long long value);

}  // namespace vantric
