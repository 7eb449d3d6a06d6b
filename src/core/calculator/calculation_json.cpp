/*
 * Writes a calculation result as one JSON object, which holds either a single error text or the
 * command, conversion, output label and number, depending on whether a value is present.
 */
#include "core/calculator/calculation.h"
#include "core/report/json_writer.h"

namespace vantric {

void to_json(JsonWriter& json, const CalculationResult& result) {
    json.begin_object();
    if (!result.value) {
        json.key("error").value(error_message(result));
    } else {
        json.key("command").value("calc");
        json.key("conversion").value(result.conversion);
        json.key("output").value(result.output_text);
        json.key("result").value(*result.value);
    }
    json.end_object();
}

}  // namespace vantric
