#include "core/pubbias/trim_and_fill.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>

#include "core/analysis/study_summary.h"
#include "core/stats/pooled_variance.h"
#include "core/stats/weighted_stats.h"
#include "core/text/text.h"

namespace vantric {

namespace {

// The estimation stops after this many iterations whether or not the count has settled.
constexpr int MAX_ITERATIONS = 1000;

// The order in which a side is trimmed (and filled): the most extreme effect first. Among equal
// effects the less precise study goes first, as a study that publication bias removed would be
// the smaller one; then table order. The ascending order (left side) is also the order that
// breaks ties in |deviation| (the smaller effect gets the lower rank).
std::vector<std::uint32_t> trim_order(const std::vector<double>& e, const std::vector<double>& v, TrimSide side) {
    std::vector<std::uint32_t> order(e.size());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    const bool right = side == TrimSide::right;
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t i, std::uint32_t j) {
        if (e[i] != e[j]) return right ? e[i] > e[j] : e[i] < e[j];
        return v[i] > v[j];
    });
    return order;
}

// The centre M of the studies left after trimming the first `k` of `order`: their fixed-effects
// mean or, under random effects, their mean with weights 1/(v + tau^2), tau^2 estimated from them
// alone (DerSimonian and Laird, df = n - k - 1).
struct CentreScratch {
    std::vector<double> e, v, w;
};
double centre_of(const std::vector<double>& e, const std::vector<double>& v, const std::vector<std::uint32_t>& order,
                 std::size_t k, bool random_effects, CentreScratch& s) {
    s.e.clear();
    s.v.clear();
    s.w.clear();
    for (std::size_t i = k; i < order.size(); ++i) {
        s.e.push_back(e[order[i]]);
        s.v.push_back(v[order[i]]);
        s.w.push_back(1.0 / v[order[i]]);
    }
    const MeanEffectVarQ fixed = mean_effect_var_and_q(s.e, s.w);
    double mean = fixed.mean;
    if (random_effects) {
        const int df = static_cast<int>(s.e.size()) - 1;
        double tau2 = df > 0 ? pooled_var_no_structure(fixed.q, fixed.sum_w, fixed.sum_w2, df) : 0.0;
        if (!std::isfinite(tau2)) tau2 = 0.0;
        for (std::size_t i = 0; i < s.w.size(); ++i) s.w[i] = 1.0 / (s.v[i] + tau2);
        mean = mean_effect_var_and_q(s.e, s.w).mean;
    }
    // A weighted mean lies within its effects; rounding must not put it an ulp outside (equal
    // effects would then all deviate to one side and fill the whole rank sum).
    const auto [lo, hi] = std::minmax_element(s.e.begin(), s.e.end());
    return std::clamp(mean, *lo, *hi);
}

// Sums of the signed ranks of the deviations from `centre`: the absolute deviations ranked 1..n,
// equal ones getting distinct consecutive ranks, a study exactly at the centre signed 0.
struct SignedRanks {
    std::int64_t plus = 0;   // T+
    std::int64_t minus = 0;  // T-
    std::int64_t smallest = 0;
    std::int64_t largest = 0;
};
// With the studies in ascending order of effect, those below the centre have absolute deviations
// falling towards it and those at or above it rising away from it, so merging the two runs ranks
// every deviation in O(n). On equal absolute deviations the smaller effect (below the centre)
// ranks first.
SignedRanks signed_ranks(const std::vector<double>& e, const std::vector<std::uint32_t>& ascending, double centre) {
    const std::size_t n = ascending.size();
    const auto split = static_cast<std::size_t>(
        std::partition_point(ascending.begin(), ascending.end(), [&](std::uint32_t i) { return e[i] < centre; }) -
        ascending.begin());
    SignedRanks r;
    r.smallest = std::numeric_limits<std::int64_t>::max();
    r.largest = std::numeric_limits<std::int64_t>::min();
    std::size_t below = split;  // the next one below the centre is ascending[below - 1]
    std::size_t above = split;
    for (std::int64_t rank = 1; rank <= static_cast<std::int64_t>(n); ++rank) {
        const bool take_below =
            below > 0 && (above == n || centre - e[ascending[below - 1]] <= e[ascending[above]] - centre);
        std::int64_t signed_rank = 0;
        if (take_below) {
            signed_rank = -rank;
            r.minus += rank;
            --below;
        } else {
            if (e[ascending[above]] > centre) {
                signed_rank = rank;
                r.plus += rank;
            }
            ++above;
        }
        r.smallest = std::min(r.smallest, signed_rank);
        r.largest = std::max(r.largest, signed_rank);
    }
    return r;
}

}  // namespace

