#pragma once
// The "Publication Bias" command: the test-choice dialog, the test's dialog, then the run.

#include "core/analysis/analysis_results.h"
#include "core/pubbias/pub_bias.h"

#include <optional>
#include <vector>

class QWidget;

namespace vantric {

struct LastEffectColumns;
class VantricCol;
class VantricData;

struct PubBiasCommand {
    PubBiasResult result;
    std::vector<OutputBlock> report;
    // The columns the run used; the window remembers them for the next dialogs.
    VantricCol* effect_data = nullptr;
    VantricCol* effect_vars = nullptr;
};

// Shows the test-choice dialog, then the chosen test's dialog (pre-selecting the `last` columns
// and following their log flag), and runs the test; a rank correlation shows its randomization in
// a progress dialog owned by `window`. Absent when the user cancels either dialog: nothing has
// changed then.
std::optional<PubBiasCommand> publication_bias(QWidget* window, const VantricData& data, const LastEffectColumns& last,
                                               int decimal_places = 4, double alpha = 0.05,
                                               IntervalDistribution interval = IntervalDistribution::normal);

}  // namespace vantric
