#include "core/stats/i2.h"

#include <cmath>
#include <limits>

#include "core/stats/distributions.h"

namespace vantric {

namespace {

double i2_percent(double h) {
    return std::fmax(0.0, 100.0 * (h * h - 1.0) / (h * h));
}

}  // namespace

// Higgins and Thompson (2002): the standard error of ln H is
//   (ln Q - ln(n - 1)) / (2 (sqrt(2Q) - sqrt(2n - 3)))          when Q > n,
//   sqrt(1 / (2(n - 2)) * (1 - 1 / (3 (n - 2)^2)))                 otherwise.
// The switch sits at Q > n as in their paper. Switching at n - 1 instead makes the numerator and
// denominator both vanish just above Q = n - 1, so the interval collapses onto the estimate (with
// 11 studies, Q = 10.01 would give 0-1.8% where Q = 10.00 gives 0-60.2%).
// Two studies have no small-Q formula (it divides by n - 2 = 0): Q <= 1 leaves all three at 0 and
// Q > 1 takes the large-Q formula, which is positive there.
I2Result calc_i2(double qt, int n, double alpha) {
    const I2Result undefined{};
    const double k = n;
    // A Q that overflowed leaves I² undefined, not 0.
    if (!std::isfinite(qt)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan, nan};
    }
    if (qt <= 0.0 || n < 2) return undefined;

    const double i2 = std::fmax(0.0, 100.0 * (qt - (k - 1.0)) / qt);
    const double ln_h = std::log(std::sqrt(qt / (k - 1.0)));

    double se = 0.0;
    if (qt > k || (n == 2 && qt > 1.0)) {
        // Here Q > n - 1 and 2Q > 2n - 3, so numerator and denominator are both positive.
        const double denominator = 2.0 * (std::sqrt(2.0 * qt) - std::sqrt(2.0 * k - 3.0));
        se = (std::log(qt) - std::log(k - 1.0)) / denominator;
    } else {
        if (n == 2) return undefined;
        const double m = k - 2.0;
        se = std::sqrt((1.0 / (2.0 * m)) * (1.0 - 1.0 / (3.0 * m * m)));
    }
    // A negative standard error would swap the limits; none of the branches above gives one, and
    // whatever slips through is reported as undefined rather than as a backwards interval.
    if (!std::isfinite(se) || !(se >= 0.0) || !std::isfinite(ln_h)) return undefined;

    const double z = std::fabs(normal_upper_quantile(alpha / 2.0));
    const double h_lower = std::exp(ln_h - z * se);
    const double h_upper = std::exp(ln_h + z * se);
    return {i2, i2_percent(h_lower), i2_percent(h_upper)};
}

}  // namespace vantric
