#include "core/analysis/leave_one_out.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include <Eigen/Core>

#include "core/analysis/between_study.h"
#include "core/stats/pooled_variance.h"
#include "core/stats/weighted_stats.h"

namespace vantric {

LeaveOneOut::LeaveOneOut(std::span<const double> e, std::span<const double> v, bool random_effects, double alpha,
                         bool norm_ci, const RandomEffectsModel& model)
    : e_(e),
      v_(v),
      random_effects_(random_effects),
      model_(random_effects ? model : RandomEffectsModel{}),
      alpha_(alpha),
      norm_ci_(norm_ci),
      n_(e.size()) {
    if (model_.other_estimator() && n_ > 2) {
        set_e_.resize(static_cast<Eigen::Index>(n_ - 1));
        set_v_.resize(static_cast<Eigen::Index>(n_ - 1));
        set_x_ = Eigen::MatrixXd::Ones(static_cast<Eigen::Index>(n_ - 1), 1);
    }
    for (std::size_t i = 0; i < n_; ++i) {
        const double w = 1.0 / v[i];
        sum_w_ += w;
        sum_w2_ += w * w;
        sum_ew_ += w * e[i];
        sum_v_ += v[i];
    }
    centre_ = sum_ew_ / sum_w_;
    for (std::size_t i = 0; i < n_; ++i) {
        const double d = e[i] - centre_;
        sum_wd_ += d / v[i];
        sum_wd2_ += d * d / v[i];
    }
    std::vector<std::size_t> order(n_);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Ties by weight, as the pairwise sort of the weighted median orders them.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return e[a] != e[b] ? e[a] < e[b] : 1.0 / v[a] < 1.0 / v[b]; });
    sorted_e_.resize(n_);
    sorted_v_.resize(n_);
    sorted_w_.resize(n_);
    prefix_w_.resize(n_);
    rank_.resize(n_);
    if (random_effects_) random_w_.resize(n_);
    double running = 0.0;
    for (std::size_t k = 0; k < n_; ++k) {
        const std::size_t i = order[k];
        sorted_e_[k] = e[i];
        sorted_v_[k] = v[i];
        sorted_w_[k] = 1.0 / v[i];
        running += sorted_w_[k];
        prefix_w_[k] = running;
        rank_[i] = k;
    }
}

double LeaveOneOut::fixed_median_without(std::size_t p) const {
    const double w_p = sorted_w_[p];
    // Running weight at sorted position k once position p is gone; it only grows with k.
    const auto running = [&](std::size_t k) { return k < p ? prefix_w_[k] : prefix_w_[k] - w_p; };
    // Positions of the n - 1 remaining studies, skipping p.
    const auto at = [&](std::size_t m) { return m < p ? m : m + 1; };
    const double total = running(at(n_ - 2));
    // First remaining study whose running weight reaches half the total; the last one when none does.
    std::size_t lo = 0, hi = n_ - 1;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (weight_reaches_half(running(at(mid)), total))
            hi = mid;
        else
            lo = mid + 1;
    }
    if (lo >= n_ - 1) lo = n_ - 2;
    const std::size_t stop = at(lo);
    if (weight_at_half(running(stop), total) && lo + 1 < n_ - 1) return (sorted_e_[stop] + sorted_e_[at(lo + 1)]) / 2.0;
    return sorted_e_[stop];
}

