// The funnel, trim-and-fill and standardized-regression charts: their elements, computed curves
// and captions.
#include <gtest/gtest.h>

#include <cmath>

#include "core/charts/funnel_chart.h"
#include "core/charts/stnd_regression_chart.h"
#include "core/charts/trim_fill_chart.h"

namespace vantric {
namespace {

// Flattens the chart's element list to its names in stored order. Comparing the whole vector fixes
// both the count and the order, which the index-based lookups in these tests rely on.
std::vector<std::string> names_of(const ChartData& chart) {
    std::vector<std::string> names;
    for (const auto& e : chart.data) names.push_back(e->name);
    return names;
}

// Fetches one element as its concrete type. A bad index throws from at() and a wrong type throws
// std::bad_cast, so either fails the test instead of reading a wrong object. The reference points
// into the chart, which must outlive it.
template <class Element>
const Element& element(const ChartData& chart, std::size_t i) {
    return dynamic_cast<const Element&>(*chart.data.at(i));
}

const std::vector<double> EFFECTS{0.2, 0.5, 0.9, -0.1};
const std::vector<double> SES{0.1, 0.3, 0.5, 0.2};

TEST(FunnelChart, AllOverlaysOnTheStandardErrorAxis) {
    const auto chart = chart_funnel_plot(EFFECTS, SES, 0.3, "d", FunnelAxis::standard_error, true, true, true);
    // These positions are the indices used below: 0 points, 1 mean, 2-3 pseudo limits, 4-5, 6-7
    // and 8-9 the zones from outermost to innermost, 10 the power grid. An empty name marks the
    // right-hand partner of the element before it.
    EXPECT_EQ(names_of(*chart), (std::vector<std::string>{"Point Data", "Mean Effect Size", "Pseudo-Confidence Limits",
                                                          "", "P <0.01% zone", "", "P 0.01-0.05% zone", "",
                                                          "p 0.05-0.1% zone", "", "Power Color Scheme"}));
    // Small standard errors belong at the top of the funnel, so this axis runs downwards.
    EXPECT_TRUE(chart->invert_y);
    EXPECT_EQ(chart->x_label, "d");
    EXPECT_EQ(chart->y_label, "standard error");
    // The mean line runs from 0.001 (the smallest SE is larger) to 1.15 times the largest.
    const auto& mean = element<LineData>(*chart, 1);
    EXPECT_EQ(mean.x_values.values, (std::vector<double>{0.3, 0.3}));
    EXPECT_DOUBLE_EQ(mean.y_values[0], 0.001);
    EXPECT_DOUBLE_EQ(mean.y_values[1], 0.575);
    EXPECT_EQ(mean.linestyle, "dotted");
    EXPECT_EQ(mean.zorder, 5);

    // Pseudo limits: mean -+ 1.959964 se at 50 heights from 0.001 to 0.575.
    const auto& low = element<LineData>(*chart, 2);
    const auto& high = element<LineData>(*chart, 3);
    ASSERT_EQ(low.y_values.size(), 50u);
    EXPECT_DOUBLE_EQ(low.y_values[49], 0.575);
    // At the bottom of the funnel this is 0.3 - 1.127 = -0.827.
    EXPECT_NEAR(low.x_values[49], 0.3 - 1.959963984540054 * 0.575, 1e-12);
    EXPECT_NEAR(high.x_values[0], 0.3 + 1.959963984540054 * 0.001, 1e-12);
    // Compares addresses, not contents: the left curve must point at the very object stored next
    // in the chart.
    EXPECT_EQ(low.linked_style, &high);
    EXPECT_TRUE(high.is_linked);

    // Contours around zero; the outer zone starts at the widest 99% limit.
    const auto& outer = element<FillDataX>(*chart, 4);
    const auto& outer_right = element<FillDataX>(*chart, 5);
    const double z99 = 2.5758293035489004;
    // The outer edge is a vertical line, held as a single value, while the inner edge has one
    // value per height. The two meet at the last height, at -2.5758 * 0.575 = -1.481, so the zone
    // narrows to nothing there.
    ASSERT_EQ(outer.x1_values.size(), 1u);
    EXPECT_NEAR(outer.x1_values[0], -z99 * 0.575, 1e-12);
    EXPECT_NEAR(outer.x2_values[49], -z99 * 0.575, 1e-12);
    EXPECT_NEAR(outer_right.x1_values[0], z99 * 0.575, 1e-12);
    EXPECT_EQ(outer.color, "#eeeeee");
    EXPECT_DOUBLE_EQ(outer.alpha, 0.5);
    EXPECT_EQ(outer.zorder, 1);
    EXPECT_EQ(outer.linked_style, &outer_right);
    // The innermost left zone lies between the 95% limit (x1, further from zero) and the 90% limit
    // (x2). Both are multiples of the height, because the contours are centred on zero and not on
    // the mean.
    const auto& inner = element<FillDataX>(*chart, 8);
    EXPECT_NEAR(inner.x1_values[10], -1.959963984540054 * inner.y_values[10], 1e-12);
    EXPECT_NEAR(inner.x2_values[10], -1.6448536269514722 * inner.y_values[10], 1e-12);
    EXPECT_EQ(inner.color, "#a3a3a3");

    // Power: two nodes per height spanning the widened range; at SE 0.575 and mean 0.3,
    // 100 (1 - Phi(1.96 - 0.5217) + Phi(-1.96 - 0.5217)) = 8.17229410051558 (R's pnorm and qnorm).
    const auto& grid = element<ColorGrid>(*chart, 10);
    EXPECT_EQ(grid.colormap, "RdYlGn");
    EXPECT_EQ(grid.label_name, "Power");
    ASSERT_EQ(grid.z_values.rows, 50u);
    ASSERT_EQ(grid.z_values.cols, 2u);
    EXPECT_NEAR(grid.z_values.at(49, 0), 8.17229410051558, 1e-10);
    // Power depends on the height alone, so both nodes of a row hold the same value and the colour
    // varies only vertically.
    EXPECT_EQ(grid.z_values.at(49, 0), grid.z_values.at(49, 1));
    EXPECT_NEAR(grid.x_values.at(0, 0), -z99 * 0.575, 1e-12);
    // The smallest SE detects 0.3 for certain.
    EXPECT_NEAR(grid.z_values.at(0, 0), 100.0, 1e-9);
}

// Pseudo limits are centred on the mean and contours on zero, so a mean of zero must make the two
// 95% curves equal. This checks the two calculations against each other.
TEST(FunnelChart, ZeroMeanMakesPseudoAndContourCurvesCoincide) {
    const auto chart = chart_funnel_plot(EFFECTS, SES, 0.0, "d", FunnelAxis::variance, true, true, true);
    const auto& pseudo = element<LineData>(*chart, 2);
    const auto& zone95 = element<FillDataX>(*chart, 6);  // lower 99% to lower 95%
    for (std::size_t k = 0; k < 50; ++k) {
        EXPECT_DOUBLE_EQ(pseudo.x_values[k], zone95.x2_values[k]);
        // The variance axis: se is the square root of the height.
        EXPECT_NEAR(pseudo.x_values[k], -1.959963984540054 * std::sqrt(pseudo.y_values[k]), 1e-12);
    }
    const auto& grid = element<ColorGrid>(*chart, 10);
    // With no true effect, power falls to the two-sided significance level at every height: 100
    // (0.025 + 0.025) = 5.
    for (const double power : grid.z_values.values) EXPECT_NEAR(power, 5.0, 1e-9);
}

TEST(FunnelChart, SampleSizeAxisHasNoOverlaysAndAShortCaption) {
    const auto chart =
        chart_funnel_plot(EFFECTS, {20, 40, 80, 30}, 0.3, "d", FunnelAxis::sample_size, true, true, true);
    // All three overlay flags are passed as true, yet only the points and the mean remain on this
    // axis.
    EXPECT_EQ(names_of(*chart), (std::vector<std::string>{"Point Data", "Mean Effect Size"}));
    EXPECT_FALSE(chart->invert_y);
    const auto& mean = element<LineData>(*chart, 1);
    // The mean line is widened by 15% at both ends here, from 17 to 92.
    EXPECT_DOUBLE_EQ(mean.y_values[0], 0.85 * 20);
    EXPECT_DOUBLE_EQ(mean.y_values[1], 1.15 * 80);
    const std::string caption = chart->caption_text(ColorNameSpace::css4);
    // Everything before the first heading is the caption's prose; the references follow it.
    EXPECT_EQ(caption.substr(0, caption.find("<h4>")),
              "Funnel plot of d vs. sample size. The dotted silver line represents the mean effect size.");
    EXPECT_NE(caption.find("Pillemer"), std::string::npos);
    // The second search starts one character past the first hit, so it finds only a further list
    // item.
    EXPECT_EQ(caption.find("<li>", caption.find("<li>") + 1), std::string::npos);  // one reference
}

TEST(FunnelChart, CaptionNamesEachOverlayAndFollowsHiddenZones) {
    // The label contains markup characters to show that the caption escapes them.
    auto chart = chart_funnel_plot(EFFECTS, SES, 0.3, "<d>", FunnelAxis::precision, true, true, true);
    EXPECT_FALSE(chart->invert_y);
    const std::string caption = chart->caption_text(ColorNameSpace::css4);
    EXPECT_EQ(caption.find("<d>"), std::string::npos);
    EXPECT_NE(caption.find("Funnel plot of &lt;d&gt; vs. precision."), std::string::npos);
    EXPECT_NE(caption.find(" The dashed silver line represents the 95% pseudo-confidence interval of the funnel, "
                           "after Sterne and Egger (2001)."),
              std::string::npos)
        << caption;
    EXPECT_NE(caption.find("probability of less than 1%"), std::string::npos);
    EXPECT_NE(caption.find("power of an individual study"), std::string::npos);
    // Searching from the heading onwards keeps a mention in the prose, such as "Sterne and Egger",
    // from counting as a reference.
    for (const char* author : {"Pillemer", "Sterne", "Peters", "Kossmeier"})
        EXPECT_NE(caption.find(author, caption.find("<h4>")), std::string::npos) << author;

    // Hiding the middle zone in the editor hides its right partner; the caption keeps its colour.
    auto& zone = dynamic_cast<FillDataX&>(*chart->data[6]);
    zone.visible = false;
    // Setting the flag changes this zone only; update_linked carries it over to the partner at
    // index 7.
    zone.update_linked();
    EXPECT_FALSE(chart->data[7]->visible);
    EXPECT_EQ(chart->caption_text(ColorNameSpace::css4), caption);
}

TEST(TrimFillChart, ObservedAndInferredStudiesWithBothMeans) {
    const std::vector<TrimFillStudy> rows{{0.5, 4, 0.25}, {0.1, 1, 1.0}, {0.9, 16, 0.0625}, {-0.3, 4, 0.25}};
    // The count 3 splits the rows: the first three are observed, the rest inferred. The last two
    // arguments are the original mean and the mean including inferred studies.
    const auto chart = chart_trim_fill_plot("ln OR", rows, 3, 0.4, 0.3);
    EXPECT_EQ(names_of(*chart),
              (std::vector<std::string>{"Original Data", "Inferred Data", "Original Mean", "Inferred Mean"}));
    EXPECT_EQ(chart->x_label, "ln OR");
    EXPECT_EQ(chart->y_label, "Precision (1/SE)");
    EXPECT_FALSE(chart->invert_y);
    const auto& observed = element<ScatterData>(*chart, 0);
    // Precision is 1/SE, the root of the reciprocal of each row's third value: 0.25 gives 2, 1.0
    // gives 1, 0.0625 gives 4. Row order is kept.
    EXPECT_EQ(observed.y.values, (std::vector<double>{2, 1, 4}));
    const auto& inferred = element<ScatterData>(*chart, 1);
    EXPECT_EQ(inferred.x.values, std::vector<double>{-0.3});
    EXPECT_EQ(inferred.y.values, std::vector<double>{2});
    // The mean lines span the observed precisions only.
    const auto& original = element<LineData>(*chart, 2);
    // The ends are the exact smallest and largest precision, without the widening of the funnel
    // chart's mean line.
    EXPECT_EQ(original.y_values.values, (std::vector<double>{1, 4}));
    EXPECT_EQ(element<LineData>(*chart, 3).x_values.values, (std::vector<double>{0.3, 0.3}));
    // The default wording of the caption in the X11/CSS4 names.
    const std::string caption = chart->caption_text(ColorNameSpace::css4);
    EXPECT_EQ(caption.substr(0, caption.find("<h4>")),
              "Funnel plot of ln OR vs. precision, showing the results of a Trim and Fill Analysis (Duval and Tweedie "
              "2000a, b). Original data are represented by black circles, inferred \"missing\" data by open circles "
              "with a red border. The dashed silver line represents the mean effect size of the original data, the "
              "dashed red line the mean effect size including the inferred data.");
    EXPECT_NE(caption.find("2000b"), caption.find("<h4>"));
}

TEST(StndRegressionChart, LineReachesTheVerticalAxis) {
    const std::vector<double> x{2, 5, 9};
    const std::vector<double> y{3, 6, 11};
    const auto chart =
        chart_stnd_regression("precision", "standardized effect size", x, y, 1.2, 0.4, "fixed effects", 0.0);
    EXPECT_EQ(names_of(*chart), (std::vector<std::string>{"Point Data", "Regression Line", "Line of No Effect"}));
    const auto& line = element<LineData>(*chart, 1);
    // The line starts at 0 although the smallest x is 2, so the intercept can be read off the
    // vertical axis; it ends at the largest x.
    EXPECT_EQ(line.x_values.values, (std::vector<double>{0, 9}));
    EXPECT_DOUBLE_EQ(line.y_values[0], 0.4);
    // The ends come from the slope and intercept passed in: 1.2 * 9 + 0.4 = 11.2, not the observed
    // 11.
    EXPECT_DOUBLE_EQ(line.y_values[1], 1.2 * 9 + 0.4);
    const auto& zero = element<LineData>(*chart, 2);
    EXPECT_EQ(zero.y_values.values, (std::vector<double>{0, 0}));
    EXPECT_EQ(zero.linestyle, "dotted");
    EXPECT_EQ(chart->caption_text(ColorNameSpace::xkcd),
              "Plot of standardized effect size vs. precision, under a fixed effects model.");
    // Leaving out the last argument drops the no-effect line, whereas an explicit 0.0 draws it at
    // zero.
    const auto without = chart_stnd_regression("x", "y", x, y, 1.2, 0.4, "random effects");
    EXPECT_EQ(without->data.size(), 2u);
}

}  // namespace
}  // namespace vantric
