/*
 * Fits study effects to continuous and categorical predictors by weighted least squares and fills
 * the result with global, heterogeneity and coefficient tables. Studies are read and checked
 * first, then coded into a design matrix whose columns set the order of the coefficients. A fit
 * with weights 1/v always comes first because its residual Q feeds the tau² estimate; random
 * effects then refit with tau² added to each variance. Everything reported after that point reads
 * the latest fit, and a failed check or fit returns early with the reason recorded.
 */
#include "core/analysis/glm.h"

#include <cmath>
#include <map>

#include "core/analysis/between_study.h"
#include "core/analysis/model_common.h"
#include "core/analysis/model_data.h"
#include "core/report/tables.h"
#include "core/stats/pooled_variance.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

namespace {

// Levels in plain text order ("1" < "10" < "2") with their study counts.
std::map<std::string, int> levels_of(const std::vector<std::string>& values) {
    std::map<std::string, int> levels;
    for (const std::string& v : values) ++levels[v];
    return levels;
}

}  // namespace

// Every column must hold n values, because continuous ones are mapped as raw arrays of that length
// and categorical ones are indexed up to n - 1.
GlmDesign glm_design(const std::vector<std::vector<double>>& continuous,
                     const std::vector<std::string>& continuous_labels,
                     const std::vector<std::vector<std::string>>& categorical,
                     const std::vector<std::string>& categorical_labels, int n) {
    std::vector<std::map<std::string, int>> levels;
    // The matrix is sized before it is filled: two continuous predictors and one three-level
    // category need 1 + 2 + (3 - 1) = 5 columns.
    Eigen::Index columns = 1 + static_cast<Eigen::Index>(continuous.size());
    for (const auto& values : categorical) {
        levels.push_back(levels_of(values));
        columns += static_cast<Eigen::Index>(levels.back().size()) - 1;
    }
    GlmDesign d;
    d.x = Eigen::MatrixXd::Zero(n, columns);
    d.x.col(0).setOnes();
    d.labels.push_back(get_text(columns > 1 ? "intercept" : "mean"));
    Eigen::Index col = 1;
    for (std::size_t k = 0; k < continuous.size(); ++k, ++col) {
        d.x.col(col) = Eigen::Map<const Eigen::VectorXd>(continuous[k].data(), n);
        d.labels.push_back(continuous_labels[k]);
    }
    for (std::size_t k = 0; k < categorical.size(); ++k) {
        // Column of each level: the reference (first) level has none and is coded -1 in all.
        std::map<std::string, int>& lv = levels[k];
        const auto extra = static_cast<int>(lv.size()) - 1;
        int index = -1;
        // The study counts are overwritten here with column slots, starting at -1 for the
        // reference. Levels a, b, c get -1, 0, 1, so their studies are coded (-1, -1), (1, 0) and
        // (0, 1).
        for (auto& [level, slot] : lv) slot = index++;
        for (int i = 0; i < n; ++i) {
            const int slot = lv.find(categorical[k][static_cast<std::size_t>(i)])->second;
            if (slot < 0)
                d.x.row(i).segment(col, extra).setConstant(-1.0);
            else
                d.x(i, col + slot) = 1.0;
        }
        // A two-level category has a single column and keeps its plain label. With three levels,
        // "site" gives "site_1" and "site_2", where the number counts columns, so "site_1" belongs
        // to the second level in text order.
        for (int j = 1; j <= extra; ++j)
            d.labels.push_back(extra == 1 ? categorical_labels[k] : categorical_labels[k] + "_" + std::to_string(j));
        col += extra;
    }
    return d;
}

bool check_data_for_glm(AnalysisOutput& out, int n, const std::vector<std::vector<std::string>>& cat_data,
                        const std::vector<std::string>& cat_labels) {
    if (n < 2) {
        out.stop(AnalysisMessage::too_few_studies);
        return false;
    }
    // Passing guarantees at least two levels per category, so glm_design gives each one at least
    // one column. The first offending column or level ends the check, and only that one is
    // reported.
    for (std::size_t k = 0; k < cat_data.size(); ++k) {
        const std::map<std::string, int> levels = levels_of(cat_data[k]);
        if (levels.size() < 2) {
            out.stop({StructureProblem::Kind::too_few_groups, {}, cat_labels[k]});
            return false;
        }
        for (const auto& [level, count] : levels) {
            if (count < 2) {
                out.stop({StructureProblem::Kind::too_few_in_group, level, cat_labels[k]});
                return false;
            }
        }
    }
    return true;
}

