#pragma once
// What each analysis hands back: its report blocks, its chart, its citation keys and the records
// behind every table it printed, so that a front end without a window can print the same numbers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/analysis/failsafe.h"
#include "core/analysis/progress.h"
#include "core/charts/chart_data.h"
#include "core/report/output_block.h"
#include "core/stats/result_records.h"

namespace vantric {

// The run's settings that are not choices of the analysis itself.
struct AnalysisRun {
    int decimal_places = 4;
    double alpha = 0.05;
    bool norm_ci = true;  // normal (true) or Student's t (false) intervals around means
    ProgressSink* progress = nullptr;  // absent: no progress shown
    std::optional<std::uint64_t> seed;  // absent: resampling seeded from the system
};

// Shared by every analysis result.
struct AnalysisOutput {
    std::vector<OutputBlock> blocks;
    std::unique_ptr<ChartData> chart;  // absent unless a graph was asked for and the analysis ran
    std::vector<std::string> citations;
    std::vector<std::string> filtered_studies;  // row labels, as listed in the report
    std::vector<std::string> invalid_studies;
    // Data problems and notes written into the report, as plain text.
    std::vector<std::string> messages;
    int n = 0;  // studies used
};

struct SimpleMetaAnalysisResult : AnalysisOutput {
    std::optional<simple_ma_values> values;  // absent with fewer than two studies
    std::optional<heterogeneity_test_tuple> heterogeneity;
    std::optional<i2_values> i2;
    std::vector<mean_data_tuple> forest_data;  // "Mean" (order 0), then the studies (2 .. n + 1)
    std::vector<FailsafeSection> failsafe;
};

struct JackknifeMetaAnalysisResult : AnalysisOutput {
    std::optional<simple_ma_values> global_values;
    std::optional<heterogeneity_test_tuple> global_heterogeneity;
    std::optional<i2_values> global_i2;
    std::vector<mean_data_tuple> leave_one_out_means;  // "w/o " + label, orders 2 .. n + 1
    std::vector<heterogeneity_test_tuple> leave_one_out_heterogeneity;
};

struct CumulativeMetaAnalysisResult : AnalysisOutput {
    std::vector<mean_data_tuple> step_means;  // "{k} studies", k = 2 .. n, orders 0 .. n - 2
    std::vector<heterogeneity_test_tuple> step_heterogeneity;
};

}  // namespace vantric
