// Trim and fill: the worked examples, the published data against metafor, which side is trimmed,
// and the undefined estimator.
#include <gtest/gtest.h>

#include <cmath>

#include "core/pubbias/trim_and_fill.h"
#include "pubbias_test_data.h"

namespace vantric {
namespace {

using testing::pub_bias_options;
using testing::pub_bias_reference;
using testing::pub_bias_table;
using testing::pub_bias_text;

// By the command line's name: "R0", "L0", "Q0".
TrimFillEstimator estimator_named(std::string_view name) {
    return TRIM_FILL_ESTIMATORS.from_name(name).value();
}

TrimAndFillResult run_trim_fill(const VantricData& data, std::string_view estimator, bool random_effects = false,
                                bool graph = false) {
    PubBiasOptions o = pub_bias_options(data, TRIM_FILL);
    o.k_estimator = estimator_named(estimator);
    o.random_effects = random_effects;
    o.create_graph = graph;
    return trim_and_fill_analysis(data, o);
}

std::unique_ptr<VantricData> six_studies() {
    return pub_bias_table({0.1, 0.3, 0.5, 0.9, 1.5, 2.2}, {0.1, 0.2, 0.1, 0.3, 0.5, 0.6});
}

TEST(TrimAndFill, SixStudiesMissTwoOnTheLeftAfterThreeIterations) {
    const auto data = six_studies();
    for (const char* estimator : {"R0", "L0"}) {
        const TrimAndFillResult r = run_trim_fill(*data, estimator);
        ASSERT_TRUE(r.k_missing) << estimator;
        EXPECT_EQ(*r.k_missing, 2) << estimator;
        EXPECT_EQ(r.iterations, 3) << estimator;
        EXPECT_EQ(r.side, TrimSide::right) << estimator;
        // hand-derived: weights 10, 5, 10, 10/3, 2, 5/3 sum to 32 and weigh the effects to 17.1667,
        // so the original mean is 103/192; the centre of the four studies left (weights 85/3) is
        // 10.5 / (85/3) = 63/170, and the filled set's fixed-effects mean is that centre.
        EXPECT_NEAR(r.original->mean, 103.0 / 192.0, 1e-15);
        EXPECT_EQ(r.original->n, 6);
        EXPECT_NEAR(r.adjusted->mean, 63.0 / 170.0, 1e-15);
        EXPECT_EQ(r.adjusted->n, 8);
        // the filled studies mirror 2.2 and 1.5 around 63/170 and keep their variances
        ASSERT_EQ(r.augmented.size(), 8u);
        EXPECT_NEAR(r.augmented[6].e, 2 * 63.0 / 170.0 - 2.2, 1e-15);
        EXPECT_NEAR(r.augmented[7].e, 2 * 63.0 / 170.0 - 1.5, 1e-15);
        EXPECT_EQ(r.augmented[6].v, 0.6);
        EXPECT_EQ(r.augmented[7].v, 0.5);
        // tests/data/reference/pub_bias.R (metafor's trimfill, side = "left")
        EXPECT_NEAR(std::sqrt(r.adjusted->variance),
                    pub_bias_reference("six", "trim-fill", "fixed", std::string(estimator), "se"), 1e-12);
        EXPECT_NEAR(r.adjusted->lower_ci,
                    pub_bias_reference("six", "trim-fill", "fixed", std::string(estimator), "lower_ci"), 1e-12);
    }
}

TEST(TrimAndFill, EstimatesMatchMetaforOnTheBcgTrials) {
    // The BCG trials are trimmed on the left under both models (metafor: side = "right").
    const auto data = testing::bcg_table();
    for (const bool random_effects : {false, true})
        for (const char* estimator : {"R0", "L0", "Q0"}) {
            const TrimAndFillResult r = run_trim_fill(*data, estimator, random_effects);
            const std::string model = random_effects ? "random" : "fixed";
            const std::string variant = std::string(estimator);
            const auto ref = [&](const char* quantity) {
                return pub_bias_reference("bcg", "trim-fill", model, variant, quantity);
            };
            SCOPED_TRACE(model + " " + variant);
            ASSERT_TRUE(r.k_missing);
            EXPECT_EQ(*r.k_missing, static_cast<int>(ref("k0")));
            EXPECT_EQ(r.side, TrimSide::left);
            EXPECT_NEAR(r.adjusted->mean, ref("mean"), 1e-10);
            EXPECT_NEAR(std::sqrt(r.adjusted->variance), ref("se"), 1e-10);
            EXPECT_NEAR(r.adjusted->lower_ci, ref("lower_ci"), 1e-10);
            EXPECT_NEAR(r.adjusted->upper_ci, ref("upper_ci"), 1e-10);
            EXPECT_EQ(r.adjusted->n, 13 + *r.k_missing);
        }
}

TEST(TrimAndFill, TwoSymmetricStudiesDependOnTheEstimator) {
    // hand-derived: M = 0, |d| = 1, 1 ranked 1 (the -1) and 2 (the +1): T+ = 2 > T- = 1, gamma = 1
    // so R0 = 0; L0 = (8 - 6) / 3 rounds to 1; Q0 = 2 - 1/2 - sqrt(8 - 8 + 1/4) = 1.
    const auto data = pub_bias_table({-1, 1}, {1, 1});
    struct Case {
        const char* estimator;
        int k;
    };
    for (const Case& c : {Case{"R0", 0}, Case{"L0", 1}, Case{"Q0", 1}}) {
        const TrimAndFillResult r = run_trim_fill(*data, c.estimator);
        ASSERT_TRUE(r.k_missing);
        EXPECT_EQ(*r.k_missing, c.k) << c.estimator;
        EXPECT_EQ(r.original->n, 2);
        EXPECT_EQ(r.adjusted->n, 2 + c.k);
    }
    // L0: the +1 is trimmed, the centre is -1, and its mirror is -3: mean (-1 + 1 - 3) / 3.
    EXPECT_DOUBLE_EQ(run_trim_fill(*data, "L0").adjusted->mean, -1.0);
}

TEST(TrimAndFill, SymmetricStudiesMissNoneWithAnyEstimator) {
    const auto data = pub_bias_table({-2, -1, 0, 1, 2}, {1, 1, 1, 1, 1});
    for (const char* estimator : {"R0", "L0", "Q0"}) {
        const TrimAndFillResult r = run_trim_fill(*data, estimator, false, true);
        ASSERT_TRUE(r.k_missing);
        EXPECT_EQ(*r.k_missing, 0);
        EXPECT_EQ(r.adjusted->mean, r.original->mean);
        const std::string text = pub_bias_text(report(r, {4}));
        EXPECT_NE(text.find("Trim and Fill Analysis estimated 0 missing studies."), std::string::npos);
        ASSERT_TRUE(r.chart);
        const auto& inferred = static_cast<const ScatterData&>(*r.chart->data[1]);
        EXPECT_EQ(inferred.name, "Inferred Data");
        EXPECT_TRUE(inferred.x.empty());
    }
}

TEST(TrimAndFill, EqualRankSumsTrimTheLeftAndFillTheRight) {
    // hand-derived, equal variances, mean 0: deviations -0.5, 1, 2, 3, 4, -4.5, -5 have ranks 1..7,
    // T+ = 2 + 3 + 4 + 5 = 14 = T- = 1 + 6 + 7. Left side: gamma = 7 - 5, R0 = 1. Without -5 the
    // centre is 5/6, T- = 3 + 6 + 7 > T+, and R0 stays 1: the -5 is mirrored to 5/3 + 5.
    const auto data = pub_bias_table({-5, -4.5, -0.5, 1, 2, 3, 4}, std::vector<double>(7, 1.0));
    const TrimAndFillResult r = run_trim_fill(*data, "R0");
    EXPECT_EQ(r.side, TrimSide::left);
    ASSERT_TRUE(r.k_missing);
    EXPECT_EQ(*r.k_missing, 1);
    EXPECT_EQ(r.iterations, 2);
    ASSERT_EQ(r.augmented.size(), 8u);
    EXPECT_NEAR(r.augmented.back().e, 5.0 / 3.0 + 5.0, 1e-14);
}

TEST(TrimAndFill, UndefinedQ0GivesOneLineAndTheOriginalMeanOnly) {
    // The six studies with Q0: 2, then 3 studies trimmed leave so much of the rank sum on one
    // side that 2n^2 - 4Tn + 1/4 turns negative (metafor stops there with NaN).
    const auto data = six_studies();
    const TrimAndFillResult r = run_trim_fill(*data, "Q0", false, true);
    EXPECT_FALSE(r.k_missing);
    EXPECT_EQ(r.messages, std::vector<PubBiasMessage>{PubBiasMessage::trim_fill_q0_undefined});
    EXPECT_TRUE(r.original);
    EXPECT_FALSE(r.adjusted);
    EXPECT_FALSE(r.chart);
    const std::string text = pub_bias_text(report(r, {4}));
    EXPECT_NE(text.find("The Q0 estimator is undefined"), std::string::npos) << text;
    EXPECT_EQ(text.find("missing studies."), std::string::npos) << text;
    EXPECT_NE(text.find("Original Mean e"), std::string::npos) << text;
    EXPECT_EQ(text.find("Trim and Fill Mean"), std::string::npos) << text;
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
}

TEST(TrimAndFill, CountNeverReachesTheNumberOfStudies) {
    // A count of n would leave no study for the centre. R0 <= n - 1 and Q0 <= n - 1 by their
    // forms, and L0 reaches n only for two studies both above (or below) their centre, which a
    // centre kept within the remaining effects rules out: these extremes stay below n.
    for (const char* estimator : {"R0", "L0", "Q0"}) {
        for (const auto& [e, v] : {std::pair{std::vector<double>{0.1, 0.1}, std::vector<double>{0.1, 0.3}},
                                   std::pair{std::vector<double>{0, 0, 0, 5}, std::vector<double>{1, 1, 1, 1}},
                                   std::pair{std::vector<double>{0.3, 0.3}, std::vector<double>{0.07, 0.11}}}) {
            const MissingStudiesEstimate m = estimate_missing_studies(e, v, false, estimator_named(estimator));
            if (m.k) {
                EXPECT_LT(*m.k, static_cast<int>(e.size())) << estimator;
            }
            EXPECT_NE(m.undefined, PubBiasMessage::trim_fill_all_trimmed) << estimator;
        }
    }
}

TEST(TrimAndFill, ReportHasTheMeansTableWithBackTransformedRows) {
    const auto data = six_studies();
    PubBiasOptions o = pub_bias_options(*data, TRIM_FILL);
    o.log_transformed = true;
    o.random_effects = true;
    const TrimAndFillResult r = trim_and_fill_analysis(*data, o);
    const std::string text = pub_bias_text(report(r, {4}));
    EXPECT_NE(text.find("6 studies will be included in this analysis"), std::string::npos);
    EXPECT_NE(text.find("Estimate of pooled variance: "), std::string::npos);
    EXPECT_NE(text.find("<h4>Mean Effect Sizes</h4>"), std::string::npos);
    EXPECT_NE(text.find("Trim and Fill Mean e"), std::string::npos);
    EXPECT_NE(text.find("Trim and Fill Mean exp(e)"), std::string::npos) << text;
}

}  // namespace
}  // namespace vantric
