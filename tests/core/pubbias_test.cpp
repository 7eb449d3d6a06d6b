// The publication-bias run: the report of choices, the funnel setup, Egger's regression, and the
// whole run's report and JSON.
#include <gtest/gtest.h>

#include <cmath>

#include "core/charts/chart_data.h"
#include "core/pubbias/pub_bias.h"
#include "core/pubbias/pub_bias_tests.h"
#include "pubbias_test_data.h"

namespace vantric {
namespace {

using testing::pub_bias_options;
using testing::pub_bias_reference;
using testing::pub_bias_table;
using testing::pub_bias_text;

// ---- report of choices

TEST(PubBiasChoices, EachTestReportsItsLinesAndKeys) {
    // The labels e, v and n that pub_bias_table gives its columns reappear in the expected lines,
    // such as "Effect Sizes: e".
    const auto data = pub_bias_table({0.1}, {0.1}, {10});
    struct Case {
        PubBiasTest test;
        std::vector<std::string> lines;
        std::vector<std::string> keys;
    };
    // The arrow marks the detail lines; the title line that opens a test's report has none.
    const std::string a = "\u2192 ";
    const std::vector<Case> cases{
        {TRIM_FILL,
         {"Trim and Fill Analysis", a + "Citations: Duval and Tweedie (2000a), Duval and Tweedie (2000b)",
          a + "Fixed Effects Model", a + "Effect Sizes: e", a + "Effect Size Variances: v",
          a + "Estimator of Missing Studies: L<sub>0</sub>",
          a + "Standard confidence intervals around means based on Normal distribution"},
         {"Duval_Tweedie_2000a", "Duval_Tweedie_2000b"}},
        {RANKCOR,
         {"Rank Correlation Analysis", a + "Citations: Begg (1994), Begg and Mazumdar (1994)",
          a + "Rank Correlation Method: Kendall's &tau;", a + "Citation: Kendall (1938)",
          a + "Randomization to test correlation: 999 iterations"},
         {"Begg_1994", "Begg_Mazumdar_1994", "Kendall_1938"}},
        {FUNNEL, {"Funnel Plot", a + "Citations: Light and Pillemer (1984)"}, {"Light_Pillemer_1984"}},
        {EGGER,
         {"Egger Regression", a + "Citations: Egger <em>et al.</em> (1997)", a + "Fixed Effects Model"},
         {"Egger_et_1997"}},
    };
    for (const Case& c : cases) {
        const ChoicesReport report = report_choices(pub_bias_options(*data, c.test));
        const std::string text = pub_bias_text(report.blocks);
        // pub_bias_text ends a line with a newline, so adding one to the sought text ties the
        // match to the end of a line: "Effect Sizes: e" would not be met by a longer column label.
        for (const std::string& line : c.lines) EXPECT_NE(text.find(line + "\n"), std::string::npos) << line;
        // Comparing whole vectors pins the order of the keys and rules out extras and duplicates.
        EXPECT_EQ(report.citations, c.keys);
    }
    // Options as constructed, with no test or columns filled in, must give an empty report.
    EXPECT_TRUE(report_choices(PubBiasOptions{}).blocks.empty());
}

TEST(PubBiasChoices, OptionsChangeTheirLines) {
    const auto data = pub_bias_table({0.1}, {0.1}, {10});
    PubBiasOptions rank = pub_bias_options(*data, RANKCOR);
    rank.cor_test = RankCorrelationMethod::spearman_rho;
    // A value other than the 999 expected above shows that the line follows the option; it must be
    // printed in full, without grouping or an exponent.
    rank.randomize_model = 100000;
    const ChoicesReport r = report_choices(rank);
    const std::string text = pub_bias_text(r.blocks);
    // The sought text spans a newline, so the citation has to come directly below the method it
    // belongs to.
    EXPECT_NE(text.find("Rank Correlation Method: Spearman's &rho;\n\u2192 Citation: Spearman (1904)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Randomization to test correlation: 100000 iterations"), std::string::npos);
    // The method's own key comes after the two Begg keys, in the place Kendall_1938 holds for tau.
    EXPECT_EQ(r.citations.back(), "Spearman_1904");
    ASSERT_EQ(r.blocks.size(), 3u);

    PubBiasOptions trim = pub_bias_options(*data, TRIM_FILL);
    trim.k_estimator = TrimFillEstimator::Q0;
    trim.random_effects = true;
    trim.norm_ci = false;
    const std::string t = pub_bias_text(report_choices(trim).blocks);
    EXPECT_NE(t.find("Q<sub>0</sub>"), std::string::npos);
    EXPECT_NE(t.find("Random Effects Model"), std::string::npos);
    EXPECT_NE(t.find("Student's t distribution"), std::string::npos);

    PubBiasOptions funnel = pub_bias_options(*data, FUNNEL);
    // pub_bias_options fills in just the effect and variance columns, so the sample size column
    // has to be attached by hand.
    funnel.sample_size = data->col(2);
    EXPECT_NE(pub_bias_text(report_choices(funnel).blocks).find("Sample Sizes: n"), std::string::npos);
}

// ---- funnel

TEST(FunnelSetup, OverlaysAddTheirCitations) {
    const auto data = pub_bias_table({0.1, 0.5, 0.3}, {0.1, 0.2, 0.05});
    PubBiasOptions o = pub_bias_options(*data, FUNNEL);
    o.funnel_y = FunnelAxis::precision;
    o.pseudo_ci = o.contour_ci = o.sunset_power = true;
    const PubBiasResult r = do_pub_bias(*data, o);
    const auto& funnel = *r.get<FunnelPlotResult>();
    // These are the keys of the three overlays alone. Light_Pillemer_1984 is not among them but
    // joins them in the whole run's citations, checked below.
    EXPECT_EQ(funnel.citations, (std::vector<std::string>{"Sterne_Egger_2001", "Peters_et_2008", "Kossmeier_et_2020"}));
    // hand-derived: weights 10, 5, 20 give (1 + 2.5 + 6) / 35
    EXPECT_NEAR(*funnel.mean, 9.5 / 35.0, 1e-15);
    ASSERT_TRUE(r.chart());
    const std::string text = pub_bias_text(report(r, {4}));
    // The search starts at the References heading, so an author cited higher up in the text cannot
    // satisfy it. If the heading is absent, the start is npos and the search fails as well.
    for (const char* author : {"Pillemer", "Sterne", "Peters", "Kossmeier"})
        EXPECT_NE(text.find(author, text.find("<h4>References</h4>")), std::string::npos) << author;
    EXPECT_NE(text.find("3 studies will be included in this analysis"), std::string::npos);
    // The keys are sorted in a copy because the order of the run's citations is left open here;
    // the comparison still catches a missing, extra or repeated key.
    std::vector<std::string> keys = r.citations;
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Kossmeier_et_2020", "Light_Pillemer_1984", "Peters_et_2008",
                                              "Sterne_Egger_2001"}));
}

