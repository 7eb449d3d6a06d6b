// The Draw menu's charts: the scatter, normal quantile, radial and histogram builders with their
// captions, and the drivers that read the table. Expected numbers were worked by hand or in R
// (qnorm, qt, lm, atan), as noted at each.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/charts/draw_plots.h"
#include "core/charts/histogram_chart.h"
#include "core/charts/normal_quantile_chart.h"
#include "core/charts/radial_chart.h"
#include "core/charts/scatter_chart.h"
#include "core/report/json_writer.h"

namespace vantric {
namespace {

std::vector<std::string> names_of(const ChartData& chart) {
    std::vector<std::string> names;
    for (const auto& e : chart.data) names.push_back(e->name);
    return names;
}

// The first element of that name and kind; a missing one fails the test that asked for it.
template <class Element>
const Element& named(const ChartData& chart, const std::string& name) {
    for (const auto& e : chart.data)
        if (e->name == name)
            if (const auto* found = dynamic_cast<const Element*>(e.get())) return *found;
    throw std::logic_error("no element named " + name);
}

// A table of rows with a label and numeric (or text) cells; "" leaves a cell empty.
struct Table {
    VantricData data;
    explicit Table(std::vector<std::string> columns) {
        for (const std::string& c : columns) data.add_col(c);
    }
    void row(const std::string& label, std::vector<std::optional<CellContent>> cells) {
        VantricRow* r = data.add_row(label);
        for (std::size_t c = 0; c < cells.size(); ++c)
            if (cells[c]) data.add_value(r->position(), static_cast<int>(c), *cells[c]);
    }
    const VantricCol* col(int c) const { return data.col(c); }
};

// ---- radial ----

struct RadialCase {
    const char* name;
    double min_e, max_e;
    bool is_log;
    const char* e_name;
    std::vector<std::string> labels;  // in order, the curve's title last
};

TEST(RadialChart, ArcLabelsAndTitleFollowTheRangeAndTheLogRules) {
    const RadialCase cases[] = {
        // whole numbers -1..2, then 1/2 and -1/2; the title is the effect's name
        {"plain -1.3..2.6", -1.3, 2.6, false, "d", {"-1", "0", "1", "2", "1/2", "-1/2", "d"}},
        // ratios 0.8..3.5: whole numbers 1..3, and 3/2 (2/3 lies below 0.8); "ln " dropped
        {"log 0.8..3.5", std::log(0.8), std::log(3.5), true, "ln RR", {"1", "2", "3", "3/2", "RR"}},
        // a label without "ln " is wrapped
        {"log, other label", std::log(0.8), std::log(3.5), true, "Hedges d", {"1", "2", "3", "3/2", "exp(Hedges d)"}},
        // below 1 the reciprocals mirror the whole numbers; ratios 0.1..1.2 reach 1/9 (1/10 is not labelled)
        {"log 0.1..1.2",
         std::log(0.1),
         std::log(1.2),
         true,
         "ln OR",
         {"1", "1/2", "1/3", "1/4", "1/5", "1/6", "1/7", "1/8", "1/9", "2/3", "OR"}},
        // ends that are exactly a label's ratio count as inside, whatever exp() rounds to
        {"log 1/3..2 exactly",
         std::log(1.0 / 3.0),
         std::log(2.0),
         true,
         "ln RR",
         {"1", "2", "1/2", "1/3", "2/3", "3/2", "RR"}},
        // 10 and beyond get no label
        {"log 5..40", std::log(5.0), std::log(40.0), true, "ln RR", {"5", "6", "7", "8", "9", "RR"}},
        // a range of one effect: 0 alone, no halves
        {"plain 0..0", 0.0, 0.0, false, "z", {"0", "z"}},
    };
    for (const RadialCase& c : cases) {
        const auto chart = chart_radial(c.e_name, {3.0}, {4.0}, 4.0 / 3.0, c.min_e, c.max_e, c.is_log);
        EXPECT_EQ(named<AnnotationData>(*chart, "Radial Arc Labels").annotations, c.labels) << c.name;
    }
}

TEST(RadialChart, GeometryOfArcLabelsLineAndAxis) {
    // One point (3, 4): distance 5, so r = 6; slope 4/3.
    const auto chart = chart_radial("d", {3.0}, {4.0}, 4.0 / 3.0, -1.3, 2.6);
    EXPECT_EQ(names_of(*chart), (std::vector<std::string>{"Point Data", "Regression Line", "Radial Arc",
                                                          "Radial Arc Labels", "Vertical Axis Zero Line"}));
    EXPECT_EQ(chart->x_label, "Precision");
    EXPECT_EQ(chart->y_label, "Standardized d");
    ASSERT_TRUE(chart->rescale_x);
    EXPECT_EQ(chart->rescale_x->low, 0.0);
    EXPECT_EQ(chart->rescale_x->high, 8.0);  // two units beyond the arc

    // The line ends one unit beyond the arc: (r + 1) cos(atan 4/3) = 7 * 0.6 = 4.2, height 5.6.
    const auto& line = named<LineData>(*chart, "Regression Line");
    EXPECT_EQ(line.x_values[0], 0.0);
    EXPECT_EQ(line.y_values[0], 0.0);
    EXPECT_NEAR(line.x_values[1], 4.2, 1e-12);
    EXPECT_NEAR(line.y_values[1], 5.6, 1e-12);

    // R: atan(-1.3) * 180 / pi, atan(2.6) * 180 / pi
    const auto& arc = named<ArcData>(*chart, "Radial Arc");
    EXPECT_EQ(arc.x_center.value, 0.0);
    EXPECT_EQ(arc.y_center.value, 0.0);
    EXPECT_EQ(arc.width.value, 12.0);
    EXPECT_EQ(arc.height.value, 12.0);
    EXPECT_NEAR(arc.start_angle.value, -52.431407971172511, 1e-12);
    EXPECT_NEAR(arc.end_angle.value, 68.962488974578193, 1e-12);
    EXPECT_EQ(arc.linestyle, "dotted");
    EXPECT_EQ(arc.zorder, 2);

    // "-1" at 45 degrees below: (6 cos 45 + 0.25, -6 sin 45 - 0.25); "0" on the axis; the title at (r, 2).
    const auto& labels = named<AnnotationData>(*chart, "Radial Arc Labels");
    const double d = 3.0 * std::numbers::sqrt2;  // 4.2426406871192857
    EXPECT_NEAR(labels.x[0], d + 0.25, 1e-12);
    EXPECT_NEAR(labels.y[0], -d - 0.25, 1e-12);
    EXPECT_NEAR(labels.x[1], 6.25, 1e-12);
    EXPECT_NEAR(labels.y[1], 0.0, 1e-12);
    EXPECT_NEAR(labels.y[2], d + 0.25, 1e-12);
    EXPECT_EQ(labels.x.values.back(), 6.0);
    EXPECT_EQ(labels.y.values.back(), 2.0);

    const auto& axis = named<LineData>(*chart, "Vertical Axis Zero Line");
    EXPECT_EQ(axis.x_values.values, (std::vector<double>{0.0, 7.0}));
    EXPECT_EQ(axis.y_values.values, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(axis.linestyle, "dotted");

    EXPECT_EQ(chart->caption_text(),
              "Radial chart (Galbraith 1988, 1994) of standardized d vs. precision. A line from the origin through any "
              "point intersects the curve at the effect size for that point. The regression line intersects the curve "
              "at the mean effect size.");
}

TEST(RadialChart, LogLabelSitsWhereItsRatioMeetsTheArc) {
    const auto chart = chart_radial("ln RR", {3.0}, {4.0}, 4.0 / 3.0, std::log(0.8), std::log(3.5), true);
    const auto& labels = named<AnnotationData>(*chart, "Radial Arc Labels");
    ASSERT_EQ(labels.annotations[1], "2");
    // R: 6 * cos(atan(log(2))) + 0.25, 6 * sin(atan(log(2))) + 0.25
    EXPECT_NEAR(labels.x[1], 5.1812149779106438, 1e-12);
    EXPECT_NEAR(labels.y[1], 3.6680577586737355, 1e-12);
    // "1" on the zero line
    EXPECT_NEAR(labels.x[0], 6.25, 1e-12);
    EXPECT_NEAR(labels.y[0], 0.0, 1e-12);
}

TEST(RadialChart, WideRangeKeepsWholeNumberLabelsFewAndReadable) {
    // Counts chosen as effects: 2001 whole numbers would bury the arc; every 200th remains.
    const auto chart = chart_radial("n", {3.0}, {4.0}, 1.0, -1000.0, 1000.0);
    const auto& labels = named<AnnotationData>(*chart, "Radial Arc Labels").annotations;
    EXPECT_EQ(labels, (std::vector<std::string>{"-1000", "-800", "-600", "-400", "-200", "0", "200", "400", "600",
                                                "800", "1000", "1/2", "-1/2", "n"}));
}

// ---- normal quantile ----

TEST(NormalQuantileDriver, FourStudiesUseScoresAtEighthsAndA95PercentEnvelope) {
    // Standardized effects e / sqrt(v): 1, -1, 3, 1; sorted -1, 1, 1, 3.
    Table t({"e", "v"});
    t.row("A", {CellContent{0.2}, CellContent{0.04}});
    t.row("B", {CellContent{-0.4}, CellContent{0.16}});
    t.row("C", {CellContent{0.9}, CellContent{0.09}});
    t.row("D", {CellContent{0.1}, CellContent{0.01}});
    t.row("E", {CellContent{0.5}, CellContent{0.0}});  // variance not above 0: left out
    const DrawPlotResult result = draw_normal_quantile_plot(t.data, t.col(0), t.col(1));
    ASSERT_NE(result.chart, nullptr);
    EXPECT_EQ(result.studies, 4);
    EXPECT_EQ(result.rows_unusable, 1);
    const ChartData& chart = *result.chart;
    EXPECT_EQ(names_of(chart),
              (std::vector<std::string>{"Prediction Limits", "", "Axes' Means", "", "Point Data", "Regression Line"}));
    EXPECT_EQ(chart.x_label, "Normal Quantile");
    EXPECT_EQ(chart.y_label, "Standardized Effect Size");

    // R: qnorm(c(0.125, 0.375, 0.625, 0.875))
    const auto& points = named<ScatterData>(chart, "Point Data");
    const std::vector<double> scores{-1.1503493803760079, -0.31863936396437514, 0.31863936396437514,
                                     1.1503493803760079};
    ASSERT_EQ(points.x.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(points.x[i], scores[i], 1e-14) << i;
    EXPECT_EQ(points.y.values, (std::vector<double>{-1.0, 1.0, 1.0, 3.0}));
    EXPECT_EQ(points.zorder, 10);

    // R: coef(lm(y ~ x)) = 1, 1.6147127061316842; the line spans the smallest to the largest score.
    const auto& line = named<LineData>(chart, "Regression Line");
    EXPECT_NEAR(line.x_values[0], scores[0], 1e-14);
    EXPECT_NEAR(line.y_values[0], 1.0 - 1.6147127061316842 * 1.1503493803760079, 1e-12);
    EXPECT_NEAR(line.y_values[1], 1.0 + 1.6147127061316842 * 1.1503493803760079, 1e-12);

    // R: at X = qnorm(0.005) and qnorm(0.995), fitted -+ qt(0.975, 2) * sqrt(MSE (1 + 1/4 + (X - 0)^2 / SSx)),
    // MSE = 0.2850324780322997, SSx = 2.8496694823981739.
    const auto& lower = named<LineData>(chart, "Prediction Limits");
    const auto& upper = dynamic_cast<const LineData&>(*chart.data[1]);
    ASSERT_EQ(lower.x_values.size(), 100u);
    EXPECT_NEAR(lower.x_values[0], -2.5758293035488999, 1e-12);
    EXPECT_NEAR(lower.y_values[0], -7.504547473208941, 1e-9);
    EXPECT_NEAR(upper.y_values[0], 1.18609886267547, 1e-9);
    EXPECT_NEAR(lower.y_values[99], 0.81390113732452996, 1e-9);
    EXPECT_NEAR(upper.y_values[99], 9.504547473208941, 1e-9);
    EXPECT_EQ(lower.linestyle, "dashed");
    EXPECT_EQ(lower.zorder, 3);
    EXPECT_EQ(lower.linked_style, &upper);

    // The axes' means: x = 0 from the lowest to the highest of points and limits; y = mean 1 across the scores.
    const auto& means = named<LineData>(chart, "Axes' Means");
    const auto& across = dynamic_cast<const LineData&>(*chart.data[3]);
    EXPECT_EQ(means.x_values.values, (std::vector<double>{0.0, 0.0}));
    EXPECT_NEAR(means.y_values[0], -7.504547473208941, 1e-9);
    EXPECT_NEAR(means.y_values[1], 9.504547473208941, 1e-9);
    EXPECT_EQ(means.linestyle, "dotted");
    EXPECT_EQ(means.linked_style, &across);
    EXPECT_NEAR(across.x_values[0], scores[0], 1e-14);
    EXPECT_NEAR(across.x_values[1], scores[3], 1e-14);
    EXPECT_EQ(across.y_values.values, (std::vector<double>{1.0, 1.0}));

    // The envelope's style in the plural; the reference list follows.
    const std::string caption = chart.caption_text(ColorNameSpace::css4);
    EXPECT_TRUE(caption.starts_with(
        "Normal Quantile plot following Wang and Bushman (1998). The standardized effect size is the effect size "
        "divided by the square-root of its variance. The solid silver line represents the regression and the dashed "
        "silver lines the 95% prediction envelope."))
        << caption;
    EXPECT_NE(chart.caption_text().find("Wang, M.C., and B.J. Bushman (1998)"), std::string::npos);
}

TEST(NormalQuantileDriver, TwoStudiesDrawNoEnvelopeAndOneNoLine) {
    Table t({"e", "v"});
    t.row("A", {CellContent{0.2}, CellContent{0.04}});
    t.row("B", {CellContent{-0.4}, CellContent{0.16}});
    {
        const DrawPlotResult two = draw_normal_quantile_plot(t.data, t.col(0), t.col(1));
        ASSERT_NE(two.chart, nullptr);
        // no degrees of freedom for the envelope: no limit lines at all, the means span the points
        EXPECT_EQ(names_of(*two.chart), (std::vector<std::string>{"Axes' Means", "", "Point Data", "Regression Line"}));
        EXPECT_EQ(named<LineData>(*two.chart, "Axes' Means").y_values.values, (std::vector<double>{-1.0, 1.0}));
        const std::string caption = two.chart->caption_text(ColorNameSpace::css4);
        EXPECT_NE(caption.find("The solid silver line represents the regression."), std::string::npos) << caption;
        EXPECT_EQ(caption.find("envelope"), std::string::npos) << caption;
    }
    t.data.row(1)->include_row = false;
    const DrawPlotResult one = draw_normal_quantile_plot(t.data, t.col(0), t.col(1));
    ASSERT_NE(one.chart, nullptr);
    EXPECT_EQ(one.rows_filtered, 1);
    EXPECT_EQ(names_of(*one.chart), (std::vector<std::string>{"Axes' Means", "", "Point Data"}));
    // the single score is qnorm(0.5) = 0
    EXPECT_EQ(named<ScatterData>(*one.chart, "Point Data").x.values, std::vector<double>{0.0});
    EXPECT_EQ(one.chart->caption_text().find("represents"), std::string::npos);
}

// ---- radial driver ----

TEST(RadialDriver, PointsAreStandardizedEffectsAgainstPrecisionAndTheSlopeIsTheWeightedMean) {
    Table t({"e", "v"});
    t.row("A", {CellContent{0.5}, CellContent{0.25}});   // precision 2, standardized 1
    t.row("B", {CellContent{-0.2}, CellContent{0.04}});  // precision 5, standardized -1
    t.row("C", {CellContent{1.0}, CellContent{-1.0}});   // negative variance: left out
    t.row("D", {CellContent{std::string("n/a")}, CellContent{0.1}});
    const DrawPlotResult result = draw_radial_plot(t.data, t.col(0), t.col(1), false);
    ASSERT_NE(result.chart, nullptr);
    EXPECT_EQ(result.studies, 2);
    EXPECT_EQ(result.rows_unusable, 2);
    const auto& points = named<ScatterData>(*result.chart, "Point Data");
    EXPECT_EQ(points.x.values, (std::vector<double>{2.0, 5.0}));
    EXPECT_EQ(points.y.values, (std::vector<double>{1.0, -1.0}));
    // hand-derived: slope = (2 - 5) / (4 + 25) = -3/29 = inverse-variance mean (0.5*4 - 0.2*25) / 29
    const auto& line = named<LineData>(*result.chart, "Regression Line");
    EXPECT_NEAR(line.y_values[1] / line.x_values[1], -3.0 / 29.0, 1e-15);
    // r = sqrt(26) + 1; the arc spans the effects -0.2 .. 0.5
    const auto& arc = named<ArcData>(*result.chart, "Radial Arc");
    EXPECT_NEAR(arc.width.value, 2.0 * (std::sqrt(26.0) + 1.0), 1e-12);
    EXPECT_NEAR(arc.start_angle.value, std::atan(-0.2) * 180.0 / std::numbers::pi, 1e-12);
    EXPECT_NEAR(arc.end_angle.value, std::atan(0.5) * 180.0 / std::numbers::pi, 1e-12);
    EXPECT_EQ(result.chart->y_label, "Standardized e");
}

// ---- histogram ----

TEST(HistogramChart, IdenticalEffectsShareOneBinOfTheValuePlusMinusOneHalf) {
    for (const int bins : {1, 10}) {
        const auto chart = chart_histogram({2.0, 2.0, 2.0}, {}, bins, "d");
        const auto& h = named<HistogramData>(*chart, "Bin Counts");
        ASSERT_EQ(h.bins.size(), static_cast<std::size_t>(bins) + 1);
        EXPECT_EQ(h.bins.values.front(), 1.5);
        EXPECT_EQ(h.bins.values.back(), 2.5);
        int filled = 0;
        for (double c : h.counts) {
            if (c != 0.0) {
                ++filled;
                EXPECT_EQ(c, 3.0);
            }
        }
        EXPECT_EQ(filled, 1) << bins;
        EXPECT_TRUE(h.counts.whole) << "plain counts export as whole numbers";
        EXPECT_EQ(chart->y_label, "Count");
        EXPECT_EQ(chart->x_label, "d");
        EXPECT_EQ(chart->caption_text(), "Histogram of d from individual studies.");
    }
}

TEST(HistogramDriver, WeightingModesChooseRowsWeightsAndWords) {
    // e: 0, 1, 2, 3, 2.5; w: 1, 0.5, 0, -1, 0.25
    Table t({"e", "w"});
    const double e[] = {0.0, 1.0, 2.0, 3.0, 2.5};
    const double w[] = {1.0, 0.5, 0.0, -1.0, 0.25};
    for (int i = 0; i < 5; ++i)
        t.row(std::string(1, static_cast<char>('A' + i)), {CellContent{e[i]}, CellContent{w[i]}});
    t.row("F", {std::nullopt, CellContent{1.0}});  // no effect: never drawn
    struct Case {
        int mode;
        int studies;
        std::vector<double> counts;  // 3 bins over the drawn effects' range
        const char* y_label;
        const char* caption_end;
    };
    const Case cases[] = {
        // every numeric effect counts once, whatever its weight: bins [0,1) [1,2) [2,3]
        {WEIGHT_NONE, 5, {1.0, 1.0, 3.0}, "Count", "studies."},
        // 1/w for w > 0 only: e 0 (1), 1 (2), 2.5 (4); range 0..2.5, bins of 5/6
        {WEIGHT_INVVAR, 3, {1.0, 2.0, 4.0}, "Weighted Count", "inverse of the variance of each effect size."},
        // w itself, negative and zero included: 1 | 0.5 | 0 + (-1) + 0.25
        {WEIGHT_N, 5, {1.0, 0.5, -0.75}, "Weighted Count", "a sample size associated with each effect size."},
    };
    for (const Case& c : cases) {
        const DrawPlotResult result = draw_histogram_plot(t.data, t.col(0), t.col(1), c.mode, 3);
        ASSERT_NE(result.chart, nullptr) << c.mode;
        EXPECT_EQ(result.studies, c.studies) << c.mode;
        EXPECT_EQ(result.rows_unusable, 6 - c.studies) << c.mode;
        const auto& h = named<HistogramData>(*result.chart, "Bin Counts");
        EXPECT_EQ(h.counts.values, c.counts) << c.mode;
        EXPECT_EQ(result.chart->y_label, c.y_label);
        const std::string caption = result.chart->caption_text();
        EXPECT_TRUE(caption.ends_with(c.caption_end)) << caption;
    }
    // Under no weighting the weight column is not needed at all.
    EXPECT_NE(draw_histogram_plot(t.data, t.col(0), nullptr, WEIGHT_NONE, 10).chart, nullptr);
}

// ---- scatter ----

TEST(ScatterDriver, RowsWithTwoNumbersAndTheSameColumnOnTheDiagonal) {
    Table t({"x <a>", "y"});
    t.row("A", {CellContent{1.0}, CellContent{2.0}});
    t.row("B", {CellContent{3.0}, std::nullopt});
    t.row("C", {CellContent{5LL}, CellContent{-1.0}});
    t.row("D", {CellContent{std::numeric_limits<double>::infinity()}, CellContent{1.0}});  // not a place on an axis
    const DrawPlotResult result = draw_scatter_plot(t.data, t.col(0), t.col(1));
    ASSERT_NE(result.chart, nullptr);
    EXPECT_EQ(result.studies, 2);
    const auto& points = named<ScatterData>(*result.chart, "Point Data");
    EXPECT_EQ(points.x.values, (std::vector<double>{1.0, 5.0}));
    EXPECT_EQ(points.y.values, (std::vector<double>{2.0, -1.0}));
    EXPECT_EQ(points.zorder, 0);
    EXPECT_EQ(result.chart->x_label, "x <a>");
    EXPECT_EQ(result.chart->y_label, "y");
    // y first; the label from the file is escaped, as the caption box shows HTML
    EXPECT_EQ(result.chart->caption_text(), "Scatter plot of y vs. x &lt;a&gt;.");

    const DrawPlotResult same = draw_scatter_plot(t.data, t.col(1), t.col(1));
    const auto& diagonal = named<ScatterData>(*same.chart, "Point Data");
    EXPECT_EQ(diagonal.x.values, diagonal.y.values);
    EXPECT_EQ(diagonal.x.values, (std::vector<double>{2.0, -1.0, 1.0}));
}

// ---- what every driver shares ----

TEST(DrawDrivers, NoUsableRowIsAMessageAndTheJsonSaysSo) {
    // Every effect is text: every Draw command answers with the message.
    Table t({"e", "v"});
    t.row("A", {CellContent{std::string("x")}, CellContent{1.0}});
    t.row("B", {CellContent{std::string("y")}, CellContent{1.0}});
    const DrawPlotResult results[] = {
        draw_scatter_plot(t.data, t.col(0), t.col(1)),
        draw_normal_quantile_plot(t.data, t.col(0), t.col(1)),
        draw_radial_plot(t.data, t.col(0), t.col(1), true),
        draw_histogram_plot(t.data, t.col(0), nullptr, WEIGHT_NONE, 10),
        draw_histogram_plot(t.data, t.col(1), nullptr, WEIGHT_INVVAR, 10),  // a weighting without its column
    };
    for (const DrawPlotResult& r : results) {
        EXPECT_EQ(r.chart, nullptr) << draw_plot_name(r.plot);
        EXPECT_EQ(r.messages, std::vector<DrawMessage>{DrawMessage::no_valid_data});
        EXPECT_TRUE(report(r).empty());
    }
    JsonWriter json;
    to_json(json, results[2]);
    EXPECT_EQ(json.str(),
              "{\"command\": \"draw\", \"plot\": \"radial\", \"caption\": null, \"elements\": [], "
              "\"messages\": [\"No valid data found for given options.\"], \"message_codes\": [\"no_valid_data\"], "
              "\"status\": \"stopped\"}\n");
    EXPECT_EQ(message_text(DrawMessage::no_valid_data), "No valid data found for given options.");
}

TEST(DrawDrivers, JsonListsEveryElementWithItsPoints) {
    Table t({"e", "v"});
    t.row("A", {CellContent{0.5}, CellContent{0.25}});
    t.row("B", {CellContent{-0.2}, CellContent{0.04}});
    JsonWriter json;
    to_json(json, draw_radial_plot(t.data, t.col(0), t.col(1), false));
    const std::string text = json.str();
    EXPECT_EQ(text.rfind("{\"command\": \"draw\", \"plot\": \"radial\", \"caption\": \"Radial chart", 0), 0u) << text;
    // labels "0" and the title: the effects -0.2 .. 0.5 hold no other whole number or half
    EXPECT_NE(text.find("\"elements\": [{\"kind\": \"scatter\", \"name\": \"Point Data\", \"points\": 2}, "
                        "{\"kind\": \"line\", \"name\": \"Regression Line\", \"points\": 2}, "
                        "{\"kind\": \"arc\", \"name\": \"Radial Arc\", \"points\": 1}, "
                        "{\"kind\": \"annotations\", \"name\": \"Radial Arc Labels\", \"points\": 2}, "
                        "{\"kind\": \"line\", \"name\": \"Vertical Axis Zero Line\", \"points\": 2}], "
                        "\"messages\": [], \"message_codes\": [], \"status\": \"ran\"}"),
              std::string::npos)
        << text;
}

// The forest plot of the Draw menu numbers its rows over the usable rows only: a filtered or
// unusable row above a study takes no line.
TEST(DrawDrivers, ForestRowsAreNumberedOverUsableRowsOnly) {
    Table t({"e", "v"});
    t.row("A", {CellContent{1.0}, CellContent{1.0}});
    t.row("B", {CellContent{2.0}, CellContent{1.0}});  // filtered out
    t.row("C", {CellContent{3.0}, CellContent{0.0}});  // variance 0
    t.row("D", {CellContent{-1.0}, CellContent{4.0}});
    t.data.row(1)->include_row = false;
    const DrawForestResult result = draw_forest_plot(t.data, t.col(0), t.col(1));
    ASSERT_NE(result.chart, nullptr);
    const LabelData* labels = nullptr;
    for (const auto& e : result.chart->data)
        if (e->kind() == ChartElementKind::labels) labels = static_cast<const LabelData*>(e.get());
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(labels->labels, (std::vector<std::string>{"A", "D"}));
    EXPECT_EQ(labels->y_pos.values, (std::vector<double>{-1.0, -2.0}));
}

}  // namespace
}  // namespace vantric
