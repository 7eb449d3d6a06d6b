/*
 * Sorts the table's rows into filtered, invalid and usable studies in one pass, then opens an
 * analysis's result from that split. Each row lands in exactly one group, and a filtered row is
 * set aside before its cells are read, so it is never counted as invalid. The label lists and the
 * study count then go to the output, where the count decides whether the analysis goes on.
 */
#include "core/analysis/study_data.h"

#include "core/analysis/analysis_results.h"
#include "core/report/tables.h"
#include "core/text/format.h"
#include "core/text/text.h"

#include <cmath>

namespace vantric {

namespace {

// An empty text gives no position; nor does a nan (it compares with nothing and would break the
// sort) or an infinity read from a file.
bool usable_order(const CellContent& c) {
    if (const auto* text = std::get_if<std::string>(&c)) return !text->empty();
    if (const auto* number = std::get_if<double>(&c)) return std::isfinite(*number);
    return true;
}

}  // namespace

StudyData read_study_data(const VantricData& data, const VantricCol* effect_col, const VantricCol* var_col,
                          const VantricCol* order_col) {
    StudyData out;
    // -1 marks a column that was not given. Without an effect or variance column every unfiltered
    // row becomes invalid; without an order column the order test is dropped.
    const int ec = effect_col ? data.col_number(effect_col) : -1;
    const int vc = var_col ? data.col_number(var_col) : -1;
    const int oc = order_col ? data.col_number(order_col) : -1;
    for (const VantricRow* row : data.rows()) {
        if (!row->not_filtered()) {
            out.filtered.push_back(row->label());
            continue;
        }
        const int r = row->position();
        const std::optional<double> e = ec >= 0 ? data.check_number(r, ec) : std::nullopt;
        const std::optional<double> v = vc >= 0 ? data.check_number(r, vc) : std::nullopt;
        std::optional<CellContent> order;
        if (oc >= 0) order = data.check_value(r, oc, VALUE_ANY);
        if (order && !usable_order(*order)) order.reset();
        const bool ok = e && v && usable_effect_and_variance(*e, *v) && (oc < 0 || order);
        if (!ok) {
            out.invalid.push_back(row->label());
            continue;
        }
        // Pushed together so that index i is the same study in every array.
        out.e.push_back(*e);
        out.v.push_back(*v);
        out.labels.push_back(row->label());
        if (order) out.order.push_back(*order);
    }
    return out;
}

bool open_study_result(AnalysisOutput& out, const StudyData& studies) {
    // Copied before the count is tested, so a stopped analysis still carries the rows left out.
    out.filtered_studies = studies.filtered;
    out.invalid_studies = studies.invalid;
    out.n = studies.n();
    if (out.n >= 2) return true;
    out.stop(AnalysisMessage::too_few_studies);
    return false;
}

}  // namespace vantric
