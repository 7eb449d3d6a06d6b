#include "core/stats/weighted_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/stats/histogram.h"
#include "core/stats/i2.h"
#include "core/stats/pooled_variance.h"
#include "core/stats/ranks.h"
#include "core/stats/regression.h"

namespace vantric {
namespace {

TEST(WeightedStats, mean_var_and_q_of_three_equal_variance_studies) {
    // hand-derived: effects .1 .5 .9, v = .04 so w = 25: mean .5, var 1/75,
    // Q = 25 (.16 + 0 + .16) = 8, sum_w2 = 3 * 625, sum_ew = 25 * 1.5
    const std::vector<double> e{0.1, 0.5, 0.9};
    const std::vector<double> w{25, 25, 25};
    const auto r = mean_effect_var_and_q(e, w);
    EXPECT_NEAR(r.mean, 0.5, 1e-15);
    EXPECT_NEAR(r.var, 1.0 / 75.0, 1e-15);
    EXPECT_NEAR(r.q, 8.0, 1e-12);
    EXPECT_DOUBLE_EQ(r.sum_w, 75.0);
    EXPECT_DOUBLE_EQ(r.sum_w2, 1875.0);
    EXPECT_DOUBLE_EQ(r.sum_ew, 37.5);
    // hand-derived: DerSimonian and Laird (8 - 2) / (75 - 1875/75) = 6 / 50
    EXPECT_NEAR(pooled_var_no_structure(r.q, r.sum_w, r.sum_w2, 2), 0.12, 1e-14);
}

TEST(WeightedStats, q_keeps_its_digits_for_effects_far_from_zero) {
    // hand-derived: the same spread as above shifted by 1e9 still has Q = 8
    const std::vector<double> e{1e9 + 0.125, 1e9 + 0.5, 1e9 + 0.875};
    const std::vector<double> w{25, 25, 25};
    // deviations .375: Q = 2 * 25 * .140625 = 7.03125
    EXPECT_NEAR(mean_effect_var_and_q(e, w).q, 7.03125, 1e-9);
}

TEST(WeightedStats, sums_that_overflow_are_rescaled_not_inf) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::vector<double> e, w;
        double mean, var, q;  // hand-derived
    };
    const Case cases[] = {
        // sum of w e = 9.6e308 overflows; the mean of equal effects is that effect, Q is 0
        {"equal effects near the maximum", {1.6e308, 1.6e308, 1.6e308}, {1, 2, 3}, 1.6e308, 1.0 / 6.0, 0.0},
        // mean 1.6e308 is in range; Q = 2 (1e307)^2 = 2e614 is not
        {"effects near the maximum", {1.7e308, 1.5e308}, {1, 1}, 1.6e308, 0.5, inf},
        // weights 1e308 (variances 1e-308): the total weight overflows; mean 2, Q = 2e308 overflows
        {"weights near the maximum", {1, 3}, {1e308, 1e308}, 2.0, 5e-309, inf},
        // weights 1e300 and effects 1e10: sum of w e overflows, but Q = 2 * 1e300 * 0.125^2 = 3.125e298
        // is in range
        {"Q in range after rescaling", {1e10 - 0.125, 1e10 + 0.125}, {1e300, 1e300}, 1e10, 5e-301, 3.125e298},
    };
    for (const Case& c : cases) {
        const MeanEffectVarQ r = mean_effect_var_and_q(c.e, c.w);
        EXPECT_NEAR(r.mean, c.mean, 1e-14 * std::fabs(c.mean)) << c.what;
        EXPECT_NEAR(r.var, c.var, 1e-14 * c.var) << c.what;
        if (std::isinf(c.q))
            EXPECT_TRUE(std::isinf(r.q)) << c.what;
        else
            EXPECT_NEAR(r.q, c.q, 1e-4 * c.q + 1e-300) << c.what;  // the mean's last digit moves Q by 1e-5
    }
    // ordinary data never take the rescaled sums: exactly the plain sums' results
    const std::vector<double> e{0.1, 0.5, 0.9};
    const std::vector<double> w{1 / 0.3, 1 / 0.7, 1 / 0.11};
    const double sum_w = w[0] + w[1] + w[2];
    EXPECT_EQ(mean_effect_var_and_q(e, w).mean, (w[0] * e[0] + w[1] * e[1] + w[2] * e[2]) / sum_w);
}

