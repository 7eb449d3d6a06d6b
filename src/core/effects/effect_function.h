#pragma once
// The effect-size measures as records: display name, citation keys, the calculation that reads
// one table row, and the two flags that travel with the new column.

#include <optional>
#include <string>
#include <vector>

#include "core/data/table.h"
#include "core/effects/effect_formulas.h"

namespace vantric {

struct EffectSizeOptions;

// One row's effect (polarity applied) and its variance, or the reason there is none.
struct EffectOutcome {
    std::optional<EffectEstimate> estimate;
    std::optional<EffectProblem> error;  // set exactly when `estimate` is not

    static EffectOutcome of(EffectEstimate estimate) { return {estimate, std::nullopt}; }
    static EffectOutcome failed(EffectProblem error) { return {std::nullopt, error}; }
};

// Reads the raw numbers of row `row` from the columns named in the options and computes its effect.
using EffectCalculation = EffectOutcome (*)(const VantricData& data, int row, const EffectSizeOptions& options);

struct VantricEffectFunction {
    std::string name;
    std::vector<std::string> citations;
    EffectCalculation calculate = nullptr;
    bool log_transformed = false;
    bool z_transformed = false;

    // What the new effect column remembers of this measure.
    EffectSizeKind kind() const { return {name, log_transformed, z_transformed}; }
};

VantricEffectFunction hedges_d_function();
VantricEffectFunction ln_rr_function();
VantricEffectFunction odds_ratio_function();
VantricEffectFunction rate_difference_function();
VantricEffectFunction relative_rate_function();
VantricEffectFunction fishers_z_function();
VantricEffectFunction logit_function();

EffectOutcome calculate_hedges_d(const VantricData& data, int row, const EffectSizeOptions& options);
EffectOutcome calculate_ln_rr(const VantricData& data, int row, const EffectSizeOptions& options);
EffectOutcome calculate_odds_ratio(const VantricData& data, int row, const EffectSizeOptions& options);
EffectOutcome calculate_rate_difference(const VantricData& data, int row, const EffectSizeOptions& options);
EffectOutcome calculate_relative_rate(const VantricData& data, int row, const EffectSizeOptions& options);
EffectOutcome calculate_fishers_z(const VantricData& data, int row, const EffectSizeOptions& options);
EffectOutcome calculate_logit(const VantricData& data, int row, const EffectSizeOptions& options);

// The effect with its sign reversed when the row's polarity cell holds a negative number or the
// text "-"; unchanged when no polarity column was chosen, the cell is empty, or it holds anything
// else.
double check_polarity(double e, const VantricData& data, int row, const EffectSizeOptions& options);

}  // namespace vantric
