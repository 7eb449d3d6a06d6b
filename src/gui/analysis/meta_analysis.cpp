/*
 * Runs the analysis command from the first dialog to the finished report. The user picks a
 * structure, then goes through that structure's own dialog and its extra dialog, each adding its
 * choices to one local MetaAnalysisOptions. Cancelling at any point returns nullopt and drops
 * those options before any calculation starts. After the last dialog the analysis runs, its result
 * is turned into a report, and both are returned with the columns used.
 */
#include "gui/analysis/meta_analysis.h"

#include "core/data/table.h"
#include "gui/analysis/extra_dialogs.h"
#include "gui/analysis/structure_dialogs.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/widgets.h"
#include "gui/shell/workspace.h"

#include <QCheckBox>
#include <QDialog>

#include <algorithm>
#include <memory>

namespace vantric {

namespace {

// Owns both dialogs, so they are destroyed when meta_analysis returns, whichever way it leaves.
struct DialogPair {
    std::unique_ptr<AnalysisOptionsDialog> structure;
    std::unique_ptr<AnalysisOptionsDialog> extra;
};

// The structure dialogs take the remembered columns as two pointers, null once their table was
// replaced; the remembered log flag still ticks the log box.
template <class Dialog>
std::unique_ptr<Dialog> structure_dialog(const VantricData& data, const LastEffectColumns& last, QWidget* window) {
    auto dialog = std::make_unique<Dialog>(data, last.effect, last.variance, window);
    // The box pointer is tested because it can be null. The flag only ever ticks the box; when it
    // is false, the dialog's own starting state stands.
    if (last.log_transformed && dialog->effect_choice.log_transform_box)
        dialog->effect_choice.log_transform_box->setChecked(true);
    return dialog;
}

// Any new case must fill both members: meta_analysis checks only structure for null and then uses
// extra without a test. The default case leaves both null.
DialogPair dialogs_for(Structure structure, QWidget* window, const VantricData& data, const LastEffectColumns& last) {
    switch (structure) {
        case SIMPLE_MA:
            return {structure_dialog<MetaAnalysisSimpleStructureDialog>(data, last, window),
                    std::make_unique<MetaAnalysisSimpleStructureExtraDialog>(window)};
        case JACKKNIFE:
            return {structure_dialog<MetaAnalysisJackknifeDialog>(data, last, window),
                    std::make_unique<MetaAnalysisJackknifeExtraDialog>(window)};
        case CUMULATIVE_MA:
            return {structure_dialog<MetaAnalysisCumulativeStructureDialog>(data, last, window),
                    std::make_unique<MetaAnalysisCumulativeStructureExtraDialog>(window)};
        case GROUPED_MA:
            return {structure_dialog<MetaAnalysisGroupedStructureDialog>(data, last, window),
                    std::make_unique<MetaAnalysisGroupStructureExtraDialog>(window)};
        case REGRESSION_MA:
            return {structure_dialog<MetaAnalysisLinearStructureDialog>(data, last, window),
                    std::make_unique<MetaAnalysisLinearStructureExtraDialog>(window)};
        case COMPLEX_MA:
            return {structure_dialog<MetaAnalysisComplexStructureDialog>(data, last, window),
                    std::make_unique<MetaAnalysisComplexStructureExtraDialog>(window)};
        case NESTED_MA:
            return {structure_dialog<MetaAnalysisNestedStructureDialog>(data, last, window),
                    std::make_unique<MetaAnalysisNestedStructureExtraDialog>(window)};
        case PHYLOGENETIC_MA:
            return {structure_dialog<MetaAnalysisPhylogeneticStructureDialog>(data, last, window),
                    std::make_unique<MetaAnalysisPhylogeneticStructureExtraDialog>(window)};
        default: return {};
    }
}

}  // namespace

std::optional<MetaAnalysisCommand> meta_analysis(QWidget* window, const VantricData& data,
                                                 const LastEffectColumns& last, int decimal_places, double alpha,
                                                 const Node* tree, IntervalDistribution interval) {
    MetaAnalysisOptions options;
    {
        // The inner block destroys the choice dialog before the next ones are built. Accepting it
        // is not enough to go on: options.structure must also be set.
        MetaAnalysisStructureDialog choice(options, tree, window);
        if (exec_dialog(choice) != QDialog::Accepted || !options.structure) return std::nullopt;
    }
    // Both dialogs are built before either is shown, so the extra dialog cannot depend on what is
    // entered in the structure dialog.
    DialogPair dialogs = dialogs_for(*options.structure, window, data, last);
    // Structures without dialogs in this build have their buttons disabled; nothing to run.
    if (!dialogs.structure) return std::nullopt;
    if (exec_dialog(*dialogs.structure) != QDialog::Accepted) return std::nullopt;
    // Options are copied only after each dialog is accepted. The extra dialog writes second, so
    // its value would win for a field that both set.
    dialogs.structure->set_options(options);
    if (exec_dialog(*dialogs.extra) != QDialog::Accepted) return std::nullopt;
    dialogs.extra->set_options(options);

    ThrottledProgress progress(window);
    AnalysisRun run;
    run.alpha = alpha;
    run.interval = interval;
    // Without a window the run gets no progress object. Otherwise it gets a pointer to the local
    // one, which must outlive the do_meta_analysis call below.
    run.progress = window ? &progress : nullptr;
    MetaAnalysisCommand command;
    command.result = do_meta_analysis(data, options, run, tree);
    // The report is built from the stored result, so this must follow the run; decimal_places
    // affects only the report, not the calculation.
    command.report = report(command.result, {decimal_places});
    // These are plain pointers to columns, not copies, so they are usable only while those columns
    // exist.
    command.effect_data = options.effect_data;
    command.effect_vars = options.effect_vars;
    return command;
}

}  // namespace vantric
