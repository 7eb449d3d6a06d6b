#pragma once
// Reading the studies an analysis uses from the table: the effect and variance of every row that
// is not filtered out, with the labels of the rows left out and why.

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/data/table.h"

namespace vantric {

struct StudyData {
    std::vector<std::string> filtered;  // labels of rows the user filtered out
    std::vector<std::string> invalid;   // labels of rows without usable numbers
    std::vector<double> e;
    std::vector<double> v;
    std::vector<std::string> labels;
    std::vector<CellContent> order;  // the order column's cells, when one was asked for

    int n() const { return static_cast<int>(e.size()); }
};

// A row is used when its effect and variance are finite numbers, the variance is above 0 and,
// when `order_col` is given, its order cell is neither empty nor a non-finite number. Rows come
// in table order.
StudyData read_study_data(const VantricData& data, const VantricCol* effect_col, const VantricCol* var_col,
                          const VantricCol* order_col = nullptr);

// The rule above for the effect and variance of one row: finite numbers, a variance above 0
// whose weight 1/v is finite. inf and nan read from a file are as unusable as an empty cell; so
// is a variance so close to 0 that its weight overflows (1e-310) and would turn every sum into nan.
inline bool usable_effect_and_variance(double e, double v) {
    return std::isfinite(e) && std::isfinite(v) && v > 0.0 && std::isfinite(1.0 / v);
}

struct AnalysisOutput;

// Records the filtered and invalid studies and the study count; false, with the message that
// stops the analysis, when fewer than two studies are valid.
bool open_study_result(AnalysisOutput& out, const StudyData& studies);

}  // namespace vantric
