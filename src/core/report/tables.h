#pragma once
// The standard tables of the analyses (mean effects, heterogeneity, predictors, I²), the shared
// global-results section and the list of excluded studies.

#include <optional>
#include <string>
#include <vector>

#include "core/report/output_block.h"
#include "core/report/output_table.h"
#include "core/report/report_text.h"
#include "core/stats/result_records.h"

namespace vantric {

// "95% CI": 1 - alpha as a whole percentage.
std::string confidence_header(double alpha);

// Rows of means: label (name and effect label), n, mean, median, confidence interval and, when
// `bootstrap_mean` (an iteration count) is present, both bootstrap intervals. With
// `log_transformed`, a rule and one back-transformed (exponentiated) row per record follow.
OutputBlock mean_effects_table(const std::string& effect_label, const std::vector<mean_data_tuple>& mean_effect_data,
                               std::optional<int> bootstrap_mean, int decimal_places = 4, double alpha = 0.05,
                               bool log_transformed = false, bool inc_median = true);

// Source, Q, df, P(chi²) and, when `randomization` is present, the randomization probability.
// With `total_line`, a rule sets the last (total) row with a Q apart; rows of a randomization test
// alone (`randomization_only`) come after the rows with a Q, behind a rule of their own.
OutputBlock heterogeneity_table(const std::vector<heterogeneity_test_tuple>& het_data, int decimal_places = 4,
                                bool total_line = false, std::optional<int> randomization = std::nullopt);

// The heading of a heterogeneity section. Under random effects (`random_weights`) it says that its
// tables weigh the studies by 1 / (v + tau²).
OutputBlock heterogeneity_heading(bool random_weights);

// Beside a random-effects heterogeneity table: its rows' Q with weights 1 / v, df, P(chi²) and I²
// from each Q with its interval (empty for a row without I²): a title line, then the table. With
// `model_rows` the title says that the error row is the model's residual Q_E.
OutputBlocks fixed_weights_table(const FixedWeightsTable& rows, int decimal_places = 4, double alpha = 0.05,
                                 bool model_rows = false);

// Predictor, value, SE, normal confidence interval (always normal), P(Normal).
// A predictor's confidence limits: normal, or Student's t with the row's Knapp-Hartung df.
Interval predictor_interval(const predictor_test_tuple& p, double alpha);
OutputBlock predictor_table(const std::vector<predictor_test_tuple>& predictor_data, int decimal_places = 4,
                            double alpha = 0.05);

// The I² table and its citation line: two blocks.
OutputBlocks i2_table(const std::vector<i2_values>& i2_data, int decimal_places = 4, double alpha = 0.05);

// The randomization probability as the heterogeneity table shows it: fixed point with
// max(`decimal_places`, ceil(log10(R + 1))) decimals, so that 1 / (R + 1) is never shown as 0.
std::string randomization_p_text(const RandomizationP& p, int decimal_places);

// The citation keys of the global-results section.
std::vector<std::string> global_output_citations();

// Appends the global-results section (heterogeneity, I², mean effect size, pooled-variance lines)
// to `output_blocks`; returns the citation keys it used. Under random effects `fixed_weights` holds
// the total row with weights 1 / v, shown right after the heterogeneity and I² tables. A
// `randomization_row` joins the heterogeneity table below the total, with the randomization column.
std::vector<std::string> create_global_output(OutputBlocks& output_blocks, const std::string& effect_label,
                                              const mean_data_tuple& mean_data,
                                              const heterogeneity_test_tuple& het_data, double pooled_var,
                                              const std::vector<i2_values>& i2_data, std::optional<int> bootstrap_mean,
                                              int decimal_places, double alpha, bool log_transformed,
                                              bool inc_median = true, const FixedWeightsTable& fixed_weights = {},
                                              const std::optional<heterogeneity_test_tuple>& randomization_row = {});

// Blocks naming the pre-filtered and the invalid studies (none, one or two blocks).
OutputBlocks output_filtered_bad(const std::vector<std::string>& filtered, const std::vector<std::string>& bad_data);

}  // namespace vantric
