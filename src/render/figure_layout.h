#pragma once
// The renderer's first step: which elements show, the axis limits and ticks, the plot area that
// leaves room for every text and the colour bar, and where the axis texts go. Internal to the
// renderer; create_figure draws what this decides.

#include <array>
#include <string>
#include <vector>

#include "core/charts/chart_data.h"
#include "render/axis_ticks.h"
#include "render/chart_renderer.h"
#include "render/draw_surface.h"
#include "render/figure_font.h"

namespace vantric::render::detail {

inline constexpr double MARGIN = 0.05;      // of the data range, each side
inline constexpr double TICK_LENGTH = 3.5;  // points, outward
inline constexpr double TICK_PAD = 3.5;     // between tick and label
inline constexpr double AXIS_WIDTH = 0.8;   // spines and tick marks
inline constexpr double TITLE_PAD = 4.0;    // between tick labels and axis title
inline constexpr double EDGE_PAD = 6.0;     // figure border to the outermost text
inline constexpr double COLORBAR_GAP = 18.0;
inline constexpr double AXES_ZORDER = 2.5;

inline const Color BLACK{0, 0, 0, 1};

// Data coordinates to figure points.
struct Mapper {
    RectF plot;
    Limits x, y;
    double px(double v) const { return plot.left + (v - x.low) / (x.high - x.low) * plot.width; }
    double py(double v) const { return plot.bottom() - (v - y.low) / (y.high - y.low) * plot.height; }
    Pt at(double vx, double vy) const { return {px(vx), py(vy)}; }
};

// The vertical axis's ticks: automatic ones, or the chart's own labels without tick marks.
struct YTicks {
    std::vector<double> positions;
    std::vector<std::string> labels;
    std::string offset_text;
    bool marks = true;
};

struct FigurePlan {
    std::vector<const BaseChartData*> elements;  // the visible ones, in the chart's order
    const ColorGrid* bar_grid = nullptr;         // the grid whose colour bar is drawn, if any
    Mapper mapper;                               // plot area and limits (the vertical ones inverted if asked)
    AxisTicks x_ticks;
    YTicks y_ticks;
    AxisTicks bar_ticks;
    double bar_width = 0.0;
    TextMetrics line;                  // of one line of axis text
    std::vector<TextItem> axis_texts;  // titles and powers of ten outside the plot
    FigureLayout layout;               // what create_figure reports (its colour bar still unset)
};

FigurePlan lay_out_figure(const ChartData& chart, double width, double height);

// The outline of an arc as a polyline, and of a band (left boundary down, right one back up).
std::vector<std::array<double, 2>> arc_points(const ArcData& arc);
std::vector<std::array<double, 2>> fill_points(const FillDataX& fill);

// The width of the widest of the labels at the axis font size.
double widest(const std::vector<std::string>& labels);

}  // namespace vantric::render::detail
