/*
 * Writes an effect-size result as one JSON object: the measure and the new columns' labels, then
 * the messages, then an array with one object per row.
 */
#include "core/effects/effect_calculations.h"
#include "core/report/json_writer.h"
#include "core/report/run_status.h"

namespace vantric {

void to_json(JsonWriter& json, const EffectCalculationResult& result) {
    json.begin_object();
    json.key("command").value("effect-sizes");
    json.key("measure").value(result.measure_key);
    json.key("effect_column").value(result.effect_label);
    json.key("variance_column").value(result.variance_label);
    // Parallel lists: the text and the code at one index belong to the same message.
    std::vector<std::string> texts, codes;
    for (const EffectRowMessage& message : result.messages) {
        texts.push_back(effect_row_message_text(message));
        codes.push_back(effect_problem_code(message.problem));
    }
    // A row without an effect is a note on the result: the command still adds both columns.
    write_messages_json(json, texts, codes, RunStatus::ran);
    json.key("rows").begin_array();
    for (const EffectRowResult& row : result.rows) {
        const auto& estimate = row.outcome.estimate;
        json.begin_object();
        json.key("label").value(row.label);
        // Both branches are optionals, so a row without an estimate still gets the key, with no
        // number behind it.
        json.key("effect").value(estimate ? std::optional(estimate->effect) : std::nullopt);
        json.key("variance").value(estimate ? std::optional(estimate->variance) : std::nullopt);
        // The key is written once, and exactly one of the two branches follows with its value.
        json.key("reason");
        if (row.outcome.error)
            json.value(effect_problem_code(*row.outcome.error));
        else
            json.null();
        json.end_object();
    }
    json.end_array();
    json.end_object();
}

}  // namespace vantric
