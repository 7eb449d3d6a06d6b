#pragma once
// The record of one publication-bias run's choices, filled by the test dialogs (or the command
// line) and read by the tests.

#include <optional>
#include <string>

#include "core/analysis/analysis_options.h"
#include "core/pubbias/pub_bias_choices.h"

namespace vantric {

class VantricCol;

// Publication-bias tests. The codes are those of the test-choice dialog's buttons.
enum class PubBiasTest {
    TRIM_FILL = 1,
    RANKCOR = 2,
    FUNNEL = 3,
    EGGER = 4,
};
inline constexpr PubBiasTest TRIM_FILL = PubBiasTest::TRIM_FILL;
inline constexpr PubBiasTest RANKCOR = PubBiasTest::RANKCOR;
inline constexpr PubBiasTest FUNNEL = PubBiasTest::FUNNEL;
inline constexpr PubBiasTest EGGER = PubBiasTest::EGGER;

// Columns are the table's own (non-owning, compared by identity).
struct PubBiasOptions {
    std::optional<PubBiasTest> pub_bias_test;
    VantricCol* effect_data = nullptr;
    VantricCol* effect_vars = nullptr;
    VantricCol* sample_size = nullptr;  // second variable of the rank correlation, or the funnel's axis
    bool random_effects = false;
    bool log_transformed = false;
    std::optional<int> randomize_model;  // iterations of the rank correlation's randomization
    bool create_graph = false;
    TrimFillEstimator k_estimator = TRIM_FILL_ESTIMATORS.default_value;
    RankCorrelationMethod cor_test = RANK_CORRELATION_METHODS.default_value;
    bool norm_ci = true;
    std::optional<FunnelAxis> funnel_y;  // absent: the funnel's default axis
    bool pseudo_ci = false;
    bool contour_ci = false;
    bool sunset_power = false;
};

// The rank correlation dialog's iteration box starts at this count; a record without a count
// randomizes this often.
inline constexpr int DEFAULT_RANK_CORRELATION_ITERATIONS = 999;

// The column labels the report of choices names. Labels, not columns, so a finished run can be
// reported after the table it was made from is gone.
struct PubBiasLabels {
    std::string effect_data, effect_vars, sample_size;
};
PubBiasLabels labels_of(const PubBiasOptions& options);

}  // namespace vantric
