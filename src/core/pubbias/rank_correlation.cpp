#include "core/pubbias/rank_correlation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/analysis/resampling.h"
#include "core/pubbias/rank_statistics.h"
#include "core/stats/weighted_stats.h"
#include "core/text/text.h"

namespace vantric {

namespace {

bool all_equal(const std::vector<double>& x) {
    return std::adjacent_find(x.begin(), x.end(), std::not_equal_to<>()) == x.end();
}

// Begg and Mazumdar (1994): e* = (e - mean) / sqrt(v*), with v* = v - 1/sum_w the variance of
// a study's deviation from the fixed-effects mean. Studies with equal effects and variances get
// equal e*, so they tie in rank as they should.
std::vector<double> standardized_effects(const std::vector<double>& e, const std::vector<double>& v) {
    const std::size_t n = e.size();
    std::vector<double> w(n);
    for (std::size_t i = 0; i < n; ++i) w[i] = 1.0 / v[i];
    const MeanEffectVarQ fixed = mean_effect_var_and_q(e, w);
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        double v_star = v[i] - fixed.var;
        // A study carrying nearly all the weight: v* = v (W - w) / W, the others' weight summed
        // directly, keeps it positive where the difference rounds to 0.
        if (!(v_star > 0.0)) {
            double others = 0.0;
            for (std::size_t j = 0; j < n; ++j)
                if (j != i) others += w[j];
            v_star = v[i] * (others / fixed.sum_w);
        }
        out[i] = (e[i] - fixed.mean) / std::sqrt(v_star);
    }
    return out;
}

}  // namespace

RankCorrelationResult rank_correlation_analysis(const VantricData& data, const PubBiasOptions& options,
                                                const AnalysisRun& run) {
    RankCorrelationResult result;
    result.method = options.cor_test;
    result.sample_size = options.sample_size != nullptr;
    result.iterations = options.randomize_model.value_or(DEFAULT_RANK_CORRELATION_ITERATIONS);
    result.citations = {"Sokal_Rohlf_1995"};
    const PubBiasStudies studies =
        read_pub_bias_studies(data, options.effect_data, options.effect_vars, options.sample_size);
    if (!open_pub_bias_result(result, studies)) return result;

    // v* rises with v, so the variances' ranks are those of v*; ranking v itself keeps equal
    // variances tied even where subtracting 1/sum_w rounds them apart.
    const std::vector<double>& second = result.sample_size ? studies.sample_size : studies.v;
    // Equal effects give standardized effects that differ only by rounding, and their ranks would
    // be noise: the effects themselves decide.
    if (all_equal(studies.e)) {
        result.stop(PubBiasMessage::rank_equal_effects);
        return result;
    }
    if (all_equal(second)) {
        result.stop(result.sample_size ? PubBiasMessage::rank_equal_sample_sizes
                                       : PubBiasMessage::rank_equal_variances);
        return result;
    }
    std::vector<double> effect_ranks = get_ranks(standardized_effects(studies.e, studies.v));
    const std::vector<double> second_ranks = get_ranks(second);

    Rng rng = Rng::from(run.seed);
    ProgressCounter counter(run.progress);
    counter.start(get_text("Resampling Progress"), get_text("Conducting Randomization Analysis"), result.iterations);
    // The observed statistic comes from the same code as every permutation's, so the unpermuted
    // arrangement reaches it exactly; correlations live on a scale of 1, which sets the tie tolerance.
    const auto n = static_cast<std::int64_t>(effect_ranks.size());
    if (result.method == RankCorrelationMethod::kendall_tau) {
        KendallTauB tau(second_ranks);
        const double r = tau(effect_ranks);
        result.statistic = r;
        const auto log_n = static_cast<std::int64_t>(std::log2(static_cast<double>(n)) + 1.0);
        result.p = randomization_test(
            result.iterations, effect_ranks, std::fabs(r),
            [&] { return [stat = tau](std::span<const double> a) mutable { return std::fabs(stat(a)); }; }, rng,
            counter, 1.0, n * log_n);
    } else {
        const PearsonAgainst rho(second_ranks);
        const double r = rho(effect_ranks);
        result.statistic = r;
        result.p = randomization_test(
            result.iterations, effect_ranks, std::fabs(r),
            [&] { return [&rho](std::span<const double> a) { return std::fabs(rho(a)); }; }, rng, counter, 1.0, n);
    }
    counter.finish();
    return result;
}

}  // namespace vantric
