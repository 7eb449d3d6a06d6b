// Forest plots drawn: row labels without tick marks or a left axis line, carets on the right side
// of the interval line, and the two reference figures for the documentation.

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>

#include "core/charts/colors.h"
#include "core/charts/forest_plot.h"
#include "render/chart_renderer.h"
#include "render/figure_file.h"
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
