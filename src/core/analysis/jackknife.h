#pragma once
// The jackknife (leave-one-out) meta-analysis: the basic summary repeated without each study in
// turn, followed by the summary of all studies.

#include "core/analysis/analysis_options.h"
#include "core/analysis/analysis_results.h"
#include "core/data/table.h"

namespace vantric {

JackknifeMetaAnalysisResult jackknife_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options,
                                                    const AnalysisRun& run = {});

}  // namespace vantric
