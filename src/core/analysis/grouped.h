#pragma once
// The grouped meta-analysis: studies partitioned by the values of one column, each group's mean
// and within-group heterogeneity, the between-groups (model) part of the total Q with an optional
// randomization test, the global results and an optional forest plot.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/analysis/analysis_options.h"
#include "core/analysis/analysis_results.h"
#include "core/data/table.h"
#include "core/report/output_block.h"
#include "core/report/report_settings.h"

namespace vantric {

struct GroupedMetaAnalysisResult : AnalysisOutput {
    std::string group_label;                // the grouping column's label
    std::optional<int> randomize_model;     // replicates asked for: the model table's randomization column
    std::optional<group_ma_values> values;  // absent when fewer than two studies or a check failed
    std::vector<i2_values> group_i2;        // one per group, labelled as the within rows
    std::optional<heterogeneity_test_tuple> total;
    std::optional<i2_values> global_i2;
    // The global record (order 0) and the group records (orders 2, 3, ...), as the forest plot draws them.
    std::vector<mean_data_tuple> forest_data;
    // Random effects only, with weights 1 / v (the fixed-effects partition): each group's within
    // row; the between, within and total rows; the global total.
    FixedWeightsTable fixed_weights_groups;
    FixedWeightsTable fixed_weights_model;
    FixedWeightsTable fixed_weights_global;
};

// One group as the checks see it: its name and its number of valid studies.
struct GroupCount {
    std::string name;
    int n = 0;
};

// False, with the problems recorded in `out`, when the studies cannot be analysed by group: fewer
// than two groups, or a group with fewer than two studies (one problem per such group, in group
// order). `n` is the number of valid studies; fewer than two was already reported.
bool check_data_for_group(AnalysisOutput& out, int n, std::span<const GroupCount> groups,
                          const std::string& group_label);

// The between-groups Q of one arrangement of the effects (Q_T less the within-group Qs of `e`),
// with each position's weight. Positions are grouped: group j holds positions offsets[j] ..
// offsets[j + 1] - 1. A call allocates nothing; each thread needs its own copy (it keeps the
// group means in a workspace).
class GroupedModelQ {
public:
    GroupedModelQ(std::span<const double> w, std::span<const std::size_t> offsets);
    double operator()(std::span<const double> e);

private:
    std::span<const double> w_;
    std::span<const std::size_t> offsets_;
    std::vector<double> group_sum_w_;
    std::vector<double> group_mean_;  // workspace
    double total_w_ = 0.0;
};

GroupedMetaAnalysisResult grouped_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options,
                                                const AnalysisRun& run = {});

std::vector<OutputBlock> report(const GroupedMetaAnalysisResult& result, const ReportSettings& settings);

}  // namespace vantric
