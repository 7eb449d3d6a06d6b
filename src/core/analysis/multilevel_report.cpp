// The report and JSON views of the multilevel meta-analysis.
#include <string>

#include "core/analysis/analysis_report.h"
#include "core/analysis/multilevel_views.h"
#include "core/report/output_table.h"
#include "core/report/report_text.h"
#include "core/report/tables.h"
#include "core/text/format.h"
#include "core/text/number_text.h"
#include "core/text/text.h"

namespace vantric {

namespace {

// The translated counterpart of the JSON codes, for reading only.
std::string kind_text(MultilevelTermKind kind) {
    switch (kind) {
        case MultilevelTermKind::independent: return get_text("independent");
        case MultilevelTermKind::phylogenetic: return get_text("phylogenetic");
        case MultilevelTermKind::observation: return get_text("observation");
    }
    return {};
}

// Each limit is replaced by a dash on its own, so a profile with only a lower limit of 0.02 reads
// "(0.02, -)" at two decimals.
std::string limit_text(const std::optional<double>& lower, const std::optional<double>& upper, int dp) {
    const auto one = [&](const std::optional<double>& v) { return v ? fixed_text(*v, dp) : std::string("-"); };
    return "(" + one(lower) + ", " + one(upper) + ")";
}

// States the model in words: the terms with their kinds, joined as in "site (independent), species
// (phylogenetic)", then the sampling correlation, the method and the test choice. Labels come from
// the user's columns and are escaped before they enter the HTML lines.
void add_model(std::vector<OutputBlock>& blocks, const MultilevelMetaAnalysisResult& r, int dp) {
    std::string terms;
    for (const MultilevelComponent& c : r.components)
        terms += (terms.empty() ? "" : ", ") + html_escape(c.term) + " (" + kind_text(c.kind) + ")";
    OutputBlock model{format_text(get_text("multilevel_model_line"), {terms})};
    // The cluster label doubles as the sign that a cluster was chosen; a missing rho prints as 0,
    // the value the fit used.
    if (!r.cluster.empty())
        model.push_back(format_text(get_text("multilevel_cluster_line"),
                                    {fixed_text(r.rho.value_or(0.0), dp), html_escape(r.cluster)}));
    model.push_back(get_text(r.method == MultilevelMethod::ml ? "multilevel_method_ml" : "multilevel_method_reml"));
    if (r.t_tests) model.push_back(get_text("multilevel_choice_t_tests"));
    blocks.push_back(std::move(model));
}

void add_components(std::vector<OutputBlock>& blocks, const MultilevelMetaAnalysisResult& r, int dp) {
    blocks.push_back(h4_block(get_text("Variance Components")));
    const std::vector<std::string> headers{get_text("Term"),
                                           get_text("Kind"),
                                           get_text("Levels"),
                                           "&sigma;<sup>2</sup>",
                                           "Profile " + confidence_header(r.alpha),
                                           "LRT &chi;<sup>2</sup>",
                                           "P(&chi;<sup>2</sup>)",
                                           "I<sup>2</sup> (%)"};
    // One entry per header, in the same order. The empty ones belong to cells that are already
    // text, among them the profile limits, which `limit_text` has rounded.
    const std::vector<std::string> formats{"", "", "d", "f", "", "f", "f", "f"};
    std::vector<TableRow> rows;
    for (const MultilevelComponent& c : r.components)
        rows.push_back(
            {c.term, kind_text(c.kind), c.levels, c.sigma2, limit_text(c.lower, c.upper, dp), c.lrt, c.lrt_p, c.i2});
    OutputBlock table;
    create_output_table(table, rows, headers, formats, dp);
    blocks.push_back(std::move(table));
    OutputBlock summary{format_text(get_text("multilevel_total_i2"), {fixed_text(r.i2_total, dp)}),
                        format_text(get_text("multilevel_typical_variance"), {fixed_text(r.typical_variance, dp)})};
    // Present only with moderators, since without them there are no fixed predictions to explain
    // any variance.
    if (r.r2_marginal) summary.push_back(format_text(get_text("multilevel_r2"), {fixed_text(*r.r2_marginal, dp)}));
    blocks.push_back(std::move(summary));
}

void add_tests(std::vector<OutputBlock>& blocks, const MultilevelMetaAnalysisResult& r, int dp) {
    OutputBlock tests;
    if (r.qm) {
        // The two lines take their values in different orders: the F line starts with both degrees
        // of freedom, the chi-square line with the statistic. A change to either text has to keep
        // to its own order.
        if (r.qm->df2)
            tests.push_back(
                format_text(get_text("multilevel_fm_line"),
                            {r.qm->df, *r.qm->df2, fixed_text(r.qm->statistic, dp), fixed_text(r.qm->p, dp)}));
        else
            tests.push_back(format_text(get_text("multilevel_qm_line"),
                                        {fixed_text(r.qm->statistic, dp), r.qm->df, fixed_text(r.qm->p, dp)}));
    }
    // Unlike the moderator test, this one is shown for each fitted model.
    tests.push_back(
        format_text(get_text("multilevel_qe_line"), {fixed_text(r.qe.statistic, dp), r.qe.df, fixed_text(r.qe.p, dp)}));
    blocks.push_back(std::move(tests));
}

void add_fit(std::vector<OutputBlock>& blocks, const MultilevelMetaAnalysisResult& r, int dp) {
    blocks.push_back(h4_block(get_text("Fit Statistics")));
    const std::vector<std::string> headers{get_text("Log-likelihood"), get_text("Deviance"), "AIC", "BIC", "AICc"};
    OutputBlock table;
    create_output_table(table, {{r.loglik, r.deviance, r.aic, r.bic, r.aicc}}, headers, {"f", "f", "f", "f", "f"}, dp);
    blocks.push_back(std::move(table));
}

// Leaves out heading and note as well when there is nothing to list, which is the case when only
// the chart was asked for.
void add_predictions(std::vector<OutputBlock>& blocks, const MultilevelMetaAnalysisResult& r, int dp) {
    if (r.predictions.empty()) return;
    blocks.push_back(h4_block(get_text("Prediction Intervals")));
    // The last heading carries the level taken from alpha, so 0.05 prints as 95%.
    const std::vector<std::string> headers{"", get_text("Value"), "SE",
                                           format_text("{:0.0%} ", {1.0 - r.alpha}) + get_text("Prediction Intervals")};
    std::vector<TableRow> rows;
    for (const MultilevelPrediction& p : r.predictions)
        rows.push_back({p.label, p.estimate, p.se, interval_to_str(p.lower, p.upper, dp)});
    OutputBlock table;
    create_output_table(table, rows, headers, {"", "f", "f", ""}, dp);
    blocks.push_back(std::move(table));
    blocks.push_back({get_text("multilevel_prediction_note")});
}

}  // namespace

// Builds the blocks from top to bottom and returns as soon as the result has no more to show:
// after the structure problems, after a failed fit, or when nothing was fitted. The sections from
// the model line on can therefore read the estimates without testing for them.
std::vector<OutputBlock> report(const MultilevelMetaAnalysisResult& result, const ReportSettings& settings) {
    // Has to be a named local, so that it stays in place until the function returns and covers the
    // text calls below.
    const ScopedRunText text(settings);
    std::vector<OutputBlock> blocks;
    if (!open_report(blocks, result)) return blocks;
    if (!result.problems.empty()) {
        for (const StructureProblem& p : result.problems) blocks.push_back({problem_text(p)});
        return blocks;
    }
    // The four messages skipped here would otherwise appear twice: the two failures have their own
    // block just below, and the convergence and boundary warnings are placed with the results, the
    // latter once per term.
    for (const AnalysisMessage m : result.messages)
        if (m != AnalysisMessage::multilevel_component_on_boundary && m != AnalysisMessage::multilevel_not_converged &&
            m != AnalysisMessage::model_singular && m != AnalysisMessage::model_failed)
            blocks.push_back({message_text(m, result.interval)});
    // The failure block ends the report, since the figures would still be at their defaults.
    if (result.failure != ModelFailure::none) {
        blocks.push_back({strong_text(get_text("Analysis Error Encountered")),
                          get_text(result.failure == ModelFailure::singular ? "AE-singular" : "AE-unknown")});
        return blocks;
    }
    // Covers a run that ended before the fit without a model failure, for instance for want of a
    // random term.
    if (!result.fitted) return blocks;
    const int dp = settings.decimal_places;
    add_model(blocks, result, dp);
    // The warnings stand above the numbers they qualify.
    if (!result.converged) blocks.push_back({strong_text(get_text("multilevel_not_converged"))});
    // Names each term estimated at the boundary, where the message list only says that there is at
    // least one.
    for (const MultilevelComponent& c : result.components)
        if (c.on_boundary) blocks.push_back({format_text(get_text("multilevel_boundary"), {html_escape(c.term)})});
    add_components(blocks, result, dp);
    blocks.push_back(h3_block(get_text("Model Results")));
    blocks.push_back(h4_block(get_text("Predictors")));
    blocks.push_back(predictor_table(result.predictors, dp, result.alpha));
    add_tests(blocks, result, dp);
    add_fit(blocks, result, dp);
    add_predictions(blocks, result, dp);
    return blocks;
}

// The tables hold pointers to the result's own rows, so the result must outlive them and its
// predictor list must not change meanwhile.
AnalysisTables json_tables(const MultilevelMetaAnalysisResult& result) {
    AnalysisTables t;
    // This result writes its own "i2" key in `write_json_extras`.
    t.own_i2 = true;
    for (const predictor_test_tuple& p : result.predictors) t.predictors.push_back(&p);
    return t;
}

}  // namespace vantric
