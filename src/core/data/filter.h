#pragma once
// Row and within-column filtering: the rules behind the grid's header menus, the value-filter
// dialog and the colouring of filtered cells. The GUI only shows menus and check boxes.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/data/table.h"

namespace vantric {

// Switches a row off by hand, or back on.
void toggle_row(VantricRow& row);

// Lifts every filter: all rows included, every column's value and range filters removed.
void clear_filters(VantricData& data);

// The texts the value-filter dialog lists for a column: the distinct value texts of its cells
// over all rows (filtered rows included) in ascending character-code order ("10" before "2",
// capitals before small letters), then the blanks marker when any cell is empty.
std::vector<std::string> group_names(const VantricData& data, const VantricCol& col);

// For each listed text: ticked unless the column's current filter excludes it.
std::vector<bool> group_ticks(const VantricCol& col, const std::vector<std::string>& names);

// OK in the dialog: the column's filter becomes the unticked texts, in list order.
// `names` and `ticked` must have the same length.
void apply_group_ticks(VantricCol& col, const std::vector<std::string>& names, const std::vector<bool>& ticked);

// Past this many distinct numbers a column is filtered by range: a list of check boxes that long
// is no use to anyone.
inline constexpr std::size_t MANY_DISTINCT_NUMBERS = 1000;

// The numbers of a column: smallest, largest and how many distinct values (counted up to one
// past MANY_DISTINCT_NUMBERS). Nothing when the column holds no number.
struct NumberSpan {
    double min = 0;
    double max = 0;
    std::size_t distinct = 0;
};
std::optional<NumberSpan> number_span(const VantricCol& col);

// Background of a grid cell: rows that pass keep the normal background; in a filtered row a
// cell whose own column excludes its text gets the column colour, every other cell the row
// colour.
enum class CellFilterColor { none, filtered_row, filtered_col };
CellFilterColor cell_filter_color(const VantricData& data, int r, int c);

// not_filtered of every row, in row order (what a grid redraw or a reader over all rows needs).
std::vector<bool> included_rows(const VantricData& data);

}  // namespace vantric
