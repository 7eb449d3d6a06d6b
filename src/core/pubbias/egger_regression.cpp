#include "core/pubbias/egger_regression.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "core/charts/stnd_regression_chart.h"
#include "core/report/report_text.h"
#include "core/stats/distributions.h"
#include "core/stats/pooled_variance.h"
#include "core/stats/regression.h"
#include "core/stats/weighted_stats.h"
#include "core/text/text.h"

namespace vantric {

namespace {

// One row from an estimate and its variance fitted in units where the data are of moderate size,
// and the factor back to the data's own units. The t statistic does not depend on the units.
EggerPredictor predictor_row(const char* name, double scaled_value, double scaled_variance, double unit, int df,
                             double alpha) {
    EggerPredictor row;
    row.predictor = name;
    const double scaled_se = std::sqrt(scaled_variance);
    row.value = scaled_value * unit;
    row.se = scaled_se * unit;
    row.df = df;
    if (!std::isfinite(row.value) || !std::isfinite(row.se)) {
        // Beyond the doubles: no interval and no test rather than one computed from infinity.
        row.lower_ci = row.upper_ci = row.p = std::numeric_limits<double>::quiet_NaN();
        return row;
    }
    // An interval end past the largest double is left out (null) rather than shown as infinite.
    const Interval ci = t_interval(1.0 - alpha, df, row.value, row.se);
    row.lower_ci = std::isfinite(ci.lower) ? ci.lower : std::numeric_limits<double>::quiet_NaN();
    row.upper_ci = std::isfinite(ci.upper) ? ci.upper : std::numeric_limits<double>::quiet_NaN();
    // Points exactly on a line leave no residual error: an estimate of 0 is then no evidence
    // against 0 (t = 0), any other is infinitely far from it.
    const double t = scaled_se > 0.0 ? scaled_value / scaled_se
                                     : (scaled_value == 0.0 ? 0.0 : std::copysign(INFINITY, scaled_value));
    row.p = std::isinf(t) ? 0.0 : prob_t_score(t, df);
    return row;
}

// A power of two near the largest magnitude in `values` when that lies outside 2^-200 to 2^200,
// else 1: dividing by it is exact, and squares and sums of the quotients stay finite and normal.
double scale_of(const std::vector<double>& values) {
    double biggest = 0.0;
    for (const double v : values) biggest = std::max(biggest, std::fabs(v));
    if (!(biggest > 0x1p-200 && biggest < 0x1p200) && biggest > 0.0 && std::isfinite(biggest))
        return std::ldexp(1.0, std::ilogb(biggest));
    return 1.0;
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
    // Egger et al. (1997): ordinary least squares of y = e / se on x = 1 / se, fitted on x and y
    // divided by powers of two when they are very large or very small (effects of 1e300, variances
    // of 1e-300), whose squares would otherwise overflow or vanish.
    const double x_unit = scale_of(x), y_unit = scale_of(y);
    std::vector<double> scaled_x = x, scaled_y = y;
    for (double& v : scaled_x) v /= x_unit;
    for (double& v : scaled_y) v /= y_unit;
    const RegressionResult fit = calculate_regression(scaled_x, scaled_y);
    const int df = static_cast<int>(n) - 2;
    result.predictors.push_back(predictor_row("Intercept", fit.intercept, fit.s2intercept, y_unit, df, run.alpha));
    result.predictors.push_back(predictor_row("Slope", fit.slope, fit.s2slope, y_unit / x_unit, df, run.alpha));
    for (const EggerPredictor& row : result.predictors)
        if (!std::isfinite(row.value) || !std::isfinite(row.se) || !std::isfinite(row.lower_ci) ||
            !std::isfinite(row.upper_ci)) {
            result.messages.push_back(PubBiasMessage::egger_out_of_range);
            break;
        }
    if (options.create_graph)
        result.chart = chart_stnd_regression(
            "precision", "standardized effect size", x, y, result.predictors[1].value, result.predictors[0].value,
            get_text(options.random_effects ? "random effects" : "fixed effects"), 0.0);
    return result;
}

}  // namespace vantric
