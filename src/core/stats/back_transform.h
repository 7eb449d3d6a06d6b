#pragma once
// A mean record of a log-transformed measure on the measure's own scale: the report's
// back-transformed rows and the JSON's "back_transformed" objects both come from here.

#include <cmath>
#include <optional>

#include "core/stats/result_records.h"

namespace vantric {

struct BackTransformedMean {
    double mean = 0.0;
    std::optional<double> median;
    double lower_ci = 0.0;
    double upper_ci = 0.0;
    std::optional<double> lower_bs_ci;
    std::optional<double> upper_bs_ci;
    std::optional<double> lower_bias_ci;
    std::optional<double> upper_bias_ci;
};

// exp of the mean, the median and every limit. The variances have no back-transformed value: the
// exponential of a variance is no variance of anything.
inline BackTransformedMean back_transformed(const mean_data_tuple& m) {
    const auto exp_of = [](const std::optional<double>& x) -> std::optional<double> {
        if (!x) return std::nullopt;
        return std::exp(*x);
    };
    return {std::exp(m.mean),      exp_of(m.median),      std::exp(m.lower_ci),    std::exp(m.upper_ci),
            exp_of(m.lower_bs_ci), exp_of(m.upper_bs_ci), exp_of(m.lower_bias_ci), exp_of(m.upper_bias_ci)};
}

}  // namespace vantric
