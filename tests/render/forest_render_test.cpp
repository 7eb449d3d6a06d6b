// Forest plots drawn: row labels without tick marks or a left axis line, carets on the right side
// of the interval line, and the two reference figures for the documentation.

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>

#include "core/charts/colors.h"
#include "core/charts/forest_plot.h"
#include "render/chart_renderer.h"
#include "render/figure_file.h"
#include "render/figure_font.h"
#include "render_test_support.h"

namespace vantric {
namespace {

using render::FigureLayout;
using render_test::count_color;
using render_test::count_ink;

mean_data_tuple row(std::string name, int order, double mean, double lo, double hi) {
    mean_data_tuple r;
    r.name = std::move(name);
    r.order = order;
    r.mean = mean;
    r.lower_ci = lo;
    r.upper_ci = hi;
    return r;
}

mean_data_tuple boot_row(std::string name, int order, double mean, double lo, double hi, double median) {
    mean_data_tuple r = row(std::move(name), order, mean, lo, hi);
    r.median = median;
    r.lower_bs_ci = lo + 0.04;
    r.upper_bs_ci = hi - 0.03;
    r.lower_bias_ci = lo + 0.02;
    r.upper_bias_ci = hi + 0.01;
    return r;
}

std::vector<mean_data_tuple> basic_rows() {
    mean_data_tuple mean = row("Mean", 0, 0.42, 0.21, 0.63);
    mean.median = 0.38;
    return {mean,
            row("Arnqvist 1995", 2, 0.61, 0.12, 1.10),
            row("Byrne & Hale 1998", 3, 0.18, -0.35, 0.71),
            row("Côté 2001", 4, 0.73, 0.30, 1.16),
            row("Dunn et al. 2003", 5, -0.05, -0.62, 0.52),
            row("Ekström 2007", 6, 0.49, 0.05, 0.93),
            row("Fuentes 2010", 7, 0.33, -0.14, 0.80),
            row("Garcia & Lee 2012", 8, 0.91, 0.38, 1.44),
            row("Hansen 2015", 9, 0.27, -0.21, 0.75)};
}

std::vector<mean_data_tuple> grouped_rows() {
    return {boot_row("Global", 0, 0.45, 0.30, 0.60, 0.43),  boot_row("Birds", 2, 0.62, 0.35, 0.89, 0.58),
            boot_row("Fish", 3, 0.21, -0.08, 0.50, 0.25),   boot_row("Insects", 4, 0.55, 0.28, 0.82, 0.51),
            boot_row("Mammals", 5, 0.38, 0.02, 0.74, 0.40), row("Reptiles (1 study)", 6, 0.71, 0.18, 1.24)};
}

class ForestRender : public ::testing::Test {
protected:
    void SetUp() override { render_test::ensure_gui_application(); }
};

TEST_F(ForestRender, labels_sit_at_rows_without_tick_marks_or_left_axis_line) {
    const ChartData chart = chart_forest_plot("forest plot", "Hedges' d",
                                              {row("First", 1, 0.2, -0.1, 0.5), row("Second", 2, 0.6, 0.3, 0.9)});
    FigureLayout layout;
    const QImage image = render::render_figure_image(chart, 800, 600, &layout);
    EXPECT_FALSE(layout.y_tick_marks);
    EXPECT_FALSE(layout.left_axis_line);
    ASSERT_EQ(layout.y_ticks, (std::vector<double>{-1.0, -2.0}));

    const double scale = 100.0 / 72.0;
    const int axis_x = static_cast<int>(std::lround(layout.plot.left * scale));
    const int top = static_cast<int>(layout.plot.top * scale) + 2;
    const int bottom = static_cast<int>(layout.plot.bottom() * scale) - 3;
    // Nothing dark along the left edge of the plot: no axis line and no tick marks.
    EXPECT_EQ(count_ink(image, QRect(axis_x - 4, top, 6, bottom - top)), 0);
    // Each label's ink lies left of the axis around its row's height.
    for (double y : {-1.0, -2.0}) {
        const double fraction = (y - layout.y_limits.low) / (layout.y_limits.high - layout.y_limits.low);
        const int py = static_cast<int>((layout.plot.bottom() - fraction * layout.plot.height) * scale);
        EXPECT_GT(count_ink(image, QRect(axis_x - 60, py - 6, 55, 12)), 20) << y;
    }
}

TEST_F(ForestRender, bootstrap_carets_point_at_the_interval_from_the_correct_side) {
    const ChartData chart = chart_forest_plot("grouped analysis", "ln RR", grouped_rows(), 0.05, 999, "Taxon");
    FigureLayout layout;
    const QImage image = render::render_figure_image(chart, 800, 600, &layout);
    const double scale = 100.0 / 72.0;
    auto px = [&](double x) {
        return static_cast<int>(
            std::lround((layout.plot.left +
                         (x - layout.x_limits.low) / (layout.x_limits.high - layout.x_limits.low) * layout.plot.width) *
                        scale));
    };
    auto py = [&](double y) {
        const double f = (y - layout.y_limits.low) / (layout.y_limits.high - layout.y_limits.low);
        return static_cast<int>(std::lround((layout.plot.bottom() - f * layout.plot.height) * scale));
    };
    const QColor green(0x2c, 0xa0, 0x2c), red(0xd6, 0x27, 0x28);
    // Birds (row 2): bootstrap lower limit 0.39, bias-corrected upper limit 0.91.
    const int line_y = py(-2.0);
    const QRect below(px(0.39) - 8, line_y + 2, 16, 12), above(px(0.39) - 8, line_y - 13, 16, 11);
    EXPECT_GT(count_color(image, below, green), 5);
    EXPECT_EQ(count_color(image, above, green), 0);
    const QRect red_above(px(0.91) - 8, line_y - 13, 16, 11), red_below(px(0.91) - 8, line_y + 2, 16, 12);
    EXPECT_GT(count_color(image, red_above, red), 5);
    EXPECT_EQ(count_color(image, red_below, red), 0);
    // The single-study row has no limits, so no carets near its ends.
    const int reptile_y = py(-6.0);
    EXPECT_EQ(count_color(image, QRect(px(0.18) - 10, reptile_y - 14, 20, 28), green), 0);
    EXPECT_EQ(count_color(image, QRect(px(1.24) - 10, reptile_y - 14, 20, 28), red), 0);
}

// Data coordinates of a drawn figure to image pixels (render_figure_image: 100 pixels an inch).
struct Pixels {
    const FigureLayout& layout;
    double scale = 100.0 / 72.0;
    double x(double v) const {
        return (layout.plot.left +
                (v - layout.x_limits.low) / (layout.x_limits.high - layout.x_limits.low) * layout.plot.width) *
               scale;
    }
    double y(double v) const {
        const double f = (v - layout.y_limits.low) / (layout.y_limits.high - layout.y_limits.low);
        return (layout.plot.bottom() - f * layout.plot.height) * scale;
    }
};

// Awkward data never leaves an axis with fewer than three ticks, in either layout.
TEST_F(ForestRender, every_forest_axis_keeps_three_ticks) {
    const std::vector<std::pair<std::string, std::vector<mean_data_tuple>>> cases{
        {"a single study", {row("Only", 1, 0.33, 0.31, 0.35)}},
        {"one huge interval",
         {row("A", 1, 0.4, 0.1, 0.7), row("Huge", 2, -0.05, -9.85, 9.75), row("C", 3, 0.6, 0.4, 0.8)}},
        {"a range of 1e-9", {row("A", 1, 0.5, 0.5 - 4e-10, 0.5 + 4e-10), row("B", 2, 0.5, 0.5 - 3e-10, 0.5 + 5e-10)}},
        {"negative only", {row("A", 1, -3.2, -4.1, -2.3), row("B", 2, -2.8, -3.3, -2.2)}},
    };
    for (const auto& [name, rows] : cases)
        for (const ForestLayout layout_choice : {ForestLayout::standard, ForestLayout::journal}) {
            SCOPED_TRACE(name + (layout_choice == ForestLayout::journal ? " (journal)" : ""));
            ForestPlotSource source;
            source.analysis_type = "forest plot";
            source.effect_name = "d";
            source.rows = rows;
            const ChartData chart = chart_forest_plot(source, {layout_choice, 4, true});
            FigureLayout layout;
            render::render_figure_image(chart, 800, 600, &layout);
            EXPECT_GE(layout.x_ticks.size(), 3u);
            for (double t : layout.x_ticks) {
                EXPECT_GE(t, layout.x_limits.low);
                EXPECT_LE(t, layout.x_limits.high);
            }
        }
}

// An 80-character label is cut to a third of the figure with "…"; the plot keeps its room and the
// figure data keeps the whole label.
TEST_F(ForestRender, long_label_is_elided_and_kept_whole_in_the_figure_data) {
    const std::string long_label("Randomised controlled trial of a community nutrition programme in rural district");
    ASSERT_EQ(long_label.size(), 80u);
    const ChartData chart = chart_forest_plot(
        "forest plot", "d", {row("Arden 2000", 1, 0.4, 0.1, 0.7), row(long_label, 2, 0.2, -0.3, 0.7)});
    FigureLayout layout;
    render::render_figure_image(chart, 800, 600, &layout);
    ASSERT_EQ(layout.y_tick_labels.size(), 2u);
    EXPECT_EQ(layout.y_tick_labels[0], "Arden 2000");
    const std::string& shown = layout.y_tick_labels[1];
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
    EXPECT_EQ(long_label.rfind(shown.substr(0, shown.size() - 3), 0), 0u);  // the label's start
    const double width = 800.0 / (100.0 / 72.0);
    EXPECT_LE(render::measure_text(shown, 10.0).width, width / 3.0);
    EXPECT_GE(layout.plot.width, width / 2.0);
    EXPECT_GE(layout.x_ticks.size(), 3u);
    std::string exported;
    for (const std::string& line : chart.export_to_list()) exported += line;
    EXPECT_NE(exported.find("-2\t" + long_label + "\n"), std::string::npos);
}

// With fixed limits narrower than a study's interval (variance 25 among small ones), the interval is
// cut at the plot's edges and ends there in arrowheads of its colour.
TEST_F(ForestRender, intervals_past_fixed_limits_end_in_arrows) {
    ChartData chart = chart_forest_plot(
        "forest plot", "d",
        {row("A", 1, 0.4, 0.1, 0.7), row("Wide", 2, -0.05, -9.85, 9.75), row("Left", 3, -1.5, -1.9, -1.1)});
    chart.rescale_x = AxisLimits{-1.0, 2.0};
    FigureLayout layout;
    const QImage image = render::render_figure_image(chart, 800, 600, &layout);
    ASSERT_EQ(layout.clip_arrows.size(), 3u);  // both ends of "Wide", the left end of "Left"
    const Pixels px{layout};
    const QColor blue(0x1f, 0x77, 0xb4);
    // A filled head: just inside the edge, far more of the interval's colour than its line alone
    // covers in a box of the same size in the middle of the plot.
    auto blue_in = [&](double x_from, double y) {
        return count_color(
            image, QRect(static_cast<int>(std::lround(x_from)), static_cast<int>(std::lround(y)) - 6, 8, 12), blue);
    };
    const double line_only = blue_in(px.x(0.5), px.y(-2.0));
    EXPECT_GT(line_only, 4);
    for (const render::ClipArrow& arrow : layout.clip_arrows) {
        EXPECT_NEAR(arrow.tip.x, arrow.pointing_right ? layout.plot.right() : layout.plot.left, 1e-9);
        const double from = arrow.tip.x * px.scale + (arrow.pointing_right ? -9.0 : 1.0);
        EXPECT_GT(blue_in(from, arrow.tip.y * px.scale), 1.6 * line_only) << arrow.tip.x;
    }
    chart.rescale_x.reset();
    render::render_figure_image(chart, 800, 600, &layout);
    EXPECT_TRUE(layout.clip_arrows.empty());
}

// At its own default height a long forest plot gives every row its label; squeezed into 8 x 6
// inches it keeps only labels that clear each other instead of printing them into a block.
TEST_F(ForestRender, row_labels_never_overprint) {
    std::vector<mean_data_tuple> rows;
    for (int i = 0; i < 200; ++i) rows.push_back(row("Study " + std::to_string(i + 1), i + 1, 0.1, -0.2, 0.4));
    const ChartData chart = chart_forest_plot("forest plot", "d", rows);
    const double line = render::measure_text("0", 10.0).ascent + render::measure_text("0", 10.0).descent;
    auto gaps_clear = [&](const FigureLayout& layout) {
        const double pitch = layout.plot.height / std::fabs(layout.y_limits.high - layout.y_limits.low);
        for (std::size_t i = 1; i < layout.y_ticks.size(); ++i)
            if (std::fabs(layout.y_ticks[i] - layout.y_ticks[i - 1]) * pitch < 0.9 * line) return false;
        return true;
    };
    FigureLayout tall;
    const double pixels_per_inch = 100.0;
    render::render_figure_image(chart, static_cast<int>(chart.figure_size.width * pixels_per_inch),
                                static_cast<int>(chart.figure_size.height * pixels_per_inch), &tall);
    EXPECT_EQ(tall.y_ticks.size(), 200u);
    EXPECT_TRUE(gaps_clear(tall));
    FigureLayout squeezed;
    render::render_figure_image(chart, 800, 600, &squeezed);
    EXPECT_LT(squeezed.y_ticks.size(), 60u);
    EXPECT_GT(squeezed.y_ticks.size(), 10u);
    EXPECT_TRUE(gaps_clear(squeezed));
}

// The journal layout: squares whose areas follow the weights, a diamond from the lower to the upper
// limit, and the text columns right of the plot.
TEST_F(ForestRender, journal_squares_follow_weights_and_diamonds_span_their_interval) {
    mean_data_tuple mean = row("Mean", 0, 0.5, 0.2, 0.8);
    mean.n = 2;
    ForestPlotSource source;
    source.analysis_type = "basic analysis";
    source.effect_name = "d";
    source.rows = {mean, row("Light", 2, 0.0, -0.6, 0.6), row("Heavy", 3, 1.0, 0.4, 1.6)};
    source.weights = {MISSING_VALUE, 1.0, 4.0};
    source.weight_kind = ForestWeights::analysis;
    ChartData chart = chart_forest_plot(source, {ForestLayout::journal, 2, true});
    for (auto& e : chart.data) {
        if (e->kind() == ChartElementKind::forest_ci) e->visible = false;  // squares alone
        if (e->kind() == ChartElementKind::scatter && e->name == "Means") {
            auto& squares = static_cast<ScatterData&>(*e);
            squares.size = 900.0;  // large enough to measure in pixels: 30 and 15 points a side
            squares.color = squares.edgecolors = "red";
        }
        if (e->kind() == ChartElementKind::forest_diamond) static_cast<ForestDiamondData&>(*e).color = "blue";
    }
    FigureLayout layout;
    const QImage image = render::render_figure_image(chart, 800, 1000, &layout);
    const Pixels px{layout};
    auto area_near = [&](double x, double y) {
        return count_color(image, QRect(static_cast<int>(px.x(x)) - 40, static_cast<int>(px.y(y)) - 40, 80, 80),
                           QColor(255, 0, 0), 60);
    };
    const double light = area_near(0.0, -1.0), heavy = area_near(1.0, -2.0);
    EXPECT_GT(light, 100.0);
    EXPECT_NEAR(heavy / light, 4.0, 0.4);  // area in proportion to weight, not side

    // The diamond (blue, outlined in black) on the mean's row, moved under the studies: its tips at
    // the interval's ends, its height 0.6 of a row. Nothing else is drawn in the box searched.
    const double mean_y = -3.0;
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = static_cast<int>(px.y(mean_y + 0.45)); y <= static_cast<int>(px.y(mean_y - 0.45)); ++y)
        for (int x = static_cast<int>(px.x(0.1)); x <= static_cast<int>(px.x(0.9)); ++x) {
            const QColor c = image.pixelColor(x, y);
            if ((c.blue() > 150 && c.red() < 100) || qGray(c.rgb()) < 110) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    EXPECT_NEAR(left, px.x(0.2), 1.5);
    EXPECT_NEAR(right, px.x(0.8), 1.5);
    EXPECT_NEAR(top, px.y(mean_y + 0.3), 1.5);
    EXPECT_NEAR(bottom, px.y(mean_y - 0.3), 1.5);
    EXPECT_GT(count_color(image, QRect(static_cast<int>(px.x(0.5)) - 3, static_cast<int>(px.y(mean_y)) - 3, 6, 6),
                          QColor(0, 0, 255), 60),
              20);

    ASSERT_EQ(layout.text_columns.size(), 2u);  // estimates, then weights
    EXPECT_GT(layout.text_columns[0].left, layout.plot.right());
    EXPECT_GT(layout.text_columns[1].left, layout.text_columns[0].right());
    EXPECT_LE(layout.text_columns[1].right(), 800.0 / px.scale);
    EXPECT_GT(count_ink(image, QRect(static_cast<int>(layout.text_columns[0].left * px.scale),
                                     static_cast<int>(px.y(mean_y)) - 8,
                                     static_cast<int>(layout.text_columns[0].width * px.scale), 16)),
              40);
}

// A summary's median and bootstrap carets fall inside its interval; in the journal layout the
// diamond lies over them. Hiding the diamond shows that the marks are drawn there.
TEST_F(ForestRender, journal_diamond_covers_the_summary_median_and_bootstrap_marks) {
    std::vector<mean_data_tuple> rows;
    for (const auto& [name, order, mean] : {std::tuple{"Global", 0, 0.5}, std::tuple{"Birds", 2, 1.0}}) {
        mean_data_tuple r = row(name, order, mean, mean - 0.3, mean + 0.3);
        r.n = 4;
        r.median = mean;  // at the diamond's centre, like the carets
        r.lower_bs_ci = r.lower_bias_ci = mean - 0.02;
        r.upper_bs_ci = r.upper_bias_ci = mean + 0.02;
        rows.push_back(r);
    }
    ForestPlotSource source;
    source.analysis_type = "grouped analysis";
    source.effect_name = "d";
    source.rows = rows;
    source.alpha = 0.05;
    source.bootstrap_n = 999;
    ChartData chart = chart_forest_plot(source, {ForestLayout::journal, 2, true});
    const auto marks_inside = [&](const ChartData& c) {
        FigureLayout layout;
        const QImage image = render::render_figure_image(c, 800, 600, &layout);
        const Pixels px{layout};
        int orange = 0, green = 0, red = 0;
        // Birds on the first line, Global moved under it; a box well inside each diamond.
        for (const auto& [x, y] : {std::pair{1.0, -1.0}, std::pair{0.5, -2.0}}) {
            const QRect box(QPoint(static_cast<int>(px.x(x - 0.05)), static_cast<int>(px.y(y + 0.15))),
                            QPoint(static_cast<int>(px.x(x + 0.05)), static_cast<int>(px.y(y - 0.15))));
            orange += count_color(image, box, QColor(0xff, 0x7f, 0x0e), 40);
            green += count_color(image, box, QColor(0x2c, 0xa0, 0x2c), 40);
            red += count_color(image, box, QColor(0xd6, 0x27, 0x28), 40);
        }
        return std::tuple{orange, green, red};
    };
    const auto [orange, green, red] = marks_inside(chart);
    EXPECT_EQ(orange, 0);
    EXPECT_EQ(green, 0);
    EXPECT_EQ(red, 0);
    for (auto& e : chart.data)
        if (e->kind() == ChartElementKind::forest_diamond) e->visible = false;
    const auto [bare_orange, bare_green, bare_red] = marks_inside(chart);
    EXPECT_GT(bare_orange, 10);
    EXPECT_GT(bare_green, 5);
    EXPECT_GT(bare_red, 5);
}

// Writes the two reference figures when VANTRIC_FIGURE_DIR is set, for a person to look at.
TEST_F(ForestRender, reference_figures_save) {
    const std::string dir = render_test::figure_dir();
    if (dir.empty()) GTEST_SKIP() << "VANTRIC_FIGURE_DIR not set";
    const ChartData basic = chart_forest_plot("basic analysis", "Hedges' d", basic_rows());
    const ChartData grouped =
        chart_forest_plot("grouped analysis", "ln Response Ratio", grouped_rows(), 0.05, 999, "Taxon");
    EXPECT_TRUE(render::save_figure(basic, dir + "/forest_basic.png", std::nullopt, {std::nullopt, 150.0}));
    EXPECT_TRUE(
        render::save_figure(grouped, dir + "/forest_grouped_bootstrap.png", std::nullopt, {std::nullopt, 150.0}));
}

}  // namespace
}  // namespace vantric
