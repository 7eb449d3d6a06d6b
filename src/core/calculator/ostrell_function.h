#pragma once
// One conversion of the statistical calculator: its fields, its formula and the narrower rule that
// guards the formula; the catalogue of all 28. Running one is in calculation.h.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/calculator/input_field.h"

namespace vantric {

// Inputs arrive converted and in field order.
using CalculatorFormula = std::function<double(std::span<const double> inputs)>;

// A narrower range that one field must meet for the formula to be defined, beyond its kind's
// rule (a correlation of magnitude one under the square root of 1 - r^2). A value outside it is
// reported like any invalid field, with `rule` ("{}" = field name) as the rule line.
struct DomainRule {
    int field = 0;
    std::function<bool(double)> holds;
    std::string rule;
};

struct OstrellFunction {
    std::string name;         // entry in the calculator's list
    std::string output_text;  // label of the result
    std::vector<InputField> input_fields;
    CalculatorFormula calculate;
    std::optional<DomainRule> domain;  // nothing: defined for every valid input

    int n_inputs() const { return static_cast<int>(input_fields.size()); }
};

// The most input boxes any conversion needs.
inline constexpr int MAX_CALCULATOR_INPUTS = 4;

// The 28 conversions, freshly built, in the order the calculator lists them.
std::vector<OstrellFunction> load_all_functions();

}  // namespace vantric
