/*
 * Condenses one set of studies into a mean with its interval, a median and a heterogeneity test. A
 * first pass with weights 1/v gives the fixed-effects values, and its Q yields the pooled
 * variance. Under random effects a second pass adds that variance to each v and replaces the mean,
 * variance and Q. Both passes write their weights into the caller's scratch, so two calls must not
 * share one at the same time.
 */
#include "core/analysis/study_summary.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "core/analysis/between_study.h"
#include "core/stats/pooled_variance.h"

namespace vantric {

double q_probability(double q, int df) {
    // A Q past the largest double (or made of such sums) has no probability: undefined, never 0.
    if (!std::isfinite(q)) return std::numeric_limits<double>::quiet_NaN();
    return df > 0 ? chi2_upper_tail(q, df) : 1.0;
}

StudySummary summarize_studies(std::span<const double> e, std::span<const double> v, bool random_effects,
                               bool model_median, double alpha, bool norm_ci, SummaryScratch& scratch,
                               const RandomEffectsModel& model) {
    StudySummary s;
    const std::size_t n = e.size();
    s.n = static_cast<int>(n);
    s.df = s.n - 1;
    scratch.w.resize(n);
    double sum_v = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        scratch.w[i] = 1.0 / v[i];
        sum_v += v[i];
    }
    s.avg_var = sum_v / static_cast<double>(n);
    s.fixed = mean_effect_var_and_q(e, scratch.w);
    s.median = median_effect(e, scratch.w, scratch.median_pairs);
    // A single study has df = 0 and gets a pooled variance of 0, which leaves its random-effects
    // weight equal to the fixed one.
    s.pooled_var = s.df > 0 ? pooled_var_no_structure(s.fixed.q, s.fixed.sum_w, s.fixed.sum_w2, s.df) : 0.0;
    s.mean = s.fixed.mean;
    s.var = s.fixed.var;
    s.q = s.fixed.q;
    // A non-finite moment estimate skips the chosen estimator and stays in place, so
    // heterogeneity_defined() returns false.
    if (random_effects && model.other_estimator() && s.df > 0 && std::isfinite(s.pooled_var)) {
        const ChosenTau2 chosen = chosen_tau2(model, s.pooled_var, e, v);
        s.pooled_var = chosen.tau2;
        s.tau2_converged = chosen.converged;
    }
    if (random_effects) {
        // Variances 1 and 4 with a pooled variance of 1 change the weights from 1 and 0.25 to 0.5
        // and 0.2, evening out the studies.
        for (std::size_t i = 0; i < n; ++i) scratch.w[i] = 1.0 / (v[i] + s.pooled_var);
        const MeanEffectVarQ re = mean_effect_var_and_q(e, scratch.w);
        s.mean = re.mean;
        s.var = re.var;
        s.q = re.q;
        if (model_median) s.median = median_effect(e, scratch.w, scratch.median_pairs);
    }
    // A Q beyond the largest double is no number: shown as undefined beside the message that says
    // why, never as "inf" with a probability of 0.
    if (!std::isfinite(s.q)) s.q = std::numeric_limits<double>::quiet_NaN();
    s.p = std::isnan(s.q) ? s.q : q_probability(s.q, s.df);
    const MeanInterval interval =
        set_mean_interval(s.mean, s.var, s.q, s.n, alpha, norm_ci, random_effects && model.knapp_hartung);
    s.var = interval.var;
    s.ci = interval.ci;
    return s;
}

}  // namespace vantric
