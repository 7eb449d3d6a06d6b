#pragma once
// The Draw menu's scatter, normal quantile, radial and histogram plots, without their dialogs: the
// desktop program's Draw commands and the command line build the same charts here. Each result
// holds the chart, the data problems and the counts of rows, like the forest driver's; its views
// are no report and the command line's JSON.

#include <memory>
#include <string_view>
#include <vector>

#include "core/charts/chart_data.h"
#include "core/charts/draw_forest.h"  // DrawMessage and message_text, shared by every Draw driver
#include "core/charts/histogram_chart.h"
#include "core/data/table.h"
#include "core/report/output_block.h"
#include "core/settings/value_ranges.h"

namespace vantric {

class JsonWriter;

enum class DrawPlot { scatter, histogram, forest, normal_quantile, radial };

// The command line's name of a plot: "scatter", "histogram", "forest", "normal-quantile", "radial".
std::string_view draw_plot_name(DrawPlot plot);

// "Number of Bins" of the weighted histogram.
inline constexpr IntRange HISTOGRAM_BINS{1, 1000};

struct DrawPlotResult {
    DrawPlot plot = DrawPlot::scatter;
    std::unique_ptr<ChartData> chart;  // null when no row could be drawn
    std::vector<DrawMessage> messages;
    int studies = 0;        // rows drawn
    int rows_filtered = 0;  // rows left out by the filters
    int rows_unusable = 0;  // other rows: a value not a finite number, or outside what the plot takes
    // Of those, rows of finite numbers whose plotted value (e / sqrt(v), 1 / v, ...) passes the
    // largest double: the caption says how many were left out.
    int rows_overflowed = 0;
    // Stopped when no row could be drawn.
    RunStatus status = RunStatus::ran;
};

// Every driver walks the unfiltered rows in table order and skips rows whose values it cannot use;
// no usable row (or a missing column) gives no chart and the no_valid_data message. The charts'
// texts are in `text.language`; their captions are made when asked for, in the asking thread's.

// Rows whose two cells are numbers; the columns' labels title the axes.
DrawPlotResult draw_scatter_plot(const VantricData& data, const VantricCol* x_col, const VantricCol* y_col,
                                 const RunText& text = {});

// Standardized effects e / sqrt(v) of the rows with v > 0, sorted, against the normal scores at
// (i + 0.5) / n, with their least-squares line and a 1 - alpha prediction envelope.
DrawPlotResult draw_normal_quantile_plot(const VantricData& data, const VantricCol* effect_col,
                                         const VantricCol* var_col, double alpha = 0.05, const RunText& text = {});

// (1 / sqrt(v), e / sqrt(v)) of the rows with v > 0, the fit through the origin (the inverse-variance
// weighted mean) and the arc from the smallest to the largest effect; `is_log` labels it with ratios.
DrawPlotResult draw_radial_plot(const VantricData& data, const VantricCol* effect_col, const VantricCol* var_col,
                                bool is_log = false, const RunText& text = {});

// Effects in `n_bins` bins (within HISTOGRAM_BINS: the callers check the count the user gave). WEIGHT_NONE counts every
// row with a numeric effect
// (`weight_col` unused); WEIGHT_INVVAR weights by 1 / w for w > 0 (the column holds variances);
// WEIGHT_N weights by w itself, whatever its sign.
DrawPlotResult draw_histogram_plot(const VantricData& data, const VantricCol* effect_col, const VantricCol* weight_col,
                                   int weighting, int n_bins, const RunText& text = {});

// A chart drawn from the Draw menu writes nothing to the Output tab: no blocks.
OutputBlocks report(const DrawPlotResult& result);

// The draw command's JSON object, as for the forest plot.
void to_json(JsonWriter& json, const DrawPlotResult& result);

// The draw command's JSON object of any plot: the plot's name, the caption (null without a chart),
// each chart element's kind, name and number of points, the messages' texts and codes, and the
// status.
void write_draw_json(JsonWriter& json, std::string_view plot, const ChartData* chart,
                     const std::vector<DrawMessage>& messages, RunStatus status);

}  // namespace vantric
