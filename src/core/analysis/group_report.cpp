// The report views of the grouped and nested analyses.
#include "core/analysis/analysis_report.h"
#include "core/analysis/grouped.h"
#include "core/analysis/nested.h"
#include "core/report/tables.h"
#include "core/text/text.h"

namespace vantric {

namespace {

// The excluded studies and the problems that stopped the run: one block per problem, except that
// the groups with too few studies share one block with the request to filter that closes them.
void add_problem_blocks(std::vector<OutputBlock>& blocks, const AnalysisOutput& result) {
    blocks = output_filtered_bad(result.filtered_studies, result.invalid_studies);
    OutputBlock small_groups;
    for (const StructureProblem& p : result.problems) {
        if (p.kind == StructureProblem::Kind::too_few_in_group || p.kind == StructureProblem::Kind::filter_data)
            small_groups.push_back(problem_text(p));
        else
            blocks.push_back({problem_text(p)});
    }
    if (!small_groups.empty()) blocks.push_back(std::move(small_groups));
}

// The opening blocks; false when the run stopped before computing anything.
bool open_group_report(std::vector<OutputBlock>& blocks, const AnalysisOutput& result, bool computed) {
    if (!result.problems.empty()) {
        add_problem_blocks(blocks, result);
        return false;
    }
    if (!open_report(blocks, result) || !computed) return false;
    if (result.has(AnalysisMessage::heterogeneity_undefined))
        blocks.push_back({message_text(AnalysisMessage::heterogeneity_undefined, result.interval)});
    return true;
}

void append(std::vector<OutputBlock>& blocks, std::vector<OutputBlock> more) {
    for (OutputBlock& b : more) blocks.push_back(std::move(b));
}

// Under random effects (the grouped analysis only), the rows of the three heterogeneity tables
// with weights 1 / v.
struct GroupFixedWeights {
    const FixedWeightsTable* groups = nullptr;
    const FixedWeightsTable* model = nullptr;
    const FixedWeightsTable* global = nullptr;
};

// The group and global sections, the same for both structures except that only the grouped
// analysis reports a pooled variance and I² per group (`group_i2`).
void add_group_sections(std::vector<OutputBlock>& blocks, const AnalysisOutput& result, const group_ma_values& values,
                        const heterogeneity_test_tuple& total, const i2_values& global_i2,
                        std::optional<int> randomize_model, const std::vector<i2_values>* group_i2, int dp,
                        const GroupFixedWeights& fixed = {}) {
    const auto add_fixed = [&](const FixedWeightsTable* rows) {
        if (rows && !rows->empty()) append(blocks, fixed_weights_table(*rows, dp, result.alpha));
    };
    blocks.push_back(h3_block(get_text("Group Results")));
    blocks.push_back(heterogeneity_heading(result.random_effects));
    blocks.push_back(heterogeneity_table(values.group_het_values, dp));
    if (group_i2) append(blocks, i2_table(*group_i2, dp, result.alpha));
    add_fixed(fixed.groups);
    std::vector<heterogeneity_test_tuple> model_rows = values.model_het_values;
    model_rows.push_back(values.error_het_values);
    model_rows.push_back(total);
    blocks.push_back(heterogeneity_table(model_rows, dp, true, randomize_model));
    add_model_f_line(blocks, values.model_f, dp);
    add_fixed(fixed.model);
    blocks.push_back(h4_block(get_text("Mean Effect Sizes")));
    blocks.push_back(mean_effects_table(result.effect_label, values.group_mean_values, result.bootstrap_mean, dp,
                                        result.alpha, result.log_transformed, true));
    blocks.push_back(h3_block(get_text("Global Results")));
    add_global_output(blocks, result, values.global_values, total, global_i2, dp,
                      fixed.global ? *fixed.global : FixedWeightsTable{});
}

}  // namespace

std::vector<OutputBlock> report(const GroupedMetaAnalysisResult& result, const ReportSettings& settings) {
    const ScopedRunText text(settings);
    std::vector<OutputBlock> blocks;
    if (!open_group_report(blocks, result, result.values.has_value())) return blocks;
    const group_ma_values& values = *result.values;
    const int dp = settings.decimal_places;
    add_pooled_variance_line(blocks, result, values.global_values.pooled_var, dp);
    add_group_sections(blocks, result, values, *result.total, *result.global_i2, result.randomize_model,
                       &result.group_i2, dp,
                       {&result.fixed_weights_groups, &result.fixed_weights_model, &result.fixed_weights_global});
    add_tau2_lines(blocks, result, dp);
    return blocks;
}

std::vector<OutputBlock> report(const NestedMetaAnalysisResult& result, const ReportSettings& settings) {
    const ScopedRunText text(settings);
    std::vector<OutputBlock> blocks;
    if (!open_group_report(blocks, result, result.values.has_value())) return blocks;
    add_group_sections(blocks, result, *result.values, *result.total, *result.global_i2, result.randomize_model,
                       nullptr, settings.decimal_places);
    return blocks;
}

}  // namespace vantric
