#pragma once
// The Effect Sizes command without its dialog: computes the chosen measure for every row, appends
// the effect and variance columns to the table and builds the report.

#include <string>
#include <vector>

#include "core/effects/effect_size_options.h"
#include "core/report/output_block.h"

namespace vantric {

class VantricCol;
class VantricData;

struct EffectCalculationResult {
    // The report: the choices, the table of effects (with error rows) and the references.
    OutputBlocks blocks;
    // The two columns appended to the table; the effect column's effect_var is the second.
    VantricCol* effect_column = nullptr;
    VantricCol* variance_column = nullptr;
    // The measure's citation keys.
    std::vector<std::string> citations;
};

// The first free label among `name`, "name (1)", "name (2)", ... in the table.
std::string free_effect_label(const VantricData& data, const std::string& name);

// Every row is computed, filtered rows included; a row whose effect cannot be computed keeps
// empty cells and shows as an error row in the report. `options.effect_size` must be set
// (std::invalid_argument otherwise).
EffectCalculationResult do_effect_calculations(VantricData& data, const EffectSizeOptions& options,
                                               int decimal_places);

}  // namespace vantric