double LeaveOneOut::random_pass(std::size_t p, double tau2, StudySummary& s) {
    // Every weight changes with the set's pooled variance, so this pass is linear in n and the
    // jackknife quadratic: it is the whole cost of a large random-effects run. The weights go to
    // one buffer through Eigen's packet operations (two divisions at a time, several partial sums),
    // the left-out study gets weight 0 instead of a branch, and Q is summed about the finished mean.
    const auto n = static_cast<Eigen::Index>(n_);
    const Eigen::Map<const Eigen::ArrayXd> effects(sorted_e_.data(), n);
    Eigen::Map<Eigen::ArrayXd> weights(random_w_.data(), n);
    weights = (Eigen::Map<const Eigen::ArrayXd>(sorted_v_.data(), n) + tau2).inverse();
    weights[static_cast<Eigen::Index>(p)] = 0.0;
    const double sw = weights.sum();
    const double mean = (weights * effects).sum() / sw;
    s.mean = mean;
    s.var = 1.0 / sw;
    s.q = (weights * (effects - mean).square()).sum();
    // Median with the random-effects weights: the sorted order does not depend on the weights.
    // Whole blocks are skipped by their sums (computed as packets) before the walk goes study by
    // study, so the walk is not one long chain of dependent additions.
    const double* w = random_w_.data();
    double running = 0.0;
    std::size_t k = 0;
    while (k + MEDIAN_BLOCK <= n_) {
        const double block = Eigen::Map<const Eigen::ArrayXd>(w + k, MEDIAN_BLOCK).sum();
        if (weight_reaches_half(running + block, sw)) break;
        running += block;
        k += MEDIAN_BLOCK;
    }
    for (; k < n_; ++k) {
        if (k == p) continue;
        running += w[k];
        if (weight_reaches_half(running, sw)) break;
    }
    if (k >= n_) k = p == n_ - 1 ? n_ - 2 : n_ - 1;
    std::size_t next = k + 1;
    if (next == p) ++next;
    if (weight_at_half(running, sw) && next < n_) return (sorted_e_[k] + sorted_e_[next]) / 2.0;
    return sorted_e_[k];
}

double LeaveOneOut::own_q(std::size_t j, double mean) const {
    double q = 0.0;
    for (std::size_t i = 0; i < n_; ++i) {
        if (i == j) continue;
        const double d = e_[i] - mean;
        q += d * d / v_[i];
    }
    return q;
}

StudySummary LeaveOneOut::without(std::size_t j) {
    StudySummary s;
    const double w_j = 1.0 / v_[j];
    const double d_j = e_[j] - centre_;
    s.n = static_cast<int>(n_) - 1;
    s.df = s.n - 1;
    s.fixed.sum_w = sum_w_ - w_j;
    s.fixed.sum_w2 = sum_w2_ - w_j * w_j;
    s.fixed.sum_ew = sum_ew_ - w_j * e_[j];
    s.fixed.mean = s.fixed.sum_ew / s.fixed.sum_w;
    s.fixed.var = 1.0 / s.fixed.sum_w;
    // Q about the subset mean from deviations about the full mean (shift-invariant, so the
    // effects' distance from zero costs no digits).
    const double a = sum_wd_ - w_j * d_j;
    const double q = (sum_wd2_ - w_j * d_j * d_j) - a * a / s.fixed.sum_w;
    // Squared deviations about the full mean can overflow where the set's own do not, and inf - inf
    // is NaN, which max() would turn into a Q of 0: such a set sums its own deviations instead.
    s.fixed.q = std::isfinite(q) ? std::max(0.0, q) : own_q(j, s.fixed.mean);
    if (s.df == 0) s.fixed.q = 0.0;
    s.avg_var = (sum_v_ - v_[j]) / static_cast<double>(s.n);
    const std::size_t p = rank_[j];
    s.median = fixed_median_without(p);
    s.pooled_var = s.df > 0 ? pooled_var_no_structure(s.fixed.q, s.fixed.sum_w, s.fixed.sum_w2, s.df) : 0.0;
    s.mean = s.fixed.mean;
    s.var = s.fixed.var;
    s.q = s.fixed.q;
    if (model_.other_estimator() && s.df > 0 && std::isfinite(s.pooled_var)) {
        Eigen::Index m = 0;
        for (std::size_t i = 0; i < n_; ++i) {
            if (i == j) continue;
            set_e_[m] = e_[i];
            set_v_[m] = v_[i];
            ++m;
        }
        const ChosenTau2 chosen = chosen_tau2(model_, s.pooled_var, set_e_, set_v_, set_x_);
        s.pooled_var = chosen.tau2;
        s.tau2_converged = chosen.converged;
    }
    if (random_effects_ && s.pooled_var > 0.0) s.median = random_pass(p, s.pooled_var, s);
    if (random_effects_ && std::isnan(s.pooled_var)) {
        // Q overflowed, so there are no random-effects weights: as for the whole set, nothing
        // weighted by them has a value (the analysis reports why).
        s.mean = s.var = s.q = s.median = std::numeric_limits<double>::quiet_NaN();
    }
    s.p = q_probability(s.q, s.df);
    const MeanInterval interval = set_mean_interval(s.mean, s.var, s.q, s.n, alpha_, norm_ci_, model_.knapp_hartung);
    s.var = interval.var;
    s.ci = interval.ci;
    return s;
}

}  // namespace vantric