TEST(WeightedStats, median_of_values_near_the_maximum) {
    // hand-derived: two equal weights tie at half, the median is midway: 1.6e308, not inf
    EXPECT_DOUBLE_EQ(median_effect(std::vector<double>{1.7e308, 1.5e308}, std::vector<double>{1, 1}), 1.6e308);
    // weights whose total overflows: three equal ones, the middle effect
    EXPECT_EQ(median_effect(std::vector<double>{1, 2, 3}, std::vector<double>{1e308, 1e308, 1e308}), 2.0);
}

TEST(WeightedStats, weighted_median_cases) {
    struct Case {
        const char* what;
        std::vector<double> e;
        std::vector<double> w;
        double expected;
    };
    const Case cases[] = {
        // running weight hits half exactly at the first study: average of the two
        {"equal weights, effects 1 and 3", {1, 3}, {1, 1}, 2.0},
        {"equal weights, effects 1 2 9", {9, 1, 2}, {1, 1, 1}, 2.0},
        // sorted 1 2 3 with weights 1 1 2: half of 4 reached exactly at the second
        {"exact half in the middle", {3, 1, 2}, {2, 1, 1}, 2.5},
        {"heavy first study", {1, 2, 3}, {5, 1, 1}, 1.0},
        {"heavy last study", {1, 2, 3}, {1, 1, 5}, 3.0},
        // tenths do not add exactly in binary, but 4 x 0.1 halves exactly after two
        {"decimal weights", {4, 3, 2, 1}, {0.1, 0.1, 0.1, 0.1}, 2.5},
        {"single study", {7}, {2}, 7.0},
    };
    std::vector<std::pair<double, double>> scratch;
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(median_effect(c.e, c.w), c.expected) << c.what;
        EXPECT_DOUBLE_EQ(median_effect(c.e, c.w, scratch), c.expected) << c.what;
    }
    // hand-derived: effects 1 2 9 have mean 4 with equal weights
    const std::vector<double> e{1, 2, 9}, w{1, 1, 1};
    EXPECT_DOUBLE_EQ(mean_effect_var_and_q(e, w).mean, 4.0);
}

TEST(WeightedStats, identical_effects_give_zero_q_tau2_and_i2) {
    const std::vector<double> e{0.3, 0.3, 0.3, 0.3};
    const std::vector<double> w{1, 2, 4, 8};
    const auto r = mean_effect_var_and_q(e, w);
    EXPECT_EQ(r.q, 0.0);
    EXPECT_EQ(pooled_var_no_structure(r.q, r.sum_w, r.sum_w2, 3), 0.0);
    const std::vector<WeightSums> groups{{3, 5}, {12, 80}};
    EXPECT_EQ(pooled_var_group_structure(r.q, groups, 4, 2), 0.0);
    const std::vector<double> x{0, 1, 2, 3};
    EXPECT_EQ(pooled_var_regression_structure(r.q, 4, 15, 1 * 0 + 2 + 8 + 24, 2 + 16 + 72, x, w), 0.0);
    Eigen::MatrixXd design(4, 2);
    design << 1, 0, 1, 1, 1, 2, 1, 3;
    EXPECT_EQ(pooled_var_glm_diagonal(r.q, 4, Eigen::VectorXd::Map(w.data(), 4), design), 0.0);
    const auto i2 = calc_i2(r.q, 4, 0.05);
    EXPECT_EQ(i2.i2, 0.0);
    EXPECT_EQ(i2.i2_lower, 0.0);
    EXPECT_EQ(i2.i2_upper, 0.0);
}

TEST(WeightedStats, negative_moment_estimate_is_exactly_zero) {
    // hand-derived: effects .5 .5 .6 with w = 25: Q = 25 * (2 * (1/30)^2 + (2/30)^2) = 1/6 < df 2
    const std::vector<double> e{0.5, 0.5, 0.6};
    const std::vector<double> w{25, 25, 25};
    const auto r = mean_effect_var_and_q(e, w);
    EXPECT_NEAR(r.q, 1.0 / 6.0, 1e-12);
    EXPECT_EQ(pooled_var_no_structure(r.q, r.sum_w, r.sum_w2, 2), 0.0);
    // one study holding all the weight: zero denominator, no NaN
    EXPECT_EQ(pooled_var_no_structure(5.0, 4.0, 16.0, 0), 0.0);
}

