#pragma once
// The report and JSON views of the multilevel meta-analysis.

#include <vector>

#include "core/analysis/analysis_tables.h"
#include "core/analysis/multilevel.h"
#include "core/report/json_writer.h"
#include "core/report/output_block.h"
#include "core/report/report_settings.h"

namespace vantric {

std::vector<OutputBlock> report(const MultilevelMetaAnalysisResult& result, const ReportSettings& settings);
// The predictors, as the GLM's; every other key is the model's own.
AnalysisTables json_tables(const MultilevelMetaAnalysisResult& result);
// variance_components, qm, qe, i2, r2_marginal, loglik, deviance, aic, bic, aicc, converged,
// method and prediction (each null before the model was fitted).
void write_json_extras(JsonWriter& json, const MultilevelMetaAnalysisResult& result);

}  // namespace vantric