TEST(FunnelSetup, SampleSizesAreReadOnlyForTheSampleSizeAxis) {
    // Three sizes for four studies: pub_bias_table leaves the fourth n cell empty, and the next
    // line puts text in it. That gives one size of zero (s2) and one that is not a number (s4).
    auto data = pub_bias_table({0.1, 0.5, 0.3, 0.2}, {0.1, 0.2, 0.05, 0.1}, {20, 0, 35});
    data->add_value(3, 2, std::string("many"));
    PubBiasOptions o = pub_bias_options(*data, FUNNEL);
    o.sample_size = data->col(2);
    o.funnel_y = FunnelAxis::sample_size;
    const FunnelPlotResult by_size = funnel_plot_setup(*data, o);
    EXPECT_EQ(by_size.invalid_studies, (std::vector<std::string>{"s2", "s4"}));
    ASSERT_TRUE(by_size.chart);
    // The sizes left are those of s1 and s3, still in row order. The ASSERT above has to come
    // first, since this line dereferences the chart.
    EXPECT_EQ(static_cast<const ScatterData&>(*by_size.chart->data[0]).y.values, (std::vector<double>{20, 35}));

    // With the column detached and another axis chosen, the bad sizes no longer matter: all four
    // studies have usable effects and variances and are counted.
    o.sample_size = nullptr;
    o.funnel_y = FunnelAxis::variance;
    const FunnelPlotResult by_variance = funnel_plot_setup(*data, o);
    EXPECT_TRUE(by_variance.invalid_studies.empty());
    EXPECT_EQ(by_variance.n, 4);
}

