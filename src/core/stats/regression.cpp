#include "core/stats/regression.h"

#include <cstddef>

namespace vantric {

// Ordinary least squares: slope = Sxy / Sxx, intercept = mean(y) - slope mean(x),
// s2_error = residual sum of squares / (n - 2), s2_slope = s2_error / Sxx,
// s2_intercept = s2_slope * sum(x^2) / n. These equal the textbook raw-sum forms
// ((n Sxy - Sx Sy) / (n Sxx - Sx^2) ...), but centred sums keep their digits when x or y sit far
// from zero.
RegressionResult calculate_regression(std::span<const double> x, std::span<const double> y) {
    const std::size_t n = x.size();
    const double dn = static_cast<double>(n);
    double mean_x = 0.0;
    double mean_y = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        mean_x += x[i];
        mean_y += y[i];
    }
    mean_x /= dn;
    mean_y /= dn;
    double sxx = 0.0;
    double sxy = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = x[i] - mean_x;
        sxx += dx * dx;
        sxy += dx * (y[i] - mean_y);
    }
    RegressionResult r;
    r.slope = sxy / sxx;
    r.intercept = mean_y - r.slope * mean_x;
    double rss = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double residual = y[i] - mean_y - r.slope * (x[i] - mean_x);
        rss += residual * residual;
    }
    const double s2_error = rss / (dn - 2.0);
    r.s2slope = s2_error / sxx;
    // sum(x^2) / n = Sxx / n + mean(x)^2
    r.s2intercept = r.s2slope * (sxx / dn + mean_x * mean_x);
    return r;
}

}  // namespace vantric
