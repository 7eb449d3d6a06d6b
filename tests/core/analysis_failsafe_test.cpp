#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "analysis_test_data.h"
#include "core/analysis/basic.h"
#include "core/analysis/failsafe.h"
#include "core/stats/distributions.h"

namespace vantric {
namespace {

// Effects .1 .5 .9 with v = .04: Σw = 75, Σwe = 37.5, τ² = .12 (DerSimonian and Laird).
const std::vector<double> E{0.1, 0.5, 0.9};
const std::vector<double> V{0.04, 0.04, 0.04};

TEST(AnalysisFailsafe, orwin_cases) {
    // hand-derived: 10 (.5 - .2) / .2 = 15; 10 (.1 - .2) / .2 = -5 becomes 0
    EXPECT_DOUBLE_EQ(*orwin_failsafe(10, 0.5, 0.2), 15.0);
    EXPECT_DOUBLE_EQ(*orwin_failsafe(10, 0.1, 0.2), 0.0);
    EXPECT_FALSE(orwin_failsafe(10, 0.5, 0.0).has_value());
}

TEST(AnalysisFailsafe, rosenthal_fixed_and_random) {
    const double z2 = std::pow(normal_quantile(0.025), 2);
    // hand-derived: Z = 1.5 / .2 = 7.5, k = 56.25 / 1.96² - 3
    EXPECT_NEAR(rosenthal_failsafe(E, V, 0.05), 56.25 / z2 - 3.0, 1e-12);
    EXPECT_NEAR(rosenthal_failsafe(E, V, 0.05), 11.6429, 1e-4);
    // hand-derived: with v + τ² = .16, Z = 1.5 / .4 = 3.75, k = 14.0625 / 1.96² - 3 = .6607
    const std::vector<double> v_star{0.16, 0.16, 0.16};
    EXPECT_NEAR(rosenthal_failsafe(E, v_star, 0.05), 0.6607, 1e-4);
}

TEST(AnalysisFailsafe, dovrin_fixed_significant_mean) {
    const DovrinFixedNumbers k = dovrin_failsafe_fixed(3, 37.5, 75.0, 0.05);
    // hand-derived: k(c) = (3/75)(1406.25 / c² - 75); normal c = 1.96 gives 11.6429, Student's t
    // with 3 df (c = 3.1824) gives 2.5539
    EXPECT_NEAR(k.k_norm, 11.6429, 1e-4);
    EXPECT_NEAR(k.k_1, 2.5539, 1e-4);
    EXPECT_GT(k.k_norm, k.k_1);
    // the iterated number uses more degrees of freedom than n, so it lies between the two, and
    // it is settled: recomputing from its own df rounds to the same integer
    EXPECT_GT(k.k_star, k.k_1);
    EXPECT_LT(k.k_star, k.k_norm);
    const double t = t_quantile(0.025, 3.0 + k.k_star - 1.0);
    const double again = (3.0 / 75.0) * (1406.25 / (t * t) - 75.0);
    EXPECT_EQ(std::nearbyint(again), std::nearbyint(k.k_star));
}

TEST(AnalysisFailsafe, dovrin_fixed_zero_mean_gives_zeros) {
    const DovrinFixedNumbers k = dovrin_failsafe_fixed(2, 0.0, 50.0, 0.05);
    EXPECT_EQ(k.k_norm, 0.0);
    EXPECT_EQ(k.k_1, 0.0);
    EXPECT_EQ(k.k_star, 0.0);
}

TEST(AnalysisFailsafe, sections_in_order_with_texts) {
    MetaAnalysisOptions o;
    o.dovrin_failsafe = 0.05;
    o.rosenthal_failsafe = 0.05;
    o.orwin_failsafe = 0.0;
    const FailsafeResult r = failsafe_numbers(o, E, V, 0.5, 0.12, 75.0, 37.5);
    ASSERT_TRUE(r.dovrin && r.rosenthal && r.orwin);
    EXPECT_EQ(r.citations(), (std::vector<std::string>{"Dovrin_2005", "Rosenthal_1979", "Orwin_1983"}));
    EXPECT_FALSE(r.orwin->n);
    std::vector<OutputBlock> blocks;
    append_failsafe_blocks(blocks, r, 4);
    ASSERT_EQ(blocks.size(), 9u);
    EXPECT_EQ(blocks[0], (OutputBlock{"<h3>Dovrin's Fail-safe Number</h3>"}));
    EXPECT_EQ(blocks[1], (OutputBlock{"\u2192 Citation: Dovrin (2005)", "\u2192 alpha: 0.0500"}));
    EXPECT_EQ(blocks[2][0], "Fail-safe n (normal distribution) = 11.6429");
    EXPECT_EQ(blocks[2][1], "Fail-safe n (t distribution, 1 study of n \u00d7 avg weight) = 2.5539");
    EXPECT_EQ(blocks[5], (OutputBlock{"Fail-safe n = 11.6429"}));
    EXPECT_EQ(blocks[7][1], "\u2192 Minimal Effect Size: 0.0000");
    // a minimal effect of 0 leaves Orwin's quotient undefined: a sentence, never "nan"
    EXPECT_EQ(blocks[8], (OutputBlock{"Fail-safe n = not defined for a minimal effect size of 0"}));
}

TEST(AnalysisFailsafe, dovrin_random_homogeneous_data_gives_the_single_message) {
    MetaAnalysisOptions o;
    o.random_effects = true;
    o.dovrin_failsafe = 0.05;
    const std::vector<double> same{0.4, 0.4, 0.4};
    const FailsafeResult r = failsafe_numbers(o, same, V, 0.4, 0.0, 75.0, 30.0);
    ASSERT_TRUE(r.dovrin);
    EXPECT_FALSE(r.dovrin->pooled_var_positive);
    EXPECT_FALSE(r.dovrin->normal || r.dovrin->t_one_study || r.dovrin->t_n_studies);
    std::vector<OutputBlock> blocks;
    append_failsafe_blocks(blocks, r, 4);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[2], (OutputBlock{"Estimate of pooled variance is less than zero. No random effects fail-safe "
                                      "number can be calculated."}));
}

TEST(AnalysisFailsafe, dovrin_random_not_significant_mean_gives_defined_zeros) {
    // hand-derived: r = 1/.16 gives k = 9.375² / t(3)² - 18.75 < 0, so k = 0; the first round
    // has τ²_new = (8 - 3) / 50 = .1 > 0 and k_new = 10.714² / 3.1824² - 21.43 < 0, which ends
    // the search at 0. The second number: j = 0, τ²_new = (8 - 2) / 50 = .12 and
    // k_new = 9.375² / t(2)² - 18.75 < 0, again 0. Both were computed with a positive τ².
    const DovrinRandomNumbers k = dovrin_failsafe_random(E, V, 0.05);
    ASSERT_TRUE(k.pooled_var_positive);
    EXPECT_EQ(k.k_1, 0.0);
    EXPECT_TRUE(k.k_1_defined);
    EXPECT_EQ(k.k_star, 0.0);
    EXPECT_TRUE(k.k_star_defined);
}

// Six studies e = .3, .5, ... 1.3 with v = .05: Σw = 120, mean .8, Q = 20 (.25 + .09 + .01) 2 = 14,
// τ² = (14 - 5) / (120 - 2400/120) = .09. The numbers are worked from their definition in
// tests/data/reference/failsafe_random.R. The second search, n studies of average weight 20:
// round 1 starts from k = 153.4743 with τ² = .09, j = round(153.47 · 6/120) = 8, and re-estimates
// τ² = .17749 on 5 + 8 = 13 df; round 2 has k = 69.0150, j = 3, τ² = .18660 on 8 df, whose k
// gives j = 3 again: k* = 69.0150 · 6/120 = 3.4508. Both t quantiles and the re-estimates use
// those degrees of freedom (t with 13 and 8 df, not 14 and 9), and the first number uses t with
// n = 6 df throughout.
TEST(AnalysisFailsafe, dovrin_random_numbers_use_the_added_studies_degrees_of_freedom) {
    const std::vector<double> e{0.3, 0.5, 0.7, 0.9, 1.1, 1.3};
    const std::vector<double> v(6, 0.05);
    const DovrinRandomNumbers k = dovrin_failsafe_random(e, v, 0.05);
    ASSERT_TRUE(k.pooled_var_positive);
    EXPECT_TRUE(k.k_1_defined);
    EXPECT_NEAR(k.k_1, 1.897866127, 1e-8);
    EXPECT_TRUE(k.k_star_defined);
    EXPECT_NEAR(k.k_star, 3.450750174, 1e-8);
}

// Ten studies e = .1 ... 1.0 (v = .04): mean .55, Q = 25 · .825 = 20.625, so the data's own
// τ² = (20.625 - 9) / (250 - 25) = .05167 is positive. The j studies of average weight needed
// grow to 81, and τ² re-estimated with them, (Q_r - (9 + 81)) / ..., falls to -.00091: that
// number is not defined, and the report says which variance failed. The one-study number
// (6.7500, tests/data/reference/failsafe_random.R) keeps a positive re-estimate (.1224).
TEST(AnalysisFailsafe, dovrin_random_number_undefined_when_tau2_with_the_added_studies_is_not_positive) {
    const std::vector<double> e{0.2, 0.4, 0.6, 0.8, 0.3, 0.5, 0.7, 0.9, 0.1, 1.0};
    const std::vector<double> v(10, 0.04);
    const DovrinRandomNumbers k = dovrin_failsafe_random(e, v, 0.05);
    ASSERT_TRUE(k.pooled_var_positive);
    EXPECT_TRUE(k.k_1_defined);
    EXPECT_NEAR(k.k_1, 6.749999525, 1e-8);
    EXPECT_FALSE(k.k_star_defined);

    const std::string not_above_zero =
        "The between-study variance re-estimated with the added null studies is not "
        "above zero. This fail-safe number cannot be calculated.";
    std::vector<testing::StudyRow> rows;
    for (std::size_t i = 0; i < e.size(); ++i) rows.push_back({"s" + std::to_string(i + 1), e[i], v[i]});
    const auto data = testing::study_table(rows);
    MetaAnalysisOptions o = testing::options_for(*data, SIMPLE_MA);
    o.random_effects = true;
    o.dovrin_failsafe = 0.05;
    const SimpleMetaAnalysisResult r = simple_meta_analysis(*data, o);
    EXPECT_NEAR(r.values->pooled_var, 11.625 / 225.0, 1e-12);
    ASSERT_TRUE(r.failsafe.dovrin);
    EXPECT_TRUE(r.failsafe.dovrin->pooled_var_positive);
    EXPECT_FALSE(r.failsafe.dovrin->t_n_studies);
    EXPECT_EQ(r.messages, (std::vector<AnalysisMessage>{AnalysisMessage::dovrin_number_undefined}));
    EXPECT_EQ(message_text(AnalysisMessage::dovrin_number_undefined, r.interval), not_above_zero);
    std::vector<OutputBlock> blocks;
    append_failsafe_blocks(blocks, r.failsafe, 4);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[2], (OutputBlock{"Fail-safe n (t distribution, 1 study of n \u00d7 avg weight) = 6.7500",
                                      "Fail-safe n (t distribution, n studies of avg weight) = " + not_above_zero}));
}

}  // namespace
}  // namespace vantric
