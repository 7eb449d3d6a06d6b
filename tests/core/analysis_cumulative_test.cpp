#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "analysis_test_data.h"
#include "core/analysis/cumulative.h"
#include "core/analysis/progress.h"
#include "core/text/text.h"

namespace vantric {
namespace {

using testing::joined;
using testing::study_table;

std::vector<double> step_means(const CumulativeMetaAnalysisResult& r) {
    std::vector<double> out;
    for (const auto& m : r.step_means) out.push_back(std::round(m.mean * 1e12) / 1e12);
    return out;
}

TEST(AnalysisCumulative, texts_sort_by_character_codes) {
    // sorted: Baker .1, Smith 2001 .3, Smith 2001b .5, adams .9 (equal v): running means .2 .3 .45
    auto data = study_table({{"r1", 0.9, 0.04, std::string("adams")},
                             {"r2", 0.1, 0.04, std::string("Baker")},
                             {"r3", 0.5, 0.04, std::string("Smith 2001b")},
                             {"r4", 0.3, 0.04, std::string("Smith 2001")}});
    const CumulativeMetaAnalysisResult r = cumulative_meta_analysis(*data, testing::options_for(*data, CUMULATIVE_MA));
    EXPECT_EQ(step_means(r), (std::vector<double>{0.2, 0.3, 0.45}));
    ASSERT_EQ(r.step_means.size(), 3u);
    EXPECT_EQ(r.step_means[1].name, "3 studies");
    EXPECT_EQ(r.step_means[1].order, 1);
    EXPECT_EQ(r.step_means[1].n, 3);
    EXPECT_EQ(r.step_heterogeneity[1].source, "3 studies Qtotal");
    EXPECT_EQ(r.step_heterogeneity[1].df, 2);
    // hand-derived: last step of .1 .3 .5 .9 with w = 25: Q = 25 (.1225 + .0225 + .0025 + .2025)
    EXPECT_NEAR(r.step_heterogeneity[2].q, 8.75, 1e-12);
}

TEST(AnalysisCumulative, ties_by_effect_then_variance) {
    // equal order 1: .1 before .5; equal order 5 and effect .3: v .05 before v .1, so the
    // second step holds S and Q: average variance (.02 + .05) / 2
    auto numbers = study_table({{"X", 0.9, 0.04, 2LL}, {"Y", 0.5, 0.04, 1LL}, {"Z", 0.1, 0.04, 1.0}});
    EXPECT_EQ(step_means(cumulative_meta_analysis(*numbers, testing::options_for(*numbers, CUMULATIVE_MA))),
              (std::vector<double>{0.3, 0.5}));
    auto ties = study_table({{"P", 0.3, 0.1, 5LL}, {"Q", 0.3, 0.05, 5LL}, {"S", 0.1, 0.02, 4LL}});
    const CumulativeMetaAnalysisResult r = cumulative_meta_analysis(*ties, testing::options_for(*ties, CUMULATIVE_MA));
    EXPECT_NEAR(*r.step_means[0].avg_var, 0.035, 1e-15);
}

TEST(AnalysisCumulative, empty_order_cell_is_invalid_and_two_studies_give_one_step) {
    auto data = study_table({{"a", 0.1, 0.04, 1LL}, {"b", 0.5, 0.04}, {"c", 0.9, 0.04, 2LL}});
    const CumulativeMetaAnalysisResult r = cumulative_meta_analysis(*data, testing::options_for(*data, CUMULATIVE_MA));
    EXPECT_EQ(r.invalid_studies, (std::vector<std::string>{"b"}));
    ASSERT_EQ(r.step_means.size(), 1u);
    EXPECT_EQ(r.step_means[0].name, "2 studies");
    EXPECT_EQ(r.step_means[0].order, 0);
    EXPECT_EQ(testing::blocks_of(r)[0], (OutputBlock{"Studies with invalid data: b"}));
}

TEST(AnalysisCumulative, without_an_order_column_the_report_says_so) {
    auto data = study_table({{"a", 0.1, 0.04, 1LL}, {"b", 0.5, 0.04, 2LL}, {"c", 0.9, 0.04, 3LL}});
    MetaAnalysisOptions o = testing::options_for(*data, CUMULATIVE_MA);
    o.create_graph = true;
    o.cumulative_order = nullptr;
    const CumulativeMetaAnalysisResult r = cumulative_meta_analysis(*data, o);
    EXPECT_TRUE(r.step_means.empty());
    EXPECT_FALSE(r.chart);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], AnalysisMessage::cumulative_no_order);
    EXPECT_EQ(testing::blocks_of(r), (std::vector<OutputBlock>{{get_text("cumulative_no_order")}}));
    EXPECT_NE(testing::report_text(r).find("No order column was given"), std::string::npos);
}

