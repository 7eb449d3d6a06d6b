#pragma once
// The basic meta-analysis: all valid studies summarised into one mean effect, with heterogeneity,
// I², optional bootstrap limits, the fail-safe numbers asked for and an optional forest plot.

#include "core/analysis/analysis_options.h"
#include "core/analysis/analysis_results.h"
#include "core/data/table.h"

namespace vantric {

SimpleMetaAnalysisResult simple_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options,
                                              const AnalysisRun& run = {});

}  // namespace vantric
