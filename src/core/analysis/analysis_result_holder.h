#pragma once
// Whichever analysis ran: the holder of core/report/result_holder.h over the analyses' shared
// record, with the JSON's table records (`json_tables`, declared beside each result type).

#include "core/analysis/analysis_results.h"
#include "core/analysis/analysis_tables.h"
#include "core/report/result_holder.h"

namespace vantric {

using AnalysisResultHolder = ResultHolder<AnalysisOutput, AnalysisTables>;

}  // namespace vantric
