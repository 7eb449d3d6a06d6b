// Forest-plot builder: the elements it adds, and the captions of the six chart types.

#include <gtest/gtest.h>

#include <cmath>

#include "core/charts/colors.h"
#include "core/charts/forest_captions.h"
#include "core/charts/forest_plot.h"
#include "core/report/references.h"

namespace vantric {
namespace {

mean_data_tuple row(std::string name, int order, double mean, double lo, double hi) {
    mean_data_tuple r;
    r.name = std::move(name);
    r.order = order;
    r.mean = mean;
    r.lower_ci = lo;
    r.upper_ci = hi;
    return r;
}

class ChartsForest : public ::testing::Test {};

TEST_F(ChartsForest, basic_analysis_rows_elements_and_line_of_no_effect) {
    mean_data_tuple mean = row("Mean", 0, 0.4, 0.2, 0.6);
    mean.median = 0.35;
    const ChartData chart = chart_forest_plot("basic analysis", "Hedges' d",
                                              {mean, row("A", 2, 0.5, 0.1, 0.9), row("B", 3, 0.1, -0.3, 0.5)});
    EXPECT_EQ(chart.x_label, "Hedges' d");
    EXPECT_EQ(chart.y_label, "");
    EXPECT_TRUE(chart.suppress_y);
    ASSERT_EQ(chart.data.size(), 5u);  // line, intervals, means, medians, labels

    const auto& line = static_cast<const LineData&>(*chart.data[0]);
    EXPECT_EQ(line.name, "Line of No Effect");
    EXPECT_EQ(line.y_values.values, (std::vector<double>{0.0, -4.0}));  // N = 3 rows: down to -(N + 1)
    EXPECT_EQ(line.linestyle, "dotted");
    EXPECT_EQ(line.zorder, 1);

    const auto& ci = static_cast<const ForestCIData&>(*chart.data[1]);
    EXPECT_EQ(ci.y.values, (std::vector<double>{0.0, -2.0, -3.0}));  // a blank row between mean and studies
    EXPECT_EQ(ci.max_x.values, (std::vector<double>{0.6, 0.9, 0.5}));
    EXPECT_EQ(ci.zorder, 3);

    const auto& means = static_cast<const ScatterData&>(*chart.data[2]);
    EXPECT_EQ(means.name, "Means");
    EXPECT_EQ(means.zorder, 5);
    const auto& medians = static_cast<const ScatterData&>(*chart.data[3]);
    EXPECT_EQ(medians.name, "Medians");
    EXPECT_EQ(medians.marker, Marker::x);
    EXPECT_EQ(medians.color, "#ff7f0e");
    EXPECT_EQ(medians.x[0], 0.35);
    EXPECT_TRUE(std::isnan(medians.x[1]));  // study rows have no median marker
    const auto& labels = static_cast<const LabelData&>(*chart.data[4]);
    EXPECT_EQ(labels.labels, (std::vector<std::string>{"Mean", "A", "B"}));

    // Heights are whole numbers in the exported data.
    EXPECT_EQ(chart.export_to_list()[6], "0\t0\n");
    EXPECT_EQ(chart.export_to_list()[7], "0\t-4\n");
}

TEST_F(ChartsForest, no_medians_element_when_no_row_has_one) {
    const ChartData chart = chart_forest_plot("forest plot", "d", {row("A", 1, 0.5, 0.1, 0.9)});
    for (const auto& e : chart.data) EXPECT_NE(e->name, "Medians");
    EXPECT_EQ(chart.caption_as<ForestPlotBaseCaption>()->medians, nullptr);
}

TEST_F(ChartsForest, bootstrap_limits_pair_lower_then_upper_per_row) {
    mean_data_tuple global = row("Global", 0, 0.4, 0.2, 0.6);
    global.lower_bs_ci = 0.25;
    global.upper_bs_ci = 0.55;
    global.lower_bias_ci = 0.22;
    global.upper_bias_ci = 0.61;
    const ChartData chart =
        chart_forest_plot("grouped analysis", "ln RR", {global, row("Single", 2, 0.7, 0.1, 1.3)}, 0.05, 999, "Taxon");
    ASSERT_EQ(chart.data.size(), 6u);  // no medians
    const auto& boot = static_cast<const ScatterData&>(*chart.data[4]);
    const auto& bias = static_cast<const ScatterData&>(*chart.data[5]);
    EXPECT_EQ(boot.name, "Bootstrap Confidence Limits");
    EXPECT_EQ(bias.name, "Bias-corrected Bootstrap Confidence Limits");
    EXPECT_EQ(boot.marker, Marker::caret_up);
    EXPECT_EQ(bias.marker, Marker::caret_down);
    EXPECT_EQ(boot.color, "#2ca02c");
    EXPECT_EQ(bias.color, "#d62728");
    EXPECT_EQ(boot.zorder, 4);
    EXPECT_EQ(boot.y.values, (std::vector<double>{0.0, 0.0, -2.0, -2.0}));
    EXPECT_EQ(boot.x[0], 0.25);
    EXPECT_EQ(boot.x[1], 0.55);
    EXPECT_EQ(bias.x[1], 0.61);
    EXPECT_TRUE(std::isnan(boot.x[2]) && std::isnan(boot.x[3]));  // the single study has no limits
    EXPECT_EQ(chart.caption_as<GroupedAnalysisCaption>()->group_label, "Taxon");
}

TEST_F(ChartsForest, captions_of_the_six_types) {
    // hand-derived: silver stays silver, #1f77b4 is nearest steelblue in the CSS list
    const std::string base = " Effect size measured as d. The vertical dotted silver line represents no effect.";
    const std::string middle =
        " Mean effect sizes are indicated by steelblue circles, with the corresponding line the 95% confidence "
        "interval based on the Normal distribution.";
    struct Case {
        const char* type;
        std::string text;
    } cases[] = {
        {"forest plot",
         "Forest plot of individual effect sizes for each study." + base +
             " Study effect sizes are indicated by steelblue circles, with the corresponding line the 95% "
             "confidence interval based on a Normal distribution."},
        {"basic analysis",
         "Forest plot of individual effect sizes for each study, as well as the overall mean." + base +
             " Study and mean effect sizes are indicated by steelblue circles, with the corresponding "
             "line the 95% confidence interval based on the Normal distribution."},
        {"grouped analysis",
         "Forest plot of effect sizes for the mean of all studies, as well as subgroups of studies designated by "
         "Site." +
             base + middle},
        {"nested analysis",
         "Forest plot of effect sizes for the mean of all studies as well as nested subgroups. Arrows in front of "
         "labels "
         "along the y-axis indicate the degree of nesting." +
             base + middle},
        {"cumulative analysis",
         "Forest plot of effect sizes from a cumulative meta-analysis, ranging from the fewest studies at the top to "
         "the "
         "most at the bottom, ordered by Site." +
             base + middle},
        {"jackknife analysis",
         "Forest plot of mean effect sizes from a jackknife meta-analysis, with the summary repeated with each study "
         "removed, one by one." +
             base + middle},
    };
    for (const Case& c : cases) {
        const ChartData chart =
            chart_forest_plot(c.type, "d", {row("A", 1, 0.5, 0.1, 0.9)}, 0.05, std::nullopt, "Site");
        EXPECT_EQ(chart.caption_text(ColorNameSpace::css4), c.text) << c.type;
    }
}

TEST_F(ChartsForest, caption_extra_pieces_alpha_distribution_and_bootstrap) {
    mean_data_tuple global = row("Global", 0, 0.4, 0.2, 0.6);
    global.median = 0.3;
    const ChartData chart = chart_forest_plot("jackknife analysis", "d", {global}, 0.01, 10000, std::nullopt, false);
    // hand-derived: #ff7f0e is nearest darkorange, #2ca02c forestgreen and #d62728 crimson in the CSS list
    const std::string expected =
        "Forest plot of mean effect sizes from a jackknife meta-analysis, with the summary repeated with each study "
        "removed, one by one. Effect size measured as d. The vertical dotted silver line represents no effect. Mean "
        "effect sizes are indicated by steelblue circles, with the corresponding line the 99% confidence interval "
        "based "
        "on Student's t distribution. Medians are represented by darkorange Xs. Confidence intervals from a boostrap "
        "(10,000 iterations) procedure, following " +
        get_citation("Adams_et_1997") +
        ", are indicated by forestgreen upward carets; the bias-corrected bootstrap interval is indicated by crimson "
        "downward carets.<h4>References</h4><ul><li>" +
        get_reference("Adams_et_1997") + "</li></ul>";
    EXPECT_EQ(chart.caption_text(ColorNameSpace::css4), expected);

    const ChartData basic = chart_forest_plot("basic analysis", "d", {global}, 0.05, std::nullopt, std::nullopt, false);
    EXPECT_NE(basic.caption_text(ColorNameSpace::css4)
                  .find("based on Student's t distribution for the mean and the Normal distribution "
                        "for the individual studies."),
              std::string::npos);
}

TEST_F(ChartsForest, caption_follows_restyling_and_colour_name_space) {
    ChartData chart = chart_forest_plot("forest plot", "d", {row("A", 1, 0.5, 0.1, 0.9)});
    auto& means = static_cast<ScatterData&>(*chart.data[2]);
    EXPECT_NE(chart.caption_text(ColorNameSpace::css4).find("indicated by steelblue circles"), std::string::npos);
    means.color = "#ff0000";
    means.edgecolors = "#ff0000";
    EXPECT_NE(chart.caption_text(ColorNameSpace::css4).find("indicated by red circles"), std::string::npos);
    // hand-derived: #ff0000 is 5 from xkcd "fire engine red"; silver #c0c0c0 is xkcd "silver"
    EXPECT_NE(chart.caption_text(ColorNameSpace::xkcd).find("indicated by fire engine red circles"), std::string::npos);
    means.visible = false;  // hidden markers are still described
    means.color = "none";
    EXPECT_NE(chart.caption_text(ColorNameSpace::xkcd).find("indicated by open circles with a fire engine red border"),
              std::string::npos);
}

TEST_F(ChartsForest, caption_escapes_labels_from_the_data_file) {
    // Column labels come from the user's file; the caption is HTML, so they must read as text.
    const ChartData grouped =
        chart_forest_plot("grouped analysis", "d<i>", {row("A", 1, 0.5, 0.1, 0.9)}, 0.05, 999, "a<b & c");
    const std::string text = grouped.caption_text();
    EXPECT_NE(text.find("a&lt;b &amp; c"), std::string::npos);
    EXPECT_NE(text.find("d&lt;i&gt;"), std::string::npos);
    EXPECT_EQ(text.find("<i>"), std::string::npos);
    const ChartData cumulative =
        chart_forest_plot("cumulative analysis", "d", {row("A", 1, 0.5, 0.1, 0.9)}, 0.05, std::nullopt, "<year>");
    EXPECT_NE(cumulative.caption_text().find("&lt;year&gt;"), std::string::npos);
}

}  // namespace
}  // namespace vantric
