#pragma once
// Duval and Tweedie's trim and fill: how many studies are missing from one side of the funnel,
// and the mean once their mirror images are added.

#include <optional>
#include <string>
#include <vector>

#include "core/analysis/analysis_results.h"
#include "core/charts/trim_fill_chart.h"
#include "core/pubbias/pub_bias_options.h"
#include "core/pubbias/pub_bias_output.h"
#include "core/stats/result_records.h"

namespace vantric {

enum class TrimSide { right, left };

// The estimation of the number of missing studies, on effects `e` with weights 1/v.
struct MissingStudiesEstimate {
    std::optional<int> k;             // absent when the estimator is undefined (see `undefined`)
    TrimSide side = TrimSide::right;  // the side trimmed (the filled studies go on the other)
    int iterations = 0;
    double centre = 0.0;                      // M of the last iteration: the filled studies mirror around it
    std::optional<PubBiasMessage> undefined;  // Q0's negative root, or a count that reached n
};
// At least two studies.
MissingStudiesEstimate estimate_missing_studies(const std::vector<double>& e, const std::vector<double>& v,
                                                bool random_effects, TrimFillEstimator estimator);

struct TrimAndFillResult : PubBiasOutput {
    bool random_effects = false;
    bool log_transformed = false;
    TrimFillEstimator estimator = TRIM_FILL_ESTIMATORS.default_value;
    double alpha = 0.05;
    std::optional<double> pooled_var;         // of the observed studies, under random effects
    std::optional<mean_data_tuple> original;  // "Original Mean", n studies
    std::optional<mean_data_tuple> adjusted;  // "Trim and Fill Mean", n + K studies; absent when K is
    std::optional<int> k_missing;             // undefined or too few studies were valid
    TrimSide side = TrimSide::right;
    int iterations = 0;
    // The observed studies in the filling order, then the K filled ones (the chart's rows).
    std::vector<TrimFillStudy> augmented;
};

// `run.alpha` and `run.interval` set the means' intervals.
TrimAndFillResult trim_and_fill_analysis(const VantricData& data, const PubBiasOptions& options,
                                         const AnalysisRun& run = {});

}  // namespace vantric
