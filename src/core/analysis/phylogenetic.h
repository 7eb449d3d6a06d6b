#pragma once
// The phylogenetic GLM meta-analysis: the complex analysis's linear model fitted by generalized
// least squares, the studies correlated by the branch length their species share on the loaded
// tree.

#include "core/analysis/analysis_options.h"
#include "core/analysis/model_results.h"
#include "core/data/table.h"
#include "core/phylogeny/study_correlation.h"

namespace vantric {

class Node;

// Studies whose tip-name cell names no tip of `tree` (or every study, when `tree` is null) are
// invalid. `method` chooses how the correlation is solved; both ways give the same numbers, and
// the tests compare them.
PhylogeneticMetaAnalysisResult phylogenetic_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options,
                                                          const Node* tree, const AnalysisRun& run = {},
                                                          CorrelationMethod method = CorrelationMethod::automatic);

}  // namespace vantric
