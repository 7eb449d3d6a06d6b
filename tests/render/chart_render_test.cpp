// The renderer's look and its edge cases, checked on offscreen images: hidden elements, fresh
// state for every chart, the colour bar, line-only markers, z-order against the axes, ticks and
// the room kept for the axis texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/charts/chart_data.h"
#include "core/charts/colormaps.h"
#include "core/charts/forest_plot.h"
#include "render/axis_ticks.h"
#include "render/chart_renderer.h"
#include "render/figure_file.h"
#include "render/figure_font.h"
#include "render/marker_paths.h"
#include "render_test_support.h"

namespace vantric {
namespace {

using render::FigureLayout;
using render_test::count_color;
using render_test::count_ink;

constexpr double SCALE = 100.0 / 72.0;  // render_figure_image: pixels per point
const QColor RED(255, 0, 0);

QRect to_pixels(const render::RectF& r) {
    return QRect(static_cast<int>(r.left * SCALE), static_cast<int>(r.top * SCALE), static_cast<int>(r.width * SCALE),
                 static_cast<int>(r.height * SCALE));
}

class ChartRender : public ::testing::Test {
protected:
    void SetUp() override { render_test::ensure_gui_application(); }
};

TEST_F(ChartRender, hidden_elements_leave_empty_axes_with_titles) {
    ChartData chart;
    chart.x_label = "Effect";
    chart.y_label = "Precision";
    chart.add_scatter("s", {0.0, 5.0}, {0.0, 5.0}, Marker::circle, "", 0, "red", "red", 400.0).visible = false;
    chart.add_multi_line("l", {0.0, 5.0}, {5.0, 0.0}, "solid", "red", 0, 4.0).visible = false;
    FigureLayout layout;
    const QImage image = render::render_figure_image(chart, 800, 600, &layout);
    EXPECT_EQ(count_color(image, image.rect(), RED), 0);
    // Hidden elements do not set the limits: the empty plot spans 0 to 1 on both axes.
    EXPECT_DOUBLE_EQ(layout.x_limits.low, 0.0);
    EXPECT_DOUBLE_EQ(layout.x_limits.high, 1.0);
    const QRect plot = to_pixels(layout.plot);
    // The two titles: ink below the x tick labels and left of the y tick labels.
    EXPECT_GT(
        count_ink(image, QRect(plot.center().x() - 40, plot.bottom() + 25, 80, image.height() - plot.bottom() - 25)),
        20);
    EXPECT_GT(count_ink(image, QRect(0, plot.center().y() - 40, 20, 80)), 20);
    // Nothing inside the plot but white.
    EXPECT_EQ(count_ink(image, plot.adjusted(4, 4, -4, -4), 250), 0);
}

TEST_F(ChartRender, inverted_axis_does_not_leak_into_next_chart) {
    auto make = [](bool invert) {
        ChartData chart;
        chart.add_scatter("low", {1.0}, {0.0}, Marker::square, "", 0, "red", "red", 100.0);
        chart.add_scatter("high", {1.0}, {10.0}, Marker::square, "", 0, "blue", "blue", 100.0);
        chart.invert_y = invert;
        return chart;
    };
    auto red_above_blue = [](const QImage& image) {
        int red_y = -1, blue_y = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60 && red_y < 0) red_y = y;
                if (c.blue() > 200 && c.red() < 60 && c.green() < 60 && blue_y < 0) blue_y = y;
            }
        return red_y < blue_y;
    };
    FigureLayout inverted, upright;
    const QImage first = render::render_figure_image(make(true), 400, 300, &inverted);
    const QImage second = render::render_figure_image(make(false), 400, 300, &upright);
    EXPECT_TRUE(red_above_blue(first));    // values grow downward
    EXPECT_FALSE(red_above_blue(second));  // the usual way up again
    EXPECT_GT(inverted.y_limits.low, inverted.y_limits.high);
    EXPECT_LT(upright.y_limits.low, upright.y_limits.high);
}

