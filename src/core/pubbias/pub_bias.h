#pragma once
// One publication-bias run from end to end: the choices, the chosen test (run as its row says) and
// its citations; the report ("Publication Bias" heading, report of choices, the test's blocks, the reference list) and
// the command line's JSON are views of the result.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/analysis_results.h"
#include "core/data/table.h"
#include "core/pubbias/pub_bias_choices_report.h"
#include "core/pubbias/pub_bias_options.h"
#include "core/pubbias/pub_bias_tests.h"
#include "core/pubbias/pub_bias_views.h"
#include "core/report/json_writer.h"
#include "core/report/report_settings.h"

namespace vantric {

class ChartData;

// The tests' own result records are added beside this one; the run keeps the one that ran.
struct PubBiasResult {
    PubBiasOptions options;  // as run (columns may dangle once the table changes: use the labels)
    std::string effect_label, variance_label, sample_size_label;
    std::vector<std::string> citations;  // the choices' keys, then the test's (may repeat)
    PubBiasResultHolder test;            // empty when no test was chosen

    // The test's result as its own type; null when another test (or none) ran.
    template <class Result>
    const Result* get() const {
        return test.get<Result>();
    }

    // The test's shared fields; null when no test ran.
    const PubBiasOutput* output() const;
    // The test's chart; null when it drew none.
    const ChartData* chart() const;
    std::unique_ptr<ChartData> take_chart();
};

// The text of a message as the report prints it.
std::string message_text(PubBiasMessage message);
// Every message of a test, as printed, in order.
std::vector<std::string> message_texts(const PubBiasOutput& output);
// The stable code of a message ("too_few_studies"), and those of a test's messages in order.
std::string_view message_code(PubBiasMessage message);
std::vector<std::string> message_codes(const PubBiasOutput& output);

// Runs the chosen test. `run.alpha`, `run.interval` (normal unless Student's t was chosen),
// `run.progress` (the rank correlation's randomization), `run.seed`, `run.language` and
// `run.warnings` are honoured.
PubBiasResult do_pub_bias(const VantricData& data, const PubBiasOptions& options, const AnalysisRun& run = {});

// The report: "Publication Bias", the report of choices, the test's blocks, the reference list.
std::vector<OutputBlock> report(const PubBiasResult& result, const ReportSettings& settings);

// The pubbias command's JSON object.
void to_json(JsonWriter& json, const PubBiasResult& result);

}  // namespace vantric