TEST(FunnelSetup, OneValidStudyDrawsNothing) {
    // The negative variance makes s2 invalid and leaves one study. Although that study has an
    // effect of its own, no mean is reported for it.
    const auto data = pub_bias_table({0.1, 0.5}, {0.1, -1.0});
    const FunnelPlotResult r = funnel_plot_setup(*data, pub_bias_options(*data, FUNNEL));
    EXPECT_FALSE(r.chart);
    EXPECT_FALSE(r.mean);
    EXPECT_EQ(r.invalid_studies, std::vector<std::string>{"s2"});
    EXPECT_NE(pub_bias_text(report(r, {4})).find("Fewer than two studies were valid for analysis"), std::string::npos);
}

// ---- Egger

EggerResult run_egger(const VantricData& data, bool random_effects, double alpha = 0.05, bool graph = false) {
    PubBiasOptions o = pub_bias_options(data, EGGER);
    o.random_effects = random_effects;
    o.create_graph = graph;
    AnalysisRun run;
    // The significance level travels in the run, not in the options; 0.01 here leads to the "99%
    // CI" heading checked below.
    run.alpha = alpha;
    return egger_regression(data, o, run);
}

TEST(EggerRegression, MatchesLeastSquaresInROnTheBcgTrials) {
    // tests/data/reference/pub_bias.R: lm() of e / se on 1 / se (random effects: se includes the
    // DerSimonian-Laird tau^2), with confint() and the coefficient table's p.
    const auto data = testing::bcg_table();
    for (const bool random_effects : {false, true}) {
        const EggerResult r = run_egger(*data, random_effects);
        const std::string model = random_effects ? "random" : "fixed";
        // The predictors are indexed below, so a wrong count must stop the test here. The
        // intercept comes first and the slope second.
        ASSERT_EQ(r.predictors.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const EggerPredictor& p = r.predictors[i];
            const std::string row = i == 0 ? "intercept" : "slope";
            SCOPED_TRACE(model + " " + row);
            EXPECT_EQ(p.predictor, i == 0 ? "Intercept" : "Slope");
            // The 13 trials less the two fitted coefficients leave 11 degrees of freedom.
            EXPECT_EQ(p.df, 11);
            // The lower-case row name is looked up in the CSV's "variant" column. A missing
            // reference row cannot pass unnoticed: the helper records a failure and returns NAN,
            // which EXPECT_NEAR rejects too.
            EXPECT_NEAR(p.value, pub_bias_reference("bcg", "egger", model, row, "value"), 1e-10);
            EXPECT_NEAR(p.se, pub_bias_reference("bcg", "egger", model, row, "se"), 1e-10);
            EXPECT_NEAR(p.p, pub_bias_reference("bcg", "egger", model, row, "p"), 1e-10);
            EXPECT_NEAR(p.lower_ci, pub_bias_reference("bcg", "egger", model, row, "lower_ci"), 1e-10);
            EXPECT_NEAR(p.upper_ci, pub_bias_reference("bcg", "egger", model, row, "upper_ci"), 1e-10);
        }
        EXPECT_EQ(r.citations, random_effects ? std::vector<std::string>{"Lin_Chu_2018"} : std::vector<std::string>{});
    }
}

