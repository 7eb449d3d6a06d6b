#include "core/data/filter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_set>

namespace vantric {

void toggle_row(VantricRow& row) {
    row.include_row = !row.include_row;
}

void clear_filters(VantricData& data) {
    for (VantricRow* row : data.rows()) row->include_row = true;
    // Copy: clearing a filter edits the table's list of filtering columns.
    const std::vector<VantricCol*> filtering = data.filtering_cols();
    for (VantricCol* col : filtering) {
        col->clear_group_filter();
        col->set_range_filter(std::nullopt);
    }
}

std::vector<std::string> group_names(const VantricData& data, const VantricCol& col) {
    const std::string blanks = blanks_marker();
    std::unordered_set<std::string> distinct;
    for (const VantricValue* v : col.values()) distinct.insert(v->text());
    // A text cell that happens to read "[blanks]" is filtered together with the empty cells, so
    // it is listed once, at the end.
    const bool has_blanks = distinct.erase(blanks) > 0 || col.value_count() < static_cast<std::size_t>(data.nrows());
    std::vector<std::string> names(distinct.begin(), distinct.end());
    // std::string compares bytes as unsigned, which for UTF-8 is code-point order.
    std::sort(names.begin(), names.end());
    if (has_blanks) names.push_back(blanks);
    return names;
}

std::vector<bool> group_ticks(const VantricCol& col, const std::vector<std::string>& names) {
    std::vector<bool> ticks;
    ticks.reserve(names.size());
    for (const std::string& name : names) ticks.push_back(!col.excludes(name));
    return ticks;
}

void apply_group_ticks(VantricCol& col, const std::vector<std::string>& names, const std::vector<bool>& ticked) {
    if (names.size() != ticked.size()) throw std::invalid_argument("one tick per listed text");
    std::vector<std::string> excluded;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!ticked[i]) excluded.push_back(names[i]);
    col.set_group_filter(std::move(excluded));
}

std::optional<NumberSpan> number_span(const VantricCol& col) {
    std::optional<NumberSpan> span;
    std::unordered_set<double> distinct;
    for (const VantricValue* v : col.values()) {
        const auto x = content_number(v->value);
        if (!x || std::isnan(*x)) continue;
        if (!span) span = NumberSpan{*x, *x, 0};
        span->min = std::min(span->min, *x);
        span->max = std::max(span->max, *x);
        // Counting stops once the answer is clear: only "many or not" matters to the dialog.
        if (distinct.size() <= MANY_DISTINCT_NUMBERS) distinct.insert(*x);
    }
    if (span) span->distinct = distinct.size();
    return span;
}

CellFilterColor cell_filter_color(const VantricData& data, int r, int c) {
    const VantricRow* row = data.row(r);
    if (row->not_filtered()) return CellFilterColor::none;
    const VantricCol* col = data.col(c);
    if (col->excludes_cell(data.value(r, c))) return CellFilterColor::filtered_col;
    return CellFilterColor::filtered_row;
}

std::vector<bool> included_rows(const VantricData& data) {
    std::vector<bool> included;
    included.reserve(data.rows().size());
    for (const VantricRow* row : data.rows()) included.push_back(row->not_filtered());
    return included;
}

}  // namespace vantric