TEST(WeightedStats, structured_estimators_match_hand_derivations) {
    // hand-derived groups {w 1, 1} and {w 2, 2, 4}: denominator (2 - 2/2) + (8 - 24/8) = 6,
    // tau2 = (10 - (5 - 2)) / 6
    const std::vector<WeightSums> groups{{2, 2}, {8, 24}};
    EXPECT_NEAR(pooled_var_group_structure(10, groups, 5, 2), 7.0 / 6.0, 1e-14);

    // hand-derived x = 0 1 2, unit weights: det = 3*5 - 9 = 6,
    // D = (5 + 2 + 5) / 6 = 2, tau2 = (4 - 1) / (3 - 2)
    const std::vector<double> x{0, 1, 2}, w{1, 1, 1};
    EXPECT_NEAR(pooled_var_regression_structure(4, 3, 3, 3, 5, x, w), 3.0, 1e-14);

    // hand-derived full symmetric W = [4 1 0; 1 3 1; 0 1 2], intercept only: tr W = 9,
    // W1 = (5, 5, 3), 1'W1 = 13, |W1|^2 = 59, denominator 9 - 59/13 = 58/13,
    // tau2 = (6 - 2) / (58/13) = 52/58
    Eigen::MatrixXd full(3, 3);
    full << 4, 1, 0, 1, 3, 1, 0, 1, 2;
    EXPECT_NEAR(pooled_var_glm(6, 3, full, Eigen::MatrixXd::Ones(3, 1)), 52.0 / 58.0, 1e-14);
}

TEST(WeightedStats, glm_estimator_agrees_with_the_special_structures) {
    // Unequal weights and spread-out x: the GLM estimator with the matching design must equal each
    // closed-form estimator (a wrong trace term or transposed product shows up here).
    const std::vector<double> x{0.3, 1.7, 2.2, 4.0, 5.5, 6.1};
    const std::vector<double> w{3.0, 0.5, 2.0, 7.0, 1.25, 4.0};
    const int n = 6;
    const double qe = 40.0;
    double sw = 0, sw2 = 0, swx = 0, swx2 = 0;
    for (int i = 0; i < n; ++i) {
        sw += w[i];
        sw2 += w[i] * w[i];
        swx += w[i] * x[i];
        swx2 += w[i] * x[i] * x[i];
    }
    const Eigen::VectorXd wd = Eigen::VectorXd::Map(w.data(), n);
    const Eigen::MatrixXd wm = wd.asDiagonal();

    const Eigen::MatrixXd ones = Eigen::MatrixXd::Ones(n, 1);
    const double dl = pooled_var_no_structure(qe, sw, sw2, n - 1);
    EXPECT_NEAR(pooled_var_glm_diagonal(qe, n, wd, ones), dl, 1e-12);
    EXPECT_NEAR(pooled_var_glm(qe, n, wm, ones), dl, 1e-12);

    Eigen::MatrixXd line(n, 2);
    line.col(0).setOnes();
    line.col(1) = Eigen::VectorXd::Map(x.data(), n);
    const double reg = pooled_var_regression_structure(qe, n, sw, swx, swx2, x, w);
    EXPECT_GT(reg, 0.0);
    EXPECT_NEAR(pooled_var_glm_diagonal(qe, n, wd, line), reg, 1e-12);
    EXPECT_NEAR(pooled_var_glm(qe, n, wm, line), reg, 1e-12);

    // groups: first three studies and last three
    Eigen::MatrixXd grouped(n, 2);
    grouped << 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1;
    const std::vector<WeightSums> sums{{5.5, 9 + 0.25 + 4}, {12.25, 49 + 1.5625 + 16}};
    EXPECT_NEAR(pooled_var_glm_diagonal(qe, n, wd, grouped), pooled_var_group_structure(qe, sums, n, 2), 1e-12);
}

TEST(WeightedStats, glm_with_singular_design_gives_zero) {
    Eigen::MatrixXd design(3, 2);
    design << 1, 2, 1, 2, 1, 2;  // second column a multiple of the first
    EXPECT_EQ(pooled_var_glm_diagonal(10, 3, Eigen::VectorXd::Ones(3), design), 0.0);
}