TEST_F(ChartRender, colour_bar_appears_with_a_grid_and_not_after) {
    ChartData shaded;
    Grid x{2, 2, {0.0, 1.0, 0.0, 1.0}}, y{2, 2, {0.0, 0.0, 1.0, 1.0}}, z{2, 2, {0.0, 0.0, 100.0, 100.0}};
    shaded.add_color_grid("Power", x, y, z, "viridis", "Power");
    shaded.add_scatter("s", {0.5}, {0.5});
    FigureLayout with_bar;
    const QImage first = render::render_figure_image(shaded, 800, 600, &with_bar);
    ASSERT_TRUE(with_bar.colorbar.has_value());
    const QRect bar = to_pixels(*with_bar.colorbar);
    // viridis runs from #440154 at 0 (bottom) to #fde725 at 100 (top), in the bar and in the grid.
    EXPECT_GT(count_color(first, QRect(bar.left() + 3, bar.top() + 2, bar.width() - 6, 4), QColor(0xfd, 0xe7, 0x25)),
              10);
    EXPECT_GT(count_color(first, QRect(bar.left() + 3, bar.bottom() - 5, bar.width() - 6, 4), QColor(0x44, 0x01, 0x54)),
              10);
    const QRect plot = to_pixels(with_bar.plot);
    EXPECT_GT(count_color(first, QRect(plot.left() + 2, plot.top() + 2, 20, 3), QColor(0xfd, 0xe7, 0x25)), 20);
    // The grid fills the plot to its border: no margin around it.
    EXPECT_DOUBLE_EQ(with_bar.x_limits.low, 0.0);
    EXPECT_DOUBLE_EQ(with_bar.y_limits.high, 1.0);

    shaded.data[0]->visible = false;
    FigureLayout hidden;
    render::render_figure_image(shaded, 800, 600, &hidden);
    EXPECT_FALSE(hidden.colorbar.has_value());

    ChartData plain;
    plain.add_scatter("s", {0.5}, {0.5});
    FigureLayout next;
    const QImage second = render::render_figure_image(plain, 800, 600, &next);
    EXPECT_FALSE(next.colorbar.has_value());
    EXPECT_EQ(count_color(second, second.rect(), QColor(0xfd, 0xe7, 0x25)), 0);
    EXPECT_GT(next.plot.width, with_bar.plot.width);  // the plot takes the bar's room back
}

TEST_F(ChartRender, reversed_map_swaps_the_bar_ends) {
    ChartData shaded;
    Grid x{2, 2, {0.0, 1.0, 0.0, 1.0}}, y{2, 2, {0.0, 0.0, 1.0, 1.0}}, z{2, 2, {0.0, 0.0, 100.0, 100.0}};
    shaded.add_color_grid("Power", x, y, z, "viridis_r");
    FigureLayout layout;
    const QImage image = render::render_figure_image(shaded, 800, 600, &layout);
    const QRect bar = to_pixels(*layout.colorbar);
    EXPECT_GT(count_color(image, QRect(bar.left() + 3, bar.top() + 2, bar.width() - 6, 4), QColor(0x44, 0x01, 0x54)),
              10);
}

TEST_F(ChartRender, line_only_marker_with_no_fill_is_invisible_and_circle_is_a_ring) {
    auto draw = [](Marker marker) {
        ChartData chart;
        chart.add_scatter("s", {0.0}, {0.0}, marker, "", 0, "none", "red", 900.0, 3.0);
        FigureLayout layout;
        QImage image = render::render_figure_image(chart, 400, 300, &layout);
        const QRect plot = to_pixels(layout.plot);
        return std::pair{image, plot.center()};
    };
    // Every line-only shape, "point" included, shows nothing without a fill, as its caption says.
    for (const MarkerStyle& style : MARKER_STYLES) {
        if (!is_unfilled_marker(style.marker)) continue;
        const auto [image, unused] = draw(style.marker);
        EXPECT_EQ(count_color(image, image.rect(), RED, 60), 0) << style.display_name;
    }
    const auto [ring, centre] = draw(Marker::circle);
    EXPECT_GT(count_color(ring, QRect(centre.x() - 30, centre.y() - 30, 60, 60), RED), 50);
    // Hollow: the middle of a 30-point circle stays white.
    EXPECT_EQ(count_color(ring, QRect(centre.x() - 8, centre.y() - 8, 16, 16), RED), 0);
}

TEST_F(ChartRender, every_marker_shape_draws_in_its_fill_colour) {
    for (const MarkerStyle& style : MARKER_STYLES) {
        ChartData chart;
        chart.add_scatter("s", {0.0}, {0.0}, style.marker, "", 0, "red", "blue", 400.0, 2.0);
        FigureLayout layout;
        const QImage image = render::render_figure_image(chart, 400, 300, &layout);
        EXPECT_GT(count_color(image, image.rect(), RED, 60), 10) << style.display_name;
        // Line-only shapes ignore the edge colour.
        if (is_unfilled_marker(style.marker) && style.marker != Marker::point) {
            EXPECT_EQ(count_color(image, image.rect(), QColor(0, 0, 255), 60), 0) << style.display_name;
        }
    }
}

