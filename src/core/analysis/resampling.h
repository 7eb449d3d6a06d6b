#pragma once
// Bootstrap confidence limits around a mean and the randomization (permutation) procedure that
// the grouped, nested, regression and GLM analyses share, each with its own statistic.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/analysis/progress.h"
#include "core/analysis/rng.h"
#include "core/stats/result_records.h"

namespace vantric {

// Resampled statistics that equal the observed one mathematically (the same studies drawn in
// another order, a permutation that leaves the statistic unchanged) differ from it only in the
// last bits, and which way they round is chance. A resampled value counts as on the other side of
// the observed one only beyond this tolerance, relative to the scale of the data.
constexpr double RESAMPLING_TIE_TOLERANCE = 1e-12;
inline double resampling_tie_tolerance(double scale) {
    return RESAMPLING_TIE_TOLERANCE * std::fabs(scale);
}

struct BootstrapLimits {
    std::optional<double> lower_bs_ci;
    std::optional<double> upper_bs_ci;
    std::optional<double> lower_bias_ci;
    std::optional<double> upper_bias_ci;
};

// Positions in the ascending list of B + 1 means (0 .. B).
struct BootstrapPositions {
    int lower = 0;
    int upper = 0;
};
// Percentile limits: round((B + 1) alpha/2) and round(B - (B + 1) alpha/2), halves to even.
BootstrapPositions percentile_positions(int bootstrap_n, double alpha);
// Bias-corrected limits from the count of replicate means below the observed mean (Efron's
// bias-corrected percentile method): round((B + 1) Phi(2 z0 -+ z)), clamped to 0 .. B.
BootstrapPositions bias_corrected_positions(int bootstrap_n, int below_count, double alpha);

// Arrays reused by every bootstrap of one analysis, so replicates allocate nothing.
struct BootstrapWorkspace {
    std::vector<double> means;
    std::vector<double> weights;
};

// Opens the bootstrap progress dialog for `means` bootstrapped means of `iterations` replicates each.
void start_bootstrap_progress(ProgressCounter& progress, int iterations, std::int64_t means = 1);

// B resamples of the m (e, v) pairs with replacement; weights 1/(v + pooled_var) under random
// effects (the pooled variance is not re-estimated) and 1/v otherwise. Absent `bootstrap_n`
// gives four absent limits. Each replicate advances `progress` once. A replicate mean counts as
// below `obs_mean` for the bias correction only when it is below by more than the tie tolerance
// on the largest |effect|; pass an observed mean computed from these very effects and weights.
BootstrapLimits bootstrap_means(std::optional<int> bootstrap_n, std::span<const double> e, std::span<const double> v,
                                double obs_mean, double pooled_var, bool random_effects, double alpha, Rng& rng,
                                ProgressCounter& progress, BootstrapWorkspace& workspace);

// R random permutations of `effects` (permuted in place: pass the analysis's own copy); only
// the effects move, everything the statistic holds keeps its position. `statistic` gets the
// permuted effects and returns the model statistic; p = (1 + #{S >= S_obs}) / (R + 1), where S
// within the tie tolerance of S_obs counts as reaching it. `scale` is the size of the quantities
// the statistic is formed from (a Q_between taken as Q_T minus the within-group Qs passes Q_T);
// absent, |S_obs| itself.
template <class Statistic>
RandomizationP randomization_test(int replicates, std::span<double> effects, double s_obs, Statistic&& statistic,
                                  Rng& rng, ProgressCounter& progress, std::optional<double> scale = std::nullopt) {
    RandomizationP outcome;
    outcome.replicates = replicates;
    const double reached = s_obs - resampling_tie_tolerance(scale ? *scale : s_obs);
    for (int r = 0; r < replicates; ++r) {
        rng.shuffle(effects.begin(), effects.end());
        if (statistic(std::span<const double>(effects.data(), effects.size())) >= reached) ++outcome.count;
        progress.step();
    }
    return outcome;
}

}  // namespace vantric
