#include "core/pubbias/egger_regression.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/charts/stnd_regression_chart.h"
#include "core/report/report_text.h"
#include "core/stats/distributions.h"
#include "core/stats/pooled_variance.h"
#include "core/stats/regression.h"
#include "core/stats/weighted_stats.h"
#include "core/text/text.h"

namespace vantric {

namespace {

EggerPredictor predictor_row(const char* name, double value, double variance, int df, double alpha) {
    EggerPredictor row;
    row.predictor = name;
    row.value = value;
    row.se = std::sqrt(variance);
    row.df = df;
    const Interval ci = t_interval(1.0 - alpha, df, value, row.se);
    row.lower_ci = ci.lower;
    row.upper_ci = ci.upper;
    // Points exactly on a line leave no residual error: an estimate of 0 is then no evidence
    // against 0 (t = 0), any other is infinitely far from it.
    const double t = row.se > 0.0 ? value / row.se : (value == 0.0 ? 0.0 : std::copysign(INFINITY, value));
    row.p = std::isinf(t) ? 0.0 : prob_t_score(t, df);
    return row;
}

}  // namespace

EggerResult egger_regression(const VantricData& data, const PubBiasOptions& options, const AnalysisRun& run) {
    EggerResult result;
    result.random_effects = options.random_effects;
    result.alpha = run.alpha;
    result.effect_label = options.effect_data ? options.effect_data->label() : std::string();
    const PubBiasStudies studies = read_pub_bias_studies(data, options.effect_data, options.effect_vars);
    if (!open_pub_bias_result(result, studies, 3, PubBiasMessage::too_few_studies_egger)) return result;
    const std::size_t n = studies.e.size();

    // Lin and Chu (2018): under random effects the precision includes the between-study variance
    // (DerSimonian and Laird).
    double tau2 = 0.0;
    if (options.random_effects) {
        result.citations.push_back("Lin_Chu_2018");
        std::vector<double> w(n);
        for (std::size_t i = 0; i < n; ++i) w[i] = 1.0 / studies.v[i];
        const MeanEffectVarQ fixed = mean_effect_var_and_q(studies.e, w);
        tau2 = pooled_var_no_structure(fixed.q, fixed.sum_w, fixed.sum_w2, static_cast<int>(n) - 1);
        if (!std::isfinite(tau2)) tau2 = 0.0;
        result.pooled_var = tau2;
    }
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = 1.0 / std::sqrt(studies.v[i] + tau2);
        y[i] = studies.e[i] * x[i];
    }
    // Equal variances give every study the same precision: no slope can be fitted.
    if (std::adjacent_find(x.begin(), x.end(), std::not_equal_to<>()) == x.end()) {
        result.stop(PubBiasMessage::egger_equal_variances);
        return result;
    }
    // Egger et al. (1997): ordinary least squares of y = e / se on x = 1 / se.
    const RegressionResult fit = calculate_regression(x, y);
    const int df = static_cast<int>(n) - 2;
    result.predictors.push_back(predictor_row("Intercept", fit.intercept, fit.s2intercept, df, run.alpha));
    result.predictors.push_back(predictor_row("Slope", fit.slope, fit.s2slope, df, run.alpha));
    if (options.create_graph)
        result.chart =
            chart_stnd_regression("precision", "standardized effect size", x, y, fit.slope, fit.intercept,
                                  get_text(options.random_effects ? "random effects" : "fixed effects"), 0.0);
    return result;
}

}  // namespace vantric
