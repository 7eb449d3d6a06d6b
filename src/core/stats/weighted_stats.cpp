#include "core/stats/weighted_stats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vantric {

MeanEffectVarQ mean_effect_var_and_q(std::span<const double> e, std::span<const double> w) {
    MeanEffectVarQ r;
    for (std::size_t i = 0; i < e.size(); ++i) {
        r.sum_ew += w[i] * e[i];
        r.sum_w += w[i];
        r.sum_w2 += w[i] * w[i];
    }
    r.mean = r.sum_ew / r.sum_w;
    r.var = 1.0 / r.sum_w;
    // Q from deviations about the mean (second pass), not sum(w e^2) - sum_ew^2 / sum_w, which
    // loses every digit when the effects sit far from zero.
    for (std::size_t i = 0; i < e.size(); ++i) {
        const double d = e[i] - r.mean;
        r.q += w[i] * d * d;
    }
    return r;
}

double median_effect(std::span<const double> e, std::span<const double> w,
                     std::vector<std::pair<double, double>>& scratch) {
    const std::size_t n = e.size();
    if (n == 0) return std::nan("");
    scratch.resize(n);
    for (std::size_t i = 0; i < n; ++i) scratch[i] = {e[i], w[i]};
    std::sort(scratch.begin(), scratch.end());
    double total = 0.0;
    for (const auto& p : scratch) total += p.second;
    std::size_t i = 0;
    double running = scratch[0].second;
    while (!weight_reaches_half(running, total) && i + 1 < n) {
        ++i;
        running += scratch[i].second;
    }
    if (weight_at_half(running, total) && i + 1 < n) return (scratch[i].first + scratch[i + 1].first) / 2.0;
    return scratch[i].first;
}

double median_effect(std::span<const double> e, std::span<const double> w) {
    std::vector<std::pair<double, double>> scratch;
    return median_effect(e, w, scratch);
}

Interval mean_confidence_interval(double mean, double var, int n, double alpha, bool norm_ci) {
    const double scale = std::sqrt(var);
    if (norm_ci) return normal_interval(1.0 - alpha, mean, scale);
    return t_interval(1.0 - alpha, n - 1, mean, scale);
}

Interval study_confidence_interval(double e, double v, double alpha) {
    return normal_interval(1.0 - alpha, e, std::sqrt(v));
}

}  // namespace vantric
