/*
 * Turns finished analysis results into report blocks, and their messages into texts and codes. A
 * report function lets open_report lay down the excluded studies and the study count, stops there
 * if too few were valid, and otherwise appends its tables and lines in reading order to one shared
 * vector. The add_ helpers append to that vector too, and those for optional parts append nothing
 * when the part is absent. message_texts and message_codes give the same messages as prose and as
 * fixed identifiers for the JSON.
 */
#include "core/analysis/analysis_report.h"

#include "core/report/references.h"
#include "core/report/tables.h"
#include "core/text/format.h"
#include "core/text/number_text.h"
#include "core/text/text.h"

namespace vantric {

// Replaces whatever blocks holds, so it must be called before anything is appended. False means
// the report ends with the blocks written so far: the caller returns them as they are.
bool open_report(std::vector<OutputBlock>& blocks, const AnalysisOutput& result) {
    blocks = output_filtered_bad(result.filtered_studies, result.invalid_studies);
    // The stored message decides, not a fresh comparison of n, so report and analysis cannot
    // disagree on what is too few.
    if (result.has(AnalysisMessage::too_few_studies)) {
        blocks.push_back({message_text(AnalysisMessage::too_few_studies, result.interval)});
        return false;
    }
    blocks.push_back({format_text(get_text("{} studies will be included in this analysis"), {result.n})});
    return true;
}

void add_pooled_variance_line(std::vector<OutputBlock>& blocks, const AnalysisOutput& result, double pooled_var,
                              int decimal_places) {
    if (result.random_effects)
        blocks.push_back({get_text("Estimate of pooled variance") + ": " + fixed_text(pooled_var, decimal_places)});
}

// Takes plain references, so a caller dereferences its optionals first and must know they are set.
// The alpha, label and bootstrap setting come from the run's output.
void add_global_output(std::vector<OutputBlock>& blocks, const AnalysisOutput& result, const simple_ma_values& values,
                       const heterogeneity_test_tuple& het, const i2_values& i2, int decimal_places,
                       const FixedWeightsTable& fixed_weights) {
    create_global_output(blocks, result.effect_label, values.mean_data, het, values.pooled_var, {i2},
                         result.bootstrap_mean, decimal_places, result.alpha, result.log_transformed, true,
                         fixed_weights);
}

// Everything goes into one block, in the order warning, tau², I², H², prediction, sources. Without
// a summary nothing is added.
void add_tau2_lines(std::vector<OutputBlock>& blocks, const AnalysisOutput& result, int decimal_places) {
    if (!result.tau2) return;
    const Tau2Summary& t = *result.tau2;
    const int dp = decimal_places;
    const std::string ci = confidence_header(result.alpha);
    OutputBlock block;
    // The warning sits beside the estimate it concerns; the jackknife report leaves it out of its
    // own message list for this reason.
    if (!t.converged) block.push_back(message_text(AnalysisMessage::tau2_not_converged, result.interval));
    const std::string limits = interval_to_str(t.interval.lower, t.interval.upper, dp);
    const HeterogeneityFromTau2& h = t.heterogeneity;
    block.push_back(
        format_text(get_text("tau2_line"), {tau2_method_name(t.method), fixed_text(t.estimate, dp), ci, limits}));
    block.push_back(
        format_text(get_text("i2_tau_line"), {fixed_text(h.i2, dp), ci, interval_to_str(h.i2_lower, h.i2_upper, dp)}));
    block.push_back(
        format_text(get_text("h2_tau_line"), {fixed_text(h.h2, dp), ci, interval_to_str(h.h2_lower, h.h2_upper, dp)}));
    // The keys grow with the lines: the second source is cited only when a prediction line is
    // printed, so the annotation has to come last.
    std::vector<std::string> keys{"Viechtbauer_2007"};
    if (t.prediction) {
        const std::string range = interval_to_str(t.prediction->lower, t.prediction->upper, dp);
        // A positive df selects the wording that states it, as for a t interval; otherwise the
        // line gets only level and range. The level goes in as a fraction: alpha 0.05 gives 0.95.
        const int df = t.prediction_df;
        block.push_back(df > 0 ? format_text(get_text("prediction_line_t"), {1.0 - result.alpha, df, range})
                               : format_text(get_text("prediction_line"), {1.0 - result.alpha, range}));
        keys.push_back("Higgins_et_2009");
    }
    block.push_back(citation_annotation(keys));
    blocks.push_back(block);
}

void add_model_f_line(std::vector<OutputBlock>& blocks, const std::optional<model_f_values>& f, int decimal_places) {
    if (!f) return;
    blocks.push_back({format_text(get_text("model_f_line"), {f->df1, f->df2, fixed_text(f->statistic, decimal_places),
                                                             fixed_text(f->p, decimal_places)})});
}

// Some keys are the English sentence itself and others are short names; both are looked up the
// same way, so a key must change here and in the stored texts together. Only the jackknife message
// depends on interval.
std::string message_text(AnalysisMessage message, IntervalDistribution interval) {
    switch (message) {
        case AnalysisMessage::too_few_studies: return get_text("Fewer than two studies were valid for analysis");
        case AnalysisMessage::cumulative_no_order: return get_text("cumulative_no_order");
        case AnalysisMessage::cumulative_mixed_order: return get_text("cumulative_mixed_order");
        case AnalysisMessage::heterogeneity_undefined: return get_text("heterogeneity_undefined");
        case AnalysisMessage::regression_no_spread: return get_text("regression_no_spread");
        case AnalysisMessage::model_singular: return get_text("AE-singular");
        case AnalysisMessage::model_failed: return get_text("AE-unknown");
        case AnalysisMessage::tau2_not_converged: return get_text("tau2_not_converged");
        case AnalysisMessage::jackknife_single_study:
            return get_text(interval == IntervalDistribution::normal ? "jackknife_single_study"
                                                                     : "jackknife_single_study_t");
        case AnalysisMessage::dovrin_pooled_variance_negative: return get_text("dovrin_fs_rand");
        case AnalysisMessage::dovrin_number_undefined: return get_text("dovrin_fs_added_studies_variance");
        case AnalysisMessage::tree_root_length_assumed: return get_text("tree_root_length_assumed");
        case AnalysisMessage::tree_without_lengths: return get_text("tree_without_lengths");
        case AnalysisMessage::multilevel_no_random_term: return get_text("multilevel_no_random_term");
        case AnalysisMessage::multilevel_no_tree: return get_text("multilevel_no_tree");
        case AnalysisMessage::multilevel_tree_unusable: return get_text("multilevel_tree_unusable");
        case AnalysisMessage::multilevel_sampling_not_positive_definite:
            return get_text("multilevel_sampling_not_positive_definite");
        case AnalysisMessage::multilevel_component_on_boundary: return get_text("multilevel_component_on_boundary");
        case AnalysisMessage::multilevel_not_converged: return get_text("multilevel_not_converged");
    }
    return {};
}

// These go into the JSON, so they are not translated, and changing one breaks its readers. A code
// can differ from its enumerator: multilevel_no_tree becomes phylo_term_without_tree. The views
// point at string literals and stay valid for the whole run.
std::string_view message_code(AnalysisMessage message) {
    switch (message) {
        case AnalysisMessage::too_few_studies: return "too_few_studies";
        case AnalysisMessage::cumulative_no_order: return "cumulative_no_order";
        case AnalysisMessage::cumulative_mixed_order: return "cumulative_mixed_order";
        case AnalysisMessage::jackknife_single_study: return "jackknife_single_study";
        case AnalysisMessage::heterogeneity_undefined: return "heterogeneity_undefined";
        case AnalysisMessage::regression_no_spread: return "regression_no_spread";
        case AnalysisMessage::model_singular: return "model_singular";
        case AnalysisMessage::model_failed: return "model_failed";
        case AnalysisMessage::tau2_not_converged: return "tau2_not_converged";
        case AnalysisMessage::dovrin_pooled_variance_negative: return "dovrin_pooled_variance_negative";
        case AnalysisMessage::dovrin_number_undefined: return "dovrin_number_undefined";
        case AnalysisMessage::tree_root_length_assumed: return "tree_root_length_assumed";
        case AnalysisMessage::tree_without_lengths: return "tree_without_lengths";
        case AnalysisMessage::multilevel_no_random_term: return "no_random_term";
        case AnalysisMessage::multilevel_no_tree: return "phylo_term_without_tree";
        case AnalysisMessage::multilevel_tree_unusable: return "tree_unusable";
        case AnalysisMessage::multilevel_sampling_not_positive_definite: return "sampling_not_positive_definite";
        case AnalysisMessage::multilevel_component_on_boundary: return "component_on_boundary";
        case AnalysisMessage::multilevel_not_converged: return "not_converged";
    }
    return {};
}

// Problem codes join the message codes in one list, so a new one must not repeat a code from
// message_code.
std::string_view problem_code(StructureProblem::Kind kind) {
    switch (kind) {
        case StructureProblem::Kind::too_few_groups: return "too_few_groups";
        case StructureProblem::Kind::too_few_in_group: return "too_few_in_group";
        case StructureProblem::Kind::too_few_in_nested_group: return "too_few_in_nested_group";
        case StructureProblem::Kind::filter_data: return "filter_data";
        case StructureProblem::Kind::term_one_level: return "term_one_level";
        case StructureProblem::Kind::term_levels_as_rows: return "term_levels_as_rows";
    }
    return {};
}

std::string problem_text(const StructureProblem& problem) {
    switch (problem.kind) {
        case StructureProblem::Kind::too_few_groups:
            return format_text(get_text("Fewer than two valid groups were identified in column {}"), {problem.column});
        case StructureProblem::Kind::too_few_in_group:
            return format_text(get_text("Fewer than two valid studies were identified for group {} of column {}."),
                               {problem.group, problem.column});
        case StructureProblem::Kind::too_few_in_nested_group:
            return format_text(get_text("nest_error_1"), {problem.group, problem.column});
        case StructureProblem::Kind::filter_data: return get_text("Please filter problematic data to continue");
        case StructureProblem::Kind::term_one_level:
            return format_text(get_text("multilevel_term_one_level"), {problem.column});
        case StructureProblem::Kind::term_levels_as_rows:
            return format_text(get_text("multilevel_term_levels_as_rows"), {problem.column});
    }
    return {};
}

// Messages first, then problems, each in stored order. message_codes must keep the same order,
// since to_json hands both lists over together: with two messages and one problem, index 2 is the
// problem in either list.
std::vector<std::string> message_texts(const AnalysisOutput& result) {
    std::vector<std::string> texts;
    texts.reserve(result.messages.size() + result.problems.size());
    for (const AnalysisMessage m : result.messages) texts.push_back(message_text(m, result.interval));
    for (const StructureProblem& p : result.problems) texts.push_back(problem_text(p));
    return texts;
}

std::vector<std::string> message_codes(const AnalysisOutput& result) {
    std::vector<std::string> codes;
    codes.reserve(result.messages.size() + result.problems.size());
    // emplace_back, because std::string is built from a string_view only explicitly and push_back
    // would not compile.
    for (const AnalysisMessage m : result.messages) codes.emplace_back(message_code(m));
    for (const StructureProblem& p : result.problems) codes.emplace_back(problem_code(p.kind));
    return codes;
}

// Blocks come in the order warning, pooled variance, global results, tau² lines, fail-safe
// numbers. The dereferences of heterogeneity and i2 rest on the analysis setting both whenever it
// sets values.
std::vector<OutputBlock> report(const SimpleMetaAnalysisResult& result, const ReportSettings& settings) {
    // Needs its name: an unnamed temporary would be destroyed at the end of this statement, before
    // the texts below are fetched.
    const ScopedRunText text(settings);
    std::vector<OutputBlock> blocks;
    // open_report must stand first in the condition, because it fills blocks; when it succeeds but
    // there are no values, the opening blocks are still returned.
    if (!open_report(blocks, result) || !result.values) return blocks;
    const int dp = settings.decimal_places;
    if (result.has(AnalysisMessage::heterogeneity_undefined))
        blocks.push_back({message_text(AnalysisMessage::heterogeneity_undefined, result.interval)});
    add_pooled_variance_line(blocks, result, result.values->pooled_var, dp);
    add_global_output(blocks, result, *result.values, *result.heterogeneity, *result.i2, dp, result.fixed_weights);
    add_tau2_lines(blocks, result, dp);
    append_failsafe_blocks(blocks, result.failsafe, dp);
    return blocks;
}

std::vector<OutputBlock> report(const JackknifeMetaAnalysisResult& result, const ReportSettings& settings) {
    const ScopedRunText text(settings);
    std::vector<OutputBlock> blocks;
    if (!open_report(blocks, result) || !result.global_values) return blocks;
    const int dp = settings.decimal_places;
    add_pooled_variance_line(blocks, result, result.global_values->pooled_var, dp);
    blocks.push_back(h3_block(get_text("Jackknife Results")));
    blocks.push_back(heterogeneity_heading(result.random_effects));
    blocks.push_back(heterogeneity_table(result.leave_one_out_heterogeneity, dp));
    // The table comes back as a list of blocks, moved one by one into the report; with no rows the
    // call is skipped, so no empty table appears.
    if (!result.fixed_weights_steps.empty())
        for (OutputBlock& b : fixed_weights_table(result.fixed_weights_steps, dp, result.alpha))
            blocks.push_back(std::move(b));
    blocks.push_back(h4_block(get_text("Mean Effect Sizes")));
    blocks.push_back(mean_effects_table(result.effect_label, result.leave_one_out_means, result.bootstrap_mean, dp,
                                        result.alpha, result.log_transformed, true));
    // tau2_not_converged is skipped only when there is a summary, because add_tau2_lines then
    // reports convergence below; without a summary it has to be shown here. The other messages
    // appear in stored order.
    for (const AnalysisMessage m : result.messages)
        if (m != AnalysisMessage::tau2_not_converged || !result.tau2)
            blocks.push_back({message_text(m, result.interval)});
    for (const StructureProblem& p : result.problems) blocks.push_back({problem_text(p)});
    blocks.push_back(h3_block(get_text("Global Results")));
    add_global_output(blocks, result, *result.global_values, *result.global_heterogeneity, *result.global_i2, dp,
                      result.fixed_weights_global);
    add_tau2_lines(blocks, result, dp);
    return blocks;
}

// There is no global section: the last step holds all valid studies and so serves as the overall
// result.
std::vector<OutputBlock> report(const CumulativeMetaAnalysisResult& result, const ReportSettings& settings) {
    const ScopedRunText text(settings);
    // Tested before open_report, so this report is the single message, without the excluded
    // studies or the count.
    if (result.has(AnalysisMessage::cumulative_no_order))
        return {{message_text(AnalysisMessage::cumulative_no_order, result.interval)}};
    std::vector<OutputBlock> blocks;
    if (!open_report(blocks, result)) return blocks;
    const int dp = settings.decimal_places;
    // The list fixes both order and choice: mixed order precedes undefined heterogeneity however
    // they were stored, and this loop prints no other message.
    for (const AnalysisMessage m : {AnalysisMessage::cumulative_mixed_order, AnalysisMessage::heterogeneity_undefined})
        if (result.has(m)) blocks.push_back({message_text(m, result.interval)});
    blocks.push_back(h3_block(get_text("Cumulative Results")));
    blocks.push_back(heterogeneity_heading(result.random_effects));
    blocks.push_back(heterogeneity_table(result.step_heterogeneity, dp));
    if (!result.fixed_weights_steps.empty())
        for (OutputBlock& b : fixed_weights_table(result.fixed_weights_steps, dp, result.alpha))
            blocks.push_back(std::move(b));
    blocks.push_back(h4_block(get_text("Mean Effect Sizes")));
    blocks.push_back(mean_effects_table(result.effect_label, result.step_means, result.bootstrap_mean, dp, result.alpha,
                                        result.log_transformed, true));
    add_tau2_lines(blocks, result, dp);
    return blocks;
}

}  // namespace vantric
