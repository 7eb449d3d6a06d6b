/*
 * Turns a finished calculation into text: an error message when it has no value, log lines when it
 * has one. The HTML blocks of report() are built from the plain lines of log_lines(), so both
 * forms of the log share one wording.
 */
#include <stdexcept>

#include "core/calculator/calculation.h"
#include "core/calculator/input_validation.h"
#include "core/text/number_text.h"

namespace vantric {

std::string error_message(const CalculationResult& result) {
    switch (result.status) {
        case CalculationStatus::ok: return {};
        case CalculationStatus::undefined_result: return "The result is undefined for these inputs.";
        case CalculationStatus::invalid_input: break;
    }
    std::string message;
    // Blocks follow the order of invalid_inputs. The message is moved in and handed back each
    // round, so the text gathered so far is extended and not copied.
    for (const InvalidInput& input : result.invalid_inputs)
        message = add_error_message(std::move(message), input.field_name, input.typed_text, input.rule);
    return message;
}

CalculatorLogLines log_lines(const CalculationResult& result, int decimal_places) {
    if (!result.value) throw std::invalid_argument("calculator log of a result without a value");
    CalculatorLogLines lines;
    lines.title = result.conversion;
    for (const CalculatorInput& input : result.inputs)
        lines.inputs.push_back("» " + input.field_name + " = " + input.typed_text);
    lines.value_text = fixed_text(*result.value, decimal_places);
    lines.result = "→ " + result.output_text + " = " + lines.value_text;
    return lines;
}

OutputBlocks report(const CalculationResult& result, int decimal_places) {
    // Returning no blocks here also keeps log_lines() from throwing, since it rejects a result
    // without a value.
    if (!result.value) return {};
    // The window's log: the conversion in bold, each input as typed, the result. Every line is
    // escaped whole: labels and typed texts may hold "<", the arrows and "=" need nothing.
    const CalculatorLogLines lines = log_lines(result, decimal_places);
    OutputBlocks blocks;
    blocks.push_back({"<b>" + html_escape(lines.title) + "</b>"});
    for (const std::string& line : lines.inputs) blocks.push_back({html_escape(line)});
    blocks.push_back({html_escape(lines.result)});
    return blocks;
}

}  // namespace vantric
