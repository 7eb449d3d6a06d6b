#pragma once
// The studies of the regression and GLM analyses: the effect and variance of every usable row, with
// the values of the chosen predictor columns.

#include <string>
#include <unordered_set>
#include <vector>

#include "core/data/table.h"
#include "core/phylogeny/node.h"

namespace vantric {

struct ModelStudyData {
    std::vector<std::string> filtered;  // labels of rows the user filtered out
    std::vector<std::string> invalid;   // labels of rows without usable numbers or predictor values
    std::vector<double> e;
    std::vector<double> v;
    std::vector<std::string> labels;
    std::vector<std::vector<double>> continuous;        // one vector per continuous column, one value per study
    std::vector<std::vector<std::string>> categorical;  // one vector per categorical column: value texts
    std::vector<std::string> tips;                      // with a TipColumn: each study's species

    int n() const { return static_cast<int>(e.size()); }
};

// The phylogenetic analysis's species column and the tree's tip names.
struct TipColumn {
    const VantricCol* column = nullptr;  // null: no row names a tip
    const std::unordered_set<std::string>* names = nullptr;
};

// A row is used when its effect and variance are usable (as for every analysis), every continuous
// cell is a finite number and every categorical cell is filled (its value text is the level).
// With `tips`, its tip cell's value text must also be one of the names (case and form as written:
// a whole number 12 reads "12", the real 12.0 reads "12.0").
// The columns' labels, in order: how the design names its predictors.
std::vector<std::string> column_labels(const std::vector<VantricCol*>& cols);

ModelStudyData read_model_study_data(const VantricData& data, const VantricCol* effect_col, const VantricCol* var_col,
                                     const std::vector<VantricCol*>& continuous_cols,
                                     const std::vector<VantricCol*>& categorical_cols, const TipColumn* tips = nullptr);

// The column whose cells (in their text form, rows the user filtered out skipped) name the most
// distinct tips of `tree`, the first of equals; -1 when no cell names a tip. The phylogenetic
// dialog starts its tip-name box there.
int column_matching_most_tips(const VantricData& data, const Node& tree);

}  // namespace vantric
