#pragma once
// One analysis run from end to end: the choices, the chosen analysis and its citations; the report
// ("Analysis" heading, report of choices, the analysis's blocks, the reference list) and the
// command line's JSON are views of the result. Which engine runs is the structure's row's
// (analysis_descriptors.h).

#include <memory>
#include <string>
#include <vector>

#include "core/analysis/analysis_descriptors.h"
#include "core/analysis/analysis_options.h"
#include "core/analysis/analysis_result_holder.h"
#include "core/analysis/analysis_results.h"
#include "core/analysis/choices_report.h"
#include "core/analysis/grouped.h"
#include "core/analysis/model_results.h"
#include "core/analysis/nested.h"
#include "core/data/table.h"
#include "core/report/json_writer.h"
#include "core/report/report_settings.h"

namespace vantric {

class Node;

struct MetaAnalysisResult {
    Choices choices;
    AnalysisResultHolder analysis;       // empty when no structure was chosen
    std::vector<std::string> citations;  // the choices' keys, then the analysis's (may repeat)

    // The analysis's shared fields; null when no analysis ran.
    const AnalysisOutput* output() const { return analysis.output(); }
    // The result as its own type; null when another analysis (or none) ran.
    template <class Result>
    const Result* get() const {
        return analysis.get<Result>();
    }
    // The analysis's chart; null when it drew none.
    const ChartData* chart() const;
    ChartData* chart();  // to restyle it (the command line's layout and axis choices)
    std::unique_ptr<ChartData> take_chart();
};

// `phylogeny` is for the phylogenetic analysis (null: no study names a tip, so too few are valid).
// The choices are run as they are: callers check them first (check_choices).
MetaAnalysisResult do_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options,
                                    const AnalysisRun& run = {}, const Node* phylogeny = nullptr);

// The report: "Analysis", the report of choices, the analysis's blocks, the reference list.
std::vector<OutputBlock> report(const MetaAnalysisResult& result, const ReportSettings& settings);

// The analyze command's JSON object: structure, studies, messages, the tables' records, the
// fail-safe numbers, the chart's caption (null without a chart) and the sorted citation keys.
void to_json(JsonWriter& json, const MetaAnalysisResult& result);

}  // namespace vantric
