#pragma once
// Weighted mean, its variance and Q; the weighted median; the mean confidence-interval rule.

#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "core/stats/distributions.h"

namespace vantric {

struct MeanEffectVarQ {
    double mean = 0.0;  // sum_ew / sum_w
    double var = 0.0;   // 1 / sum_w
    double q = 0.0;     // sum of w_i (e_i - mean)^2
    double sum_w = 0.0;
    double sum_w2 = 0.0;
    double sum_ew = 0.0;
};

// Inverse-variance weighted summary of effects `e` with weights `w` (same length, at least one
// element, positive total weight). Random-effects callers pass 1 / (v_i + pooled variance).
MeanEffectVarQ mean_effect_var_and_q(std::span<const double> e, std::span<const double> w);

// The weighted median's test for "the running weight is exactly half the total". Equal weights
// such as 1/0.3 do not add up to exact halves in binary, and sums taken in different orders differ
// in the last bits, so a running weight within a relative 1e-12 of half the total counts as half.
// Every weighted median (plain, leave-one-out, cumulative) decides the tie here, so they agree.
inline bool weight_at_half(double running, double total) {
    const double half = 0.5 * total;
    return std::fabs(running - half) <= 1e-12 * std::fabs(half);
}
// The walk stops at the first study whose running weight reaches half the total (or counts as
// exactly half); monotone in `running`, so a binary search may use it too.
inline bool weight_reaches_half(double running, double total) {
    return running >= 0.5 * total || weight_at_half(running, total);
}

// Weighted median: sort by effect and walk until the running weight reaches half the total; when
// it hits half exactly, average that effect and the next one.
double median_effect(std::span<const double> e, std::span<const double> w);
// The same, reusing `scratch` so resampling loops allocate nothing per replicate.
double median_effect(std::span<const double> e, std::span<const double> w,
                     std::vector<std::pair<double, double>>& scratch);

// Confidence interval of a mean with variance `var` summarising `n` studies: the central 1 - alpha
// normal interval when `norm_ci`, otherwise Student's t with n - 1 degrees of freedom.
Interval mean_confidence_interval(double mean, double var, int n, double alpha, bool norm_ci);

// A single study's interval in forest data: always normal, e ± z·sqrt(v).
Interval study_confidence_interval(double e, double v, double alpha);

}  // namespace vantric