TEST(EggerRegression, ThreeStudiesAreEnoughAndTwoAreNot) {
    // hand-derived: v = 1, 1/4, 1/9 give x = 1, 2, 3 and y = e x = 1, 2, 4: slope 1.5, intercept
    // -2/3, residuals 1/6, -1/3, 1/6, s^2 = 1/6 on 1 df, Var(slope) = 1/12, Var(intercept) = 7/18.
    const auto three = pub_bias_table({1.0, 1.0, 4.0 / 3.0}, {1.0, 0.25, 1.0 / 9.0});
    const EggerResult r = run_egger(*three, false, 0.01);
    ASSERT_EQ(r.predictors.size(), 2u);
    EXPECT_NEAR(r.predictors[0].value, -2.0 / 3.0, 1e-13);
    EXPECT_NEAR(r.predictors[0].se, std::sqrt(7.0 / 18.0), 1e-13);
    EXPECT_NEAR(r.predictors[1].value, 1.5, 1e-13);
    EXPECT_NEAR(r.predictors[1].se, std::sqrt(1.0 / 12.0), 1e-13);
    // 3 - 2 = 1 is the smallest number of degrees of freedom that still allows a residual
    // variance, and with it standard errors.
    EXPECT_EQ(r.predictors[0].df, 1);
    const std::string text = pub_bias_text(report(r, {4}));
    EXPECT_NE(text.find("99% CI"), std::string::npos) << text;
    EXPECT_NE(text.find("P(t)"), std::string::npos);

    // Two points fix a line exactly and leave 0 degrees of freedom, so there must be no
    // predictors, just the explaining line in the report.
    const auto two = pub_bias_table({1.0, 2.0}, {1.0, 0.5});
    const EggerResult few = run_egger(*two, false);
    EXPECT_TRUE(few.predictors.empty());
    EXPECT_NE(pub_bias_text(report(few, {4})).find("Fewer than three studies were valid for analysis"),
              std::string::npos);
}

TEST(EggerRegression, RandomEffectsWithoutExcessHeterogeneityEqualFixedButCite) {
    // hand-derived: Q = sum w (e - mean)^2 is far below its 3 df, so tau^2 = 0
    const auto data = pub_bias_table({0.1, 0.12, 0.15, 0.11}, {0.1, 0.2, 0.3, 0.4});
    const EggerResult fixed = run_egger(*data, false);
    const EggerResult random = run_egger(*data, true);
    ASSERT_EQ(random.predictors.size(), 2u);
    EXPECT_EQ(*random.pooled_var, 0.0);
    // Exact equality is intended: adding a tau^2 of exactly 0 leaves the variances, and so the
    // whole regression, unchanged.
    EXPECT_EQ(random.predictors[0].value, fixed.predictors[0].value);
    EXPECT_EQ(random.predictors[1].se, fixed.predictors[1].se);
    // The citation follows the chosen model, not the size of tau^2.
    EXPECT_EQ(random.citations, std::vector<std::string>{"Lin_Chu_2018"});
}

TEST(EggerRegression, EqualVariancesGiveOneLineAndNoTable) {
    // Equal variances give one and the same x = 1 / se for the three studies. The sum of squares
    // of x about its mean, by which the slope is divided, is then zero, and no line can be fitted.
    const auto data = pub_bias_table({0.1, 0.4, 0.8}, {0.2, 0.2, 0.2});
    // Random effects do not help, because the same tau^2 added to equal variances keeps them
    // equal.
    for (const bool random_effects : {false, true}) {
        // The graph is asked for so that the missing chart below shows it was withheld, not merely
        // left unrequested.
        const EggerResult r = run_egger(*data, random_effects, 0.05, true);
        EXPECT_EQ(r.messages, std::vector<PubBiasMessage>{PubBiasMessage::egger_equal_variances});
        EXPECT_TRUE(r.predictors.empty());
        EXPECT_FALSE(r.chart);
        const std::string text = pub_bias_text(report(r, {4}));
        EXPECT_NE(text.find("same precision"), std::string::npos) << text;
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        EXPECT_EQ(text.find("Predictor"), std::string::npos) << text;
    }
}

TEST(EggerRegression, GraphIsTheStandardizedRegressionChart) {
    const auto data = testing::bcg_table();
    const EggerResult r = run_egger(*data, true, 0.05, true);
    ASSERT_TRUE(r.chart);
    // The axes are those of the regression: precision is x = 1 / se, and the standardized effect
    // is y = e / se.
    EXPECT_EQ(r.chart->x_label, "precision");
    EXPECT_EQ(r.chart->y_label, "standardized effect size");
    EXPECT_EQ(r.chart->caption_text(ColorNameSpace::css4),
              "Plot of standardized effect size vs. precision, under a random effects model.");
}