TEST_F(ChartRender, carets_put_their_tip_on_the_point) {
    // hand-derived: a caret of size 100 has a 10-point box; the tip is at (0, 0), the arms 7.5 points away
    const render::MarkerPath up = render::marker_path(Marker::caret_up, 100.0);
    ASSERT_EQ(up.path.points().size(), 3u);
    EXPECT_DOUBLE_EQ(up.path.points()[1].x, 0.0);
    EXPECT_DOUBLE_EQ(up.path.points()[1].y, 0.0);
    EXPECT_DOUBLE_EQ(up.path.points()[0].y, 7.5);  // below the point (y grows downward)
    const render::MarkerPath centred = render::marker_path(Marker::caret_up_centered, 100.0);
    EXPECT_DOUBLE_EQ(centred.path.points()[1].y, -7.5);  // tip above, open base on the point
    EXPECT_DOUBLE_EQ(centred.path.points()[0].y, 0.0);
    EXPECT_TRUE(up.stroke_only);
    EXPECT_FALSE(render::marker_path(Marker::point, 100.0).stroke_only);
}

TEST_F(ChartRender, axes_lie_between_z_order_two_and_three) {
    // A thick red line along the left plot edge, under or over the black axis line: the pixels the
    // axis shares with the line come out darker only when the line lies beneath the axis.
    auto edge_darkness = [](int zorder) {
        ChartData chart;
        chart.rescale_x = AxisLimits{0.0, 10.0};
        chart.add_line("edge", 0, 0, 0, 10, "solid", "red", zorder, 8.0);
        FigureLayout layout;
        const QImage image = render::render_figure_image(chart, 400, 300, &layout);
        const int y = static_cast<int>(layout.plot.top * SCALE + layout.plot.height * SCALE / 2);
        int darkness = 0;  // summed over the few pixels around the edge
        const int x0 = static_cast<int>(std::floor(layout.plot.left * SCALE));
        for (int x = x0 - 1; x <= x0 + 2; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > c.green() + 60) darkness += 255 - c.red();  // reddish pixels only
        }
        return darkness;
    };
    EXPECT_GT(edge_darkness(2), edge_darkness(3) + 40);
    EXPECT_EQ(edge_darkness(3), 0);
}

TEST_F(ChartRender, limits_take_margins_sticky_bars_and_fixed_range) {
    ChartData chart;
    chart.add_histogram("h", {2.0, 4.0}, {0.0, 1.0, 2.0});
    FigureLayout layout;
    render::render_figure_image(chart, 400, 300, &layout);
    // hand-derived: x data 0..2 with 5 % margins gives -0.1..2.1; bars stand on 0 with no margin below
    EXPECT_DOUBLE_EQ(layout.x_limits.low, -0.1);
    EXPECT_DOUBLE_EQ(layout.x_limits.high, 2.1);
    EXPECT_DOUBLE_EQ(layout.y_limits.low, 0.0);
    EXPECT_DOUBLE_EQ(layout.y_limits.high, 4.2);
    chart.rescale_x = AxisLimits{-5.0, 5.0};
    render::render_figure_image(chart, 400, 300, &layout);
    EXPECT_DOUBLE_EQ(layout.x_limits.low, -5.0);
    EXPECT_DOUBLE_EQ(layout.x_limits.high, 5.0);
}

TEST_F(ChartRender, arcs_fills_and_annotations_draw) {
    ChartData chart;
    chart.add_arc("arc", 0, 0, 2.0, 2.0, 0, 90, 0, "red", "solid", 3.0);  // quarter circle in the upper right
    chart.add_fill_area_x("band", -1.0, -0.5, {-1.0, 1.0}, 0, "blue", 0.5);
    chart.add_annotations("note", {"αβ → z"}, {-0.9}, {-0.9});
    FigureLayout layout;
    const QImage image = render::render_figure_image(chart, 600, 450, &layout);
    const QRect plot = to_pixels(layout.plot);
    const QRect left_half(plot.left(), plot.top(), plot.width() / 2, plot.height());
    const QRect right_half(plot.center().x(), plot.top(), plot.width() / 2, plot.height());
    EXPECT_GT(count_color(image, right_half, RED, 60), 50);
    EXPECT_EQ(count_color(image, left_half, RED, 60), 0);
    // Half-opaque blue over white.
    EXPECT_GT(count_color(image, left_half, QColor(127, 127, 255), 20), 500);
    EXPECT_EQ(count_color(image, image.rect(), QColor(0, 0, 255), 20), 0);
    EXPECT_GT(count_ink(image, QRect(plot.left(), plot.bottom() - 30, plot.width() / 3, 30)), 10);
}

