#pragma once
// The report view of the analyses' results: the blocks the Output pane shows and `--report`
// writes, made only from the result records.

#include <string>
#include <vector>

#include "core/analysis/analysis_results.h"
#include "core/report/output_block.h"
#include "core/report/report_settings.h"

namespace vantric {

// The text of a message as the report prints it.
std::string message_text(AnalysisMessage message, IntervalDistribution interval);
// The text of a structure problem as the report prints it.
std::string problem_text(const StructureProblem& problem);
// Every message of `result`, as printed: the messages, then the structure problems.
std::vector<std::string> message_texts(const AnalysisOutput& result);

std::vector<OutputBlock> report(const SimpleMetaAnalysisResult& result, const ReportSettings& settings);
std::vector<OutputBlock> report(const JackknifeMetaAnalysisResult& result, const ReportSettings& settings);
std::vector<OutputBlock> report(const CumulativeMetaAnalysisResult& result, const ReportSettings& settings);

}  // namespace vantric
