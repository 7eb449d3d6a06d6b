#include <array>
#include <cmath>

#include "core/calculator/input_validation.h"
#include "core/calculator/ostrell_function.h"
#include "core/text/format.h"

namespace vantric {

CalculationResult do_calculation(const OstrellFunction& function,
                                 const std::vector<std::string>& texts) {
    static const std::string blank;
    std::array<double, MAX_CALCULATOR_INPUTS> values{};
    const int n = function.n_inputs();
    std::string error;
    for (int i = 0; i < n; ++i) {
        const InputField& field = function.input_fields[static_cast<std::size_t>(i)];
        const std::string& text = static_cast<std::size_t>(i) < texts.size()
                                      ? texts[static_cast<std::size_t>(i)]
                                      : blank;
        if (const auto value = evaluate_value(text, field.field_type))
            values[static_cast<std::size_t>(i)] = *value;
        else
            error = add_error_message(std::move(error), field, text);
    }
    if (!error.empty()) return {std::nullopt, error};

    const std::span<const double> inputs(values.data(), static_cast<std::size_t>(n));
    if (const auto& domain = function.domain) {
        const auto index = static_cast<std::size_t>(domain->field);
        if (!domain->holds(inputs[index])) {
            const InputField& field = function.input_fields[index];
            std::string message = format_text("Invalid {}: {}", {field.field_name, texts[index]});
            message += '\n';
            message += format_text(domain->rule, {field.field_name});
            return {std::nullopt, message};
        }
    }

    const double result = function.calculate(inputs);
    if (std::isnan(result))
        return {std::nullopt, "The result is undefined for these inputs."};
    return {result, {}};
}

}  // namespace vantric
