/*
 * Records a run's messages and outcome in the shared result, copies its choices there and builds
 * the Q rows for weights 1 / v. Stopping or failing only sets fields, so the caller must still
 * return.
 */
#include "core/analysis/analysis_results.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/analysis/study_summary.h"
#include "core/data/table.h"
#include "core/stats/i2.h"

namespace vantric {

bool AnalysisOutput::has(AnalysisMessage message) const {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

void AnalysisOutput::stop(AnalysisMessage message) {
    messages.push_back(message);
    status = RunStatus::stopped;
}

// Leaves `messages` untouched: a structure problem is kept in `problems` alone, so `has` can't
// find it.
void AnalysisOutput::stop(StructureProblem problem) {
    problems.push_back(std::move(problem));
    status = RunStatus::stopped;
}

void AnalysisOutput::fail(AnalysisMessage message) {
    messages.push_back(message);
    status = RunStatus::failed;
}

void set_run_choices(AnalysisOutput& out, const MetaAnalysisOptions& options, const AnalysisRun& run) {
    out.effect_label = options.effect_data ? options.effect_data->label() : std::string();
    out.random_effects = options.random_effects;
    out.log_transformed = options.log_transformed;
    out.bootstrap_mean = options.bootstrap_mean;
    out.alpha = run.alpha;
    out.interval = run.interval;
}

FixedWeightsRow fixed_weights_row(std::string source, double q, int df, double alpha, bool with_i2) {
    // Sums that overflowed leave Q undefined, as the tables beside print it.
    if (!std::isfinite(q)) q = std::numeric_limits<double>::quiet_NaN();
    // `source` is copied here because the I² row below may still move from it.
    FixedWeightsRow row{{source, q, df, q_probability(q, df), std::nullopt}, std::nullopt};
    if (with_i2) {
        // calc_i2 takes a number of studies, not degrees of freedom: df = 9 is passed as 10.
        const I2Result i2 = calc_i2(q, df + 1, alpha);
        row.i2 = i2_values{std::move(source), i2.i2, i2.i2_lower, i2.i2_upper};
    }
    return row;
}

}  // namespace vantric