ComplexMetaAnalysisResult complex_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options,
                                                const AnalysisRun& run) {
    ComplexMetaAnalysisResult result;
    set_run_choices(result, options, run);
    result.randomize_model = options.randomize_model;
    const ModelStudyData studies = read_model_study_data(data, options.effect_data, options.effect_vars,
                                                         options.continuous_vars, options.categorical_vars);
    result.filtered_studies = studies.filtered;
    result.invalid_studies = studies.invalid;
    result.n = studies.n();
    const std::vector<std::string> cat_labels = column_labels(options.categorical_vars);
    // This has to come before the design is built, and on failure the result goes back with its
    // study lists and the recorded message but no tables.
    if (!check_data_for_glm(result, result.n, studies.categorical, cat_labels)) return result;
    const int n = result.n;

    const GlmDesign design =
        glm_design(studies.continuous, column_labels(options.continuous_vars), studies.categorical, cat_labels, n);
    const auto p = static_cast<int>(design.x.cols());
    result.has_predictors = p > 1;
    const Eigen::Map<const Eigen::VectorXd> e_map(studies.e.data(), n);
    const Eigen::VectorXd e = e_map;
    const Eigen::VectorXd v = Eigen::Map<const Eigen::VectorXd>(studies.v.data(), n);

    // The report prints the failure as its own block; the message carries it into the JSON.
    const auto stop = [&](ModelFailure failure) {
        result.failure = failure;
        result.fail(failure == ModelFailure::singular ? AnalysisMessage::model_singular
                                                      : AnalysisMessage::model_failed);
        // The lambda returns by value, so this moves the captured result out. Callers must return
        // at once and not touch `result` afterwards.
        return std::move(result);
    };
    Eigen::VectorXd w = v.cwiseInverse();
    // Held in an optional so that the random-effects step can rebuild it in place; later uses of
    // `model` then see the final weights.
    std::optional<GlmModel> model(std::in_place, design.x, w);
    GlmFit fit = model->fit(e);
    if (fit.status != ModelFailure::none) return stop(fit.status);
    // The two degrees of freedom add up to n - 1: 10 studies and 3 columns give 2 for the model
    // and 7 for error.
    const int df_m = p - 1;
    const int df_e = n - df_m - 1;
    // With no residual degrees of freedom the fit passes through every study and the moment
    // estimator would divide rounding noise by rounding noise: tau² stays 0.
    double pooled_var = df_e > 0 ? pooled_var_glm_diagonal(fit.qe, n, w, design.x) : 0.0;
    const RandomEffectsModel re_model = random_effects_model(options);
    const bool extras = heterogeneity_extras(options);
    ChosenTau2 chosen{pooled_var, true};
    // Another estimator is consulted only when residual degrees of freedom exist and the moment
    // estimate is finite; otherwise that first value stands.
    if (df_e > 0 && std::isfinite(pooled_var)) chosen = chosen_tau2(re_model, pooled_var, e, v, design.x);
    pooled_var = chosen.tau2;
    result.pooled_var = pooled_var;
    // These rows need Q from the 1/v fit, so they must be built before `fit` is overwritten below.
    if (options.random_effects) {
        // The residual and total Q with weights 1 / v, beside the random-effects tables.
        const std::string total = get_text("Total");
        if (result.has_predictors)
            result.fixed_weights_model = {fixed_weights_row(get_text("Error"), fit.qe, df_e, run.alpha),
                                          fixed_weights_row(total, fit.qm + fit.qe, n - 1, run.alpha)};
        result.fixed_weights_global = {fixed_weights_row(total, fit.qm + fit.qe, n - 1, run.alpha)};
        // Adding tau² evens out the weights: with tau² = 0.06, a study with v = 0.04 drops from 25
        // to 10.
        w = (v.array() + pooled_var).inverse().matrix();
        model.emplace(design.x, w);
        fit = model->fit(e);
        if (fit.status != ModelFailure::none) return stop(fit.status);
    }

    const double qt = fit.qm + fit.qe;
    const std::optional<int> randomize = result.has_predictors ? options.randomize_model : std::nullopt;
    // One generator, seeded from the run, goes first to the global results and then to the
    // randomization test. Keep that order so that a given seed keeps its results.
    Rng rng = Rng::from(run.seed);
    ProgressCounter counter(run.progress);
    start_model_progress(counter, options.bootstrap_mean, randomize);
    const std::vector<double> w_std(w.data(), w.data() + n);
    set_global_results(result, {studies.e, studies.v, w_std, pooled_var, qt, re_model.knapp_hartung}, run, rng,
                       counter);
    // This must follow set_global_results, as it dereferences the global values for the mean and
    // variance.
    if (extras) {
        const mean_data_tuple& global = result.values.global_values->mean_data;
        set_tau2_summary(
            result, summarize_tau2(options, chosen, e, v, design.x, run.alpha,
                                   run.interval == IntervalDistribution::normal, global.mean, global.variance, n - 1));
    }

    if (result.has_predictors) {
        heterogeneity_test_tuple model_het = model_row(get_text("Model"), fit.qm, df_m);
        // The observed Q is set against model_q of each replicate, which computes the same
        // quadratic form as `fit.qm`. Without predictors `randomize` is empty and this branch is
        // not reached.
        if (randomize) {
            // X and W stay; only the effects move, so each replicate is X'We and two small solves
            // with the factorisation made for the observed fit.
            // One copy of the model (and its workspace) per thread.
            model_het.p_rand = randomization_test(
                *randomize, studies.e, fit.qm,
                [&] { return [m = *model](std::span<const double> pe) mutable { return m.model_q(pe); }; }, rng,
                counter, std::nullopt, static_cast<std::int64_t>(n) * p);
        }
        result.values.model_het_values = model_het;
        result.values.error_het_values = model_row(get_text("Error"), fit.qe, df_e);
        if (re_model.knapp_hartung) result.values.model_f = knapp_hartung_model_test(fit.qm, df_m, fit.qe, df_e);
    }
    counter.finish();

    // Standard errors come from the diagonal of the coefficient covariance matrix: a variance of
    // 0.04 gives 0.2, so a coefficient of 0.5 is tested at z = 2.5. Labels pair with coefficients
    // by column index.
    for (int b = 0; b < p; ++b) {
        const double se = std::sqrt(fit.c(b, b));
        const double beta = fit.beta(b);
        result.values.predictors.push_back({format_text("β{} ({})", {b, design.labels[static_cast<std::size_t>(b)]}),
                                            beta, se, prob_z_score(beta / se), std::nullopt});
    }
    // Knapp and Hartung (2003): the weighted residual variance of the random-effects fit.
    if (re_model.knapp_hartung && df_e > 0) knapp_hartung_predictors(result.values.predictors, fit.qe / df_e, df_e);
    result.citations = global_output_citations();
    return result;
}

}  // namespace vantric
