/*
 * Exercises the basic meta-analysis and the dispatcher around it, comparing results with values
 * small enough to derive by hand. The usual path is a table from study_table, choices from
 * options_for, a run through simple_meta_analysis or do_meta_analysis, then checks on the typed
 * result and on the text rendered from it. Options must be completed before the run, since the
 * result is computed from them in one call. The last test skips the run and fills a result by
 * hand, so that only the JSON writer is under test.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "analysis_test_data.h"
#include "core/analysis/basic.h"
#include "core/analysis/dispatch.h"
#include "core/charts/forest_plot.h"

namespace vantric {
namespace {

using testing::blocks_of;
using testing::joined;
using testing::report_text;
using testing::study_table;

// Effects .1 .5 .9 with v = .04, plus one filtered row and three unusable ones.
std::unique_ptr<VantricData> three_studies() {
    // Row positions matter: the usable studies sit at rows 0, 2 and 5, and the cumulative test
    // addresses them by those indices.
    auto data = study_table({{"A", 0.1, 0.04},
                             {"gone", 5.0, 0.04},
                             {"B", 0.5, 0.04},
                             {"zero var", 0.3, 0.0},
                             {"text", std::string("n/a"), 0.04},
                             {"C", 0.9, 0.04},
                             {"empty", std::nullopt, 0.04}});
    // Row 1 is "gone", whose effect and variance are both usable, so only this flag keeps it out.
    // Were it counted, the mean would be (.1 + .5 + .9 + 5) / 4 = 1.625 instead of .5.
    data->row(1)->include_row = false;
    return data;
}

// Excluded rows are reported in two separate lists: a row switched off by the user is "filtered",
// while a zero variance, a text effect or an empty effect is "invalid". Both lists keep the
// table's row order.
TEST(AnalysisBasic, fixed_effects_numbers_by_hand) {
    auto data = three_studies();
    const SimpleMetaAnalysisResult r = simple_meta_analysis(*data, testing::options_for(*data, SIMPLE_MA));
    EXPECT_EQ(r.filtered_studies, (std::vector<std::string>{"gone"}));
    EXPECT_EQ(r.invalid_studies, (std::vector<std::string>{"zero var", "text", "empty"}));
    ASSERT_TRUE(r.values);
    const simple_ma_values& s = *r.values;
    // hand-derived: w = 25: mean .5, var 1/75, Q = 8 with 2 df, p = exp(-4), τ² = 6/50
    EXPECT_NEAR(s.mean_data.mean, 0.5, 1e-14);
    EXPECT_NEAR(s.mean_data.variance, 1.0 / 75.0, 1e-15);
    EXPECT_NEAR(*s.mean_data.median, 0.5, 1e-15);
    EXPECT_NEAR(*s.mean_data.avg_var, 0.04, 1e-15);
    // Q = 25 (.4² + 0² + .4²) = 8. With 2 df the chi-square upper tail is exp(-Q / 2), which gives
    // the exp(-4) below without a table.
    EXPECT_NEAR(s.qt, 8.0, 1e-12);
    EXPECT_EQ(s.df, 2);
    EXPECT_NEAR(s.p, std::exp(-4.0), 1e-12);
    // The divisor is Σw - Σw²/Σw = 75 - 1875/75 = 50, so τ² = (8 - 2) / 50 = .12. It is estimated
    // even though the fixed-effects mean does not use it.
    EXPECT_NEAR(s.pooled_var, 0.12, 1e-12);
    // hand-derived: .5 -/+ 1.959964 sqrt(1/75)
    EXPECT_NEAR(s.mean_data.lower_ci, 0.273683, 1e-6);
    EXPECT_NEAR(s.mean_data.upper_ci, 0.726317, 1e-6);
    // hand-derived: I² = 100 (8 - 2) / 8
    EXPECT_NEAR(s.i2, 75.0, 1e-12);
    EXPECT_EQ(s.mean_data.name, "");
    // No bootstrap was requested, so the optional bootstrap limits must stay empty rather than
    // hold a zero.
    EXPECT_FALSE(s.mean_data.lower_bs_ci);

    const std::string report = report_text(r);
    EXPECT_NE(report.find("Pre-filtered studies excluded from analysis: gone"), std::string::npos);
    EXPECT_NE(report.find("Studies with invalid data: zero var, text, empty"), std::string::npos);
    EXPECT_NE(report.find("3 studies will be included in this analysis"), std::string::npos);
    // fixed effects: no pooled-variance line, but the sqrt(τ²) line shows the estimate
    EXPECT_EQ(report.find("Estimate of pooled variance"), std::string::npos);
    // The square root of .12 is .34641, shown with the report's four decimals.
    EXPECT_NE(report.find("Sqrt Pooled Variance = 0.3464"), std::string::npos);
    // The whole list is compared, so an added, dropped or reordered citation fails here.
    EXPECT_EQ(r.citations,
              (std::vector<std::string>{"Hedges_Olkin_1985", "Higgins_Thompson_2002", "Huedo-Medina_et_2006"}));
}

// 1e-310 is a positive number, so a plain "variance greater than zero" rule would let it through;
// it is the reciprocal that has to be finite.
TEST(AnalysisBasic, variance_whose_weight_overflows_is_invalid_data) {
    // 1/1e-310 is infinite: such a study would make the mean and Q nan, so it is set aside.
    auto data = study_table({{"A", 0.1, 0.04}, {"tiny", 0.3, 1e-310}, {"B", 0.5, 0.04}});
    const SimpleMetaAnalysisResult r = simple_meta_analysis(*data, testing::options_for(*data, SIMPLE_MA));
    EXPECT_EQ(r.invalid_studies, (std::vector<std::string>{"tiny"}));
    ASSERT_TRUE(r.values);
    EXPECT_NEAR(r.values->mean_data.mean, 0.3, 1e-14);  // hand-derived: equal weights, (0.1 + 0.5) / 2
}

TEST(AnalysisBasic, random_effects_two_studies_by_hand) {
    // hand-derived: w = 10, 2.5: fixed mean .2, Q = .4 + 1.6 = 2, τ² = 1 / (12.5 - 106.25/12.5) = .25;
    // w* = 1/.35, 1/.65: mean .35, var .2275, Q* = .35 + .65 = 1; random-weight median 0
    auto data = study_table({{"x", 0.0, 0.1}, {"y", 1.0, 0.4}});
    MetaAnalysisOptions o = testing::options_for(*data, SIMPLE_MA);
    // With this flag the mean, its variance and Q are all recomputed with the weights 1 / (v +
    // τ²), which is why qt is expected to be 1 although the fixed-effects Q that yields τ² is 2.
    o.random_effects = true;
    const SimpleMetaAnalysisResult r =
        simple_meta_analysis(*data, o, {0.05, IntervalDistribution::normal, nullptr, std::nullopt});
    ASSERT_TRUE(r.values);
    EXPECT_NEAR(r.values->pooled_var, 0.25, 1e-14);
    EXPECT_NEAR(r.values->mean_data.mean, 0.35, 1e-14);
    EXPECT_NEAR(r.values->mean_data.variance, 0.2275, 1e-14);
    EXPECT_NEAR(r.values->qt, 1.0, 1e-13);
    EXPECT_NEAR(r.values->p, 0.317311, 1e-6);  // upper tail of chi-square(1) at 1
    // Study x holds 2.857 of the total weight 4.396, about 65 %, so the weighted median falls on
    // its effect. That effect is exactly 0, hence the exact comparison.
    EXPECT_EQ(*r.values->mean_data.median, 0.0);
    // The second argument sets the report's decimals, so the estimate reads 0.25 and not 0.2500;
    // the newline in the pattern rules out further digits.
    EXPECT_NE(report_text(r, 2).find("Estimate of pooled variance: 0.25\n"), std::string::npos);
}

// Identical effects give Q = 0 against 2 df, so the moment estimate would be negative, about -2 /
// 10.9 = -.18. It has to be cut off at exactly 0, which makes the random-effects weights equal to
// the fixed ones.
TEST(AnalysisBasic, random_effects_on_homogeneous_data_equals_fixed) {
    auto data = study_table({{"a", 0.4, 0.1}, {"b", 0.4, 0.2}, {"c", 0.4, 0.3}});
    MetaAnalysisOptions o = testing::options_for(*data, SIMPLE_MA);
    o.random_effects = true;
    const SimpleMetaAnalysisResult r = simple_meta_analysis(*data, o);
    EXPECT_EQ(r.values->pooled_var, 0.0);
    EXPECT_NEAR(r.values->mean_data.mean, 0.4, 1e-15);
    EXPECT_NE(report_text(r).find("Estimate of pooled variance: 0.0000"), std::string::npos);
}

TEST(AnalysisBasic, forest_data_orders_leave_a_gap_after_the_mean) {
    auto data =
        study_table({{"s1", 0.1, 0.04}, {"s2", 0.2, 0.04}, {"s3", 0.3, 0.04}, {"s4", 0.4, 0.04}, {"s5", 0.5, 0.04}});
    MetaAnalysisOptions o = testing::options_for(*data, SIMPLE_MA);
    const SimpleMetaAnalysisResult r =
        simple_meta_analysis(*data, o, {0.05, IntervalDistribution::student_t, nullptr, std::nullopt});
    std::vector<int> orders;
    for (const auto& m : r.forest_data) orders.push_back(m.order);
    // The mean takes order 0 and the studies start at 2, so order 1 stays free as the gap. The
    // vector itself has no gap: index 4 is the fourth study, with order 5.
    EXPECT_EQ(orders, (std::vector<int>{0, 2, 3, 4, 5, 6}));
    EXPECT_EQ(r.forest_data[0].name, "Mean");
    const mean_data_tuple& s4 = r.forest_data[4];
    EXPECT_EQ(s4.name, "s4");
    // A study row is a single effect, not a mean over studies, so it carries a count of 0 and no
    // median.
    EXPECT_EQ(s4.n, 0);
    EXPECT_FALSE(s4.median);
    // study rows keep the normal interval even when means use Student's t: .4 -/+ 1.96 * .2
    EXPECT_NEAR(s4.lower_ci, 0.4 - 1.959964 * 0.2, 1e-6);
    EXPECT_NEAR(s4.upper_ci, 0.4 + 1.959964 * 0.2, 1e-6);
}

// The journal layout's squares and weight column carry the weights of the analysis's model:
// under random effects 1 / (v + tau^2), not the studies' own inverse variances.
TEST(AnalysisBasic, journal_forest_weights_are_the_random_effects_weights) {
    // Variances differ on purpose. Inverse variances alone are 25, 25, 12.5 and 50, or 22.2, 22.2,
    // 11.1 and 44.4 %, far enough from the random-effects percentages that the two weightings
    // cannot be confused.
    auto data = study_table({{"a", 0.1, 0.04}, {"b", 0.5, 0.04}, {"c", 0.9, 0.08}, {"d", 0.3, 0.02}});
    MetaAnalysisOptions o = testing::options_for(*data, SIMPLE_MA);
    o.random_effects = true;
    // The chart is built during the analysis, and only on request; the style is then applied to
    // the finished chart, so the result cannot be const here.
    o.create_graph = true;
    SimpleMetaAnalysisResult r = simple_meta_analysis(*data, o);
    ASSERT_TRUE(r.chart);
    ASSERT_TRUE(set_forest_style(*r.chart, {ForestLayout::journal, 4, true}));
    std::vector<std::string> weights, estimates;
    // Chart elements are found by name, because the list holds several kinds through a base
    // pointer. The casts rely on the elements with these two names being LabelData.
    for (const auto& e : r.chart->data) {
        if (e->name == "Weights") weights = static_cast<const LabelData&>(*e).labels;
        if (e->name == "Estimates") estimates = static_cast<const LabelData&>(*e).labels;
    }
    // tests/data/reference/forest_weights.R: weights 24.974, 24.974, 16.549,
    // 33.502 %; the mean 0.39930 [0.12474, 0.67385]
    EXPECT_EQ(weights, (std::vector<std::string>{"Weight", "25.0%", "25.0%", "16.5%", "33.5%", "100%"}));
    ASSERT_EQ(estimates.size(), 6u);
    EXPECT_EQ(estimates.back(), "0.3993 [0.1247, 0.6738]");
    const std::string caption = r.chart->caption_text();
    EXPECT_NE(caption.find("with areas proportional to the study's weight in the analysis"), std::string::npos)
        << caption;
}

// A zero variance makes "bad" invalid and leaves a single study. The run must then end with a
// message and no values, and the report must still name the rejected study before it says why
// nothing was computed.
TEST(AnalysisBasic, one_valid_study_reports_fewer_than_two) {
    auto data = study_table({{"ok", 0.3, 0.1}, {"bad", 0.2, 0.0}});
    const SimpleMetaAnalysisResult r = simple_meta_analysis(*data, testing::options_for(*data, SIMPLE_MA));
    EXPECT_FALSE(r.values);
    EXPECT_TRUE(r.citations.empty());
    EXPECT_FALSE(r.chart);
    EXPECT_EQ(r.messages, (std::vector<AnalysisMessage>{AnalysisMessage::too_few_studies}));
    const std::vector<OutputBlock> blocks = blocks_of(r);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0], (OutputBlock{"Studies with invalid data: bad"}));
    EXPECT_EQ(blocks[1], (OutputBlock{"Fewer than two studies were valid for analysis"}));
}

TEST(AnalysisBasic, bootstrap_with_seed_repeats_and_failsafe_sections_follow) {
    auto data = three_studies();
    MetaAnalysisOptions o = testing::options_for(*data, SIMPLE_MA);
    o.bootstrap_mean = 999;
    o.orwin_failsafe = 0.2;
    // The last member is the seed. Both runs below take the same one, so their resampled limits
    // must agree to the last bit and are compared without a tolerance.
    const AnalysisRun run{0.05, IntervalDistribution::normal, nullptr, 11};
    const SimpleMetaAnalysisResult a = simple_meta_analysis(*data, o, run);
    const SimpleMetaAnalysisResult b = simple_meta_analysis(*data, o, run);
    // The limits are optional, so their presence is asserted before they are dereferenced.
    ASSERT_TRUE(a.values->mean_data.lower_bs_ci);
    EXPECT_EQ(*a.values->mean_data.lower_bs_ci, *b.values->mean_data.lower_bs_ci);
    EXPECT_EQ(*a.values->mean_data.upper_bias_ci, *b.values->mean_data.upper_bias_ci);
    // hand-derived: Orwin 3 (.5 - .2) / .2 = 4.5
    EXPECT_FALSE(a.failsafe.dovrin);
    EXPECT_FALSE(a.failsafe.rosenthal);
    ASSERT_TRUE(a.failsafe.orwin && a.failsafe.orwin->n);
    EXPECT_DOUBLE_EQ(*a.failsafe.orwin->n, 4.5);
    EXPECT_EQ(blocks_of(a).back(), (OutputBlock{"Fail-safe n = 4.5000"}));
    EXPECT_EQ(a.citations.back(), "Orwin_1983");
}

TEST(AnalysisDispatch, report_opens_with_heading_and_choices_and_ends_with_references) {
    auto data = three_studies();
    MetaAnalysisOptions o = testing::options_for(*data, SIMPLE_MA);
    const MetaAnalysisResult r = do_meta_analysis(*data, o, {});
    const std::vector<OutputBlock> blocks = blocks_of(r);
    // Blocks are checked by position because the order is part of the report's layout: heading,
    // structure, further choices, then the results and the references.
    EXPECT_EQ(blocks[0], (OutputBlock{"<h2>Analysis</h2>"}));
    EXPECT_EQ(blocks[1][0], "Structure: None");
    EXPECT_EQ(blocks[3][0], "\u2192 Standard confidence intervals around means based on Normal distribution");
    EXPECT_NE(joined(blocks).find("<h4>References</h4>"), std::string::npos);
    // Typed access succeeds only for the result type that the chosen structure produced; the
    // cumulative test below checks the refusal for another type.
    ASSERT_TRUE(r.get<SimpleMetaAnalysisResult>());
    EXPECT_TRUE(r.get<SimpleMetaAnalysisResult>()->values);
}

TEST(AnalysisDispatch, cumulative_cites_only_chalmers_and_a_run_without_structure_runs_nothing) {
    auto data = three_studies();
    MetaAnalysisOptions o = testing::options_for(*data, CUMULATIVE_MA);
    // Only the usable rows get a value in column 2; the filtered and invalid ones are left
    // without.
    for (int i : {0, 2, 5}) data->add_value(i, 2, static_cast<long long>(i));
    const MetaAnalysisResult r = do_meta_analysis(*data, o, {});
    EXPECT_EQ(r.citations, (std::vector<std::string>{"Chalmers_1991"}));
    EXPECT_TRUE(r.get<CumulativeMetaAnalysisResult>());
    EXPECT_FALSE(r.get<SimpleMetaAnalysisResult>());

    // A record without a structure runs nothing: the heading and the references only.
    MetaAnalysisOptions g = testing::options_for(*data, PHYLOGENETIC_MA);
    // The structure is optional, and clearing it must win over the phylogenetic choices already
    // filled in.
    g.structure.reset();
    const MetaAnalysisResult none = do_meta_analysis(*data, g, {});
    EXPECT_FALSE(none.output());
    EXPECT_FALSE(none.chart());
    EXPECT_EQ(blocks_of(none).size(), 2u);
}

TEST(AnalysisBasic, overflowed_q_is_reported_undefined_never_zero) {
    // (1e200)² overflows: Q is inf, so the pooled variance and I² have no value. They used to
    // print as 0 (0 to 0) with no word of why.
    auto data = study_table({{"a", 1e200, 1.0}, {"b", -1e200, 1.0}, {"c", 5e199, 1.0}});
    // Both models are run, since the undefined τ² enters the weights only under random effects
    // while Q and I² are reported under either.
    for (const bool random : {false, true}) {
        MetaAnalysisOptions o = testing::options_for(*data, SIMPLE_MA);
        o.random_effects = random;
        const SimpleMetaAnalysisResult r = simple_meta_analysis(*data, o);
        ASSERT_TRUE(r.values);
        EXPECT_TRUE(r.has(AnalysisMessage::heterogeneity_undefined)) << random;
        // NaN compares unequal to everything, so this form accepts an undefined value and rejects
        // only a zero that would pass for homogeneity.
        EXPECT_FALSE(r.values->pooled_var == 0.0) << random;
        EXPECT_TRUE(std::isnan(r.i2->i2) && std::isnan(r.i2->i2_lower) && std::isnan(r.i2->i2_upper)) << random;
        // Nor is Q "inf" with a chi-square probability of 0.
        EXPECT_TRUE(std::isnan(r.heterogeneity->q) && std::isnan(r.heterogeneity->p_chi)) << random;
        const std::string report = report_text(r);
        // This searches the entire report, so the wording of the undefined-heterogeneity message
        // must not contain the letters "inf" either.
        EXPECT_EQ(report.find("inf"), std::string::npos) << report;
        EXPECT_NE(report.find(message_text(AnalysisMessage::heterogeneity_undefined, r.interval)), std::string::npos);
        EXPECT_EQ(report.find("0.0000 to 0.0000"), std::string::npos) << report;
    }
}

TEST(AnalysisDispatch, json_carries_numbers_not_report_text) {
    // A randomization p of 3 in 999 replicates is 0.003 in the JSON whatever the report's decimals,
    // and Dovrin's numbers are named, not told apart by their position in the report.
    MetaAnalysisResult r;
    // Nothing is computed in this test: the fields are set directly, which allows combinations
    // chosen for the writer rather than ones that a real run would produce.
    r.choices.structure = SIMPLE_MA;
    SimpleMetaAnalysisResult basic;
    basic.n = 3;
    basic.heterogeneity = heterogeneity_test_tuple{"Total", 8.0, 2, 0.0183, RandomizationP{3, 999}};
    // Just the middle of the three optional results is set. In the JSON the other two must appear
    // as null under their own keys, not be left out.
    basic.failsafe.dovrin = DovrinFailsafe{0.05, true, true, std::nullopt, 12.5, std::nullopt};
    basic.messages = {AnalysisMessage::jackknife_single_study};
    basic.interval = IntervalDistribution::student_t;
    // The holder takes the result over by move, so basic must not be read after this line.
    r.analysis = AnalysisResultHolder::hold(std::move(basic));
    JsonWriter json;
    to_json(json, r);
    const std::string text = json.str();
    EXPECT_NE(text.find("\"structure\": \"basic\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"p_rand\": 0.003"), std::string::npos) << text;
    EXPECT_NE(text.find("\"dovrin\": {\"normal\": null, \"t_one_study\": 12.5, \"t_n_studies\": null}"),
              std::string::npos)
        << text;
    // The message text depends on the interval distribution, so the expected text is built with
    // the same student_t that was stored in the result.
    EXPECT_NE(text.find(message_text(AnalysisMessage::jackknife_single_study, IntervalDistribution::student_t)),
              std::string::npos);
}

}  // namespace
}  // namespace vantric
