#pragma once
// The "Analysis" command: the chain of structure dialogs, then the run.

#include "core/analysis/dispatch.h"

#include <optional>
#include <vector>

class QWidget;

namespace vantric {

class DialogMemory;
struct LastEffectColumns;
class Node;
class VantricCol;
class VantricData;

struct MetaAnalysisCommand {
    MetaAnalysisResult result;
    std::vector<OutputBlock> report;
    // The columns the run used; the window remembers them for the next dialogs.
    VantricCol* effect_data = nullptr;
    VantricCol* effect_vars = nullptr;
};

// Shows the structure-choice dialog, then the chosen structure's dialog (pre-selecting the
// `last` columns and following their log flag) and its extra dialog, and runs the analysis with a
// progress dialog owned by `window`. Absent when the user cancels any dialog: nothing has changed
// then. When `window` is the main window, its last effect and variance columns are updated after a run.
// With a memory, both dialogs open with the choices last accepted for the chosen structure, and a
// run leaves its own choices there.
std::optional<MetaAnalysisCommand> meta_analysis(QWidget* window, const VantricData& data,
                                                 const LastEffectColumns& last, int decimal_places = 4,
                                                 double alpha = 0.05, const Node* tree = nullptr,
                                                 IntervalDistribution interval = IntervalDistribution::normal,
                                                 DialogMemory* memory = nullptr);

}  // namespace vantric
