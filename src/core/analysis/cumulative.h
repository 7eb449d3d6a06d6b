#pragma once
// The cumulative meta-analysis: studies ordered by a chosen column, the mean recomputed as each
// study joins (first two, first three, ... all).

#include <vector>

#include "core/analysis/analysis_options.h"
#include "core/analysis/analysis_results.h"
#include "core/data/table.h"

namespace vantric {

CumulativeMetaAnalysisResult cumulative_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options,
                                                      const AnalysisRun& run = {});

// Ascending order of a cumulative order value: numbers by value (a whole number and a real of
// equal value are equal), texts by character codes (capitals first), numbers before texts.
bool order_value_less(const CellContent& a, const CellContent& b);
bool order_value_equal(const CellContent& a, const CellContent& b);

}  // namespace vantric
