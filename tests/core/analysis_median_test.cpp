// The weighted median's "exactly half" tie, decided the same way by the basic, jackknife and
// cumulative analyses even when the weights (1/0.3) do not add up to exact halves in binary.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis_test_data.h"
#include "core/analysis/basic.h"
#include "core/analysis/cumulative.h"
#include "core/analysis/jackknife.h"
#include "core/stats/weighted_stats.h"

namespace vantric {
namespace {

using testing::study_table;

TEST(WeightedMedianTies, plain_median_with_inexact_equal_weights) {
    // hand-derived: w = 10 10 10 10/3 10/3 10/3, total 40: effects 1 and 2 hold exactly 20, but
    // 30 + 3 x (1/.3) sums to just above 40 in binary
    const double w = 1.0 / 0.3;
    const std::vector<double> e{6, 5, 4, 3, 2, 1};
    const std::vector<double> ws{w, w, w, 10, 10, 10};
    EXPECT_DOUBLE_EQ(median_effect(e, ws), 2.5);
}

TEST(WeightedMedianTies, jackknife_sets_average_at_exact_half) {
    // e = 1 2 3, all v = .3 (equal weights): each leave-one-out set holds two studies of equal
    // weight, so its median is their average; the three-study median is the middle effect.
    auto data = study_table({{"s1", 1.0, 0.3}, {"s2", 2.0, 0.3}, {"s3", 3.0, 0.3}});
    for (const bool random_effects : {false, true}) {
        // Under random effects each set has a positive pooled variance (Q = 5/3 and 20/3 over 1 df)
        // but the weights stay equal, so the medians do not move.
        MetaAnalysisOptions o = testing::options_for(*data, JACKKNIFE);
        o.random_effects = random_effects;
        const JackknifeMetaAnalysisResult r = jackknife_meta_analysis(*data, o);
        ASSERT_EQ(r.leave_one_out_means.size(), 3u);
        EXPECT_DOUBLE_EQ(*r.leave_one_out_means[0].median, 2.5) << random_effects;
        EXPECT_DOUBLE_EQ(*r.leave_one_out_means[1].median, 2.0) << random_effects;
        EXPECT_DOUBLE_EQ(*r.leave_one_out_means[2].median, 1.5) << random_effects;
        EXPECT_DOUBLE_EQ(*r.global_values->mean_data.median, 2.0) << random_effects;
    }
}

TEST(WeightedMedianTies, basic_cumulative_and_jackknife_agree) {
    // e = 1..6 with v = .1 .1 .1 .3 .3 .3: w = 10 10 10 and 10/3 three times, total 40; effects
    // 1 and 2 hold exactly 20, so the median of all six is (2 + 3) / 2 = 2.5 (hand-derived). The
    // order column joins them out of effect order.
    auto data = study_table({{"a", 4.0, 0.3, 1LL},
                             {"b", 1.0, 0.1, 2LL},
                             {"c", 6.0, 0.3, 3LL},
                             {"d", 2.0, 0.1, 4LL},
                             {"e", 5.0, 0.3, 5LL},
                             {"f", 3.0, 0.1, 6LL}});
    const SimpleMetaAnalysisResult basic = simple_meta_analysis(*data, testing::options_for(*data, SIMPLE_MA));
    EXPECT_DOUBLE_EQ(*basic.values->mean_data.median, 2.5);
    const JackknifeMetaAnalysisResult jack = jackknife_meta_analysis(*data, testing::options_for(*data, JACKKNIFE));
    EXPECT_DOUBLE_EQ(*jack.global_values->mean_data.median, 2.5);
    const CumulativeMetaAnalysisResult cum =
        cumulative_meta_analysis(*data, testing::options_for(*data, CUMULATIVE_MA));
    ASSERT_EQ(cum.step_means.size(), 5u);
    EXPECT_DOUBLE_EQ(*cum.step_means.back().median, 2.5);
    // hand-derived earlier steps: {4, 1} with w 10/3 and 10: effect 1 alone holds over half -> 1;
    // {4, 1, 6} total 16.67 -> 1; {1, 2, 4, 6} total 26.67: the running weight passes half at 2
    EXPECT_DOUBLE_EQ(*cum.step_means[0].median, 1.0);
    EXPECT_DOUBLE_EQ(*cum.step_means[1].median, 1.0);
    EXPECT_DOUBLE_EQ(*cum.step_means[2].median, 2.0);

    // e = 1 2 3 with v = .3 joined in that order: two studies average, three take the middle.
    auto three = study_table({{"s1", 1.0, 0.3, 1LL}, {"s2", 2.0, 0.3, 2LL}, {"s3", 3.0, 0.3, 3LL}});
    const CumulativeMetaAnalysisResult steps =
        cumulative_meta_analysis(*three, testing::options_for(*three, CUMULATIVE_MA));
    EXPECT_DOUBLE_EQ(*steps.step_means[0].median, 1.5);
    EXPECT_DOUBLE_EQ(*steps.step_means[1].median, 2.0);
}

}  // namespace
}  // namespace vantric
