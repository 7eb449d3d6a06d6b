/*
 * Runs the chosen effect-size measure over a whole table and stores the outcome twice, in two new
 * columns and in a result object. The measure's catalogue entry supplies its key and its data
 * type, which decides the input columns that are recorded. Each row is then calculated: an
 * estimate fills the row's two cells, while an error is grouped with the rows that share the same
 * problem. Wording such a group is a separate step that works from the stored result.
 */
#include "core/effects/effect_calculations.h"

#include <stdexcept>

#include "core/data/table.h"
#include "core/effects/effect_measures.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

// With "d" and "d (1)" already in the table, the result is "d (2)". The loop needs no upper bound,
// since a table has finitely many columns.
std::string free_effect_label(const VantricData& data, const std::string& name) {
    if (data.find_col(name) == nullptr) return name;
    for (int i = 1;; ++i) {
        std::string candidate = format_text("{} ({})", {name, i});
        if (data.find_col(candidate) == nullptr) return candidate;
    }
}

namespace {

// `role.column` is a pointer to a member of the options, so one function serves the measure's own
// roles and the polarity column alike.
EffectInputColumn input_column(const EffectRole& role, const EffectSizeOptions& options) {
    const VantricCol* col = options.*role.column;
    return {std::string(role.report_label), col != nullptr ? col->label() : std::string()};
}

// Rows must arrive in ascending order, because effect_row_message_text finds runs by comparing
// neighbours.
void add_row_message(std::vector<EffectRowMessage>& messages, const EffectProblem& problem, int row) {
    // A table has a handful of distinct reasons however many rows it has: a linear search is enough.
    for (EffectRowMessage& message : messages)
        if (message.problem == problem) {
            message.rows.push_back(row);
            return;
        }
    messages.push_back({problem, {row}});
}

}  // namespace

std::string effect_row_message_text(const EffectRowMessage& message) {
    // Runs of consecutive rows are written as "7–9"; past the first few runs only a count follows,
    // so that ten thousand bad rows still give one short line.
    constexpr std::size_t MAX_RUNS = 8;
    std::string list;
    std::size_t runs = 0;
    std::size_t i = 0;
    const std::vector<int>& rows = message.rows;
    // Rows 3, 7, 8, 9 give "3, 7–9": `j` stops at the last row of the run that starts at `i`, and
    // a run of one is written as a single number.
    while (i < rows.size() && runs < MAX_RUNS) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        if (runs > 0) list += ", ";
        list += j == i ? format_text("{}", {rows[i]}) : format_text("{}–{}", {rows[i], rows[j]});
        ++runs;
        i = j + 1;
    }
    // `i` is the index of the first row not written out, so the difference counts rows, not runs.
    if (i < rows.size())
        list = format_text(get_text("effect_rows_more"), {list, static_cast<long long>(rows.size() - i)});
    return format_text(get_text(rows.size() == 1 ? "effect_rows_one" : "effect_rows_many"),
                       {list, effect_problem_text(message.problem)});
}

EffectCalculationResult do_effect_calculations(VantricData& data, const EffectSizeOptions& options) {
    if (!options.effect_size) throw std::invalid_argument("effect-size options without a measure");
    const VantricEffectFunction& measure = *options.effect_size;
    const EffectMeasure* entry = find_effect_measure(measure);
    if (entry == nullptr) throw std::invalid_argument("effect-size measure not in the catalogue");

    EffectCalculationResult result;
    result.measure_key = std::string(entry->key);
    result.measure_name = measure.name;
    result.citations = measure.citations;
    // The data type is read off the measure, so columns left over from another data type never
    // show up.
    for (const EffectRole* role : roles_in_report_order(entry->data_type))
        result.input_columns.push_back(input_column(*role, options));
    if (options.polarity != nullptr) result.input_columns.push_back(input_column(effect_polarity_role(), options));

    const std::string label = free_effect_label(data, measure.name);
    VantricCol* effect_col = data.add_col(label);
    effect_col->effect_size = measure.kind();
    // Built from the label with its number, so an effect column "d (1)" is paired with "Var(d
    // (1))".
    VantricCol* var_col = data.add_col(format_text("Var({})", {label}));
    effect_col->effect_var = var_col;
    result.effect_column = effect_col;
    result.variance_column = var_col;
    result.effect_label = effect_col->label();
    result.variance_label = var_col->label();

    const int effect_index = effect_col->position();
    const int var_index = var_col->position();
    const int nrows = data.nrows();
    result.rows.reserve(static_cast<std::size_t>(nrows));
    for (int r = 0; r < nrows; ++r) {
        EffectOutcome outcome = measure.calculate(data, r, options);
        if (outcome.estimate) {
            data.add_value(r, effect_index, outcome.estimate->effect);
            data.add_value(r, var_index, outcome.estimate->variance);
        }
        // `r` counts from 0, the message's rows from 1.
        if (outcome.error) add_row_message(result.messages, *outcome.error, r + 1);
        // Added for rows without an estimate too, so that result.rows keeps one entry per table
        // row.
        result.rows.push_back({data.row(r)->label(), outcome});
    }
    return result;
}

}  // namespace vantric
