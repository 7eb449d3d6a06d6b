#pragma once
// The choices of one Effect Sizes command: the measure and the columns holding its raw data.

#include <optional>
#include <string>
#include <vector>

#include "core/effects/effect_function.h"
#include "core/report/output_block.h"

namespace vantric {

class VantricCol;

// The report of choices: the heading, the measure with its citations, and the input columns.
struct EffectChoicesReport {
    OutputBlocks blocks;
    std::vector<std::string> citations;
};

struct EffectSizeOptions {
    std::optional<VantricEffectFunction> effect_size;

    // Pairs of means.
    const VantricCol* control_means = nullptr;
    const VantricCol* treatment_means = nullptr;
    const VantricCol* control_sd = nullptr;
    const VantricCol* treatment_sd = nullptr;
    const VantricCol* control_n = nullptr;
    const VantricCol* treatment_n = nullptr;
    // 2x2 response counts.
    const VantricCol* control_response = nullptr;
    const VantricCol* control_no_response = nullptr;
    const VantricCol* treatment_response = nullptr;
    const VantricCol* treatment_no_response = nullptr;
    // Correlations.
    const VantricCol* correlation = nullptr;
    const VantricCol* correlation_n = nullptr;
    // Probabilities.
    const VantricCol* probability = nullptr;
    const VantricCol* probability_n = nullptr;
    // Optional for every measure: a negative number or "-" in this column flips the sign.
    const VantricCol* polarity = nullptr;

    // Three blocks (heading; measure and citations; the input columns of the measure's data type
    // with their roles) and the measure's citation keys. Requires `effect_size`
    // (std::invalid_argument otherwise).
    EffectChoicesReport report_choices() const;
};

}  // namespace vantric
