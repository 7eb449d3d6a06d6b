#pragma once
// The choices of one Effect Sizes command: the measure and the columns holding its raw data. Which
// of the columns a measure reads, and under which names the dialog and the command line offer
// them, is in effect_measures.h.

#include <optional>

#include "core/effects/effect_function.h"

namespace vantric {

class VantricCol;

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
};

}  // namespace vantric
