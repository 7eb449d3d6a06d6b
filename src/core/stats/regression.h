#pragma once
// Unweighted least squares of y on x, used by publication-bias tests and the Draw charts.

#include <span>

namespace vantric {

struct RegressionResult {
    double slope = 0.0;
    double intercept = 0.0;
    double s2slope = 0.0;      // variance of the slope
    double s2intercept = 0.0;  // variance of the intercept
};

// Expects at least three points with some spread in x (callers check).
RegressionResult calculate_regression(std::span<const double> x, std::span<const double> y);

}  // namespace vantric
