/*
 * Runs one conversion on the typed texts: all fields are parsed first, then the optional domain
 * rule is checked, then the formula is called. Each stage needs the earlier one to pass, and a
 * failure returns early with a status that tells why and no value set.
 */
#include <array>
#include <cmath>

#include "core/calculator/calculation.h"
#include "core/calculator/input_validation.h"

namespace vantric {

CalculationResult do_calculation(const OstrellFunction& function, const std::vector<std::string>& texts) {
    static const std::string blank;
    CalculationResult result;
    result.conversion = function.name;
    result.output_text = function.output_text;
    std::array<double, MAX_CALCULATOR_INPUTS> values{};
    const int n = function.n_inputs();
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const InputField& field = function.input_fields[k];
        // Missing trailing texts count as blank, which no input kind accepts, so a short list is
        // reported as invalid fields. Surplus texts are ignored.
        const std::string& text = k < texts.size() ? texts[k] : blank;
        result.inputs.push_back({field.field_name, text});
        if (const auto value = evaluate_value(text, field.field_type))
            values[k] = *value;
        else
            result.invalid_inputs.push_back({i, field.field_name, text, std::string(rule_line(field.field_type))});
    }
    // A refused field has left 0.0 in its slot of values, so neither the domain rule nor the
    // formula may run on them.
    if (!result.invalid_inputs.empty()) {
        result.status = CalculationStatus::invalid_input;
        return result;
    }

    const std::span<const double> inputs(values.data(), static_cast<std::size_t>(n));
    if (const auto& domain = function.domain) {
        const auto index = static_cast<std::size_t>(domain->field);
        if (!domain->holds(inputs[index])) {
            const CalculatorInput& input = result.inputs[index];
            result.invalid_inputs.push_back({domain->field, input.field_name, input.typed_text, domain->rule});
            result.status = CalculationStatus::invalid_input;
            return result;
        }
    }

    const double value = function.calculate(inputs);
    // Only NaN counts as undefined; an infinite result is kept as a value.
    if (std::isnan(value)) {
        result.status = CalculationStatus::undefined_result;
        return result;
    }
    result.value = value;
    return result;
}

}  // namespace vantric
