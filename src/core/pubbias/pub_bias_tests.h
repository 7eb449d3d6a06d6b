#pragma once
// What each publication-bias test is called on the command line and which choices its dialog
// offers beyond the effect and variance columns, kept once for the dialogs, the command line and
// its help; and the funnel's vertical axes.

#include <array>
#include <optional>
#include <string_view>

#include "core/pubbias/pub_bias_options.h"

namespace vantric {

struct PubBiasTestChoices {
    bool random_effects = false;   // "Include Random Effects Variance?"
    bool log_transformed = false;  // "Log Transformed Measure"
    bool estimator = false;        // R0, L0, Q0
    bool cor_method = false;       // Kendall's tau or Spearman's rho
    bool randomize = false;        // "Number of Iterations"
    bool sample_size = false;      // a sample-size column (second variable, or the funnel's axis)
    bool funnel_axis = false;      // the funnel's vertical axis and its three overlays
    bool graph = false;            // a graph box: the chart only when asked for
    bool chart = false;            // the test can draw a chart at all
};

const PubBiasTestChoices& pub_bias_test_choices(PubBiasTest test);

// In the test-choice dialog's order: funnel, egger, trim-fill, rank-correlation.
const std::array<PubBiasTest, 4>& all_pub_bias_tests();
// "funnel", "egger", "trim-fill", "rank-correlation".
std::string_view pub_bias_test_name(PubBiasTest test);
std::optional<PubBiasTest> pub_bias_test_from_name(std::string_view name);

}  // namespace vantric
