// Linear meta-regression and the general linear model: fits, effect coding, the structure checks,
// a singular design and the randomization test. Expected numbers are derived by hand (each case
// says how) or with metafor (tests/data/reference/reference.R).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis_test_data.h"
#include "core/analysis/glm.h"
#include "core/analysis/glm_fit.h"
#include "core/analysis/grouped.h"
#include "core/analysis/model_report.h"
#include "core/analysis/regression.h"
#include "core/charts/meta_regression_chart.h"
#include "core/stats/distributions.h"

namespace vantric {
namespace {

using testing::joined;

struct Predictor {
    std::string label;
    std::vector<CellContent> cells;
};

// Columns "e", "v", then one column per predictor; rows "s1", "s2", ...
std::unique_ptr<VantricData> model_table(const std::vector<double>& e, const std::vector<double>& v,
                                         const std::vector<Predictor>& predictors) {
    auto data = std::make_unique<VantricData>();
    data->add_col("e");
    data->add_col("v");
    for (const Predictor& p : predictors) data->add_col(p.label);
    for (std::size_t i = 0; i < e.size(); ++i) {
        const int r = data->add_row("s" + std::to_string(i + 1))->position();
        data->add_value(r, 0, e[i]);
        data->add_value(r, 1, v[i]);
        for (std::size_t k = 0; k < predictors.size(); ++k)
            data->add_value(r, static_cast<int>(k) + 2, predictors[k].cells[i]);
    }
    return data;
}

MetaAnalysisOptions regression_options(const VantricData& data, bool random_effects = false) {
    MetaAnalysisOptions o;
    o.structure = REGRESSION_MA;
    o.effect_data = data.col(0);
    o.effect_vars = data.col(1);
    o.independent_variable = data.col(2);
    o.random_effects = random_effects;
    return o;
}

// Columns from position 2 on: `continuous` of them first, the rest categorical.
MetaAnalysisOptions glm_options(const VantricData& data, int continuous, bool random_effects = false) {
    MetaAnalysisOptions o;
    o.structure = COMPLEX_MA;
    o.effect_data = data.col(0);
    o.effect_vars = data.col(1);
    for (int c = 2; c < data.ncols(); ++c)
        (c - 2 < continuous ? o.continuous_vars : o.categorical_vars).push_back(data.col(c));
    o.random_effects = random_effects;
    return o;
}

// The worked example: effects 0.2, 0.4, 0.9, 1.1, variances 0.1, 0.05, 0.05, 0.1, x = 1..4.
// By hand: w = 10, 20, 20, 10; sum w = 60, sum wx = 150, sum wx² = 430, sum we = 39,
// sum wxe = 116, so b1 = (116 - 150 * 39 / 60) / (430 - 150² / 60) = 18.5 / 55,
// b0 = (39 - 150 b1) / 60, Var(b1) = 1 / 55, Var(b0) = 1 / (60 - 150² / 430), Q_T = 6.55
// (mean 0.65), Q_M = b1² * 55 = 18.5² / 55.
const std::vector<double> WORKED_E{0.2, 0.4, 0.9, 1.1};
const std::vector<double> WORKED_V{0.1, 0.05, 0.05, 0.1};

TEST(Regression, worked_example_matches_hand_values) {
    auto data = model_table(WORKED_E, WORKED_V, {{"x", {1LL, 2LL, 3LL, 4LL}}});
    const RegressionMetaAnalysisResult r = regression_meta_analysis(*data, regression_options(*data));
    ASSERT_TRUE(r.values.global_values && r.values.model_het_values && r.values.error_het_values);
    ASSERT_EQ(r.values.predictors.size(), 2u);
    const double b1 = 18.5 / 55.0;
    const double b0 = (39.0 - 150.0 * b1) / 60.0;
    EXPECT_EQ(r.values.predictors[0].predictor, "Intercept");
    EXPECT_NEAR(r.values.predictors[0].value, b0, 1e-12);  // -0.1909
    EXPECT_NEAR(r.values.predictors[0].se, std::sqrt(1.0 / (60.0 - 22500.0 / 430.0)), 1e-12);
    EXPECT_EQ(r.values.predictors[1].predictor, "Slope");
    EXPECT_NEAR(r.values.predictors[1].value, b1, 1e-12);  // 0.336
    EXPECT_NEAR(r.values.predictors[1].se, std::sqrt(1.0 / 55.0), 1e-12);
    EXPECT_NEAR(r.values.predictors[1].p_norm, 2.0 * (1.0 - normal_cdf(b1 * std::sqrt(55.0))), 1e-12);
    const double qm = 18.5 * 18.5 / 55.0;  // 6.2227
    EXPECT_NEAR(r.values.model_het_values->q, qm, 1e-12);
    EXPECT_EQ(r.values.model_het_values->df, 1);
    EXPECT_NEAR(r.values.error_het_values->q, 6.55 - qm, 1e-12);  // 0.327
    EXPECT_EQ(r.values.error_het_values->df, 2);
    EXPECT_NEAR(r.values.global_values->qt, 6.55, 1e-12);
    EXPECT_EQ(r.values.global_values->df, 3);
    EXPECT_NEAR(r.values.global_values->mean_data.mean, 0.65, 1e-12);
    // (Q_E - 2) / 31.52 is negative: truncated at 0, so random effects change nothing.
    EXPECT_EQ(r.values.global_values->pooled_var, 0.0);
    const RegressionMetaAnalysisResult re = regression_meta_analysis(*data, regression_options(*data, true));
    EXPECT_NEAR(re.values.predictors[1].value, b1, 1e-12);

    const std::string text = testing::report_text(r);
    const auto at = [&](const std::string& s) { return text.find(s); };
    ASSERT_NE(at("<h3>Regression Results</h3>"), std::string::npos);
    EXPECT_LT(at("4 studies will be included"), at("<h3>Regression Results</h3>"));
    EXPECT_LT(at("<h3>Regression Results</h3>"), at("<h4>Predictors</h4>"));
    EXPECT_LT(at("<h4>Predictors</h4>"), at("Model "));
    EXPECT_LT(at("Model "), at("Error "));
    EXPECT_LT(at("Error "), at("<h3>Global Results</h3>"));
    EXPECT_NE(at(" 6.2227 "), std::string::npos);
    EXPECT_NE(at("-0.1909"), std::string::npos);
}

TEST(Regression, effects_on_a_line_leave_no_error_heterogeneity) {
    // e = 0.1 + 0.2 x exactly: Q_E = 0, tau² = 0, the fixed and random fits coincide.
    auto data = model_table({0.3, 0.5, 0.7, 0.9}, {0.1, 0.05, 0.2, 0.1}, {{"x", {1LL, 2LL, 3LL, 4LL}}});
    for (const bool random : {false, true}) {
        const RegressionMetaAnalysisResult r = regression_meta_analysis(*data, regression_options(*data, random));
        ASSERT_TRUE(r.values.error_het_values);
        EXPECT_NEAR(r.values.error_het_values->q, 0.0, 1e-12);
        EXPECT_GE(r.values.error_het_values->q, 0.0);
        EXPECT_EQ(r.values.global_values->pooled_var, 0.0);
        EXPECT_NEAR(r.values.predictors[1].value, 0.2, 1e-12);
        EXPECT_NEAR(r.values.predictors[0].value, 0.1, 1e-12);
    }
}

TEST(Regression, predictor_without_spread_reports_only_the_global_results) {
    auto data = model_table(WORKED_E, WORKED_V, {{"x", {5LL, 5LL, 5LL, 5LL}}});
    MetaAnalysisOptions o = regression_options(*data);
    o.create_graph = true;
    o.randomize_model = 99;
    const RegressionMetaAnalysisResult r = regression_meta_analysis(*data, o);
    EXPECT_FALSE(r.slope_defined);
    EXPECT_TRUE(r.has(AnalysisMessage::regression_no_spread));
    EXPECT_TRUE(r.values.predictors.empty());
    EXPECT_FALSE(r.values.model_het_values);
    // The model is the mean alone: DerSimonian and Laird, (6.55 - 3) / (60 - 1000 / 60).
    ASSERT_TRUE(r.values.global_values);
    EXPECT_NEAR(r.values.global_values->pooled_var, 3.55 / (60.0 - 1000.0 / 60.0), 1e-12);
    const std::string text = testing::report_text(r);
    EXPECT_NE(text.find("same value of the predictor"), std::string::npos);
    EXPECT_EQ(text.find("Regression Results"), std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos);
    ASSERT_TRUE(r.chart);
    EXPECT_EQ(r.chart->data.size(), 1u);  // the points, no line
}

TEST(Regression, invalid_predictor_and_small_samples) {
    // A text predictor makes its study invalid; the rest are analysed.
    auto data = model_table(WORKED_E, WORKED_V, {{"x", {1LL, std::string("n/a"), 3LL, 4LL}}});
    const RegressionMetaAnalysisResult r = regression_meta_analysis(*data, regression_options(*data));
    EXPECT_EQ(r.invalid_studies, std::vector<std::string>{"s2"});
    EXPECT_EQ(r.n, 3);

    // Two studies: the line passes through both, Q_E = 0 on 0 degrees of freedom, p = 1.
    auto two = model_table({0.2, 0.6}, {0.1, 0.2}, {{"x", {1LL, 3LL}}});
    const RegressionMetaAnalysisResult r2 = regression_meta_analysis(*two, regression_options(*two, true));
    ASSERT_TRUE(r2.values.error_het_values);
    EXPECT_EQ(r2.values.error_het_values->df, 0);
    EXPECT_EQ(r2.values.error_het_values->p_chi, 1.0);
    EXPECT_NEAR(r2.values.predictors[1].value, 0.2, 1e-12);
    EXPECT_EQ(r2.values.global_values->pooled_var, 0.0);

    auto one = model_table({0.2}, {0.1}, {{"x", {1LL}}});
    const RegressionMetaAnalysisResult r1 = regression_meta_analysis(*one, regression_options(*one));
    EXPECT_TRUE(r1.has(AnalysisMessage::too_few_studies));
    EXPECT_FALSE(r1.values.global_values);
    EXPECT_TRUE(r1.citations.empty());
}

TEST(Regression, chart_draws_the_fit_across_the_predictor_range_with_its_caption) {
    auto data = model_table(WORKED_E, WORKED_V, {{"x", {1LL, 2LL, 3LL, 4LL}}});
    MetaAnalysisOptions o = regression_options(*data);
    o.create_graph = true;
    const RegressionMetaAnalysisResult r = regression_meta_analysis(*data, o);
    ASSERT_TRUE(r.chart);
    const auto* line = dynamic_cast<const LineData*>(r.chart->data.at(1).get());
    ASSERT_TRUE(line);
    const double b1 = 18.5 / 55.0;
    const double b0 = (39.0 - 150.0 * b1) / 60.0;
    EXPECT_EQ(line->x_values.values, (std::vector<double>{1.0, 4.0}));
    EXPECT_NEAR(line->y_values[0], b0 + b1, 1e-12);
    EXPECT_NEAR(line->y_values[1], b0 + 4.0 * b1, 1e-12);
    EXPECT_EQ(r.chart->x_label, "x");
    EXPECT_EQ(r.chart->y_label, "e");
    const std::string caption = r.chart->caption_text();
    EXPECT_EQ(caption.rfind("Plot of e vs. x, with a fixed effects meta-analytic linear regression following the "
                            "methods of Hedges and Olkin (1985) and Greenland (1987).<h4>References</h4>",
                            0),
              0u)
        << caption;

    o.random_effects = true;
    const std::string re = regression_meta_analysis(*data, o).chart->caption_text();
    EXPECT_NE(re.find("random effects meta-analytic linear regression following the methods of Hedges and Olkin "
                      "(1985), Greenland (1987), and Dovrin <em>et al.</em> (2000)."),
              std::string::npos)
        << re;
}

TEST(Glm, effect_coding_sorts_levels_as_text_and_labels_the_columns) {
    const GlmDesign d = glm_design({{1.0, 2.0, 3.0, 4.0, 5.0, 6.0}}, {"x"},
                                   {{"b", "a", "c", "a", "c", "b"}, {"y", "x", "x", "y", "y", "x"}}, {"g", "h"}, 6);
    EXPECT_EQ(d.labels, (std::vector<std::string>{"intercept", "x", "g_1", "g_2", "h"}));
    Eigen::MatrixXd expected(6, 5);
    // level a is g's reference (-1 in both columns); b is g_1, c is g_2; h: x is -1, y is +1.
    expected << 1, 1, 1, 0, 1,  //
        1, 2, -1, -1, -1,       //
        1, 3, 0, 1, -1,         //
        1, 4, -1, -1, 1,        //
        1, 5, 0, 1, 1,          //
        1, 6, 1, 0, -1;
    EXPECT_EQ(d.x, expected);
    EXPECT_EQ(glm_design({}, {}, {}, {}, 3).labels, std::vector<std::string>{"mean"});
}

// Groups A (e .1, .3; v .1, .1) and B (e .6, .8; v .05, .2). By hand: group means 0.2 (weight 20)
// and 0.64 (weight 25), overall 4/9, so Q_between = 20 (0.2 - 4/9)² + 25 (0.64 - 4/9)² = 2.151111
// and Q_within = 0.2 + 0.16 = 0.36; metafor: rma(yi, vi, mods = ~factor(g), method = "FE") gives
// QM 2.151111111111106 and QE 0.36. Effect coding: intercept (0.2 + 0.64) / 2 = 0.42, slope
// (0.64 - 0.2) / 2 = 0.22 with variance (1/20 + 1/25) / 4 = 0.0225.
const std::vector<double> GROUP_E{0.1, 0.3, 0.6, 0.8};
const std::vector<double> GROUP_V{0.1, 0.1, 0.05, 0.2};

TEST(Glm, two_level_factor_gives_the_grouped_between_groups_q) {
    auto data = model_table(GROUP_E, GROUP_V,
                            {{"g", {std::string("A"), std::string("A"), std::string("B"), std::string("B")}}});
    const ComplexMetaAnalysisResult r = complex_meta_analysis(*data, glm_options(*data, 0));
    ASSERT_EQ(r.failure, ModelFailure::none);
    ASSERT_TRUE(r.values.model_het_values && r.values.error_het_values && r.total);
    EXPECT_NEAR(r.values.model_het_values->q, 484.0 / 225.0, 1e-12);
    EXPECT_EQ(r.values.model_het_values->df, 1);
    EXPECT_NEAR(r.values.error_het_values->q, 0.36, 1e-12);
    EXPECT_EQ(r.values.error_het_values->df, 2);
    EXPECT_NEAR(r.total->q, 484.0 / 225.0 + 0.36, 1e-12);
    ASSERT_EQ(r.values.predictors.size(), 2u);
    EXPECT_EQ(r.values.predictors[0].predictor, "β0 (intercept)");
    EXPECT_EQ(r.values.predictors[1].predictor, "β1 (g)");
    EXPECT_NEAR(r.values.predictors[0].value, 0.42, 1e-12);
    EXPECT_NEAR(r.values.predictors[1].value, 0.22, 1e-12);
    EXPECT_NEAR(r.values.predictors[1].se, 0.15, 1e-12);
    // The global mean is the weighted mean of all studies, not the model's intercept.
    EXPECT_NEAR(r.values.global_values->mean_data.mean, 4.0 / 9.0, 1e-12);
}

TEST(Glm, model_without_predictors_has_no_heterogeneity_table) {
    auto data = model_table(GROUP_E, GROUP_V, {});
    MetaAnalysisOptions o = glm_options(*data, 0);
    o.randomize_model = 99;
    const ComplexMetaAnalysisResult r = complex_meta_analysis(*data, o);
    ASSERT_EQ(r.values.predictors.size(), 1u);
    EXPECT_EQ(r.values.predictors[0].predictor, "β0 (mean)");
    EXPECT_NEAR(r.values.predictors[0].value, 4.0 / 9.0, 1e-12);
    EXPECT_FALSE(r.values.model_het_values);
    const std::string text = testing::report_text(r);
    EXPECT_NE(text.find("<h3>Model Results</h3>"), std::string::npos);
    // Only the global section's heterogeneity heading: no model table.
    const std::size_t first = text.find("<h4>Heterogeneity</h4>");
    EXPECT_GT(first, text.find("<h3>Global Results</h3>"));
    EXPECT_EQ(text.find("<h4>Heterogeneity</h4>", first + 1), std::string::npos);
}

const std::string AE_SINGULAR =
    "The design matrix was singular and could not be inverted. This is most likely caused by two or more "
    "categorical variables lacking independence, for example if two data columns have identical values or "
    "perfectly reversed values.";

TEST(Glm, identical_categorical_columns_stop_with_the_singular_block_after_the_study_count) {
    const Predictor g{"g", {std::string("A"), std::string("A"), std::string("B"), std::string("B")}};
    const Predictor g2{"g2", g.cells};
    auto data = model_table(GROUP_E, GROUP_V, {g, g2});
    for (const bool random : {false, true}) {
        const MetaAnalysisResult run = do_meta_analysis(*data, glm_options(*data, 0, random));
        const auto& r = *run.get<ComplexMetaAnalysisResult>();
        EXPECT_EQ(r.failure, ModelFailure::singular);
        EXPECT_EQ(message_texts(r), std::vector<std::string>{AE_SINGULAR});  // what the JSON lists
        const std::vector<OutputBlock> blocks = report(run, ReportSettings{4});
        std::size_t count = 0;
        while (count < blocks.size() && blocks[count] != OutputBlock{"4 studies will be included in this analysis"})
            ++count;
        ASSERT_LT(count + 1, blocks.size());
        EXPECT_EQ(blocks[count + 1], (OutputBlock{"<strong>Analysis Error Encountered</strong>", AE_SINGULAR}));
        EXPECT_EQ(blocks.back().size(), 1u);  // the reference list still closes the report
        EXPECT_NE(joined(blocks).find("<h4>References</h4>"), std::string::npos);
    }
}

TEST(Glm, structure_checks_name_the_first_failure) {
    using S = std::string;
    struct Case {
        const char* name;
        std::vector<double> e;
        std::vector<CellContent> levels;
        std::string message;
    };
    const std::vector<Case> cases{
        {"one_level",
         {0.1, 0.2, 0.3},
         {S("a"), S("a"), S("a")},
         "Fewer than two valid groups were identified in column g"},
        // "1" < "10" < "2" as text: "10" is the first level with a single study.
        {"text_order",
         {0.1, 0.2, 0.3, 0.4, 0.5},
         {S("1"), S("1"), S("10"), S("2"), S("2")},
         "Fewer than two valid studies were identified for group 10 of column g."},
        {"numbers_as_levels",
         {0.1, 0.2, 0.3, 0.4},
         {2LL, 2LL, 10LL, 1LL},
         "Fewer than two valid studies were identified for group 1 of column g."},
        {"one_study", {0.1}, {S("a")}, "Fewer than two studies were valid for analysis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = model_table(c.e, std::vector<double>(c.e.size(), 0.1), {{"g", c.levels}});
        const ComplexMetaAnalysisResult r = complex_meta_analysis(*data, glm_options(*data, 0));
        EXPECT_FALSE(r.values.global_values);
        const std::vector<OutputBlock> blocks = testing::blocks_of(r);
        ASSERT_FALSE(blocks.empty());
        EXPECT_EQ(blocks.back(), OutputBlock{c.message});
        EXPECT_EQ(joined(blocks).find("will be included"), std::string::npos);
    }
}

TEST(Glm, replicate_statistic_refits_the_permuted_effects) {
    // Permuted effects .1, .8, .6, .3 with the weights kept by position: group means 0.45 and
    // 0.54, overall 0.5, so Q_between = 20 * 0.05² + 25 * 0.04² = 0.09 (by hand).
    Eigen::MatrixXd x(4, 2);
    x << 1, -1, 1, -1, 1, 1, 1, 1;
    const Eigen::VectorXd w = Eigen::Vector4d(10, 10, 20, 5);
    GlmModel model(x, w);
    ASSERT_EQ(model.status(), ModelFailure::none);
    const std::vector<double> permuted{0.1, 0.8, 0.6, 0.3};
    EXPECT_NEAR(model.model_q(permuted), 0.09, 1e-12);
    EXPECT_NEAR(model.model_q(GROUP_E), 484.0 / 225.0, 1e-12);
    // A full weight matrix that is diagonal gives the same fit.
    const Eigen::MatrixXd full = w.asDiagonal();
    const GlmFit f = calculate_glm(Eigen::Vector4d(0.1, 0.3, 0.6, 0.8), x, full);
    EXPECT_NEAR(f.qm, 484.0 / 225.0, 1e-12);
    EXPECT_NEAR(f.qe, 0.36, 1e-12);
    EXPECT_NEAR(f.c(1, 1), 0.0225, 1e-12);
}

TEST(Glm, randomization_p_is_the_share_of_arrangements_reaching_the_observed_q) {
    // Of the 24 arrangements of the four effects over the positions, 8 give a Q_between of at
    // least the observed 2.1511 (enumerated by hand, in Python), so p = (1 + ~999/3) / 1000;
    // four binomial standard deviations are 0.06.
    auto data = model_table(GROUP_E, GROUP_V,
                            {{"g", {std::string("A"), std::string("A"), std::string("B"), std::string("B")}}});
    MetaAnalysisOptions o = glm_options(*data, 0);
    o.randomize_model = 999;
    AnalysisRun run;
    run.seed = 7;
    const ComplexMetaAnalysisResult r = complex_meta_analysis(*data, o, run);
    ASSERT_TRUE(r.values.model_het_values && r.values.model_het_values->p_rand);
    EXPECT_NEAR(r.values.model_het_values->p_rand->p(), 1.0 / 3.0, 0.06);
    EXPECT_FALSE(r.values.error_het_values->p_rand);
    EXPECT_NE(testing::report_text(r).find("P(randomization)"), std::string::npos);
}

TEST(Regression, randomization_p_counts_arrangements_of_the_refitted_slope) {
    // Q_M = b1² / Var(b1) of the permuted effects. Effects 1, 2, 3, 4 on x = 1..4: only the arrangement itself and its
    // reverse reach the observed |b1|, 2 of 24, so p ~ (1 + 999/12) / 1000 (4 SD: 0.035).
    auto data = model_table({1.0, 2.0, 3.0, 4.0}, {0.1, 0.1, 0.1, 0.1}, {{"x", {1LL, 2LL, 3LL, 4LL}}});
    MetaAnalysisOptions o = regression_options(*data);
    o.randomize_model = 999;
    AnalysisRun run;
    run.seed = 11;
    const RegressionMetaAnalysisResult r = regression_meta_analysis(*data, o, run);
    ASSERT_TRUE(r.values.model_het_values && r.values.model_het_values->p_rand);
    EXPECT_NEAR(r.values.model_het_values->p_rand->p(), 1.0 / 12.0, 0.035);
}

TEST(Regression, randomization_refits_each_arrangement_as_the_glm_does) {
    // Unequal weights and a predictor far from zero: a replicate that kept the observed sum of
    // w·e would give slopes no refit has (on the vaccine trials it moved p from 1e-5 to 0.27).
    // One continuous predictor makes the GLM the same model, and with one seed both draw the
    // same arrangements, so the counts must agree exactly.
    auto data = model_table({0.1, 0.9, 0.4, 1.6, 1.2, 2.0, 1.1, 2.5}, {0.05, 0.4, 0.1, 0.02, 0.3, 0.08, 0.2, 0.06},
                            {{"x", {40LL, 42LL, 44LL, 46LL, 48LL, 50LL, 52LL, 54LL}}});
    AnalysisRun run;
    run.seed = 5;
    MetaAnalysisOptions reg = regression_options(*data);
    reg.randomize_model = 999;
    MetaAnalysisOptions glm = glm_options(*data, 1);
    glm.randomize_model = 999;
    const RegressionMetaAnalysisResult r = regression_meta_analysis(*data, reg, run);
    const ComplexMetaAnalysisResult g = complex_meta_analysis(*data, glm, run);
    ASSERT_TRUE(r.values.model_het_values && r.values.model_het_values->p_rand);
    ASSERT_TRUE(g.values.model_het_values && g.values.model_het_values->p_rand);
    EXPECT_NEAR(r.values.model_het_values->q, g.values.model_het_values->q, 1e-9);
    EXPECT_EQ(r.values.model_het_values->p_rand->count, g.values.model_het_values->p_rand->count);
    EXPECT_LT(r.values.model_het_values->p_rand->p(), 0.05);
}

TEST(Glm, grouped_randomization_permutes_as_the_glm_with_one_factor_does) {
    // One categorical factor: the GLM's Q_M is the grouped analysis's Q_between (fixed effects).
    // A replicate that kept the observed Q_T instead of the permuted one counts other
    // arrangements; with one seed both analyses draw the same ones, so the counts agree exactly.
    const std::vector<double> e{0.1, 0.9, 0.4, 1.6, 1.2, 2.0, 1.1, 2.5, 0.3};
    const std::vector<double> v{0.05, 0.4, 0.1, 0.02, 0.3, 0.08, 0.2, 0.06, 0.5};
    std::vector<CellContent> g;
    for (const char* level : {"a", "a", "a", "b", "b", "b", "c", "c", "c"}) g.push_back(std::string(level));
    auto data = model_table(e, v, {{"g", g}});
    AnalysisRun run;
    run.seed = 9;
    MetaAnalysisOptions glm = glm_options(*data, 0);
    glm.randomize_model = 999;
    MetaAnalysisOptions grouped;
    grouped.structure = GROUPED_MA;
    grouped.effect_data = data->col(0);
    grouped.effect_vars = data->col(1);
    grouped.groups = data->col(2);
    grouped.randomize_model = 999;
    const ComplexMetaAnalysisResult m = complex_meta_analysis(*data, glm, run);
    const GroupedMetaAnalysisResult r = grouped_meta_analysis(*data, grouped, run);
    ASSERT_TRUE(m.values.model_het_values && m.values.model_het_values->p_rand);
    ASSERT_TRUE(r.values && r.values->model_het_values.at(0).p_rand);
    EXPECT_NEAR(r.values->model_het_values[0].q, m.values.model_het_values->q, 1e-9);
    EXPECT_EQ(r.values->model_het_values[0].p_rand->count, m.values.model_het_values->p_rand->count);
}

}  // namespace
}  // namespace vantric
