#include "core/stats/weighted_stats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace vantric {

namespace {

double largest_magnitude(std::span<const double> x) {
    double m = 0.0;
    for (double v : x) m = std::max(m, std::fabs(v));
    return m;
}

// The same sums with every effect divided by the largest |effect| and every weight by the largest
// weight, so that no product or sum can overflow; the mean lies between the smallest and largest
// effect and so is always finite. Only Q and the sums themselves may truly exceed the double
// range, and then they stay inf for the callers to report as undefined.
void rescaled_mean_var_and_q(std::span<const double> e, std::span<const double> w, MeanEffectVarQ& r) {
    const double es = largest_magnitude(e);
    const double ws = largest_magnitude(w);
    if (!(es > 0.0) || !(ws > 0.0) || !std::isfinite(es) || !std::isfinite(ws)) return;
    double sw = 0.0;
    double sew = 0.0;
    for (std::size_t i = 0; i < e.size(); ++i) {
        const double wi = w[i] / ws;
        sw += wi;
        sew += wi * (e[i] / es);
    }
    const double scaled_mean = sew / sw;
    r.mean = scaled_mean * es;
    r.var = 1.0 / ws / sw;
    double q = 0.0;
    for (std::size_t i = 0; i < e.size(); ++i) {
        // The plain difference where it is in range (it keeps the digits of effects close together).
        const double plain = e[i] - r.mean;
        const double d = std::isfinite(plain) ? plain / es : e[i] / es - scaled_mean;
        q += (w[i] / ws) * d * d;
    }
    // Q = q * ws * es^2, multiplied as mantissas and exponents so that no intermediate product
    // overflows or underflows: inf only when Q itself exceeds the double range.
    int eq = 0, ew = 0, ee = 0;
    const double mq = std::frexp(q, &eq);
    const double mw = std::frexp(ws, &ew);
    const double me = std::frexp(es, &ee);
    r.q = std::ldexp(mq * mw * me * me, eq + ew + 2 * ee);
}

}  // namespace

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
    // Finite effects and weights near the top of the double range overflow the plain sums (a mean
    // of inf, or nan from inf / inf); only then are the sums taken again on a rescaled copy, so
    // ordinary data keep exactly the plain sums' results.
    if (!std::isfinite(r.sum_ew) || !std::isfinite(r.sum_w) || !std::isfinite(r.q)) {
        bool finite_inputs = true;
        for (std::size_t i = 0; i < e.size() && finite_inputs; ++i)
            finite_inputs = std::isfinite(e[i]) && std::isfinite(w[i]);
        if (finite_inputs) rescaled_mean_var_and_q(e, w, r);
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
    if (std::isinf(total)) {
        // Finite weights whose total overflows: only their proportions matter here.
        double largest = 0.0;
        for (const auto& p : scratch) largest = std::max(largest, p.second);
        if (std::isfinite(largest) && largest > 0.0) {
            total = 0.0;
            for (auto& p : scratch) total += (p.second /= largest);
        }
    }
    std::size_t i = 0;
    double running = scratch[0].second;
    while (!weight_reaches_half(running, total) && i + 1 < n) {
        ++i;
        running += scratch[i].second;
    }
    // midpoint is (a + b) / 2 exactly unless that sum would overflow.
    if (weight_at_half(running, total) && i + 1 < n) return std::midpoint(scratch[i].first, scratch[i + 1].first);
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
