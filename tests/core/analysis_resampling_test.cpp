#include <cmath>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "core/analysis/resampling.h"
#include "core/analysis/rng.h"
#include "core/report/tables.h"

namespace vantric {
namespace {

TEST(AnalysisResampling, percentile_positions_round_halves_to_even) {
    // hand-derived: B = 999: 1000 * .025 = 25 and 999 - 25 = 974; B = 99: round(2.5) = 2 and
    // round(96.5) = 96 (halves to the even neighbour)
    EXPECT_EQ(percentile_positions(999, 0.05).lower, 25);
    EXPECT_EQ(percentile_positions(999, 0.05).upper, 974);
    EXPECT_EQ(percentile_positions(99, 0.05).lower, 2);
    EXPECT_EQ(percentile_positions(99, 0.05).upper, 96);
}

TEST(AnalysisResampling, bias_corrected_positions) {
    // hand-derived: half the replicates below the observed mean gives z0 = 0, so the positions
    // are 1000 * Phi(-/+1.96) = 25 and 975
    EXPECT_EQ(bias_corrected_positions(999, 500, 0.05).lower, 25);
    EXPECT_EQ(bias_corrected_positions(999, 500, 0.05).upper, 975);
    // none below: z0 = -inf, both limits collapse onto the smallest mean
    EXPECT_EQ(bias_corrected_positions(999, 0, 0.05).lower, 0);
    EXPECT_EQ(bias_corrected_positions(999, 0, 0.05).upper, 0);
    // all below: f = 999/1000, z0 = 3.09: Phi(6.18 + 1.96) rounds to 1000 and is clamped to B
    EXPECT_EQ(bias_corrected_positions(999, 999, 0.05).upper, 999);
}

TEST(AnalysisResampling, bias_corrected_positions_divide_and_scale_by_b_plus_one) {
    // hand-derived, alpha .05 (z = 1.95996): f = below / (B + 1), z0 = Phi^-1(f), positions
    // round((B + 1) Phi(2 z0 -/+ z)). Each case moves by one if f or the factor used B instead.
    struct Case {
        int b, below, lower, upper;
    };
    const Case cases[] = {
        {99, 10, 0, 27},       // z0 = -1.28155: 100 Phi(-4.5231) = .0003, 100 Phi(-.6031) = 27.32
        {99, 40, 1, 93},       // z0 = -.25335: 100 Phi(-2.4667) = .68, 100 Phi(1.4533) = 92.69
        {99, 60, 7, 99},       // z0 = .25335: 100 Phi(-1.4533) = 7.31, 100 Phi(2.4667) = 99.32
        {999, 700, 181, 999},  // z0 = .52440: 1000 Phi(-.9112) = 181.10, 1000 Phi(3.0088) = 998.69
    };
    for (const Case& c : cases) {
        const BootstrapPositions p = bias_corrected_positions(c.b, c.below, 0.05);
        EXPECT_EQ(p.lower, c.lower) << "B " << c.b << ", " << c.below << " below";
        EXPECT_EQ(p.upper, c.upper) << "B " << c.b << ", " << c.below << " below";
    }
}

TEST(AnalysisResampling, same_seed_same_limits_and_progress_counts_every_replicate) {
    const std::vector<double> e{0.1, 0.5, 0.9, -0.3, 1.2, 0.4};
    const std::vector<double> v{0.04, 0.02, 0.05, 0.1, 0.03, 0.06};
    BootstrapWorkspace ws;
    const auto run = [&](std::uint64_t seed, ProgressCounter& counter) {
        Rng rng(seed);
        return bootstrap_means(999, e, v, 0.5, 0.01, true, 0.05, rng, counter, ws);
    };
    ProgressCounter c1, c2, c3;
    const BootstrapLimits a = run(42, c1);
    const BootstrapLimits b = run(42, c2);
    const BootstrapLimits c = run(43, c3);
    EXPECT_EQ(*a.lower_bs_ci, *b.lower_bs_ci);
    EXPECT_EQ(*a.upper_bs_ci, *b.upper_bs_ci);
    EXPECT_EQ(*a.lower_bias_ci, *b.lower_bias_ci);
    EXPECT_EQ(*a.upper_bias_ci, *b.upper_bias_ci);
    EXPECT_NE(*a.lower_bs_ci, *c.lower_bs_ci);
    EXPECT_LT(*a.lower_bs_ci, *a.upper_bs_ci);
    EXPECT_EQ(c1.value(), 999);
}

TEST(AnalysisResampling, absent_count_gives_absent_limits_and_identical_studies_collapse) {
    const std::vector<double> e{0.3, 0.3, 0.3};
    const std::vector<double> v{0.1, 0.2, 0.3};
    BootstrapWorkspace ws;
    Rng rng(1);
    ProgressCounter counter;
    const BootstrapLimits none = bootstrap_means(std::nullopt, e, v, 0.3, 0.0, false, 0.05, rng, counter, ws);
    EXPECT_FALSE(none.lower_bs_ci || none.upper_bs_ci || none.lower_bias_ci || none.upper_bias_ci);
    EXPECT_EQ(counter.value(), 0);
    // hand-derived: every resample of equal effects has mean 0.3
    const BootstrapLimits same = bootstrap_means(99, e, v, 0.3, 0.0, false, 0.05, rng, counter, ws);
    EXPECT_DOUBLE_EQ(*same.lower_bs_ci, 0.3);
    EXPECT_DOUBLE_EQ(*same.upper_bias_ci, 0.3);
}

TEST(AnalysisResampling, replicates_equal_to_the_observed_mean_are_not_below_it) {
    // Two studies e = 0 and 1 with equal weights: a replicate drawing both has mean .5 exactly,
    // the observed mean, and half of the replicates do so. An observed mean summed in another
    // order may sit one rounding step either side of .5; either way only the replicates drawing
    // study 0 twice are below it. The count is replayed from the same seed (two draws per
    // replicate), the positions come from it, and the sorted means are c zeros, the .5s and ones.
    // At alpha .2 the positions are about 1000 Phi(2 (-.674) -/+ 1.2816) = 4 and 473, well inside
    // the zeros and the .5s; counting the ties as below would give about 527 and 996.
    const std::vector<double> e{0.0, 1.0};
    const std::vector<double> v{1.0, 1.0};
    constexpr int B = 999;
    int low = 0, mixed = 0;
    Rng replay(11);
    for (int r = 0; r < B; ++r) {
        const auto a = replay.index(2), b = replay.index(2);
        if (a == 0 && b == 0)
            ++low;
        else if (a != b)
            ++mixed;
    }
    ASSERT_GT(mixed, 400);  // about half of 999
    const BootstrapPositions pos = bias_corrected_positions(B, low, 0.2);
    // Positions past the zeros land on a .5 (or the observed mean, within a step of it) as long as
    // they stay below the ones.
    ASSERT_LT(pos.lower, low);
    ASSERT_GT(pos.upper, low);
    ASSERT_LT(pos.upper, low + mixed);
    for (const double obs : {std::nextafter(0.5, 1.0), std::nextafter(0.5, 0.0)}) {
        Rng rng(11);
        ProgressCounter counter;
        BootstrapWorkspace ws;
        const BootstrapLimits limits = bootstrap_means(B, e, v, obs, 0.0, false, 0.2, rng, counter, ws);
        EXPECT_EQ(*limits.lower_bias_ci, 0.0) << obs;
        EXPECT_NEAR(*limits.upper_bias_ci, 0.5, 1e-15) << obs;
    }
}

TEST(AnalysisResampling, randomization_counts_statistics_equal_to_the_observed_one) {
    // The sum of the effects is the same for every arrangement, but summed in another order
    // .1 + .2 + ... + 1.0 rounds to either side of the observed sum: every permutation still
    // reaches it, so p = 1.
    std::vector<double> e(10);
    for (int i = 0; i < 10; ++i) e[static_cast<std::size_t>(i)] = 0.1 * (i + 1);
    const auto sum = [](std::span<const double> x) {
        double s = 0.0;
        for (const double value : x) s += value;
        return s;
    };
    Rng rng(3);
    ProgressCounter counter;
    EXPECT_DOUBLE_EQ(randomization_test(999, e, sum(e), sum, rng, counter).p(), 1.0);
}

TEST(AnalysisResampling, randomization_observed_maximum_gives_one_over_r_plus_one) {
    // Σ i e_i is largest for the ascending arrangement only (ten distinct effects), so no
    // permutation of 99 reaches it in practice: p = 1 / 100.
    std::vector<double> e(10);
    std::iota(e.begin(), e.end(), 1.0);
    const auto statistic = [](std::span<const double> x) {
        double s = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) s += static_cast<double>(i) * x[i];
        return s;
    };
    const double observed = statistic(e);
    Rng rng(7);
    ProgressCounter counter;
    const RandomizationP out = randomization_test(99, e, observed, statistic, rng, counter);
    EXPECT_EQ(out.count, 1);
    EXPECT_DOUBLE_EQ(out.p(), 0.01);
    EXPECT_EQ(counter.value(), 99);
    // A constant statistic is always reached: p = 1.
    const RandomizationP all = randomization_test(
        99, e, 0.0, [](std::span<const double>) { return 0.0; }, rng, counter);
    EXPECT_DOUBLE_EQ(all.p(), 1.0);
}

// A seeded run gives the same numbers on one core or many: replicates run in fixed blocks with
// their own streams, whichever thread takes them. A set limit also starts threads for small loops,
// so the threaded path runs here.
TEST(AnalysisResampling, seeded_results_do_not_depend_on_the_number_of_threads) {
    std::vector<double> e(40), v(40);
    for (std::size_t i = 0; i < e.size(); ++i) {
        e[i] = std::sin(static_cast<double>(i)) + 0.01 * static_cast<double>(i);
        v[i] = 0.02 + 0.001 * static_cast<double>(i % 7);
    }
    const auto statistic = [&](std::span<const double> x) {
        double s = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) s += v[i] * x[i];
        return s;
    };
    const double observed = statistic(e);
    struct Outcome {
        BootstrapLimits limits;
        RandomizationP p;
        std::int64_t steps;
    };
    const auto run = [&](int threads, int failing_start = 0) {
        resampling_thread_limit() = threads;
        resampling_failing_thread_start() = failing_start;
        Rng rng(2024);
        ProgressCounter counter;
        BootstrapWorkspace ws;
        Outcome out;
        out.limits = bootstrap_means(2999, e, v, 0.3, 0.0, false, 0.05, rng, counter, ws);
        // a factory: one statistic per thread
        out.p = randomization_test(
            1999, e, observed, [&] { return statistic; }, rng, counter);
        out.steps = counter.value();
        resampling_thread_limit() = 0;
        resampling_failing_thread_start() = 0;
        return out;
    };
    const Outcome one = run(1);
    EXPECT_GT(one.p.count, 1);
    EXPECT_LT(one.p.count, 1999);
    EXPECT_EQ(one.steps, 2999 + 1999);
    // Four threads, and four of which the first, second or third cannot start (the loop then
    // runs on the calling thread alone, on two threads or on three).
    for (const auto& [threads, failing] : {std::pair{4, 0}, std::pair{4, 1}, std::pair{4, 2}, std::pair{4, 3}}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, start " << failing << " fails");
        const Outcome many = run(threads, failing);
        EXPECT_EQ(*one.limits.lower_bs_ci, *many.limits.lower_bs_ci);
        EXPECT_EQ(*one.limits.upper_bs_ci, *many.limits.upper_bs_ci);
        EXPECT_EQ(*one.limits.lower_bias_ci, *many.limits.lower_bias_ci);
        EXPECT_EQ(*one.limits.upper_bias_ci, *many.limits.upper_bias_ci);
        EXPECT_EQ(one.p.count, many.p.count);
        EXPECT_EQ(many.steps, 2999 + 1999);
    }
    // A plain statistic (no factory) runs on the calling thread and draws the same permutations.
    Rng rng(2024);
    ProgressCounter counter;
    BootstrapWorkspace ws;
    bootstrap_means(2999, e, v, 0.3, 0.0, false, 0.05, rng, counter, ws);
    EXPECT_EQ(randomization_test(1999, e, observed, statistic, rng, counter).count, one.p.count);
}

TEST(AnalysisResampling, randomization_p_decimals) {
    // hand-derived: R + 1 = 1000 needs 3 decimals (< 4); R + 1 = 100000 needs 5
    EXPECT_EQ(randomization_p_text({10, 999}, 4), "0.0100");
    EXPECT_EQ(randomization_p_text({1, 99999}, 4), "0.00001");
    EXPECT_EQ(randomization_p_text({50, 99}, 2), "0.50");
}

TEST(AnalysisResampling, rng_index_stays_in_range_and_shuffle_keeps_elements) {
    Rng rng(3);
    std::vector<int> seen(7, 0);
    for (int i = 0; i < 7000; ++i) ++seen[rng.index(7)];
    for (int count : seen) EXPECT_GT(count, 800);  // about 1000 each
    std::vector<int> x{1, 2, 3, 4, 5};
    rng.shuffle(x.begin(), x.end());
    std::sort(x.begin(), x.end());
    EXPECT_EQ(x, (std::vector<int>{1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace vantric
