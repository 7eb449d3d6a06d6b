#pragma once
// The report of choices: the blocks that open every analysis report, read off the structure's row.

#include "core/analysis/analysis_options.h"

namespace vantric {

// The labels and choices the report names, from a run's record (the structure's columns by its row).
Choices choices_of(const MetaAnalysisOptions& options, IntervalDistribution interval);

// The report of choices. Empty when no structure was chosen. Column labels are HTML-escaped.
ChoicesReport report_choices(const Choices& choices);
ChoicesReport report_choices(const MetaAnalysisOptions& options,
                             IntervalDistribution interval = IntervalDistribution::normal);

}  // namespace vantric
