/*
 * Writes the forest result through the JSON writer that the other plots share.
 */
#include "core/charts/draw_forest.h"
#include "core/charts/draw_plots.h"

namespace vantric {

void to_json(JsonWriter& json, const DrawForestResult& result) {
    write_draw_json(json, draw_plot_name(DrawPlot::forest), result.chart.get(), result.messages, result.status);
}

}  // namespace vantric
