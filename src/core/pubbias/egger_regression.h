#pragma once
// Egger's regression test for funnel-plot asymmetry: the standardized effect regressed on
// precision; an intercept far from zero signals asymmetry.

#include <optional>
#include <string>
#include <vector>

#include "core/analysis/analysis_results.h"
#include "core/pubbias/pub_bias_options.h"
#include "core/pubbias/pub_bias_output.h"

namespace vantric {

// One row of the regression table. Intervals and probabilities are from Student's t with df
// degrees of freedom, whatever the run's interval setting.
struct EggerPredictor {
    std::string predictor;  // "Intercept" or "Slope"
    double value = 0.0;
    double se = 0.0;
    int df = 0;  // n - 2
    double lower_ci = 0.0;
    double upper_ci = 0.0;
    double p = 0.0;  // two-tailed
};

struct EggerResult : PubBiasOutput {
    bool random_effects = false;
    double alpha = 0.05;
    std::optional<double> pooled_var;        // under random effects: added to each variance
    std::vector<EggerPredictor> predictors;  // intercept, slope; empty when the regression is undefined
};

// `run.alpha` sets the intervals.
EggerResult egger_regression(const VantricData& data, const PubBiasOptions& options, const AnalysisRun& run = {});

}  // namespace vantric
