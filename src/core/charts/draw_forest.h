#pragma once
// The Draw menu's forest plot of individual studies, without its dialog: the desktop program's
// Draw command and the command line build the same chart here.

#include <optional>

#include "core/charts/chart_data.h"
#include "core/data/table.h"

namespace vantric {

// One row per unfiltered study whose effect and variance are numbers with variance above 0, in
// table order, each with its normal 1 - alpha interval. Nothing when no row is usable.
std::optional<ChartData> draw_forest_plot(const VantricData& data, const VantricCol* effect_col,
                                          const VantricCol* var_col, double alpha = 0.05);

}  // namespace vantric
