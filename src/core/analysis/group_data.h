#pragma once
// The studies of the grouped and nested analyses: those of study_data.h that also hold a value in
// every grouping column, with the value texts that name their groups.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/analysis/study_data.h"
#include "core/data/table.h"

namespace vantric {

struct GroupedStudies {
    StudyData studies;
    int levels = 0;  // grouping columns, top first
    // Study-major: the value text of study i in column k is at i * levels + k. A number is
    // named by its value text, so codes 1 and 2 become "1" and "2".
    std::vector<std::string> names;

    const std::string& name(std::size_t study, int level) const {
        return names[study * static_cast<std::size_t>(levels) + static_cast<std::size_t>(level)];
    }
};

// Rows in table order; a row is used when its effect and variance are usable and every column of
// `group_cols` holds a value. A null column in `group_cols` leaves every row invalid.
GroupedStudies read_grouped_studies(const VantricData& data, const VantricCol* effect_col, const VantricCol* var_col,
                                    std::span<const VantricCol* const> group_cols);

// The study positions sorted by their names, top column first, in plain text order ("10" before
// "2"), table order within equal names: every group at every level is then one run of positions,
// and the runs come in the order the report lists the groups.
std::vector<std::size_t> grouped_order(const GroupedStudies& studies);

}  // namespace vantric
