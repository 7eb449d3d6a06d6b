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
// Every message of `result`, as printed.
std::vector<std::string> message_texts(const AnalysisOutput& result);

std::vector<OutputBlock> report(const SimpleMetaAnalysisResult& result, const ReportSettings& settings);
std::vector<OutputBlock> report(const JackknifeMetaAnalysisResult& result, const ReportSettings& settings);
std::vector<OutputBlock> report(const CumulativeMetaAnalysisResult& result, const ReportSettings& settings);

}  // namespace vantric
