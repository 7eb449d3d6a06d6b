#pragma once
// The Effect Sizes command without its dialog: computes the chosen measure for every row and
// appends the effect and variance columns to the table. The result holds numbers and labels; the
// report and the command line's JSON are made from it by the two views below.

#include <string>
#include <vector>

#include "core/effects/effect_size_options.h"
#include "core/report/output_block.h"
#include "core/report/report_settings.h"

namespace vantric {

class JsonWriter;
class VantricCol;
class VantricData;

// One line of the report's "Data obtained from columns:".
struct EffectInputColumn {
    std::string role;    // text key ("Control Means")
    std::string column;  // the chosen column's label; empty when none was chosen
};

struct EffectRowResult {
    std::string label;
    EffectOutcome outcome;
};

// The rows that have no effect for one reason, in table order.
struct EffectRowMessage {
    EffectProblem problem;
    std::vector<int> rows;  // 1-based positions in the table
};

struct EffectCalculationResult {
    std::string measure_key;   // the command line's name ("hedges-d")
    std::string measure_name;  // the measure's display name, also the new column's base label
    std::vector<std::string> citations;
    // The roles of the measure's data type in report order, then the polarity column if chosen.
    std::vector<EffectInputColumn> input_columns;
    // Every row of the table, filtered rows included, in table order.
    std::vector<EffectRowResult> rows;
    // One message per reason a row has no effect, in the order of each reason's first row.
    std::vector<EffectRowMessage> messages;
    // The two columns appended to the table; the effect column's effect_var is the second.
    VantricCol* effect_column = nullptr;
    VantricCol* variance_column = nullptr;
    std::string effect_label;
    std::string variance_label;
};

// The first free label among `name`, "name (1)", "name (2)", ... in the table.
std::string free_effect_label(const VantricData& data, const std::string& name);

// Every row is computed, filtered rows included; a row whose effect cannot be computed keeps
// empty cells. `options.effect_size` must be set and be one of the catalogue's measures
// (std::invalid_argument otherwise, before the table changes).
EffectCalculationResult do_effect_calculations(VantricData& data, const EffectSizeOptions& options);

// "Rows 3, 7–9: control SD is negative": the message as the report and the JSON give it, with at
// most a few runs of rows written out and the count of the rest.
std::string effect_row_message_text(const EffectRowMessage& message);

// The report: the heading, the measure with its citations, the input columns, the table of
// effects and variances with `decimal_places` decimals (rows without an effect as error rows),
// the reasons of the rows without an effect, and the references.
OutputBlocks report(const EffectCalculationResult& result, int decimal_places);
// The same with the settings' decimals, in the settings' language, warnings to their sink.
OutputBlocks report(const EffectCalculationResult& result, const ReportSettings& settings);

// The effect-sizes command's JSON object: the measure's command-line name, the two new columns'
// labels, the messages with their codes and the run's status, and every row's label, effect and
// variance (null when absent) with the code of the reason it has none.
void to_json(JsonWriter& json, const EffectCalculationResult& result);

}  // namespace vantric