TEST(WeightedStats, i2_and_its_limits) {
    struct Case {
        const char* what;
        double q;
        int n;
        double i2, lower, upper;
        double tol;
    };
    const Case cases[] = {
        // stated: I2 = 50, se(ln H) ~ .176 (large-Q branch), limits ~ 0.20 and 74.95
        {"Q = 20, n = 11", 20, 11, 50.0, 0.20, 74.95, 0.005},
        // stated: I2 = 0, se ~ .235 (small-Q branch), limits 0 and ~ 20.46
        {"Q = 5, n = 11", 5, 11, 0.0, 0.0, 20.46, 0.005},
        // Q between n - 1 and n uses the small-Q branch; hand-derived: se = .235217,
        // ln H = ln(1.001)/2, upper = 100 (1 - exp(-2 (ln H + 1.959964 se))) = 60.2688
        // (switching at n - 1 would collapse the interval to about 0 - 1.8)
        {"Q = 10.01, n = 11", 10.01, 11, 100 * 0.01 / 10.01, 0.0, 60.2688, 0.0005},
        // hand-derived: Q = n - 1 exactly: ln H = 0, upper = 100 (1 - exp(-2 * 1.959964 * .235217))
        // = 60.2290
        {"Q = 10, n = 11", 10, 11, 0.0, 0.0, 60.2290, 0.0005},
        // hand-derived two studies, Q = 1.5: I2 = 100 * .5 / 1.5; large-Q se = ln 1.5 / (2 (sqrt 3
        // - 1))
        // = .276938, ln H = .202733, upper = 100 (1 - exp(-2 (.202733 + .542789))) = 77.486
        {"two studies", 1.5, 2, 100.0 / 3.0, 0.0, 77.486, 0.0005},
        // Two studies have no small-Q formula (n - 2 = 0): Q <= 1 leaves all three at 0. Q = .8 is
        // two studies e = .1 .5 with v = .1 (Q = 10 (.04 + .04)); the large-Q formula there gives
        // se = ln .8 / (2 (sqrt 1.6 - 1)) < 0 and a backwards interval 76.0 to 0.
        {"two studies, Q = .8", 0.8, 2, 0, 0, 0, 0},
        {"two studies, Q = .3", 0.3, 2, 0, 0, 0, 0},
        {"two studies, Q = 1", 1.0, 2, 0, 0, 0, 0},
        // hand-derived: I2 = 100 * 3 / 4; se = ln 4 / (2 (sqrt 8 - 1)) = .379095, ln H = ln 2,
        // upper = 100 (1 - exp(-2 (ln 2 + 1.959964 se))) = 94.3432
        {"two studies, Q = 4", 4.0, 2, 75.0, 0.0, 94.3432, 0.0005},
        {"Q = 0 is undefined", 0, 11, 0, 0, 0, 0},
        {"one study is undefined", 3, 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto r = calc_i2(c.q, c.n, 0.05);
        EXPECT_NEAR(r.i2, c.i2, 1e-9) << c.what;
        EXPECT_NEAR(r.i2_lower, c.lower, c.tol) << c.what;
        EXPECT_NEAR(r.i2_upper, c.upper, c.tol) << c.what;
    }
    // A Q that overflowed or is NaN has no I²: NaN, never a 0 that reads as "no heterogeneity".
    for (const double q : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        const auto r = calc_i2(q, 5, 0.05);
        EXPECT_TRUE(std::isnan(r.i2) && std::isnan(r.i2_lower) && std::isnan(r.i2_upper)) << q;
    }
}

TEST(WeightedStats, i2_limits_bracket_the_estimate_for_every_q) {
    // The limits come from an interval on ln H around ln H itself, so lower <= I2 <= upper
    // whichever standard-error formula applies; a negative standard error would break this.
    for (const int n : {2, 3, 4, 11}) {
        for (double q = 0.01; q < 40.0; q += 0.01) {
            const auto r = calc_i2(q, n, 0.05);
            ASSERT_LE(r.i2_lower, r.i2) << "n = " << n << ", Q = " << q;
            ASSERT_LE(r.i2, r.i2_upper) << "n = " << n << ", Q = " << q;
            ASSERT_LE(r.i2_upper, 100.0);
        }
    }
}

TEST(WeightedStats, mean_interval_uses_normal_or_t_with_n_minus_one_df) {
    // hand-derived: z(.975) = 1.959963984540054, t(.975; 2 df) = 4.302652729749464 (closed form
    // (2p - 1) / sqrt(2p(1 - p))), scale sqrt(.04) = .2
    const auto z = mean_confidence_interval(1.0, 0.04, 3, 0.05, true);
    EXPECT_NEAR(z.lower, 1.0 - 0.2 * 1.959963984540054, 1e-12);
    EXPECT_NEAR(z.upper, 1.0 + 0.2 * 1.959963984540054, 1e-12);
    const auto t = mean_confidence_interval(1.0, 0.04, 3, 0.05, false);
    EXPECT_NEAR(t.lower, 1.0 - 0.2 * 4.302652729749464, 1e-12);
    EXPECT_NEAR(t.upper, 1.0 + 0.2 * 4.302652729749464, 1e-12);
    // a study row stays normal
    const auto s = study_confidence_interval(0.5, 0.25, 0.05);
    EXPECT_NEAR(s.upper, 0.5 + 0.5 * 1.959963984540054, 1e-12);
}

TEST(WeightedStats, average_ranks_share_ties) {
    const std::vector<double> v{3, 1, 2, 2, 5};
    EXPECT_EQ(average_ranks(v), (std::vector<double>{4, 1, 2.5, 2.5, 5}));
    const std::vector<double> tied{7, 7, 7, 7};
    EXPECT_EQ(average_ranks(tied), (std::vector<double>{2.5, 2.5, 2.5, 2.5}));
    EXPECT_TRUE(average_ranks(std::vector<double>{}).empty());
}

TEST(WeightedStats, calculate_regression_slope_intercept_and_variances) {
    // hand-derived: x = 1..4, y = 2 4 5 8: Sxx = 5, Sxy = 9.5, slope 1.9, intercept 4.75 - 4.75,
    // residuals .1 .2 -.7 .4 -> RSS .7, s2 = .35, s2slope = .07, s2intercept = .07 * 30 / 4
    const std::vector<double> x{1, 2, 3, 4}, y{2, 4, 5, 8};
    const auto r = calculate_regression(x, y);
    EXPECT_NEAR(r.slope, 1.9, 1e-14);
    EXPECT_NEAR(r.intercept, 0.0, 1e-14);
    EXPECT_NEAR(r.s2slope, 0.07, 1e-14);
    EXPECT_NEAR(r.s2intercept, 0.525, 1e-14);
    // the same points moved to x around 1e8 keep slope and slope variance
    const std::vector<double> far{1e8 + 1, 1e8 + 2, 1e8 + 3, 1e8 + 4};
    const auto f = calculate_regression(far, y);
    EXPECT_NEAR(f.slope, 1.9, 1e-9);
    EXPECT_NEAR(f.s2slope, 0.07, 1e-9);
}

}  // namespace
}  // namespace vantric

