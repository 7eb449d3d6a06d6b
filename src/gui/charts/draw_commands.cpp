/*
 * Runs one modal dialog for each kind of plot, reads the chosen columns and options from it after
 * OK, and hands them to the matching plot driver with the interface language. The driver's result
 * then goes through one shared step that either passes the chart's ownership to the caller or
 * shows an error box and returns null. A null return therefore means either Cancel or a failure
 * the user has already been told about.
 */
#include "gui/charts/draw_commands.h"

#include "core/charts/draw_plots.h"
#include "gui/charts/draw_dialogs.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/workspace.h"

#include <QCheckBox>
#include <QDialog>

namespace vantric {

namespace {

// The chart, or the error box when the driver found no usable row.
template <class Result>
std::unique_ptr<ChartData> take_chart(QWidget* window, Result result) {
    if (!result.chart) {
        // Both texts are fixed, not looked up: the driver's message is the program's own.
        const DrawMessage message = result.messages.empty() ? DrawMessage::no_valid_data : result.messages.front();
        // With several messages only the first is shown; a result without any is reported as no
        // valid data.
        report_critical(window, QStringLiteral("Error"), QString::fromStdString(message_text(message)));
        return nullptr;
    }
    // A member of a parameter is not moved implicitly on return, and a unique_ptr cannot be
    // copied, so the move is written out.
    return std::move(result.chart);
}

// The charts' texts in the language the window's menu chose, that of the user-interface thread.
RunText window_text() {
    return {current_language(), nullptr};
}

}  // namespace

// The dialog is a local that outlives exec_dialog, so its boxes can still be read after it has
// closed.
std::unique_ptr<ChartData> draw_scatter_dialog(QWidget* window, const VantricData& data) {
    MetaAnalysisDrawScatterDialog dialog(data, window);
    if (exec_dialog(dialog) != QDialog::Accepted) return nullptr;
    return take_chart(window, draw_scatter_plot(data, dialog.x_column(), dialog.y_column(), window_text()));
}

std::unique_ptr<ChartData> draw_normal_quantile_dialog(QWidget* window, const VantricData& data,
                                                       const LastEffectColumns& last, double alpha) {
    MetaAnalysisDrawNormalQuantileDialog dialog(data, last, window);
    if (exec_dialog(dialog) != QDialog::Accepted) return nullptr;
    return take_chart(window, draw_normal_quantile_plot(data, dialog.effect_choice.effect_column(),
                                                        dialog.effect_choice.variance_column(), alpha, window_text()));
}

std::unique_ptr<ChartData> draw_radial_dialog(QWidget* window, const VantricData& data, const LastEffectColumns& last) {
    MetaAnalysisDrawRadialDialog dialog(data, last, window);
    if (exec_dialog(dialog) != QDialog::Accepted) return nullptr;
    // The log box is read without a null test because the radial dialog is built with include_log
    // set to true.
    return take_chart(
        window, draw_radial_plot(data, dialog.effect_choice.effect_column(), dialog.effect_choice.variance_column(),
                                 dialog.effect_choice.log_transform_box->isChecked(), window_text()));
}

std::unique_ptr<ChartData> draw_histogram_dialog(QWidget* window, const VantricData& data,
                                                 const LastEffectColumns& last) {
    MetaAnalysisDrawHistogramDialog dialog(data, last, window);
    if (exec_dialog(dialog) != QDialog::Accepted) return nullptr;
    // Under "No Weighting" the weight column passed here is null, and weighting() tells the driver
    // so. The bin count has already passed the dialog's own check in accept().
    return take_chart(window, draw_histogram_plot(data, dialog.effect_column(), dialog.weight_column(),
                                                  dialog.weighting(), dialog.bin_count(), window_text()));
}

std::unique_ptr<ChartData> draw_forest_dialog(QWidget* window, const VantricData& data, const LastEffectColumns& last,
                                              double alpha) {
    MetaAnalysisDrawForestDialog dialog(data, last, window);
    if (exec_dialog(dialog) != QDialog::Accepted) return nullptr;
    return take_chart(window, vantric::draw_forest_plot(data, dialog.effect_choice.effect_column(),
                                                        dialog.effect_choice.variance_column(), alpha, window_text()));
}

}  // namespace vantric
