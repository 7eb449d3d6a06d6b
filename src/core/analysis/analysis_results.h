#pragma once
// What each analysis hands back: numbers and plain labels only. The report and the JSON are two
// views made from these records (analysis_report.h, analysis_json.h), so what is printed and
// what is returned cannot disagree.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/analysis/analysis_options.h"
#include "core/analysis/failsafe.h"
#include "core/analysis/progress.h"
#include "core/charts/chart_data.h"
#include "core/report/run_status.h"
#include "core/settings/config.h"
#include "core/stats/result_records.h"
#include "core/text/text.h"

namespace vantric {

// The run's settings that are not choices of the analysis itself.
struct AnalysisRun {
    double alpha = 0.05;
    IntervalDistribution interval = IntervalDistribution::normal;  // of the intervals around means
    ProgressSink* progress = nullptr;                              // absent: no progress shown
    std::optional<std::uint64_t> seed;                             // absent: resampling seeded from the system
    // The language of every text the run writes (its records' labels, its chart), and where its
    // warnings go (null: to the calling thread's sink). The entry points hold a ScopedRunText.
    std::string language = "English";
    WarningSink* warnings = nullptr;
};

// Data problems and notes an analysis reports beside its tables.
enum class AnalysisMessage {
    too_few_studies,          // fewer than two valid studies: nothing was computed
    cumulative_no_order,      // a cumulative run without an order column
    cumulative_mixed_order,   // numbers and texts in the order column: numbers first
    jackknife_single_study,   // two studies: every leave-one-out set holds one study
    heterogeneity_undefined,  // Q or the pooled variance is not finite (sums overflowed)
    regression_no_spread,     // every study has the same predictor value: no slope
    model_singular,           // a linear model's design cannot be inverted ("AE-singular")
    model_failed,             // any other failure of a linear model's algebra ("AE-unknown")
    tau2_not_converged,       // the chosen tau² estimator failed: the moment estimate was used
    // Random effects without a positive pooled variance: no Dovrin fail-safe number ("dovrin_fs_rand").
    dovrin_pooled_variance_negative,
    // One random-effects Dovrin number could not be found: tau² re-estimated with its added null
    // studies was not above 0 ("dovrin_fs_added_studies_variance"); once per number.
    dovrin_number_undefined,
    // The studies' reference node is the tree's root and the file gave the root no length: it
    // counts as 1, in the unit of the other lengths ("tree_root_length_assumed").
    tree_root_length_assumed,
    tree_without_lengths,  // the file gave no branch lengths: every branch counts as 1
    // The multilevel model: no random term; a phylogenetic term without a tree; a tree whose
    // lengths cannot give the correlation; a sampling correlation that leaves the covariance of a
    // cluster not positive definite; a variance component at 0; no convergence.
    multilevel_no_random_term,
    multilevel_no_tree,
    multilevel_tree_unusable,
    multilevel_sampling_not_positive_definite,
    multilevel_component_on_boundary,
    multilevel_not_converged,
};

// A structure check that stopped an analysis before it computed anything (grouped, nested, GLM),
// with what its message names. The report writes one block per problem, in this order.
struct StructureProblem {
    enum class Kind {
        too_few_groups,           // "Fewer than two valid groups were identified in column {}"
        too_few_in_group,         // "Fewer than two valid studies were identified for group {} of column {}."
        too_few_in_nested_group,  // the nested analysis's wording of the same
        filter_data,              // "Please filter problematic data to continue", after the grouped
                                  // analysis's groups with too few studies (same block)
        term_one_level,           // a multilevel random term (`column`) with a single level
        term_levels_as_rows,      // one with a level per row beside the observation-level term
    };
    Kind kind = Kind::too_few_groups;
    std::string group;   // the group's text; empty for too_few_groups
    std::string column;  // the label of the column the group belongs to
};

// Shared by every analysis result: the studies used and left out, what the run was asked for
// (as the report needs it), messages, citation keys and the chart.
struct AnalysisOutput {
    std::string effect_label;  // the effect column's label, as the tables name it
    bool random_effects = false;
    bool log_transformed = false;
    std::optional<int> bootstrap_mean;  // the bootstrap iterations, when limits were asked for
    double alpha = 0.05;
    IntervalDistribution interval = IntervalDistribution::normal;

    std::vector<std::string> filtered_studies;  // row labels, in table order
    std::vector<std::string> invalid_studies;
    int n = 0;  // studies used
    std::vector<AnalysisMessage> messages;
    std::vector<StructureProblem> problems;  // non-empty: the checks stopped the analysis
    std::vector<std::string> citations;      // keys, in the order the report cites them
    std::unique_ptr<ChartData> chart;        // absent unless a graph was asked for and the analysis ran
    // Random effects with another estimator, Knapp-Hartung or a prediction interval asked for: the
    // between-study variance's own lines (of the global model; the last step of a cumulative run).
    std::optional<Tau2Summary> tau2;
    // Stopped with a data check's message or problems, failed with a model's failure; else ran.
    RunStatus status = RunStatus::ran;

    // The prediction interval of the global mean, when one was asked for.
    std::optional<Interval> prediction() const { return tau2 ? tau2->prediction : std::nullopt; }

    bool has(AnalysisMessage message) const;
    // Records what stopped the run before it computed anything, or what made its computation fail.
    void stop(AnalysisMessage message);
    void stop(StructureProblem problem);
    void fail(AnalysisMessage message);
};

// Fills the shared fields that repeat the run's choices (effect label, model, bootstrap, alpha).
void set_run_choices(AnalysisOutput& out, const MetaAnalysisOptions& options, const AnalysisRun& run);

// A row of Q with weights 1 / v: its chi-square probability and, with `with_i2`, I² from Q and its
// degrees of freedom, max(0, (Q - df) / Q), with the limits of calc_i2 for df + 1 studies.
FixedWeightsRow fixed_weights_row(std::string source, double q, int df, double alpha, bool with_i2 = true);

struct SimpleMetaAnalysisResult : AnalysisOutput {
    std::optional<simple_ma_values> values;  // absent with fewer than two studies
    std::optional<heterogeneity_test_tuple> heterogeneity;
    std::optional<i2_values> i2;
    std::vector<mean_data_tuple> forest_data;  // "Mean" (order 0), then the studies (2 .. n + 1)
    FailsafeResult failsafe;
    FixedWeightsTable fixed_weights;  // random effects only: the total row with weights 1 / v
};

struct JackknifeMetaAnalysisResult : AnalysisOutput {
    std::optional<simple_ma_values> global_values;
    std::optional<heterogeneity_test_tuple> global_heterogeneity;
    std::optional<i2_values> global_i2;
    std::vector<mean_data_tuple> leave_one_out_means;  // "w/o " + label, orders 2 .. n + 1
    std::vector<heterogeneity_test_tuple> leave_one_out_heterogeneity;
    // Random effects only, with weights 1 / v: each set's row, and the total of all studies.
    FixedWeightsTable fixed_weights_steps;
    FixedWeightsTable fixed_weights_global;
};

struct CumulativeMetaAnalysisResult : AnalysisOutput {
    std::vector<mean_data_tuple> step_means;  // "{k} studies", k = 2 .. n, orders 0 .. n - 2
    std::vector<heterogeneity_test_tuple> step_heterogeneity;
    FixedWeightsTable fixed_weights_steps;  // random effects only: each step's row with weights 1 / v
};

}  // namespace vantric
