#pragma once
// Draws a ChartData: white background, left and bottom axes only, automatic ticks at simple numbers
// (at least three on every numeric axis), 5 % margins around the data, the chart's text sizes,
// elements in z-order with the axes between 2 and 3, and a colour bar beside the plot when the
// chart has a visible colour grid. Row labels longer than a third of the figure are elided with
// "…"; intervals running past fixed axis limits end in an arrow at the edge. Every call starts
// from nothing, so no state of an earlier chart survives.

#include <optional>
#include <vector>

#include "core/charts/chart_data.h"
#include "render/axis_ticks.h"
#include "render/draw_surface.h"

namespace vantric::render {

// The usual figure: 8 x 6 inches, in points.
inline constexpr double FIGURE_WIDTH = 576.0;
inline constexpr double FIGURE_HEIGHT = 432.0;
inline constexpr double POINTS_PER_INCH = 72.0;

// An arrowhead at an end of the horizontal axis where an interval runs past it.
struct ClipArrow {
    Pt tip;               // on the plot's edge, at the interval's height
    bool pointing_right;  // at the right end
};

// Where things went, for the canvas and for tests.
struct FigureLayout {
    RectF plot;                              // the plot area
    Limits x_limits;                         // left and right end of the horizontal axis
    Limits y_limits;                         // bottom and top end of the vertical axis (low > high when inverted)
    std::optional<RectF> colorbar;           // present when a colour bar was drawn
    std::vector<double> x_ticks;             // horizontal tick positions shown
    std::vector<double> y_ticks;             // vertical tick positions shown
    std::vector<std::string> y_tick_labels;  // their texts as drawn (row labels elided to fit)
    bool y_tick_marks = true;                // false when tick labels replace the marks
    bool left_axis_line = true;
    std::vector<RectF> text_columns;     // the columns of texts right of the plot
    std::vector<ClipArrow> clip_arrows;  // intervals cut off at the axis ends
    // Boxes of the axis texts outside the plot, present when drawn.
    std::optional<RectF> x_title;
    std::optional<RectF> y_title;
    std::optional<RectF> x_offset;  // the power of ten of scaled horizontal tick labels ("1e5")
    std::optional<RectF> y_offset;
};

// Draws `chart` on a figure of `width` x `height` points.
FigureLayout create_figure(const ChartData& chart, DrawSurface& surface, double width, double height);
// Where create_figure would put things, without drawing (the automatic axis limits for an editor).
FigureLayout plan_figure(const ChartData& chart, double width, double height);

// Colour text of the chart model as a drawing colour ("none" gives nothing; unknown names black).
std::optional<Color> chart_color(const std::string& text, double alpha = 1.0);
// Dash pattern of a line style scaled with the line width (empty for solid).
std::vector<double> dash_pattern(const std::string& linestyle, double width);

}  // namespace vantric::render
