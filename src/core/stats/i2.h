#pragma once
// I² with its confidence limits from the total Q of a set of studies.

namespace vantric {

struct I2Result {
    double i2 = 0.0;        // percent
    double i2_lower = 0.0;  // percent
    double i2_upper = 0.0;  // percent
};

// Higgins and Thompson (2002), from H = sqrt(Q / (n - 1)) and a normal interval on ln H.
// `n` is the number of studies whose Q is given. Where the ratio is degenerate (Q = 0, n < 2, two
// studies with Q <= 1) all three are 0; a non-finite Q gives NaN for all three. The lower limit never
// exceeds the upper one.
I2Result calc_i2(double qt, int n, double alpha);

}  // namespace vantric
