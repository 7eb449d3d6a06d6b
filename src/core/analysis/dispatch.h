#pragma once
// One analysis run from end to end: the choices, the chosen analysis and its citations; the report
// ("Analysis" heading, report of choices, the analysis's blocks, the reference list) and the
// command line's JSON are views of the result.

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/analysis/analysis_options.h"
#include "core/analysis/analysis_results.h"
#include "core/analysis/grouped.h"
#include "core/analysis/model_results.h"
#include "core/analysis/nested.h"
#include "core/analysis/structures.h"
#include "core/data/table.h"
#include "core/report/json_writer.h"
#include "core/report/report_settings.h"

namespace vantric {

class Node;

struct MetaAnalysisResult {
    Choices choices;
    // False when the chosen structure's analysis is not part of this build; the report says so.
    bool available = true;
    std::variant<std::monostate, SimpleMetaAnalysisResult, JackknifeMetaAnalysisResult, CumulativeMetaAnalysisResult,
                 RegressionMetaAnalysisResult, ComplexMetaAnalysisResult, GroupedMetaAnalysisResult,
                 NestedMetaAnalysisResult, PhylogeneticMetaAnalysisResult>
        analysis;
    std::vector<std::string> citations;  // the choices' keys, then the analysis's (may repeat)

    // The analysis's shared fields; null when no analysis ran.
    const AnalysisOutput* output() const;
    // The analysis's chart; null when it drew none.
    const ChartData* chart() const;
    ChartData* chart();  // to restyle it (the command line's layout and axis choices)
    std::unique_ptr<ChartData> take_chart();
};

// `phylogeny` is for the phylogenetic analysis (null: no study names a tip, so too few are valid).
MetaAnalysisResult do_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options,
                                    const AnalysisRun& run = {}, const Node* phylogeny = nullptr);

// The report: "Analysis", the report of choices, the analysis's blocks, the reference list.
std::vector<OutputBlock> report(const MetaAnalysisResult& result, const ReportSettings& settings);

// The analyze command's JSON object: structure, studies, messages, the tables' records, the
// fail-safe numbers, the chart's caption (null without a chart) and the sorted citation keys.
void to_json(JsonWriter& json, const MetaAnalysisResult& result);

}  // namespace vantric
