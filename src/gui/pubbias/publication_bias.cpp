/*
 * Takes one publication-bias analysis from the first question to the finished report. A single
 * options record links the stages: the first dialog writes the test code into it, that code
 * selects the second dialog, and the second dialog adds its columns and choices before the
 * calculation reads it. The returned command also carries the effect columns from that record.
 */
#include "gui/pubbias/publication_bias.h"

#include "core/data/table.h"
#include "core/text/text.h"
#include "gui/pubbias/pub_bias_dialogs.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/widgets.h"
#include "gui/shell/workspace.h"

#include <QCheckBox>
#include <QDialog>

#include <memory>

namespace vantric {

namespace {

// The log box is set after construction because the constructor receives only the columns; a null
// box is skipped.
std::unique_ptr<PubBiasOptionsDialog> dialog_for(PubBiasTest test, QWidget* window, const VantricData& data,
                                                 const LastEffectColumns& last) {
    auto dialog =
        std::make_unique<PubBiasOptionsDialog>(pub_bias_descriptor(test), data, last.effect, last.variance, window);
    // The remembered log flag outlives a replaced table, whose columns select nothing.
    if (last.log_transformed && dialog->effect_choice.log_transform_box)
        dialog->effect_choice.log_transform_box->setChecked(true);
    return dialog;
}

}  // namespace

std::optional<PubBiasCommand> publication_bias(QWidget* window, const VantricData& data, const LastEffectColumns& last,
                                               int decimal_places, double alpha, IntervalDistribution interval) {
    PubBiasOptions options;
    {
        PubBiasTestDialog choice(options, window);
        // The code is dereferenced below to choose the next dialog, so acceptance without one also
        // ends the command.
        if (exec_dialog(choice) != QDialog::Accepted || !options.pub_bias_test) return std::nullopt;
    }
    const std::unique_ptr<PubBiasOptionsDialog> dialog = dialog_for(*options.pub_bias_test, window, data, last);
    if (!dialog || exec_dialog(*dialog) != QDialog::Accepted) return std::nullopt;
    dialog->set_options(options);

    ThrottledProgress progress(window);
    AnalysisRun run;
    run.alpha = alpha;
    run.interval = interval;
    // Without a window the run gets a null progress pointer.
    run.progress = window ? &progress : nullptr;
    run.language = current_language();
    PubBiasCommand command;
    command.result = do_pub_bias(data, options, run);
    command.report = report(command.result, {decimal_places, current_language()});
    command.effect_data = options.effect_data;
    command.effect_vars = options.effect_vars;
    return command;
}

}  // namespace vantric