MissingStudiesEstimate estimate_missing_studies(const std::vector<double>& e, const std::vector<double>& v,
                                                bool random_effects, TrimFillEstimator estimator) {
    MissingStudiesEstimate out;
    const std::size_t n = e.size();
    const auto dn = static_cast<double>(n);
    const std::vector<std::uint32_t> descending = trim_order(e, v, TrimSide::right);
    const std::vector<std::uint32_t> ascending = trim_order(e, v, TrimSide::left);
    CentreScratch scratch;
    long long previous = -1;
    long long k = 0;
    while (k != previous && out.iterations < MAX_ITERATIONS) {
        ++out.iterations;
        previous = k;
        const auto& order = out.side == TrimSide::right ? descending : ascending;
        out.centre = centre_of(e, v, order, static_cast<std::size_t>(k), random_effects, scratch);
        const SignedRanks ranks = signed_ranks(e, ascending, out.centre);

        // Duval and Tweedie (2000): T_n is the rank sum on the side being trimmed and gamma* the
        // run of its most extreme ranks. The side starts right and moves left when T+ does not
        // exceed T-; once left it stays left and keeps the left side's statistics, so the count
        // always measures the side that is trimmed.
        double t_n = 0.0;
        double gamma = 0.0;
        if (out.side == TrimSide::right && ranks.plus > ranks.minus) {
            t_n = static_cast<double>(ranks.plus);
            gamma = dn - static_cast<double>(std::llabs(ranks.smallest));
        } else {
            t_n = static_cast<double>(ranks.minus);
            gamma = dn - static_cast<double>(std::llabs(ranks.largest));
            out.side = TrimSide::left;
        }
        double estimate = 0.0;
        if (estimator == TrimFillEstimator::R0) {
            estimate = gamma - 1.0;
        } else if (estimator == TrimFillEstimator::Q0) {
            const double root = 2.0 * dn * dn - 4.0 * t_n + 0.25;
            if (root < 0.0) {
                out.undefined = PubBiasMessage::trim_fill_q0_undefined;
                return out;
            }
            estimate = dn - 0.5 - std::sqrt(root);
        } else {
            estimate = (4.0 * t_n - dn * (dn + 1.0)) / (2.0 * dn - 1.0);
        }
        // No half-way values arise (L0 has an odd denominator, Q0 is integral or irrational), so
        // the rounding rule does not matter.
        k = std::max(0LL, std::llround(estimate));
        if (k >= static_cast<long long>(n)) {
            out.undefined = PubBiasMessage::trim_fill_all_trimmed;
            return out;
        }
    }
    out.k = static_cast<int>(previous);
    return out;
}

TrimAndFillResult trim_and_fill_analysis(const VantricData& data, const PubBiasOptions& options,
                                         const AnalysisRun& run) {
    TrimAndFillResult result;
    result.random_effects = options.random_effects;
    result.log_transformed = options.log_transformed;
    result.estimator = options.k_estimator;
    result.alpha = run.alpha;
    result.effect_label = options.effect_data ? options.effect_data->label() : std::string();
    const PubBiasStudies studies = read_pub_bias_studies(data, options.effect_data, options.effect_vars);
    if (!open_pub_bias_result(result, studies)) return result;
    const int n = result.n;
    const bool norm_ci = run.interval == IntervalDistribution::normal;

    SummaryScratch scratch;
    const StudySummary original =
        summarize_studies(studies.e, studies.v, options.random_effects, true, run.alpha, norm_ci, scratch);
    if (options.random_effects) result.pooled_var = original.pooled_var;
    result.original = mean_data_tuple{get_text("Original Mean"),
                                      0,
                                      n,
                                      original.mean,
                                      original.median,
                                      original.var,
                                      original.avg_var,
                                      original.ci.lower,
                                      original.ci.upper,
                                      std::nullopt,
                                      std::nullopt,
                                      std::nullopt,
                                      std::nullopt};

    const MissingStudiesEstimate estimate =
        estimate_missing_studies(studies.e, studies.v, options.random_effects, result.estimator);
    result.side = estimate.side;
    result.iterations = estimate.iterations;
    if (!estimate.k) {
        // The estimator itself is undefined for these data, as a singular design is for a model.
        result.fail(*estimate.undefined);
        return result;
    }
    const int k = *estimate.k;
    result.k_missing = k;

    // The filled studies mirror the K most extreme ones of the trimmed side around the centre.
    const std::vector<std::uint32_t> order = trim_order(studies.e, studies.v, estimate.side);
    result.augmented.reserve(static_cast<std::size_t>(n + k));
    for (const std::uint32_t i : order) result.augmented.push_back({studies.e[i], 1.0 / studies.v[i], studies.v[i]});
    for (int j = 0; j < k; ++j) {
        const TrimFillStudy& s = result.augmented[static_cast<std::size_t>(j)];
        result.augmented.push_back({2.0 * estimate.centre - s.e, s.w, s.v});
    }
    std::vector<double> e, v;
    e.reserve(result.augmented.size());
    v.reserve(result.augmented.size());
    for (const TrimFillStudy& s : result.augmented) {
        e.push_back(s.e);
        v.push_back(s.v);
    }
    // The median of the filled set keeps the fixed-effects weights under either model.
    const StudySummary adjusted = summarize_studies(e, v, options.random_effects, false, run.alpha, norm_ci, scratch);
    result.adjusted = mean_data_tuple{get_text("Trim and Fill Mean"),
                                      1,
                                      n + k,
                                      adjusted.mean,
                                      adjusted.median,
                                      adjusted.var,
                                      adjusted.avg_var,
                                      adjusted.ci.lower,
                                      adjusted.ci.upper,
                                      std::nullopt,
                                      std::nullopt,
                                      std::nullopt,
                                      std::nullopt};
    if (options.create_graph)
        result.chart = chart_trim_fill_plot(result.effect_label, result.augmented, static_cast<std::size_t>(n),
                                            original.mean, adjusted.mean);
    return result;
}

}  // namespace vantric