namespace vantric {
namespace {

TEST(Histogram, equal_width_bins_with_edges_closed_on_the_left) {
    // hand-derived: range 0..3 in 3 bins, edges 0 1 2 3; 1 and 2 open their bins, 3 joins the last
    const std::vector<double> v{0, 0.5, 1, 2, 2.5, 3};
    const auto plain = histogram_bins(v, {}, 3);
    EXPECT_EQ(plain.edges, (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(plain.counts, (std::vector<double>{2, 1, 3}));
    const std::vector<double> w{1, 2, 4, 8, 16, 32};
    EXPECT_EQ(histogram_bins(v, w, 3).counts, (std::vector<double>{3, 4, 56}));
}

TEST(Histogram, a_value_on_an_edge_opens_that_bin_despite_rounding) {
    // hand-derived: range -4.37..-3.54 in 26 bins; edge 1 = -4.37 + 0.83 / 26 is the double
    // -4.338076923076923, but (edge 1 - min) / width comes out as 0.9999999999999999, so an index
    // from the width alone would put this value in bin 0
    const std::vector<double> v{-4.37, -4.338076923076923, -3.54};
    const auto bins = histogram_bins(v, {}, 26);
    ASSERT_EQ(bins.edges[1], -4.338076923076923);
    EXPECT_EQ(bins.counts[0], 1.0);
    EXPECT_EQ(bins.counts[1], 1.0);
    EXPECT_EQ(bins.counts[25], 1.0);
}

TEST(Histogram, a_span_past_the_largest_double_keeps_finite_edges) {
    // hand-derived: -1e308..1e308 in 2 bins has edges -1e308, 0, 1e308 although the span overflows;
    // 0 opens the second bin, which also takes the largest value
    const std::vector<double> v{-1e308, 0.0, 1e308};
    const auto bins = histogram_bins(v, {}, 2);
    EXPECT_EQ(bins.edges, (std::vector<double>{-1e308, 0.0, 1e308}));
    EXPECT_EQ(bins.counts, (std::vector<double>{1, 2}));
}

TEST(Histogram, equal_values_span_half_a_unit_each_side) {
    const std::vector<double> v{2, 2, 2};
    const auto bins = histogram_bins(v, {}, 2);
    EXPECT_EQ(bins.edges, (std::vector<double>{1.5, 2.0, 2.5}));
    EXPECT_EQ(bins.counts, (std::vector<double>{0, 3}));
    EXPECT_TRUE(histogram_bins(v, {}, 0).counts.empty());
}

}  // namespace
}  // namespace vantric
