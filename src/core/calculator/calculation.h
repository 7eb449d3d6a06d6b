#pragma once
// Running one calculator conversion on the texts typed into its boxes. The result holds the
// conversion's labels, the texts as typed and the value or the reasons there is none; the window's
// log, the report, the error message and the command line's JSON are made from it below.

#include <optional>
#include <string>
#include <vector>

#include "core/calculator/ostrell_function.h"
#include "core/report/output_block.h"
#include "core/settings/value_ranges.h"

namespace vantric {

class JsonWriter;

// The window's "Number of Decimal Places" box; the calc command's --decimals takes the same range.
inline constexpr IntRange CALCULATOR_DECIMALS{0, 15};
inline constexpr int CALCULATOR_DEFAULT_DECIMALS = 6;

enum class CalculationStatus {
    ok,                // `value` holds the result
    invalid_input,     // `invalid_inputs` lists the refused boxes; the formula did not run
    undefined_result,  // the formula ran and yielded NaN (an overflow inside it)
};

struct CalculatorInput {
    std::string field_name;
    std::string typed_text;  // as typed, blanks kept
};

// A box whose text the conversion refused.
struct InvalidInput {
    int field = 0;  // index into the conversion's fields
    std::string field_name;
    std::string typed_text;
    // The rule it broke: its kind's rule line, or the conversion's narrower domain rule; "{}"
    // where the field name goes.
    std::string rule;
};

struct CalculationResult {
    std::string conversion;               // the conversion's name
    std::string output_text;              // the label of its result
    std::vector<CalculatorInput> inputs;  // one per field, in field order
    CalculationStatus status = CalculationStatus::ok;
    std::optional<double> value;               // present exactly when `status` is ok
    std::vector<InvalidInput> invalid_inputs;  // in field order
};

// Parses the first `n_inputs` of `texts` (missing texts count as blank) with their fields' rules.
// Any invalid field: every invalid field, in field order, and no value; the formula is not run.
// Inputs outside the formula's domain are reported the same way (once every field is valid). A
// formula that still yields NaN gives `undefined_result`; infinite results (a probability of zero
// turned into a z-score) are real answers and are returned.
CalculationResult do_calculation(const OstrellFunction& function, const std::vector<std::string>& texts);

// The message for a result without a value: one block per invalid field ("Invalid <name>: <text
// as typed>" and its rule line), blocks separated by an empty line; or the undefined-result
// sentence. Empty for a result with a value.
std::string error_message(const CalculationResult& result);

// The lines the calculator window logs for a result with a value, as plain text.
struct CalculatorLogLines {
    std::string title;                // the conversion's name (shown in bold)
    std::vector<std::string> inputs;  // "» <field> = <text as typed>"
    std::string result;               // "→ <output> = <value>"
    std::string value_text;           // the value alone, with `decimal_places` decimals
};
// Requires a value (std::invalid_argument otherwise).
CalculatorLogLines log_lines(const CalculationResult& result, int decimal_places);

// The window's log lines as report blocks (the title in bold, typed texts escaped); none for a
// result without a value.
OutputBlocks report(const CalculationResult& result, int decimal_places);

// The calc command's JSON object: the conversion, its output label and the value; for a result
// without a value only {"error": <the error message>}.
void to_json(JsonWriter& json, const CalculationResult& result);

}  // namespace vantric