// ---- the run

TEST(PubBiasRun, ReportOpensWithTheHeadingAndEndsWithTheReferences) {
    const auto data = pub_bias_table({0.1, 0.3, 0.5, 0.9, 1.5, 2.2}, {0.1, 0.2, 0.1, 0.3, 0.5, 0.6});
    AnalysisRun run;
    // The options still ask for normal intervals, their default. The run's distribution must
    // override that, both in the options kept with the result and in the line of choices printed
    // from them.
    run.interval = IntervalDistribution::student_t;
    const PubBiasResult r = do_pub_bias(*data, pub_bias_options(*data, TRIM_FILL), run);
    EXPECT_FALSE(r.options.norm_ci);
    const std::vector<OutputBlock> blocks = report(r, {4});
    EXPECT_EQ(blocks.front(), OutputBlock{"<h2>Publication Bias</h2>"});
    const std::string text = pub_bias_text(blocks);
    EXPECT_NE(text.find("Student's t distribution"), std::string::npos);
    EXPECT_NE(text.find("Trim and Fill Analysis estimated 2 missing studies."), std::string::npos);
    // npos is the largest value of its type, so a missing mean row fails this comparison as well
    // as one placed after the references.
    EXPECT_LT(text.find("Trim and Fill Mean"), text.find("<h4>References</h4>"));
    EXPECT_NE(text.find("Duval, S., and R. Tweedie"), std::string::npos) << text;
}

TEST(PubBiasRun, JsonHoldsEachTestsRecords) {
    const auto data = pub_bias_table({0.1, 0.3, 0.5, 0.9, 1.5, 2.2}, {0.1, 0.2, 0.1, 0.3, 0.5, 0.6});
    const auto json_of = [&](PubBiasOptions o) {
        AnalysisRun run;
        // Rank correlation is tested by randomization; a fixed seed keeps its output the same from
        // one run to the next.
        run.seed = 3;
        JsonWriter json;
        to_json(json, do_pub_bias(*data, o, run));
        return json.str();
    };
    const std::string trim = json_of(pub_bias_options(*data, TRIM_FILL));
    // The side is the one trimmed: the large effects on the right are removed, and the two missing
    // studies belong on the left.
    for (const char* key : {"\"command\": \"pubbias\"", "\"test\": \"trim-fill\"", "\"n\": 6", "\"k_missing\": 2",
                            "\"side\": \"right\"", "\"name\": \"Trim and Fill Mean\"", "\"filtered\": []"})
        EXPECT_NE(trim.find(key), std::string::npos) << key << " in " << trim;
    const std::string rank = json_of(pub_bias_options(*data, RANKCOR));
    // The p value depends on the random draws, so just its key is looked for.
    for (const char* key : {"\"test\": \"rank-correlation\"", "\"method\": \"tau\"", "\"iterations\": 999", "\"p\": "})
        EXPECT_NE(rank.find(key), std::string::npos) << key << " in " << rank;
    const std::string egger = json_of(pub_bias_options(*data, EGGER));
    // Six studies less two coefficients give the 4 degrees of freedom.
    for (const char* key : {"\"predictor\": \"Intercept\"", "\"predictor\": \"Slope\"", "\"df\": 4"})
        EXPECT_NE(egger.find(key), std::string::npos) << key << " in " << egger;
    const std::string funnel = json_of(pub_bias_options(*data, FUNNEL));
    EXPECT_NE(funnel.find("\"mean\": "), std::string::npos) << funnel;
    // With no overlay switched on, the plot's own reference stands alone in the list.
    EXPECT_NE(funnel.find("\"citations\": [\"Light_Pillemer_1984\"]"), std::string::npos) << funnel;
}

TEST(PubBiasRun, TestNamesRoundTrip) {
    // Looping over the full list of tests brings a newly listed one under this check, so its name
    // must be readable back to the same value.
    for (const PubBiasTest test : all_pub_bias_tests())
        EXPECT_EQ(pub_bias_test_from_name(pub_bias_test_name(test)), test);
    EXPECT_FALSE(pub_bias_test_from_name("galbraith"));
}

}  // namespace
}  // namespace vantric
