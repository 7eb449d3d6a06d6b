#pragma once
// The record of one analysis run's choices, filled by the structure dialogs and read by the
// engine, and its report: the blocks that open every analysis report.

#include <optional>
#include <string>
#include <vector>

#include "core/report/output_block.h"

namespace vantric {

class VantricCol;

// Analysis structures. 7 belongs to none; only the dialogs, report_choices and the dispatcher
// look at these codes.
inline constexpr int SIMPLE_MA = 0;
inline constexpr int GROUPED_MA = 1;
inline constexpr int NESTED_MA = 2;
inline constexpr int REGRESSION_MA = 3;
inline constexpr int COMPLEX_MA = 4;
inline constexpr int CUMULATIVE_MA = 5;
inline constexpr int PHYLOGENETIC_MA = 6;
inline constexpr int JACKKNIFE = 8;

// Columns are the table's own (non-owning, compared by identity).
struct MetaAnalysisOptions {
    std::optional<int> structure;
    VantricCol* effect_data = nullptr;
    VantricCol* effect_vars = nullptr;
    VantricCol* groups = nullptr;
    VantricCol* cumulative_order = nullptr;
    VantricCol* independent_variable = nullptr;
    VantricCol* tip_names = nullptr;
    std::vector<VantricCol*> nested_vars;       // top level first
    std::vector<VantricCol*> categorical_vars;  // in the order the user arranged them
    std::vector<VantricCol*> continuous_vars;
    bool random_effects = false;
    bool log_transformed = false;
    std::optional<int> bootstrap_mean;       // bootstrap iterations; absent: no bootstrap
    std::optional<int> randomize_model;      // randomization iterations for the model
    std::optional<int> randomize_phylogeny;  // announced in the report; no analysis reads it
    std::optional<double> dovrin_failsafe;     // alpha of the weighted fail-safe test
    std::optional<double> rosenthal_failsafe;  // alpha of the unweighted fail-safe test
    std::optional<double> orwin_failsafe;      // the minimal meaningful effect size
    bool create_graph = false;
    bool norm_ci = true;  // normal (true) or Student's t (false) intervals around means
};

struct ChoicesReport {
    std::vector<OutputBlock> blocks;
    // May hold a key twice; the reference list removes duplicates.
    std::vector<std::string> citations;
};

// The report of choices. Empty when no structure was chosen. The effect, variance and structure
// columns the structure needs must be set.
ChoicesReport report_choices(const MetaAnalysisOptions& options);

}  // namespace vantric
