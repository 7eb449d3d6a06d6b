#pragma once
// The renderer's first step: which elements show, the axis limits and ticks, the plot area that
// leaves room for every text, text column and the colour bar, and where the axis texts go.
// Internal to the renderer; create_figure draws what this decides.

#include <array>
#include <string>
#include <vector>

#include "core/charts/chart_data.h"
#include "render/axis_ticks.h"
#include "render/chart_renderer.h"
#include "render/draw_surface.h"
#include "render/figure_font.h"

namespace vantric::render::detail {

inline constexpr double MARGIN = 0.05;            // of the data range, each side
inline constexpr double ROW_MARGIN = 0.75;        // at most this many rows above and below a chart of rows
inline constexpr double TICK_LENGTH = 3.5;        // points, outward
inline constexpr double TICK_PAD = 3.5;           // between tick and label
inline constexpr double AXIS_WIDTH = 0.8;         // spines and tick marks
inline constexpr double TITLE_PAD = 4.0;          // between tick labels and axis title
inline constexpr double EDGE_PAD = 6.0;           // figure border to the outermost text
inline constexpr double COLUMN_GAP = 12.0;        // between the plot and a text column, and between columns
inline constexpr double LABEL_SHARE = 1.0 / 3.0;  // of the figure's width, at most, for row labels
inline constexpr double MIN_PLOT_SHARE = 0.35;    // of the width left to the plot, when labels are long
inline constexpr double COLORBAR_GAP = 18.0;
inline constexpr double AXES_ZORDER = 2.5;

inline const Color BLACK{0, 0, 0, 1};

// Data coordinates to figure points.
struct Mapper {
    RectF plot;
    Limits x, y;
    double px(double v) const { return plot.left + axis_fraction(v, x.low, x.high) * plot.width; }
    double py(double v) const { return plot.bottom() - axis_fraction(v, y.low, y.high) * plot.height; }
    Pt at(double vx, double vy) const { return {px(vx), py(vy)}; }
};

// The vertical axis's ticks: automatic ones, or the chart's own labels without tick marks.
struct YTicks {
    std::vector<double> positions;
    std::vector<std::string> labels;  // as drawn: elided to their share of the width
    std::string offset_text;
    bool marks = true;
    bool table = false;  // the labels stand left-aligned at the left margin, as a table's first column
    double size = 10.0;  // text size
    double width = 0.0;  // of the widest label
};

// A column of texts right of the plot (a forest plot's estimates and weights).
struct TextColumn {
    std::vector<double> positions;
    std::vector<std::string> texts;
    double right = 0.0;  // the texts' right edge, in figure points
    double width = 0.0;
};

struct FigurePlan {
    std::vector<const BaseChartData*> elements;  // the visible ones, in the chart's order
    const ColorGrid* bar_grid = nullptr;         // the grid whose colour bar is drawn, if any
    Mapper mapper;                               // plot area and limits (the vertical ones inverted if asked)
    FigureFonts fonts;
    AxisTicks x_ticks;
    YTicks y_ticks;
    std::vector<TextColumn> columns;
    std::vector<double> rules;  // heights of the table's rules
    double rule_left = 0.0, rule_right = 0.0;
    AxisTicks bar_ticks;
    double bar_width = 0.0;
    std::vector<TextItem> axis_texts;  // titles and powers of ten outside the plot
    FigureLayout layout;               // what create_figure reports (its colour bar still unset)
};

FigurePlan lay_out_figure(const ChartData& chart, double width, double height);

// The outline of an arc as a polyline, and of a band (left boundary down, right one back up).
std::vector<std::array<double, 2>> arc_points(const ArcData& arc);
std::vector<std::array<double, 2>> fill_points(const FillDataX& fill);

// The arrows that show where intervals run past the horizontal axis's ends.
std::vector<ClipArrow> clip_arrows(const ForestCIData& intervals, const Mapper& mapper);

// The width of the widest of the labels at `size`.
double widest(const std::vector<std::string>& labels, double size);

// The height of one line of text at `size`.
double line_height(double size);

}  // namespace vantric::render::detail
