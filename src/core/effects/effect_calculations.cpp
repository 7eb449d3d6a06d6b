#include "core/effects/effect_calculations.h"

#include <stdexcept>
#include <utility>

#include "core/data/table.h"
#include "core/report/references.h"
#include "core/report/output_table.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

std::string free_effect_label(const VantricData& data, const std::string& name) {
    if (data.find_col(name) == nullptr) return name;
    for (int i = 1;; ++i) {
        std::string candidate = format_text("{} ({})", {name, i});
        if (data.find_col(candidate) == nullptr) return candidate;
    }
}

EffectCalculationResult do_effect_calculations(VantricData& data, const EffectSizeOptions& options,
                                               int decimal_places) {
    EffectChoicesReport choices = options.report_choices();  // also checks the measure is set
    const VantricEffectFunction& measure = *options.effect_size;

    EffectCalculationResult result;
    result.blocks = std::move(choices.blocks);
    result.citations = std::move(choices.citations);

    const std::string label = free_effect_label(data, measure.name);
    VantricCol* effect_col = data.add_col(label);
    effect_col->effect_size = measure.kind();
    VantricCol* var_col = data.add_col(format_text("Var({})", {label}));
    effect_col->effect_var = var_col;
    result.effect_column = effect_col;
    result.variance_column = var_col;

    const int effect_index = effect_col->position();
    const int var_index = var_col->position();
    const int nrows = data.nrows();
    std::vector<TableRow> table_data;
    std::vector<bool> error_rows;
    table_data.reserve(static_cast<std::size_t>(nrows));
    error_rows.reserve(static_cast<std::size_t>(nrows));
    for (int r = 0; r < nrows; ++r) {
        // The table escapes text cells itself and measures them unescaped.
        const std::string& row_label = data.row(r)->label();
        const auto estimate = measure.calculate(data, r, options);
        if (!estimate) {
            table_data.push_back({row_label, TableCell{}, TableCell{}});
            error_rows.push_back(true);
            continue;
        }
        data.add_value(r, effect_index, estimate->effect);
        data.add_value(r, var_index, estimate->variance);
        table_data.push_back({row_label, estimate->effect, estimate->variance});
        error_rows.push_back(false);
    }

    OutputBlock table;
    create_output_table(table, table_data,
                        {get_text("Study"), measure.name, "var(" + measure.name + ")"},
                        {"", "f", "f"}, decimal_places, 3, error_rows,
                        get_text("No effect size could be calculated"));
    result.blocks.push_back(std::move(table));

    for (OutputBlock& block : create_reference_list(result.citations))
        result.blocks.push_back(std::move(block));
    return result;
}

}  // namespace vantric
