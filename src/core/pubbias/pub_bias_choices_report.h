#pragma once
// The report of choices of a publication-bias run, read off the test's row.

#include "core/pubbias/pub_bias_options.h"

namespace vantric {

// The report of choices: up to four blocks and their citation keys (empty when no test was chosen).
// Column labels are HTML-escaped.
ChoicesReport report_choices(const PubBiasOptions& options, const PubBiasLabels& labels);
ChoicesReport report_choices(const PubBiasOptions& options);

}  // namespace vantric
