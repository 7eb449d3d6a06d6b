#pragma once
// The report view of the regression and GLM results.

#include <vector>

#include "core/analysis/model_results.h"
#include "core/report/output_block.h"
#include "core/report/report_settings.h"

namespace vantric {

// In `settings.language`, warnings to `settings.warnings`, as every report view.
std::vector<OutputBlock> report(const RegressionMetaAnalysisResult& result, const ReportSettings& settings);
std::vector<OutputBlock> report(const ComplexMetaAnalysisResult& result, const ReportSettings& settings);
std::vector<OutputBlock> report(const PhylogeneticMetaAnalysisResult& result, const ReportSettings& settings);

// The notice every phylogenetic report carries after its excluded studies, whatever follows.
extern const char* const PHYLOGENETIC_WARNING;

}  // namespace vantric
