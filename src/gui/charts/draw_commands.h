#pragma once
// The Draw menu's commands: a dialog, then the plot's driver on the table's unfiltered rows.

#include <memory>

class QWidget;

namespace vantric {

class ChartData;
struct LastEffectColumns;
class VantricData;

// Each opens its dialog modally over `window`. Cancel: nothing. OK: the chart, or, when no row
// could be drawn, nothing after a critical box "Error" / "No valid data found for given options.".
// None of them changes the remembered effect columns: `last` only preselects.
std::unique_ptr<ChartData> draw_scatter_dialog(QWidget* window, const VantricData& data);
// The envelope is 95% unless a caller passes another alpha; the window passes none.
std::unique_ptr<ChartData> draw_normal_quantile_dialog(QWidget* window, const VantricData& data,
                                                       const LastEffectColumns& last, double alpha = 0.05);
std::unique_ptr<ChartData> draw_radial_dialog(QWidget* window, const VantricData& data, const LastEffectColumns& last);
std::unique_ptr<ChartData> draw_histogram_dialog(QWidget* window, const VantricData& data,
                                                 const LastEffectColumns& last);
// The intervals follow the window's significance level.
std::unique_ptr<ChartData> draw_forest_dialog(QWidget* window, const VantricData& data, const LastEffectColumns& last,
                                              double alpha);

}  // namespace vantric
