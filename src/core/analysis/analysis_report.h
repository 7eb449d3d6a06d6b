#pragma once
// The report view of the analyses' results: the blocks the Output pane shows and `--report`
// writes, made only from the result records.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/analysis_results.h"
#include "core/report/output_block.h"
#include "core/report/report_settings.h"

namespace vantric {

// The text of a message as the report prints it.
std::string message_text(AnalysisMessage message, IntervalDistribution interval);
// The text of a structure problem as the report prints it.
std::string problem_text(const StructureProblem& problem);
// Every message of `result`, as printed: the messages, then the structure problems.
std::vector<std::string> message_texts(const AnalysisOutput& result);
// The stable code of a message or a structure problem ("too_few_studies", "too_few_in_group"),
// for scripts that must not depend on the wording or the language of the texts.
std::string_view message_code(AnalysisMessage message);
std::string_view problem_code(StructureProblem::Kind kind);
// The codes of `result`'s messages, in the order of message_texts.
std::vector<std::string> message_codes(const AnalysisOutput& result);

// Pieces every analysis's report shares.
// The filtered and invalid studies, then the study count; false, after the message that stopped
// the analysis, when too few studies were valid.
bool open_report(std::vector<OutputBlock>& blocks, const AnalysisOutput& result);
// "Estimate of pooled variance: 0.1234", written by random-effects analyses.
void add_pooled_variance_line(std::vector<OutputBlock>& blocks, const AnalysisOutput& result, double pooled_var,
                              int decimal_places);
// The between-study variance's own lines (tau² with its Q-profile interval, I² and H² from tau²,
// the prediction interval), when the run asked for more than the moment estimator.
void add_tau2_lines(std::vector<OutputBlock>& blocks, const AnalysisOutput& result, int decimal_places);
// "Knapp-Hartung test of the model: F(2, 99) = 0.0643, P(F) = 0.9378", under the model's Q table.
void add_model_f_line(std::vector<OutputBlock>& blocks, const std::optional<model_f_values>& f, int decimal_places);

// The global-results section of `values` with its total row and I².
// `fixed_weights`: under random effects, the total row with weights 1 / v.
void add_global_output(std::vector<OutputBlock>& blocks, const AnalysisOutput& result, const simple_ma_values& values,
                       const heterogeneity_test_tuple& het, const i2_values& i2, int decimal_places,
                       const FixedWeightsTable& fixed_weights);

// Every report view writes in `settings.language`, its warnings to `settings.warnings`.
std::vector<OutputBlock> report(const SimpleMetaAnalysisResult& result, const ReportSettings& settings);
std::vector<OutputBlock> report(const JackknifeMetaAnalysisResult& result, const ReportSettings& settings);
std::vector<OutputBlock> report(const CumulativeMetaAnalysisResult& result, const ReportSettings& settings);

}  // namespace vantric
