#include "core/analysis/regression.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/analysis/between_study.h"
#include "core/analysis/model_common.h"
#include "core/analysis/model_data.h"
#include "core/charts/meta_regression_chart.h"
#include "core/report/references.h"
#include "core/report/tables.h"
#include "core/stats/pooled_variance.h"
#include "core/stats/weighted_stats.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

RegressionMaValues calculate_regression_ma_values(std::span<const double> e, std::span<const double> w,
                                                  std::span<const double> x, double sum_w, double sum_we, double qt) {
    double sum_wxe = 0.0;
    double sum_wx = 0.0;
    double sum_wx2 = 0.0;
    for (std::size_t i = 0; i < e.size(); ++i) {
        const double wx = w[i] * x[i];
        sum_wxe += wx * e[i];
        sum_wx += wx;
        sum_wx2 += wx * x[i];
    }
    RegressionMaValues r;
    r.sum_wx = sum_wx;
    r.sum_wx2 = sum_wx2;
    const double ssx = sum_wx2 - sum_wx * sum_wx / sum_w;
    r.b1 = (sum_wxe - sum_wx * sum_we / sum_w) / ssx;
    r.b0 = (sum_we - r.b1 * sum_wx) / sum_w;
    r.var_b1 = 1.0 / ssx;
    r.var_b0 = 1.0 / (sum_w - sum_wx * sum_wx / sum_wx2);
    r.qm = r.b1 * r.b1 / r.var_b1;
    // On a perfect line Q_T and Q_M agree up to rounding; a Q below zero would read as an error.
    // A difference of overflowed sums stays undefined (std::max would turn NaN into 0).
    const double qe = qt - r.qm;
    r.qe = std::isnan(qe) ? qe : std::max(0.0, qe);
    return r;
}

namespace {

predictor_test_tuple predictor_row(const std::string& label, double value, double variance) {
    const double se = std::sqrt(variance);
    return {label, value, se, prob_z_score(value / se), std::nullopt};
}

// The caption's method references: Hedges and Olkin and Greenland for either model, and the
// random-effects method under random effects.
void add_meta_regression_chart(RegressionMetaAnalysisResult& result, const ModelStudyData& studies,
                               const std::optional<RegressionMaValues>& fit) {
    std::vector<std::string> keys{"Hedges_Olkin_1985", "Greenland_1987"};
    std::string refs;
    if (result.random_effects) {
        keys.emplace_back("Dovrin_et_2000");
        refs = format_text("{}, {}, and {}", {get_citation(keys[0]), get_citation(keys[1]), get_citation(keys[2])});
    } else {
        refs = format_text("{} and {}", {get_citation(keys[0]), get_citation(keys[1])});
    }
    std::optional<RegressionLine> line;
    if (fit) line = RegressionLine{fit->b1, fit->b0};
    result.chart =
        chart_meta_regression(result.predictor_label, result.effect_label, studies.continuous[0], studies.e, line,
                              get_text(result.random_effects ? "random effects" : "fixed effects"), refs, keys);
}

}  // namespace

