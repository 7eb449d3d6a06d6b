#pragma once
// Begg and Mazumdar's rank correlation test: are the standardized effects correlated with their
// variances (or the studies' sample sizes)? Its probability comes from a randomization test.

#include <optional>
#include <string>

#include "core/analysis/analysis_results.h"
#include "core/pubbias/pub_bias_options.h"
#include "core/pubbias/pub_bias_output.h"
#include "core/stats/result_records.h"

namespace vantric {

struct RankCorrelationResult : PubBiasOutput {
    RankCorrelationMethod method = RANK_CORRELATION_METHODS.default_value;
    bool sample_size = false;         // the second variable is the sample size, not the variance
    int iterations = 0;               // randomizations asked for
    std::optional<double> statistic;  // absent when the correlation is undefined or too few studies
    std::optional<RandomizationP> p;  // two-sided: |r| of a permutation reaching the observed |r|
};

// `run.progress` shows the randomization; `run.seed` seeds it (the system when absent).
RankCorrelationResult rank_correlation_analysis(const VantricData& data, const PubBiasOptions& options,
                                                const AnalysisRun& run = {});

}  // namespace vantric
