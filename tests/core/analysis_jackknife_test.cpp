#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "analysis_test_data.h"
#include "core/analysis/basic.h"
#include "core/analysis/jackknife.h"
#include "core/analysis/leave_one_out.h"
#include "core/analysis/study_summary.h"

namespace vantric {
namespace {

using testing::joined;
using testing::study_table;

TEST(AnalysisJackknife, three_studies_give_named_leave_one_out_rows_by_hand) {
    auto data = study_table({{"A", 0.1, 0.04}, {"B", 0.5, 0.04}, {"C", 0.9, 0.04}});
    const JackknifeMetaAnalysisResult r = jackknife_meta_analysis(*data, testing::options_for(*data, JACKKNIFE));
    ASSERT_EQ(r.leave_one_out_means.size(), 3u);
    struct Expected {
        const char* name;
        int order;
        double mean, median, q;
    };
    // hand-derived: without A: .5 and .9, mean .7, Q = 25 (.04 + .04) = 2, median at exact half
    // (.5 + .9) / 2; without B: mean .5, Q = 8; without C: mean .3, Q = 2
    const Expected expected[] = {{"w/o A", 2, 0.7, 0.7, 2.0}, {"w/o B", 3, 0.5, 0.5, 8.0}, {"w/o C", 4, 0.3, 0.3, 2.0}};
    for (std::size_t j = 0; j < 3; ++j) {
        const mean_data_tuple& m = r.leave_one_out_means[j];
        const heterogeneity_test_tuple& h = r.leave_one_out_heterogeneity[j];
        EXPECT_EQ(m.name, expected[j].name);
        EXPECT_EQ(m.order, expected[j].order);
        EXPECT_EQ(m.n, 2);
        EXPECT_NEAR(m.mean, expected[j].mean, 1e-14);
        EXPECT_NEAR(*m.median, expected[j].median, 1e-14);
        EXPECT_NEAR(m.variance, 0.02, 1e-15);  // 1 / 50
        EXPECT_EQ(h.source, std::string(expected[j].name) + " Qtotal");
        EXPECT_NEAR(h.q, expected[j].q, 1e-12);
        EXPECT_EQ(h.df, 1);
    }
    // the global results are those of the basic analysis of the same data
    const SimpleMetaAnalysisResult basic = simple_meta_analysis(*data, testing::options_for(*data, SIMPLE_MA));
    EXPECT_EQ(r.global_values->mean_data.mean, basic.values->mean_data.mean);
    EXPECT_EQ(r.global_values->qt, basic.values->qt);
    EXPECT_EQ(r.global_values->i2, basic.values->i2);
    const std::string report = testing::report_text(r);
    EXPECT_LT(report.find("<h3>Jackknife Results</h3>"), report.find("<h3>Global Results</h3>"));
    EXPECT_EQ(r.citations,
              (std::vector<std::string>{"Hedges_Olkin_1985", "Higgins_Thompson_2002", "Huedo-Medina_et_2006"}));
}

TEST(AnalysisJackknife, random_effects_subset_uses_its_own_pooled_variance) {
    // hand-derived: without A, Q = 2 with 1 df gives τ² = 1 / (50 - 1250/50) = .04; weights
    // 1/.08 = 12.5 each: mean .7, var 1/25, Q* = 12.5 * .08 = 1
    auto data = study_table({{"A", 0.1, 0.04}, {"B", 0.5, 0.04}, {"C", 0.9, 0.04}});
    MetaAnalysisOptions o = testing::options_for(*data, JACKKNIFE);
    o.random_effects = true;
    const JackknifeMetaAnalysisResult r = jackknife_meta_analysis(*data, o);
    EXPECT_NEAR(r.leave_one_out_means[0].mean, 0.7, 1e-14);
    EXPECT_NEAR(r.leave_one_out_means[0].variance, 0.04, 1e-14);
    EXPECT_NEAR(r.leave_one_out_heterogeneity[0].q, 1.0, 1e-12);
    EXPECT_NEAR(r.global_values->pooled_var, 0.12, 1e-12);
}

TEST(AnalysisJackknife, updated_sums_match_recomputing_each_subset) {
    // 301 studies also take the random-effects median's block skipping (blocks of 64); their tied
    // effects sit away from the median, so a study counted twice or skipped moves it.
    struct Size {
        std::size_t count;
        double tied_effect;
    };
    for (const Size size : {Size{61, 0.25}, Size{301, 0.9}}) {
        const std::size_t count = size.count;
        std::mt19937_64 gen(5);
        std::normal_distribution<double> effect(0.3, 0.4);
        std::uniform_real_distribution<double> var(0.01, 0.2);
        std::vector<double> e(count), v(count);
        for (std::size_t i = 0; i < e.size(); ++i) {
            // a few tied effects and weights, where the median's walk is most delicate
            e[i] = i % 7 == 0 ? size.tied_effect : effect(gen);
            v[i] = i % 5 == 0 ? 0.05 : var(gen);
        }
        for (const bool random_effects : {false, true}) {
            for (const bool norm_ci : {true, false}) {
                LeaveOneOut loo(e, v, random_effects, 0.05, norm_ci);
                SummaryScratch scratch;
                for (std::size_t j = 0; j < e.size(); ++j) {
                    std::vector<double> se, sv;
                    for (std::size_t i = 0; i < e.size(); ++i)
                        if (i != j) {
                            se.push_back(e[i]);
                            sv.push_back(v[i]);
                        }
                    const StudySummary want = summarize_studies(se, sv, random_effects, true, 0.05, norm_ci, scratch);
                    const StudySummary got = loo.without(j);
                    EXPECT_NEAR(got.mean, want.mean, 1e-12);
                    EXPECT_NEAR(got.var, want.var, 1e-14);
                    EXPECT_NEAR(got.q, want.q, 1e-9);
                    EXPECT_NEAR(got.pooled_var, want.pooled_var, 1e-12);
                    EXPECT_NEAR(got.avg_var, want.avg_var, 1e-14);
                    EXPECT_EQ(got.median, want.median) << "study " << j;
                    EXPECT_NEAR(got.ci.lower, want.ci.lower, 1e-9);
                    EXPECT_NEAR(got.p, want.p, 1e-9);
                }
            }
        }
    }
}

TEST(AnalysisJackknife, a_set_whose_own_q_overflows_is_undefined_never_zero) {
    // hand-derived, v = 1: without A or B the set is 1e200 and -1e200, mean 0, Q = 2 (1e200)²,
    // which overflows; without C it is 1e200 twice, mean 1e200, Q = 0 exactly (P = 1). The sums
    // about the full mean overflow for every set, so a set's Q must come from its own deviations.
    auto data = study_table({{"A", 1e200, 1.0}, {"B", 1e200, 1.0}, {"C", -1e200, 1.0}});
    for (const bool random : {false, true}) {
        MetaAnalysisOptions o = testing::options_for(*data, JACKKNIFE);
        o.random_effects = random;
        const JackknifeMetaAnalysisResult r = jackknife_meta_analysis(*data, o);
        ASSERT_EQ(r.leave_one_out_heterogeneity.size(), 3u);
        EXPECT_TRUE(r.has(AnalysisMessage::heterogeneity_undefined)) << random;
        for (const std::size_t j : {0u, 1u}) {
            EXPECT_FALSE(std::isfinite(r.leave_one_out_heterogeneity[j].q)) << random << j;
            EXPECT_FALSE(r.leave_one_out_heterogeneity[j].p_chi == 1.0) << random << j;
        }
        // random effects: no weights without a pooled variance, so no mean either
        EXPECT_EQ(std::isnan(r.leave_one_out_means[0].mean), random);
        EXPECT_EQ(r.leave_one_out_heterogeneity[2].q, 0.0) << random;
        EXPECT_EQ(r.leave_one_out_heterogeneity[2].p_chi, 1.0) << random;
        EXPECT_EQ(r.leave_one_out_means[2].mean, 1e200) << random;
    }
}

TEST(AnalysisJackknife, two_studies_explain_their_single_study_rows) {
    auto data = study_table({{"A", 0.1, 0.04}, {"B", 0.5, 0.09}});
    const JackknifeMetaAnalysisResult r = jackknife_meta_analysis(*data, testing::options_for(*data, JACKKNIFE),
                                                                  {0.05, IntervalDistribution::student_t, nullptr, {}});
    ASSERT_EQ(r.leave_one_out_means.size(), 2u);
    // without A only B is left: its own effect and variance, Q = 0 with 0 df, p = 1
    const mean_data_tuple& m = r.leave_one_out_means[0];
    EXPECT_DOUBLE_EQ(m.mean, 0.5);
    EXPECT_DOUBLE_EQ(m.variance, 0.09);
    EXPECT_DOUBLE_EQ(m.lower_ci, 0.5 - 1.959963984540054 * 0.3);
    EXPECT_EQ(r.leave_one_out_heterogeneity[0].df, 0);
    EXPECT_EQ(r.leave_one_out_heterogeneity[0].q, 0.0);
    EXPECT_EQ(r.leave_one_out_heterogeneity[0].p_chi, 1.0);
    ASSERT_EQ(r.messages.size(), 1u);
    const std::string report = testing::report_text(r);
    EXPECT_NE(report.find(message_text(r.messages[0], r.interval)), std::string::npos);
    EXPECT_EQ(report.find("nan"), std::string::npos);
}

TEST(AnalysisJackknife, bias_corrected_limits_of_two_study_sets_treat_ties_as_not_below) {
    // Each leave-one-out set of e = .1 .7 .3 (equal v) holds two studies; about half of its
    // replicates draw both and reproduce the set's mean, a quarter draw the lower study twice. With
    // the ties not counted below, f is about 1/4 and at alpha .2 the bias-corrected positions are
    // about 1000 Phi(2 (-.674) -/+ 1.2816) = 4 and 473: the lower effect and the set's mean.
    // Counting the ties as below (f about 3/4) would give positions 527 and 996 instead. (The set
    // means taken by subtraction from the totals round above the summed ones here.)
    auto data = study_table({{"A", 0.1, 0.3}, {"B", 0.7, 0.3}, {"C", 0.3, 0.3}});
    MetaAnalysisOptions o = testing::options_for(*data, JACKKNIFE);
    o.bootstrap_mean = 999;
    const JackknifeMetaAnalysisResult r =
        jackknife_meta_analysis(*data, o, {0.2, IntervalDistribution::normal, nullptr, 21});
    struct Expected {
        double lower, mean;
    };
    const Expected expected[] = {{0.3, 0.5}, {0.1, 0.2}, {0.1, 0.4}};  // hand-derived pairs
    for (std::size_t j = 0; j < 3; ++j) {
        const mean_data_tuple& m = r.leave_one_out_means[j];
        EXPECT_NEAR(m.mean, expected[j].mean, 1e-15);
        EXPECT_EQ(*m.lower_bias_ci, expected[j].lower) << m.name;
        EXPECT_NEAR(*m.upper_bias_ci, expected[j].mean, 1e-15) << m.name;
    }
}

TEST(AnalysisJackknife, large_random_effects_runs_report_each_set) {
    struct Recording : ProgressSink {
        std::vector<std::string> starts;
        int maximum = 0, last = 0, finishes = 0;
        void start(const std::string& title, const std::string& label, int m) override {
            starts.push_back(title + " / " + label);
            maximum = m;
        }
        void advance(int v) override { last = v; }
        void finish() override { ++finishes; }
    };
    std::vector<testing::StudyRow> rows;
    for (int i = 0; i < 5000; ++i) rows.push_back({"s" + std::to_string(i), 0.1 * (i % 9), 0.05 + 0.01 * (i % 4)});
    auto data = study_table(rows);
    MetaAnalysisOptions o = testing::options_for(*data, JACKKNIFE);
    o.random_effects = true;
    Recording sink;
    jackknife_meta_analysis(*data, o, {0.05, IntervalDistribution::normal, &sink, {}});
    EXPECT_EQ(sink.starts, (std::vector<std::string>{"Jackknife Meta-Analysis / Conducting Jackknife Analysis"}));
    EXPECT_EQ(sink.maximum, 5000);
    EXPECT_EQ(sink.last, 5000);
    EXPECT_EQ(sink.finishes, 1);

    // Fixed effects update the totals once per set: nothing to show.
    o.random_effects = false;
    Recording fixed;
    jackknife_meta_analysis(*data, o, {0.05, IntervalDistribution::normal, &fixed, {}});
    EXPECT_TRUE(fixed.starts.empty());
    EXPECT_EQ(fixed.finishes, 0);
}

TEST(AnalysisJackknife, bootstrap_runs_n_plus_one_times) {
    struct Counting : ProgressSink {
        int maximum = 0, last = 0, finished = 0;
        void start(const std::string&, const std::string&, int m) override { maximum = m; }
        void advance(int v) override { last = v; }
        void finish() override { ++finished; }
    } sink;
    auto data = study_table({{"A", 0.1, 0.04}, {"B", 0.5, 0.04}, {"C", 0.9, 0.04}, {"D", 0.2, 0.03}});
    MetaAnalysisOptions o = testing::options_for(*data, JACKKNIFE);
    o.bootstrap_mean = 99;
    const JackknifeMetaAnalysisResult r =
        jackknife_meta_analysis(*data, o, {0.05, IntervalDistribution::normal, &sink, 1});
    EXPECT_EQ(sink.maximum, 99 * 5);
    EXPECT_EQ(sink.last, 99 * 5);
    EXPECT_EQ(sink.finished, 1);
    EXPECT_TRUE(r.leave_one_out_means[3].lower_bs_ci);
    EXPECT_TRUE(r.global_values->mean_data.upper_bias_ci);
}

}  // namespace
}  // namespace vantric
