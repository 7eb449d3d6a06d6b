/*
 * Reads table rows into parallel arrays of effects, variances, labels and group names, and works
 * out an order that brings the studies of each group together. The reading keeps table order; the
 * sorting returns positions only and leaves the studies where they are.
 */
#include "core/analysis/group_data.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vantric {

GroupedStudies read_grouped_studies(const VantricData& data, const VantricCol* effect_col, const VantricCol* var_col,
                                    std::span<const VantricCol* const> group_cols) {
    GroupedStudies out;
    out.levels = static_cast<int>(group_cols.size());
    // A missing effect or variance column becomes -1, which makes the value nan for each row
    // below, so the unfiltered rows all end up as invalid.
    const int ec = effect_col ? data.col_number(effect_col) : -1;
    const int vc = var_col ? data.col_number(var_col) : -1;
    std::vector<int> gc;
    gc.reserve(group_cols.size());
    for (const VantricCol* col : group_cols) gc.push_back(col ? data.col_number(col) : -1);
    std::vector<std::string> row_names(group_cols.size());
    StudyData& s = out.studies;
    for (const VantricRow* row : data.rows()) {
        if (!row->not_filtered()) {
            s.filtered.push_back(row->label());
            continue;
        }
        const int r = row->position();
        // An empty or non-numeric cell reads as nan, which the rule rejects.
        const double e = ec >= 0 ? data.check_number(r, ec).value_or(NAN) : NAN;
        const double v = vc >= 0 ? data.check_number(r, vc).value_or(NAN) : NAN;
        bool ok = usable_effect_and_variance(e, v);
        // Stops at the first grouping column without a value. The names gathered so far stay in
        // the buffer, but they are never stored for a rejected row.
        for (std::size_t k = 0; ok && k < gc.size(); ++k) {
            std::optional<std::string> text = gc[k] >= 0 ? data.check_text(r, gc[k]) : std::nullopt;
            ok = text && !text->empty();
            if (ok) row_names[k] = std::move(*text);
        }
        if (!ok) {
            s.invalid.push_back(row->label());
            continue;
        }
        // Appending waits until the row has passed all checks, which keeps index i pointing to the
        // same study in each array and in the names.
        s.e.push_back(e);
        s.v.push_back(v);
        s.labels.push_back(row->label());
        out.names.insert(out.names.end(), row_names.begin(), row_names.end());
    }
    return out;
}

std::vector<std::size_t> grouped_order(const GroupedStudies& studies) {
    std::vector<std::size_t> order(studies.studies.e.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Starting from ascending positions, the stable sort keeps table order within a group.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        for (int k = 0; k < studies.levels; ++k) {
            const int c = studies.name(a, k).compare(studies.name(b, k));
            if (c != 0) return c < 0;
        }
        return false;
    });
    return order;
}

}  // namespace vantric
