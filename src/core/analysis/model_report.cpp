/*
 * Turns finished model results into an ordered list of output blocks. The report overloads share
 * helpers that append to one vector, so the order of calls is the order on the page. Each overload
 * first sets up the run's text settings, then lets a common opening decide whether anything more
 * is written. After that come the pooled variance, the predictors, the heterogeneity and the
 * global results, as far as the result holds them. Several helpers dereference optional fields
 * without a check, so the early returns must stay ahead of them.
 */
#include "core/analysis/model_report.h"

#include "core/analysis/analysis_report.h"
#include "core/report/tables.h"
#include "core/text/format.h"
#include "core/text/number_text.h"
#include "core/text/text.h"

namespace vantric {

namespace {

// The excluded studies (and `notice`, when given), then either what stopped the analysis (too
// few studies, a failed structure check) or the study count. False when the analysis stopped there.
bool open_model_report(std::vector<OutputBlock>& blocks, const AnalysisOutput& result, const char* notice = nullptr) {
    // This assignment replaces whatever the vector held, so the opening has to run before any
    // other helper appends.
    blocks = output_filtered_bad(result.filtered_studies, result.invalid_studies);
    if (notice) blocks.push_back({notice});
    // Too few studies takes precedence: structure problems are not listed when both are present.
    // The notice is already in place by then, so it appears even in a stopped report.
    if (result.has(AnalysisMessage::too_few_studies)) {
        blocks.push_back({message_text(AnalysisMessage::too_few_studies, result.interval)});
        return false;
    }
    if (!result.problems.empty()) {
        // Every problem gets its own block, so the user sees all of them in one run.
        for (const StructureProblem& p : result.problems) blocks.push_back({problem_text(p)});
        return false;
    }
    blocks.push_back({format_text(get_text("{} studies will be included in this analysis"), {result.n})});
    return true;
}

// Writes nothing under fixed effects, or when a random-effects run stopped before estimating the
// variance.
void add_pooled_variance(std::vector<OutputBlock>& blocks, const LinearModelResult& result, int dp) {
    if (result.random_effects && result.pooled_var)
        blocks.push_back({get_text("Estimate of pooled variance") + ": " + fixed_text(*result.pooled_var, dp)});
}

// The fixed-width model/error/total table, with the randomization column when a test was asked for.
void add_model_heterogeneity(std::vector<OutputBlock>& blocks, const LinearModelResult& result, int dp) {
    // The model, error and total values must all be present here; callers reach this only when the
    // model rows were computed.
    blocks.push_back(heterogeneity_heading(result.random_effects));
    blocks.push_back(
        heterogeneity_table({*result.values.model_het_values, *result.values.error_het_values, *result.total}, dp, true,
                            result.randomize_model));
    add_model_f_line(blocks, result.values.model_f, dp);
    // The fixed-weights rows exist only under random effects, so a fixed-effects report ends with
    // the F line.
    if (!result.fixed_weights_model.empty())
        for (OutputBlock& b : fixed_weights_table(result.fixed_weights_model, dp, result.alpha, true))
            blocks.push_back(std::move(b));
}

// The blocks written so far stay; the run still ends with its reference list.
void add_failure(std::vector<OutputBlock>& blocks, const LinearModelResult& result) {
    // Any failure other than a singular matrix gets the general message.
    blocks.push_back({strong_text(get_text("Analysis Error Encountered")),
                      get_text(result.failure == ModelFailure::singular ? "AE-singular" : "AE-unknown")});
}

void add_predictors(std::vector<OutputBlock>& blocks, const LinearModelResult& result, int dp) {
    blocks.push_back(h3_block(get_text("Model Results")));
    blocks.push_back(h4_block(get_text("Predictors")));
    blocks.push_back(predictor_table(result.values.predictors, dp, result.alpha));
}

// Needs the global values, the total row and I² to be set, since all three are dereferenced.
// Callers must rule out an early stop or a failed fit first.
void add_global(std::vector<OutputBlock>& blocks, const LinearModelResult& result, int dp) {
    const simple_ma_values& g = *result.values.global_values;
    blocks.push_back(h3_block(get_text("Global Results")));
    create_global_output(blocks, result.effect_label, g.mean_data, *result.total, g.pooled_var, {*result.i2},
                         result.bootstrap_mean, dp, result.alpha, result.log_transformed, true,
                         result.fixed_weights_global);
    add_tau2_lines(blocks, result, dp);
}

}  // namespace

std::vector<OutputBlock> report(const RegressionMetaAnalysisResult& result, const ReportSettings& settings) {
    // A named local, so that the settings hold until the function returns; an unnamed temporary
    // would be destroyed at the end of this statement, before any text is looked up.
    const ScopedRunText text(settings);
    std::vector<OutputBlock> blocks;
    // The opening must be the left operand: it fills the blocks even when the global values are
    // absent, and the report then ends after the study count.
    if (!open_model_report(blocks, result) || !result.values.global_values) return blocks;
    const int dp = settings.decimal_places;
    if (result.has(AnalysisMessage::heterogeneity_undefined))
        blocks.push_back({message_text(AnalysisMessage::heterogeneity_undefined, result.interval)});
    add_pooled_variance(blocks, result, dp);
    // Without spread in the predictor the model row is undefined, and the heterogeneity helper
    // would dereference an empty optional. That branch writes a message instead, and the global
    // results follow in both cases.
    if (result.slope_defined) {
        blocks.push_back(h3_block(get_text("Regression Results")));
        blocks.push_back(h4_block(get_text("Predictors")));
        blocks.push_back(predictor_table(result.values.predictors, dp, result.alpha));
        add_model_heterogeneity(blocks, result, dp);
    } else {
        blocks.push_back({message_text(AnalysisMessage::regression_no_spread, result.interval)});
    }
    add_global(blocks, result, dp);
    return blocks;
}

std::vector<OutputBlock> report(const ComplexMetaAnalysisResult& result, const ReportSettings& settings) {
    const ScopedRunText text(settings);
    std::vector<OutputBlock> blocks;
    if (!open_model_report(blocks, result)) return blocks;
    const int dp = settings.decimal_places;
    // Comes before the failure check so that a variance already estimated is still shown when the
    // fit itself failed.
    add_pooled_variance(blocks, result, dp);
    // This return also protects the helpers below, which dereference values a failed fit may not
    // have set.
    if (result.failure != ModelFailure::none) {
        add_failure(blocks, result);
        return blocks;
    }
    add_predictors(blocks, result, dp);
    // With only an intercept the predictor table is still written, but there is no model row to
    // test, so the report goes straight to the global results.
    if (result.has_predictors) add_model_heterogeneity(blocks, result, dp);
    add_global(blocks, result, dp);
    return blocks;
}

// Fixed English, as the analysis has always announced itself.
const char* const PHYLOGENETIC_WARNING =
    "<h2>Warning: The phylogenetic glm meta-analysis is still experimental and has some kinks that have not "
    "definitively been worked out yet.<p>Not all of the intended output from this analysis is included at this "
    "time.</h2>";

std::vector<OutputBlock> report(const PhylogeneticMetaAnalysisResult& result, const ReportSettings& settings) {
    const ScopedRunText text(settings);
    std::vector<OutputBlock> blocks;
    if (!open_model_report(blocks, result, PHYLOGENETIC_WARNING)) return blocks;
    const int dp = settings.decimal_places;
    // Both notes can appear, in this fixed order, ahead of any numbers.
    for (const AnalysisMessage m : {AnalysisMessage::tree_without_lengths, AnalysisMessage::tree_root_length_assumed})
        if (result.has(m)) blocks.push_back({message_text(m, result.interval)});
    add_pooled_variance(blocks, result, dp);
    if (result.failure != ModelFailure::none) {
        add_failure(blocks, result);
        return blocks;
    }
    add_predictors(blocks, result, dp);
    // The two branches exclude each other: with predictors the report ends in the heterogeneity
    // table, and without them in the global results. The phylogenetic-structure row is passed on
    // in either case when it exists.
    if (result.has_predictors) {
        // The phylogenetic-structure row sits below the total; the column shows whenever either
        // test was asked for.
        std::vector<heterogeneity_test_tuple> rows{*result.values.model_het_values, *result.values.error_het_values,
                                                   *result.total};
        if (result.phylogeny_het) rows.push_back(*result.phylogeny_het);
        // The model test's replicate count wins when both tests ran: with 999 for the model and
        // 499 for the phylogeny, 999 is passed. With only the phylogeny test, 499 is passed,
        // provided its row is present. Otherwise no count is passed.
        const std::optional<int> column = result.randomize_model
                                              ? result.randomize_model
                                              : (result.phylogeny_het ? result.randomize_phylogeny : std::nullopt);
        blocks.push_back(h4_block(get_text("Heterogeneity")));
        blocks.push_back(heterogeneity_table(rows, dp, true, column));
    } else {
        // The model's mean has no median.
        const simple_ma_values& g = *result.values.global_values;
        blocks.push_back(h3_block(get_text("Global Results")));
        create_global_output(blocks, result.effect_label, g.mean_data, *result.total, g.pooled_var, {*result.i2},
                             std::nullopt, dp, result.alpha, result.log_transformed, false, result.fixed_weights_global,
                             result.phylogeny_het);
    }
    return blocks;
}

}  // namespace vantric
