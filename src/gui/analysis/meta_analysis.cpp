#include "gui/analysis/meta_analysis.h"

#include "core/analysis/analysis_descriptors.h"
#include "core/data/table.h"
#include "core/text/text.h"
#include "gui/analysis/extra_dialogs.h"
#include "gui/analysis/multilevel_dialog.h"
#include "gui/analysis/structure_dialogs.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/widgets.h"
#include "gui/shell/workspace.h"

#include <QCheckBox>
#include <QDialog>

namespace vantric {

std::optional<MetaAnalysisCommand> meta_analysis(QWidget* window, const VantricData& data,
                                                 const LastEffectColumns& last, int decimal_places, double alpha,
                                                 const Node* tree, IntervalDistribution interval,
                                                 DialogMemory* memory) {
    MetaAnalysisOptions options;
    {
        MetaAnalysisStructureDialog choice(options, tree, window);
        if (exec_dialog(choice) != QDialog::Accepted || !options.structure) return std::nullopt;
    }
    if (*options.structure == MULTILEVEL_MA) {
        // One dialog holds every choice of the multilevel model.
        MultilevelDialog dialog(data, last.effect, last.variance, tree, window);
        if (memory) dialog.restore(*memory);
        if (last.log_transformed && dialog.effect_choice.log_transform_box)
            dialog.effect_choice.log_transform_box->setChecked(true);
        if (exec_dialog(dialog) != QDialog::Accepted) return std::nullopt;
        dialog.set_options(options);
        if (memory) dialog.remember(*memory);
    } else {
        const AnalysisDescriptor& row = analysis_descriptor(*options.structure);
        // The structure dialog takes the remembered columns as two pointers, null once their table
        // was replaced; the remembered log flag still ticks the log box.
        AnalysisStructureDialog structure(row, data, last.effect, last.variance, window, tree);
        if (memory) structure.restore(*memory);
        if (last.log_transformed && structure.effect_choice.log_transform_box)
            structure.effect_choice.log_transform_box->setChecked(true);
        // Checks its choices with the structure dialog's, written into `options` before it is shown.
        AnalysisExtraDialog extra(row, &options, window);
        if (memory) extra.restore(*memory);
        if (exec_dialog(structure) != QDialog::Accepted) return std::nullopt;
        structure.set_options(options);
        if (exec_dialog(extra) != QDialog::Accepted) return std::nullopt;
        extra.set_options(options);
        // Only a run that goes ahead is remembered: a cancel leaves the memory as it was.
        if (memory) {
            structure.remember(*memory);
            extra.remember(*memory);
        }
    }

    ThrottledProgress progress(window);
    AnalysisRun run;
    run.alpha = alpha;
    run.interval = interval;
    run.progress = window ? &progress : nullptr;
    run.language = current_language();
    MetaAnalysisCommand command;
    command.result = do_meta_analysis(data, options, run, tree);
    command.report = report(command.result, {decimal_places, current_language()});
    command.effect_data = options.effect_data;
    command.effect_vars = options.effect_vars;
    return command;
}

}  // namespace vantric
