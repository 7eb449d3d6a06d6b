#pragma once
// Bootstrap confidence limits around a mean and the randomization (permutation) procedure that
// the grouped, nested, regression and GLM analyses share, each with its own statistic.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/analysis/parallel_blocks.h"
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
    std::vector<double> weighted_effects;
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

// R random permutations of `items`; whatever the statistic holds besides them keeps its position.
// p = (1 + #{S >= S_obs}) / (R + 1), where S within the tie tolerance of S_obs counts as reaching
// it. `scale` is the size of the quantities the statistic is formed from (a Q_between taken as
// Q_T minus the within-group Qs passes Q_T); absent, |S_obs| itself.
//
// `statistic` is either a callable that takes the permuted items (std::span<const Item>) and
// returns the statistic, run on the calling thread only, or a factory (callable with no
// arguments) that makes one such callable per thread, each with its own workspace, so that the
// replicates spread over the cores. Both draw the same permutations: replicates run in fixed
// blocks, each starting from the observed order with its own stream from `rng`, so a seeded run
// gives the same p on any number of cores. `work_per_replicate` (about the studies times the
// statistic's cost per study) decides whether threads are worth starting. The loop itself
// allocates nothing per replicate. `items` is left as the caller passed it.
template <class Item, class Statistic>
RandomizationP permutation_test(int replicates, std::span<const Item> items, double s_obs, Statistic&& statistic,
                                Rng& rng, ProgressCounter& progress, std::optional<double> scale = std::nullopt,
                                std::int64_t work_per_replicate = 0) {
    RandomizationP outcome;
    outcome.replicates = replicates;
    if (replicates < 1) return outcome;
    const double reached = s_obs - resampling_tie_tolerance(scale ? *scale : s_obs);
    const std::uint64_t base = rng.next();
    const std::int64_t blocks = (replicates + RESAMPLING_BLOCK - 1) / RESAMPLING_BLOCK;
    constexpr bool factory = std::is_invocable_v<Statistic&>;
    const std::int64_t work =
        static_cast<std::int64_t>(replicates) * std::max<std::int64_t>(work_per_replicate, items.size());
    const int workers = factory ? resampling_threads(work, blocks) : 1;

    const auto make = [&]() {
        if constexpr (factory)
            return statistic();
        else
            return std::ref(statistic);
    };
    using Made = decltype(make());
    std::vector<Made> statistics;
    statistics.reserve(static_cast<std::size_t>(workers));
    std::vector<std::vector<Item>> arrangements(static_cast<std::size_t>(workers), std::vector<Item>(items.size()));
    for (int w = 0; w < workers; ++w) statistics.push_back(make());

    std::atomic<std::int64_t> count{0};
    progress.begin_loop();
    run_in_blocks(replicates, workers, progress,
                  [&](std::int64_t block, std::int64_t first, std::int64_t last, int worker) {
                      std::vector<Item>& e = arrangements[static_cast<std::size_t>(worker)];
                      auto& stat = statistics[static_cast<std::size_t>(worker)];
                      std::copy(items.begin(), items.end(), e.begin());
                      Rng stream = Rng::stream(base, static_cast<std::uint64_t>(block));
                      std::int64_t reached_here = 0;
                      for (std::int64_t r = first; r < last; ++r) {
                          stream.shuffle(e.begin(), e.end());
                          if (stat(std::span<const Item>(e.data(), e.size())) >= reached) ++reached_here;
                      }
                      count.fetch_add(reached_here, std::memory_order_relaxed);
                  });
    outcome.count += count.load();
    return outcome;
}

// The test on the effects: only the effects move, everything the statistic holds keeps its
// position (weights, variances, group labels, predictor values). Nothing is allocated per
// replicate.
template <class Statistic>
RandomizationP randomization_test(int replicates, std::span<const double> effects, double s_obs, Statistic&& statistic,
                                  Rng& rng, ProgressCounter& progress, std::optional<double> scale = std::nullopt,
                                  std::int64_t work_per_replicate = 0) {
    return permutation_test<double>(replicates, effects, s_obs, std::forward<Statistic>(statistic), rng, progress,
                                    scale, work_per_replicate);
}

}  // namespace vantric