TEST(AnalysisCumulative, non_finite_order_values_are_invalid_data) {
    // "nan" and "inf" in the order column import as numbers; they give no position, so those
    // rows are invalid like an empty order cell. Left: c (1) .9, a (2) .1, e (3) .5: running
    // means .5 and .5 (hand-derived, equal weights).
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto data = study_table({{"a", 0.1, 0.04, 2.0},
                             {"b", 0.3, 0.04, nan},
                             {"c", 0.9, 0.04, 1LL},
                             {"d", 0.7, 0.04, -inf},
                             {"e", 0.5, 0.04, 3.0}});
    const CumulativeMetaAnalysisResult r = cumulative_meta_analysis(*data, testing::options_for(*data, CUMULATIVE_MA));
    EXPECT_EQ(r.invalid_studies, (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(step_means(r), (std::vector<double>{0.5, 0.5}));
    EXPECT_NEAR(r.step_heterogeneity[0].q, 8.0, 1e-12);  // .9 and .1 about .5: 25 (.16 + .16)
}

TEST(AnalysisCumulative, numbers_come_before_texts_with_a_note) {
    auto data = study_table({{"A", 0.1, 0.04, 3LL}, {"B", 0.5, 0.04, std::string("x")}, {"C", 0.9, 0.04, 1LL}});
    const CumulativeMetaAnalysisResult r = cumulative_meta_analysis(*data, testing::options_for(*data, CUMULATIVE_MA));
    // C (1), A (3), then B ("x"): means .5 and .5
    EXPECT_EQ(step_means(r), (std::vector<double>{0.5, 0.5}));
    EXPECT_NEAR(r.step_heterogeneity[0].q, 8.0, 1e-12);  // 25 (.16 + .16)
    EXPECT_EQ(r.messages, (std::vector<AnalysisMessage>{AnalysisMessage::cumulative_mixed_order}));
    // the note follows the study count, before the tables
    const std::vector<OutputBlock> blocks = testing::blocks_of(r);
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks[1], (OutputBlock{get_text("cumulative_mixed_order")}));
}

TEST(AnalysisCumulative, random_effects_keep_the_fixed_weight_median) {
    // w = 100, 10, 10, 10: the first study holds over half the fixed weight, so the fixed median
    // is 0; random-effects weights (τ² ≈ .40) would move it to 1
    auto data = study_table({{"a", 0.0, 0.01, 1LL}, {"b", 1.0, 0.1, 2LL}, {"c", 1.0, 0.1, 3LL}, {"d", 1.0, 0.1, 4LL}});
    MetaAnalysisOptions o = testing::options_for(*data, CUMULATIVE_MA);
    o.random_effects = true;
    const CumulativeMetaAnalysisResult r = cumulative_meta_analysis(*data, o);
    EXPECT_EQ(*r.step_means.back().median, 0.0);
    // hand-derived: fixed mean 30/130, Q = 100 (3/13)² + 30 (10/13)² = 300/13; τ² = (300/13 - 3) /
    // (130 - 10300/130)
    const double tau2 = (300.0 / 13.0 - 3.0) / (130.0 - 10300.0 / 130.0);
    const double w0 = 1.0 / (0.01 + tau2), w1 = 1.0 / (0.1 + tau2);
    EXPECT_NEAR(r.step_means.back().mean, 3.0 * w1 / (w0 + 3.0 * w1), 1e-12);
}

TEST(AnalysisCumulative, running_median_matches_walk_at_exact_half) {
    // equal weights: two studies average (exact half), three take the middle one
    auto data = study_table({{"a", 0.2, 0.5, 1LL}, {"b", 0.8, 0.5, 2LL}, {"c", 0.4, 0.5, 3LL}, {"d", 0.6, 0.5, 4LL}});
    const CumulativeMetaAnalysisResult r = cumulative_meta_analysis(*data, testing::options_for(*data, CUMULATIVE_MA));
    EXPECT_NEAR(*r.step_means[0].median, 0.5, 1e-15);
    EXPECT_NEAR(*r.step_means[1].median, 0.4, 1e-15);
    EXPECT_NEAR(*r.step_means[2].median, 0.5, 1e-15);
}

// Every prefix computed from scratch: DerSimonian and Laird (1986) moment estimate of tau^2 from the
// fixed-weight Q, then the mean, its variance and Q with weights 1 / (v + tau^2).
struct Prefix {
    double tau2, mean, var, q;
};
Prefix random_prefix_from_scratch(const std::vector<double>& e, const std::vector<double>& v, std::size_t k) {
    double sw = 0, sw2 = 0, swe = 0;
    for (std::size_t i = 0; i < k; ++i) {
        sw += 1 / v[i];
        sw2 += 1 / (v[i] * v[i]);
        swe += e[i] / v[i];
    }
    double q_fixed = 0;
    for (std::size_t i = 0; i < k; ++i) q_fixed += (e[i] - swe / sw) * (e[i] - swe / sw) / v[i];
    const double tau2 = std::max(0.0, (q_fixed - static_cast<double>(k - 1)) / (sw - sw2 / sw));
    double rw = 0, rwe = 0;
    for (std::size_t i = 0; i < k; ++i) {
        rw += 1 / (v[i] + tau2);
        rwe += e[i] / (v[i] + tau2);
    }
    double q = 0;
    for (std::size_t i = 0; i < k; ++i) q += (e[i] - rwe / rw) * (e[i] - rwe / rw) / (v[i] + tau2);
    return {tau2, rwe / rw, 1 / rw, q};
}

TEST(AnalysisCumulative, random_effects_steps_match_each_prefix_computed_from_scratch) {
    // Alike studies first (tau^2 = 0 on the early prefixes), then spread-out ones (tau^2 > 0);
    // 23 studies so the prefixes end on every remainder of the four-way sums.
    std::vector<double> e, v;
    std::vector<testing::StudyRow> rows;
    for (int i = 0; i < 23; ++i) {
        e.push_back(i < 6 ? 0.30 + 0.01 * (i % 3) : 0.1 * ((i * 7) % 11) - 0.4);
        v.push_back(0.02 + 0.01 * ((i * 5) % 7));
        rows.push_back({"s" + std::to_string(i), e.back(), v.back(), static_cast<long long>(i)});
    }
    auto data = study_table(rows);
    MetaAnalysisOptions o = testing::options_for(*data, CUMULATIVE_MA);
    o.random_effects = true;
    const CumulativeMetaAnalysisResult r = cumulative_meta_analysis(*data, o);
    ASSERT_EQ(r.step_means.size(), 22u);
    bool saw_zero = false, saw_positive = false;
    for (std::size_t k = 2; k <= 23; ++k) {
        const Prefix want = random_prefix_from_scratch(e, v, k);
        const mean_data_tuple& got = r.step_means[k - 2];
        (want.tau2 == 0.0 ? saw_zero : saw_positive) = true;
        EXPECT_NEAR(got.mean, want.mean, 1e-12 * std::abs(want.mean) + 1e-15) << k << " studies";
        EXPECT_NEAR(got.variance, want.var, 1e-12 * want.var) << k << " studies";
        EXPECT_NEAR(r.step_heterogeneity[k - 2].q, want.q, 1e-12 * want.q + 1e-15) << k << " studies";
    }
    EXPECT_TRUE(saw_zero);
    EXPECT_TRUE(saw_positive);
}

struct RecordingSink : ProgressSink {
    std::vector<std::string> starts;
    int maximum = 0, last = 0, finishes = 0;
    void start(const std::string& title, const std::string& label, int max) override {
        starts.push_back(title + " / " + label);
        maximum = max;
    }
    void advance(int value) override { last = value; }
    void finish() override { ++finishes; }
};

TEST(AnalysisCumulative, large_random_effects_runs_report_each_step) {
    std::vector<testing::StudyRow> rows;
    for (int i = 0; i < 5000; ++i)
        rows.push_back({"s" + std::to_string(i), 0.1 * (i % 9), 0.05 + 0.01 * (i % 4), static_cast<long long>(i)});
    auto data = study_table(rows);
    MetaAnalysisOptions o = testing::options_for(*data, CUMULATIVE_MA);
    o.random_effects = true;
    RecordingSink sink;
    cumulative_meta_analysis(*data, o, {0.05, IntervalDistribution::normal, &sink, {}});
    EXPECT_EQ(sink.starts, (std::vector<std::string>{"Cumulative Meta-Analysis / Conducting Cumulative Analysis"}));
    EXPECT_EQ(sink.maximum, 4999);
    EXPECT_EQ(sink.last, 4999);
    EXPECT_EQ(sink.finishes, 1);

    // Fixed effects cost one update per step: nothing to show.
    o.random_effects = false;
    RecordingSink fixed;
    cumulative_meta_analysis(*data, o, {0.05, IntervalDistribution::normal, &fixed, {}});
    EXPECT_TRUE(fixed.starts.empty());
    EXPECT_EQ(fixed.finishes, 0);
}

}  // namespace
}  // namespace vantric
