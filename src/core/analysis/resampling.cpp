/*
 * Puts percentile and bias-corrected confidence limits around a mean by resampling its studies.
 * bootstrap_means prepares the weights, lets blocks of replicates fill a list of means that also
 * holds the observed one, counts the replicates below that mean, sorts the list and reads the
 * limits at the positions the two position functions compute. Those functions work from counts and
 * alpha alone. Each call overwrites the workspace, so calls running at the same time need separate
 * ones.
 */
#include "core/analysis/resampling.h"

#include <cmath>
#include <cstdint>

#include "core/stats/distributions.h"
#include "core/text/number_text.h"
#include "core/text/text.h"

namespace vantric {

void start_bootstrap_progress(ProgressCounter& progress, int iterations, std::int64_t means) {
    // Widened before multiplying, because 100000 iterations of 30000 means is 3e9 steps, more than
    // a 32-bit int holds.
    progress.start(get_text("Resampling Progress"), get_text("Conducting Bootstrap Analysis"),
                   static_cast<std::int64_t>(iterations) * means);
}

namespace {

// Nearest integer, halves to the even neighbour (the default floating-point rounding mode).
int round_even(double x) {
    return static_cast<int>(std::nearbyint(x));
}

}  // namespace

BootstrapPositions percentile_positions(int bootstrap_n, double alpha) {
    // With B = 999 and alpha = 0.05 the tail is 1000 * 0.05 / 2 = 25, giving positions 25 and 974
    // and leaving 25 of the 1000 sorted means outside each limit.
    const double tail = (bootstrap_n + 1.0) * alpha / 2.0;
    return {round_even(tail), round_even(bootstrap_n - tail)};
}

BootstrapPositions bias_corrected_positions(int bootstrap_n, int below_count, double alpha) {
    // Dividing by B + 1 keeps f below 1 even when every replicate is below the observed mean, so
    // the quantile stays finite at that end.
    const double f = below_count / (bootstrap_n + 1.0);
    const double z = normal_quantile(1.0 - alpha / 2.0);
    const auto position = [&](double z_shifted) {
        // f = 0 gives z0 = -inf and Phi = 0: both limits collapse onto the smallest mean.
        const double raw = (bootstrap_n + 1.0) * normal_cdf(z_shifted);
        // Written as a negation so that a nan also ends at position 0 and never reaches the
        // conversion to int.
        if (!(raw > 0.0)) return 0;
        return std::clamp(round_even(raw), 0, bootstrap_n);
    };
    // With 500 of 999 replicates below, f = 0.5 and z0 = 0, so alpha = 0.05 gives positions 25 and
    // 975, nearly the percentile ones; a larger count moves both upwards.
    const double z0 = below_count == 0 ? -INFINITY : normal_quantile(f);
    return {position(2.0 * z0 - z), position(2.0 * z0 + z)};
}

BootstrapLimits bootstrap_means(std::optional<int> bootstrap_n, std::span<const double> e, std::span<const double> v,
                                double obs_mean, double pooled_var, bool random_effects, double alpha, Rng& rng,
                                ProgressCounter& progress, BootstrapWorkspace& workspace) {
    // Returning on no studies matters beyond the limits: index(m) needs m of at least 1. The
    // caller's generator is not advanced here.
    if (!bootstrap_n || *bootstrap_n < 1 || e.empty()) return {};
    const int b = *bootstrap_n;
    const std::size_t m = e.size();
    const double extra = random_effects ? pooled_var : 0.0;
    // The weights of a study never change between replicates (tau^2 stays the observed value),
    // so they are computed once; a replicate is then only m draws and two running sums.
    workspace.weights.resize(m);
    workspace.weighted_effects.resize(m);
    for (std::size_t i = 0; i < m; ++i) {
        workspace.weights[i] = 1.0 / (v[i] + extra);
        workspace.weighted_effects[i] = workspace.weights[i] * e[i];
    }
    // Slot 0 takes the observed mean and the replicates follow, which makes the B + 1 values the
    // positions 0 to B refer to.
    workspace.means.resize(static_cast<std::size_t>(b) + 1);
    workspace.means[0] = obs_mean;
    const double* w = workspace.weights.data();
    const double* we = workspace.weighted_effects.data();
    double* means = workspace.means.data() + 1;

    // Replicate r of block k always draws from stream k, whichever thread runs it.
    const std::uint64_t base = rng.next();
    const std::int64_t blocks = (b + RESAMPLING_BLOCK - 1) / RESAMPLING_BLOCK;
    const int workers = resampling_threads(static_cast<std::int64_t>(b) * static_cast<std::int64_t>(m), blocks);
    progress.begin_loop();
    run_in_blocks(b, workers, progress, [&](std::int64_t block, std::int64_t first, std::int64_t last, int) {
        Rng stream = Rng::stream(base, static_cast<std::uint64_t>(block));
        for (std::int64_t r = first; r < last; ++r) {
            double sum_w = 0.0;
            double sum_we = 0.0;
            for (std::size_t k = 0; k < m; ++k) {
                const auto i = stream.index(m);
                sum_w += w[i];
                sum_we += we[i];
            }
            // Each r belongs to one block, so threads write separate elements and need no lock.
            means[r] = sum_we / sum_w;
        }
    });

    double largest = 0.0;
    for (const double x : e) largest = std::max(largest, std::fabs(x));
    // Counting has to come before the sort, after which slot 0 holds the smallest mean instead of
    // the observed one.
    const double below_limit = obs_mean - resampling_tie_tolerance(largest);
    int below = 0;
    for (int r = 0; r < b; ++r)
        if (means[r] < below_limit) ++below;
    std::sort(workspace.means.begin(), workspace.means.end());
    const BootstrapPositions pct = percentile_positions(b, alpha);
    const BootstrapPositions bias = bias_corrected_positions(b, below, alpha);
    const auto at = [&](int pos) { return workspace.means[static_cast<std::size_t>(std::clamp(pos, 0, b))]; };
    return {at(pct.lower), at(pct.upper), at(bias.lower), at(bias.upper)};
}

}  // namespace vantric
