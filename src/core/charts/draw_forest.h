#pragma once
// The Draw menu's forest plot of individual studies, without its dialog: the desktop program's
// Draw command and the command line build the same chart here. The result holds the chart, the
// data problems and the counts of rows; its views (no report, the command line's JSON) follow.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/charts/chart_data.h"
#include "core/data/table.h"
#include "core/report/output_block.h"
#include "core/report/run_status.h"
#include "core/text/text.h"

namespace vantric {

class JsonWriter;

enum class DrawMessage {
    no_valid_data,  // no row could be drawn
};

struct DrawForestResult {
    std::unique_ptr<ChartData> chart;  // null when no row could be drawn
    std::vector<DrawMessage> messages;
    int studies = 0;        // rows drawn
    int rows_filtered = 0;  // rows left out by the filters
    int rows_unusable = 0;  // other rows: effect or variance not a number, or variance not above 0
    // Stopped when no row could be drawn.
    RunStatus status = RunStatus::ran;
};

// One row per unfiltered study whose effect and variance are numbers with variance above 0, in
// table order, each with its normal 1 - alpha interval. No chart (and the no_valid_data message)
// when no row is usable or a column is missing. The chart's texts are in `text.language`.
DrawForestResult draw_forest_plot(const VantricData& data, const VantricCol* effect_col, const VantricCol* var_col,
                                  double alpha = 0.05, const RunText& text = {});

// The text of a message, as the Draw dialog shows it, and its stable code ("no_valid_data").
std::string message_text(DrawMessage message);
std::string_view message_code(DrawMessage message);

// A chart drawn from the Draw menu writes nothing to the Output tab: no blocks.
OutputBlocks report(const DrawForestResult& result);

// The draw command's JSON object: the plot, the caption (null without a chart), each chart
// element's kind, name and number of points, the messages' texts and codes, and the status.
void to_json(JsonWriter& json, const DrawForestResult& result);

}  // namespace vantric