RegressionMetaAnalysisResult regression_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options,
                                                      const AnalysisRun& run) {
    RegressionMetaAnalysisResult result;
    set_run_choices(result, options, run);
    result.randomize_model = options.randomize_model;
    result.predictor_label = options.independent_variable ? options.independent_variable->label() : std::string();
    std::vector<VantricCol*> predictor;
    if (options.independent_variable) predictor.push_back(options.independent_variable);
    const ModelStudyData studies = read_model_study_data(data, options.effect_data, options.effect_vars, predictor, {});
    result.filtered_studies = studies.filtered;
    result.invalid_studies = studies.invalid;
    result.n = studies.n();
    if (result.n < 2 || predictor.empty()) {
        result.stop(AnalysisMessage::too_few_studies);
        return result;
    }
    const int n = result.n;
    const auto nz = static_cast<std::size_t>(n);
    const std::span<const double> e = studies.e;
    const std::span<const double> x = studies.continuous[0];
    result.slope_defined = std::any_of(x.begin(), x.end(), [&](double xi) { return xi != x[0]; });

    std::vector<double> w(nz);
    for (std::size_t i = 0; i < nz; ++i) w[i] = 1.0 / studies.v[i];
    const MeanEffectVarQ fixed = mean_effect_var_and_q(e, w);
    double pooled_var = 0.0;
    if (!result.slope_defined) {
        // Without spread in the predictor the model is the mean alone: its residual heterogeneity
        // is Q_T, so the structure's moment estimator reduces to DerSimonian and Laird's.
        result.messages.push_back(AnalysisMessage::regression_no_spread);
        pooled_var = pooled_var_no_structure(fixed.q, fixed.sum_w, fixed.sum_w2, n - 1);
    } else if (n > 2) {
        const RegressionMaValues f = calculate_regression_ma_values(e, w, x, fixed.sum_w, fixed.sum_ew, fixed.q);
        pooled_var = pooled_var_regression_structure(f.qe, n, fixed.sum_w, f.sum_wx, f.sum_wx2, x, w);
    }
    // Two studies leave no residual degrees of freedom: the line passes through both and the
    // estimator would divide rounding noise by rounding noise, so tau² stays 0.
    const RandomEffectsModel re_model = random_effects_model(options);
    const bool extras = heterogeneity_extras(options);
    Eigen::MatrixXd design;
    Eigen::VectorXd y, v_vec;
    ChosenTau2 chosen{pooled_var, true};
    if (re_model.other_estimator() || extras) {
        const auto rows = static_cast<Eigen::Index>(n);
        design.resize(rows, result.slope_defined ? 2 : 1);
        design.col(0).setOnes();
        if (result.slope_defined) design.col(1) = Eigen::Map<const Eigen::VectorXd>(x.data(), rows);
        y = Eigen::Map<const Eigen::VectorXd>(e.data(), rows);
        v_vec = Eigen::Map<const Eigen::VectorXd>(studies.v.data(), rows);
        if (std::isfinite(pooled_var)) chosen = chosen_tau2(re_model, pooled_var, y, v_vec, design);
        pooled_var = chosen.tau2;
    }
    result.pooled_var = pooled_var;

    MeanEffectVarQ model = fixed;
    if (options.random_effects) {
        for (std::size_t i = 0; i < nz; ++i) w[i] = 1.0 / (studies.v[i] + pooled_var);
        model = mean_effect_var_and_q(e, w);
    }

    Rng rng = Rng::from(run.seed);
    ProgressCounter counter(run.progress);
    const std::optional<int> randomize = result.slope_defined ? options.randomize_model : std::nullopt;
    start_model_progress(counter, options.bootstrap_mean, randomize);
    set_global_results(result, {e, studies.v, w, pooled_var, model.q, re_model.knapp_hartung}, run, rng, counter);
    if (extras) {
        const mean_data_tuple& global = result.values.global_values->mean_data;
        set_tau2_summary(
            result, summarize_tau2(options, chosen, y, v_vec, design, run.alpha,
                                   run.interval == IntervalDistribution::normal, global.mean, global.variance, n - 1));
    }

    // Under random effects the report also gives the residual and total Q with weights 1 / v.
    if (options.random_effects) {
        const std::string total = get_text("Total");
        if (result.slope_defined) {
            std::vector<double> w_fixed(nz);
            for (std::size_t i = 0; i < nz; ++i) w_fixed[i] = 1.0 / studies.v[i];
            const RegressionMaValues f =
                calculate_regression_ma_values(e, w_fixed, x, fixed.sum_w, fixed.sum_ew, fixed.q);
            result.fixed_weights_model = {fixed_weights_row(get_text("Error"), f.qe, n - 2, run.alpha),
                                          fixed_weights_row(total, fixed.q, n - 1, run.alpha)};
        }
        result.fixed_weights_global = {fixed_weights_row(total, fixed.q, n - 1, run.alpha)};
    }

    std::optional<RegressionMaValues> fit;
    if (result.slope_defined) {
        fit = calculate_regression_ma_values(e, w, x, model.sum_w, model.sum_ew, model.q);
        heterogeneity_test_tuple model_het = model_row(get_text("Model"), fit->qm, 1);
        if (randomize) {
            // Only the effects move; weights, predictor values, sum_w and Q_T keep their observed
            // values. The weighted sum of the effects is taken again from the permuted effects:
            // with unequal weights it changes with the arrangement, and the observed one would
            // give every replicate a slope that no refit of the permuted data has.
            const double sum_w = model.sum_w;
            const double qt = model.q;
            const auto statistic = [&w, &x, sum_w, qt](std::span<const double> p) {
                double sum_we = 0.0;
                for (std::size_t i = 0; i < p.size(); ++i) sum_we += w[i] * p[i];
                return calculate_regression_ma_values(p, w, x, sum_w, sum_we, qt).qm;
            };
            model_het.p_rand = randomization_test(
                *randomize, studies.e, fit->qm, [&] { return statistic; }, rng, counter);
        }
        result.values.model_het_values = model_het;
        result.values.error_het_values = model_row(get_text("Error"), fit->qe, n - 2);
        if (!std::isfinite(model.q) || !std::isfinite(fit->qm) || !std::isfinite(fit->qe))
            result.messages.push_back(AnalysisMessage::heterogeneity_undefined);
        if (re_model.knapp_hartung) result.values.model_f = knapp_hartung_model_test(fit->qm, 1, fit->qe, n - 2);
        result.values.predictors = {predictor_row(get_text("Intercept"), fit->b0, fit->var_b0),
                                    predictor_row(get_text("Slope"), fit->b1, fit->var_b1)};
        // Knapp and Hartung (2003): the weighted residual variance of the random-effects fit.
        if (re_model.knapp_hartung && n > 2)
            knapp_hartung_predictors(result.values.predictors, fit->qe / (n - 2), n - 2);
    }
    counter.finish();

    result.citations = global_output_citations();
    if (options.create_graph) add_meta_regression_chart(result, studies, fit);
    return result;
}

}  // namespace vantric
