#pragma once
// Draws a ChartData: white background, left and bottom axes only, automatic ticks at simple numbers,
// 5 % margins around the data, 10-point text, elements in z-order with the axes between 2 and 3,
// and a colour bar beside the plot when the chart has a visible colour grid. Every call starts from
// nothing, so no state of an earlier chart survives.

#include <optional>
#include <vector>

#include "core/charts/chart_data.h"
#include "render/axis_ticks.h"
#include "render/draw_surface.h"

namespace vantric::render {

// The figure of the Graph tab: 8 x 6 inches.
inline constexpr double FIGURE_WIDTH = 576.0;
inline constexpr double FIGURE_HEIGHT = 432.0;
inline constexpr double FONT_SIZE = 10.0;

// Where things went, for the canvas and for tests.
struct FigureLayout {
    RectF plot;                     // the plot area
    Limits x_limits;                // left and right end of the horizontal axis
    Limits y_limits;                // bottom and top end of the vertical axis (low > high when inverted)
    std::optional<RectF> colorbar;  // present when a colour bar was drawn
    std::vector<double> y_ticks;    // vertical tick positions shown
    bool y_tick_marks = true;       // false when tick labels replace the marks
    bool left_axis_line = true;
    // Boxes of the axis texts outside the plot, present when drawn.
    std::optional<RectF> x_title;
    std::optional<RectF> y_title;
    std::optional<RectF> x_offset;  // the power of ten of scaled horizontal tick labels ("1e5")
    std::optional<RectF> y_offset;
};

FigureLayout create_figure(const ChartData& chart, DrawSurface& surface, double width = FIGURE_WIDTH,
                           double height = FIGURE_HEIGHT);

// Colour text of the chart model as a drawing colour ("none" gives nothing; unknown names black).
std::optional<Color> chart_color(const std::string& text, double alpha = 1.0);
// Dash pattern of a line style scaled with the line width (empty for solid).
std::vector<double> dash_pattern(const std::string& linestyle, double width);

}  // namespace vantric::render