bool overlaps(const render::RectF& a, const render::RectF& b) {
    return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

bool inside(const render::RectF& box, double width, double height) {
    return box.left >= 0.0 && box.top >= 0.0 && box.right() <= width && box.bottom() <= height;
}

mean_data_tuple large_row(std::string name, int order, double mean) {
    mean_data_tuple r;
    r.name = std::move(name);
    r.order = order;
    r.mean = mean;
    r.lower_ci = mean - 19600.0;  // variance 1e8: a standard error of 1e4
    r.upper_ci = mean + 19600.0;
    return r;
}

TEST_F(ChartRender, power_of_ten_gets_its_own_line_inside_the_figure) {
    // Effects near 150000 give tick labels in units of 1e5; with and without a long axis title.
    const std::vector<mean_data_tuple> rows{large_row("North", 1, 150000.0), large_row("South", 2, 132000.0),
                                            large_row("East", 3, 168000.0)};
    for (const std::string title :
         {"", "Change in mean annual household income twelve months after the programme, local currency units"}) {
        SCOPED_TRACE(title);
        const ChartData chart = chart_forest_plot("forest plot", title, rows);
        ASSERT_EQ(chart.x_label, title);
        FigureLayout layout;
        const QImage image = render::render_figure_image(chart, 800, 600, &layout);
        ASSERT_TRUE(layout.x_offset.has_value());
        const render::RectF offset = *layout.x_offset;
        EXPECT_TRUE(inside(offset, render::FIGURE_WIDTH, render::FIGURE_HEIGHT))
            << offset.top << " " << offset.bottom();
        // At the axis's right end, below the plot.
        EXPECT_NEAR(offset.right(), layout.plot.right(), 1e-9);
        EXPECT_GT(offset.top, layout.plot.bottom());
        // The whole "1e5" is drawn where its box says (more than a sliver of ink).
        EXPECT_GT(count_ink(image, to_pixels(offset)), 40);
        if (title.empty()) {
            EXPECT_FALSE(layout.x_title.has_value());
        } else {
            ASSERT_TRUE(layout.x_title.has_value());
            EXPECT_FALSE(overlaps(offset, *layout.x_title));
            EXPECT_TRUE(inside(*layout.x_title, render::FIGURE_WIDTH, render::FIGURE_HEIGHT));
            EXPECT_GE(layout.x_title->top, offset.bottom());
            EXPECT_GT(layout.x_title->right(), offset.left);  // long enough to reach the axis's end
        }
    }
}

TEST_F(ChartRender, scaled_vertical_axis_keeps_its_power_of_ten_inside_and_clear_of_titles) {
    ChartData chart;
    chart.x_label = "Precision";
    chart.y_label = "Effect";
    chart.add_scatter("s", {0.0, 1.0, 2.0}, {120000.0, 180000.0, 150000.0});
    FigureLayout layout;
    const QImage image = render::render_figure_image(chart, 800, 600, &layout);
    ASSERT_TRUE(layout.y_offset.has_value());
    EXPECT_FALSE(layout.x_offset.has_value());  // plain x labels need no power of ten
    const render::RectF offset = *layout.y_offset;
    EXPECT_TRUE(inside(offset, render::FIGURE_WIDTH, render::FIGURE_HEIGHT)) << offset.top;
    EXPECT_LE(offset.bottom(), layout.plot.top);
    EXPECT_GT(count_ink(image, to_pixels(offset)), 40);
    for (const auto& title : {layout.x_title, layout.y_title}) {
        ASSERT_TRUE(title.has_value());
        EXPECT_FALSE(overlaps(offset, *title));
        EXPECT_TRUE(inside(*title, render::FIGURE_WIDTH, render::FIGURE_HEIGHT));
    }
}

// The value a tick label stands for, read as a person reads the axis: the label, times the power
// of ten written at the axis end, plus the offset written there ("1e−10 + 0.5").
double label_value(const std::string& label, const std::string& offset_text) {
    auto plain = [](std::string text) {
        for (std::size_t at; (at = text.find("\u2212")) != std::string::npos;) text.replace(at, 3, "-");
        return text;
    };
    double value = std::stod(plain(label));
    std::string rest = plain(offset_text);
    if (rest.rfind("1e", 0) == 0) {
        const std::size_t end = rest.find(' ');
        value *= std::pow(10.0, std::stoi(rest.substr(2, end == std::string::npos ? std::string::npos : end - 2)));
        rest = end == std::string::npos ? "" : rest.substr(end + 1);
    }
    if (!rest.empty()) value += (rest[0] == '-' ? -1.0 : 1.0) * std::stod(rest.substr(2));
    return value;
}

// At least three ticks inside the range, evenly spaced, whose labels read back as their positions
// and (along a horizontal axis of ordinary length) do not touch.
TEST(AxisTicks, three_or_more_readable_ticks_on_adversarial_ranges) {
    render_test::ensure_gui_application();  // labels are measured in the figure font
    using render::TickDirection;
    struct Case {
        double low, high, length;
        TickDirection direction;
    } cases[] = {
        {0.0, 1.0, 500.0, TickDirection::horizontal},
        {-1.05, 1.05, 500.0, TickDirection::horizontal},
        {-52.0, 61.0, 500.0, TickDirection::horizontal},               // one huge interval among small ones
        {0.31, 0.35, 500.0, TickDirection::horizontal},                // a single narrow study
        {0.5 - 5e-10, 0.5 + 5e-10, 500.0, TickDirection::horizontal},  // a range of 1e-9 away from zero
        {0.0, 1e-9, 500.0, TickDirection::horizontal},
        {-7.3, -2.1, 500.0, TickDirection::horizontal},  // negative only
        {-1e6, -3e5, 500.0, TickDirection::horizontal},
        {-3e-7, -1e-7, 300.0, TickDirection::vertical},
        {1e15, 1e15 + 1e5, 500.0, TickDirection::horizontal},
        {0.1, 0.9, 80.0, TickDirection::horizontal},  // a plot squeezed to a sliver
        {2.0, 2.5, 40.0, TickDirection::vertical},
        // Ends whose distance, squares or steps overflow or vanish in doubles.
        {-1e308, 1e308, 500.0, TickDirection::horizontal},
        {-std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), 300.0, TickDirection::vertical},
        {-5.5e306, 1.055e307, 500.0, TickDirection::horizontal},           // one effect of 1e307, with margins
        {1e300 - 2e295, 1e300 + 2e295, 500.0, TickDirection::horizontal},  // labelled from an offset
        {0.0, 3e-300, 300.0, TickDirection::vertical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " .. " << c.high << " over " << c.length);
        const render::AxisTicks ticks = render::axis_ticks(c.low, c.high, c.length, 10.0, c.direction);
        ASSERT_GE(ticks.positions.size(), 3u);
        ASSERT_EQ(ticks.labels.size(), ticks.positions.size());
        const double step = ticks.positions[1] - ticks.positions[0];
        for (std::size_t i = 0; i < ticks.positions.size(); ++i) {
            const double p = ticks.positions[i];
            EXPECT_GE(p, c.low - 1e-9 * step);
            EXPECT_LE(p, c.high + 1e-9 * step);
            if (i > 0) {
                EXPECT_NEAR(p - ticks.positions[i - 1], step, 1e-6 * step);
            }
            EXPECT_NEAR(label_value(ticks.labels[i], ticks.offset_text), p, 1e-6 * step)
                << ticks.labels[i] << " with " << ticks.offset_text;
            if (c.direction == TickDirection::horizontal && c.length >= 300.0 && i > 0) {
                const double room = render::axis_fraction(c.low + step, c.low, c.high) * c.length;
                EXPECT_LT((render::measure_text(ticks.labels[i - 1], 10.0).width +
                           render::measure_text(ticks.labels[i], 10.0).width) /
                              2.0,
                          room)
                    << ticks.labels[i - 1] << " touches " << ticks.labels[i];
            }
        }
        // Zero is the simplest number there is: a range across it gets a tick there.
        if (c.low < 0.0 && c.high > 0.0) {
            EXPECT_NE(std::find(ticks.positions.begin(), ticks.positions.end(), 0.0), ticks.positions.end());
        }
    }
    // An empty or broken range has no ticks.
    EXPECT_TRUE(render::axis_ticks(1.0, 1.0, 500.0, 10.0, TickDirection::horizontal).positions.empty());
    EXPECT_TRUE(render::axis_ticks(0.0, NAN, 500.0, 10.0, TickDirection::horizontal).positions.empty());
}

}  // namespace
}  // namespace vantric
