/*
 * Turns the effects, variances and weights of a model's studies into the global part of its
 * result, and supplies the progress display and heterogeneity rows that go with it. The weighted
 * mean is computed first, because the interval, the bootstrap limits and the global record are
 * built around it, while the total row and I² come from the heterogeneity the caller passes in.
 * The caller's result must already say whether a bootstrap was asked for and whether the effects
 * are random, since both are read from it here.
 */
#include "core/analysis/model_common.h"

#include <cstdint>

#include "core/analysis/between_study.h"
#include "core/analysis/study_summary.h"
#include "core/stats/i2.h"
#include "core/stats/weighted_stats.h"
#include "core/text/text.h"

namespace vantric {

void set_global_results(LinearModelResult& result, const GlobalModelInputs& in, const AnalysisRun& run, Rng& rng,
                        ProgressCounter& progress) {
    const int n = static_cast<int>(in.e.size());
    const MeanEffectVarQ s = mean_effect_var_and_q(in.e, in.w);
    double sum_v = 0.0;
    for (const double x : in.v) sum_v += x;
    const bool norm_ci = run.interval == IntervalDistribution::normal;
    // Knapp-Hartung rescales by the random-effects Q of the mean alone, which is what the weights
    // `w` give here.
    const MeanInterval interval = set_mean_interval(s.mean, s.var, s.q, n, run.alpha, norm_ci, in.knapp_hartung);
    const Interval ci = interval.ci;
    BootstrapLimits limits;
    if (result.bootstrap_mean) {
        BootstrapWorkspace workspace;
        limits = bootstrap_means(result.bootstrap_mean, in.e, in.v, s.mean, in.pooled_var, result.random_effects,
                                 run.alpha, rng, progress, workspace);
    }
    // The record takes the variance returned together with the limits, not s.var, so that the two
    // agree. Dividing by n needs at least one study.
    const mean_data_tuple global{get_text("Global"),
                                 0,
                                 n,
                                 s.mean,
                                 median_effect(in.e, in.w),
                                 interval.var,
                                 sum_v / n,
                                 ci.lower,
                                 ci.upper,
                                 limits.lower_bs_ci,
                                 limits.upper_bs_ci,
                                 limits.lower_bias_ci,
                                 limits.upper_bias_ci};
    const int df = n - 1;
    // The p-value and I² follow the caller's in.qt; s.q is summed with the model's weights and can
    // differ from it under random effects.
    const double p = q_probability(in.qt, df);
    const I2Result i2 = calc_i2(in.qt, n, run.alpha);
    result.total = heterogeneity_test_tuple{get_text("Total"), in.qt, df, p, std::nullopt};
    result.i2 = i2_values{get_text("Total"), i2.i2, i2.i2_lower, i2.i2_upper};
    result.values.global_values = simple_ma_values{global, in.pooled_var, in.qt, df, p, i2.i2};
}

void start_model_progress(ProgressCounter& progress, std::optional<int> bootstrap, std::optional<int> randomize) {
    // Widening the first term makes the sum 64-bit: two counts of 2,000,000,000 give
    // 4,000,000,000, beyond a 32-bit int.
    const std::int64_t total = std::int64_t{bootstrap.value_or(0)} + randomize.value_or(0);
    if (total == 0) return;
    // One dialog for both loops, as long as all of them; the bootstrap runs first.
    progress.start(get_text("Resampling Progress"),
                   get_text(bootstrap ? "Conducting Bootstrap Analysis" : "Conducting Randomization Analysis"), total);
}

heterogeneity_test_tuple model_row(const std::string& source, double q, int df) {
    return {source, q, df, q_probability(q, df), std::nullopt};
}

}  // namespace vantric
