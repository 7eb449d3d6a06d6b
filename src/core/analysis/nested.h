#pragma once
// The nested group meta-analysis: a tree of groups from grouping columns chosen top to bottom,
// each group's mean and within-group heterogeneity, one between-groups Q per nesting level plus a
// residual, optional randomization tests per level, the global results and a forest plot whose
// labels show the depth by arrows. Fixed effects only.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/analysis/analysis_options.h"
#include "core/analysis/analysis_results.h"
#include "core/analysis/group_data.h"
#include "core/analysis/resampling.h"
#include "core/data/table.h"
#include "core/report/output_block.h"
#include "core/report/report_settings.h"

namespace vantric {

// The studies of a nested run laid out depth first: sorted by their names top level first, so
// that every group at every level is one run [begin, end) of this arrangement.
struct NestedLayout {
    const GroupedStudies* studies = nullptr;
    std::vector<std::size_t> order;  // arrangement position -> position in the list of valid studies
};

// One group of the tree. Built once per run; the randomization reuses it unchanged.
struct NestedGroup {
    std::string name;                                    // the group's value text in its level's column
    int index = 0;                                       // its level, 0 at the top
    std::vector<std::unique_ptr<NestedGroup>> children;  // the next level's groups, sorted by name
    const NestedGroup* parent = nullptr;                 // null at the top
    std::vector<std::size_t> includes_rows;              // positions in the list of valid studies
    std::size_t begin = 0, end = 0;                      // its run in the depth-first arrangement
    double mean = 0.0;                                   // weighted mean, set by the group calculations
    double qw = 0.0;                                     // within-group Q, set by the group calculations
    double sum_w = 0.0;

    int n() const { return static_cast<int>(end - begin); }
    // Groups in this subtree, itself included.
    int nested_count() const;
    // The between-groups Q of level `index` within this subtree: the sum over its groups G of that
    // level of sum_w(G) (mean_G - mean of G's parent)^2, `parent_mean` standing for this group's
    // parent. With the number of such groups.
    struct LevelSum {
        double q = 0.0;
        int groups = 0;
    };
    LevelSum qm(int level, double parent_mean) const;
    // The sum of qw over the groups of level `level` within this subtree, and their number.
    LevelSum qe(int level) const;
    // Appends (depth first, each group before its children; a failing group's children are not
    // visited) a problem for every group with fewer than two studies.
    void structure_check(std::vector<StructureProblem>& problems, std::span<const std::string> level_labels) const;
};
using NestedGroups = std::vector<std::unique_ptr<NestedGroup>>;

// The groups of level `index` under `parent` (the top level when null), each with its descendants.
NestedGroups find_next_nested_level(int index, const NestedLayout& layout, const NestedGroup* parent);

// False, with the message or problems recorded in `out`, when the tree cannot be analysed: fewer
// than two studies, fewer than two top-level groups, or any group with fewer than two studies.
bool check_data_for_nested(AnalysisOutput& out, int n, const NestedGroups& top_level,
                           std::span<const std::string> level_labels);

// The between-groups Q of every level for one arrangement of the effects (in the depth-first
// arrangement), with each position's weight and the observed global mean as the top groups'
// parent mean. Built once from the tree; a call re-sums group means in its own workspace.
class NestedLevelQ {
public:
    NestedLevelQ(const NestedGroups& top_level, int levels, std::span<const double> w);
    int levels() const { return levels_; }
    // Writes Q_M of level k to qm[k].
    void operator()(std::span<const double> e, std::span<double> qm);

private:
    struct Node {
        int level = 0;
        int parent = -1;  // index in nodes_, -1 at the top
        std::size_t begin = 0, end = 0;
        bool leaf = false;
        double sum_w = 0.0;
    };
    std::vector<Node> nodes_;  // depth first: every parent before its children
    std::span<const double> w_;
    double total_w_ = 0.0;  // of all studies
    int levels_ = 0;
    std::vector<double> sum_ew_;  // workspace, one per node
};

// R permutations of `effects`, one count per level: a level's count grows when its permuted Q_M
// reaches the observed one (within the tie tolerance on `scale`). Replicates run on the cores,
// each thread with its own copy of `statistic`.
std::vector<RandomizationP> nested_randomization_test(int replicates, std::span<const double> effects,
                                                      std::span<const double> qm_obs, const NestedLevelQ& statistic,
                                                      Rng& rng, ProgressCounter& progress, double scale);

struct NestedMetaAnalysisResult : AnalysisOutput {
    std::vector<std::string> level_labels;  // the nesting columns' labels, top first
    std::optional<int> randomize_model;
    // Level rows "Qm (column)" in model_het_values, the "Qe" row in error_het_values.
    std::optional<group_ma_values> values;
    std::optional<heterogeneity_test_tuple> total;
    std::optional<i2_values> global_i2;
    std::vector<mean_data_tuple> forest_data;  // "Global" (order 0), then the groups depth first
};

NestedMetaAnalysisResult nested_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options,
                                              const AnalysisRun& run = {});

std::vector<OutputBlock> report(const NestedMetaAnalysisResult& result, const ReportSettings& settings);

}  // namespace vantric
