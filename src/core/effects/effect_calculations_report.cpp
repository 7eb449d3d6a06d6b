/*
 * Lays out an effect-size result as a list of output blocks in reading order, from the heading and
 * the measure through the input columns and the table to the reasons and references. The overload
 * that takes settings only sets up the run's text and passes on the decimals, so both build their
 * blocks in the same place.
 */
#include <utility>

#include "core/effects/effect_calculations.h"
#include "core/report/output_table.h"
#include "core/report/references.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

OutputBlocks report(const EffectCalculationResult& result, int decimal_places) {
    OutputBlocks blocks;
    blocks.push_back(h3_block(get_text("Calculate Effect Sizes")));
    blocks.push_back({result.measure_name, citation_annotation(result.citations)});

    OutputBlock columns{get_text("Data obtained from columns:")};
    for (const EffectInputColumn& input : result.input_columns) {
        // Column labels come from the user's file: escaped so they cannot change the report.
        columns.push_back(format_text("→ {}: ", {get_text(input.role)}) + html_escape(input.column));
    }
    blocks.push_back(std::move(columns));

    // Both vectors get one entry per row in the same order, so a flag and its table row share an
    // index.
    std::vector<TableRow> table_data;
    std::vector<bool> error_rows;
    table_data.reserve(result.rows.size());
    error_rows.reserve(result.rows.size());
    for (const EffectRowResult& row : result.rows) {
        // The table escapes text cells itself and measures them unescaped.
        if (const auto& estimate = row.outcome.estimate)
            table_data.push_back({row.label, estimate->effect, estimate->variance});
        else
            table_data.push_back({row.label, TableCell{}, TableCell{}});
        error_rows.push_back(!row.outcome.estimate);
    }
    OutputBlock table;
    create_output_table(table, table_data, {get_text("Study"), result.measure_name, "var(" + result.measure_name + ")"},
                        {"", "f", "f"}, decimal_places, 3, error_rows, get_text("No effect size could be calculated"));
    blocks.push_back(std::move(table));

    // Without messages the whole block is left out, heading included.
    if (!result.messages.empty()) {
        OutputBlock reasons{get_text("effect_rows_heading")};
        for (const EffectRowMessage& message : result.messages)
            reasons.push_back("→ " + html_escape(effect_row_message_text(message)));
        blocks.push_back(std::move(reasons));
    }

    for (OutputBlock& block : create_reference_list(result.citations)) blocks.push_back(std::move(block));
    return blocks;
}

OutputBlocks report(const EffectCalculationResult& result, const ReportSettings& settings) {
    // The object needs a name: a temporary would be gone before the next statement, and the texts
    // are looked up inside that call.
    const ScopedRunText text(settings);
    return report(result, settings.decimal_places);
}

}  // namespace vantric
