#pragma once
// What every publication-bias test hands back beside its own numbers: the studies used and left
// out, the data problems it met, its citation keys and its chart.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/charts/chart_data.h"
#include "core/data/table.h"
#include "core/report/run_status.h"

namespace vantric {

// Data problems a test reports instead of (part of) its results; each is one report line.
enum class PubBiasMessage {
    too_few_studies,          // fewer than two valid studies: nothing was computed
    too_few_studies_egger,    // Egger's regression needs three
    egger_equal_variances,    // every precision is the same: the regression has no slope
    egger_out_of_range,       // an estimate, standard error or interval end lies beyond the doubles
    rank_equal_effects,       // every standardized effect is the same: no correlation
    rank_equal_variances,     // every variance is the same
    rank_equal_sample_sizes,  // every sample size is the same
    trim_fill_q0_undefined,   // Q0's square root of a negative number
    trim_fill_all_trimmed,    // an estimated count reached the number of studies
};

struct PubBiasOutput {
    std::string effect_label;
    std::vector<std::string> filtered_studies;  // row labels, in table order
    std::vector<std::string> invalid_studies;
    int n = 0;  // studies used
    std::vector<PubBiasMessage> messages;
    RunStatus status = RunStatus::ran;
    std::vector<std::string> citations;  // the test's own keys (the method's come with the choices)
    std::unique_ptr<ChartData> chart;    // absent unless the test drew one

    bool has(PubBiasMessage message) const;
    // Records the data check that stopped the test before it computed, or what made its
    // computation fail.
    void stop(PubBiasMessage message);
    void fail(PubBiasMessage message);
};

// The studies of one test, read from the table in row order.
struct PubBiasStudies {
    std::vector<std::string> filtered;  // rows the user filtered out
    std::vector<std::string> invalid;   // rows without usable numbers
    std::vector<double> e;
    std::vector<double> v;
    std::vector<double> sample_size;  // only when a sample-size column was read

    int n() const { return static_cast<int>(e.size()); }
};

// A row is used when its effect and variance are finite numbers with a variance above 0 (as in
// the analyses) and, when `sample_size_col` is given, its sample size is a finite number above 0.
PubBiasStudies read_pub_bias_studies(const VantricData& data, const VantricCol* effect_col, const VantricCol* var_col,
                                     const VantricCol* sample_size_col = nullptr);

// Records the filtered and invalid studies and the count; false, with `too_few`, when fewer than
// `minimum` studies are valid.
bool open_pub_bias_result(PubBiasOutput& out, const PubBiasStudies& studies, int minimum = 2,
                          PubBiasMessage too_few = PubBiasMessage::too_few_studies);

}  // namespace vantric
