#pragma once
// Steps the regression and GLM analyses share: the global record, the resampling progress and
// the heterogeneity rows.

#include <optional>
#include <span>
#include <string>

#include "core/analysis/model_results.h"
#include "core/analysis/resampling.h"

namespace vantric {

// The global mean with the model's weights `w` (median, interval, bootstrap limits from every
// (e, v) pair around that mean), the total row and I², written into `result`.
struct GlobalModelInputs {
    std::span<const double> e;
    std::span<const double> v;
    std::span<const double> w;  // the model's weights: 1/v, or 1/(v + tau²) under random effects
    double pooled_var = 0.0;
    double qt = 0.0;  // the total heterogeneity the analysis reports
    // The mean's interval on its variance times Q_T / (n - 1), Student's t with n - 1 df.
    bool knapp_hartung = false;
};
void set_global_results(LinearModelResult& result, const GlobalModelInputs& in, const AnalysisRun& run, Rng& rng,
                        ProgressCounter& progress);

// Opens the progress of R randomization and B bootstrap replicates, when any were asked for.
void start_model_progress(ProgressCounter& progress, std::optional<int> bootstrap, std::optional<int> randomize);

heterogeneity_test_tuple model_row(const std::string& source, double q, int df);

}  // namespace vantric
