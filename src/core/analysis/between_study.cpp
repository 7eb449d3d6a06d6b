#include "core/analysis/between_study.h"

#include <cmath>

#include "core/stats/distributions.h"

namespace vantric {

RandomEffectsModel random_effects_model(const MetaAnalysisOptions& options) {
    if (!options.random_effects) return {};
    return {options.tau2_method, options.knapp_hartung};
}

ChosenTau2 chosen_tau2(const RandomEffectsModel& model, double moment, const Eigen::VectorXd& y,
                       const Eigen::VectorXd& v, const Eigen::MatrixXd& x) {
    // The moment estimate stays the analysis's own (its sums are the ones the report's tables use);
    // a model with no residual degrees of freedom has nothing to estimate from.
    if (!model.other_estimator() || y.size() <= x.cols()) return {moment, true};
    const Tau2Estimate estimate = estimate_tau2(*model.method, y, v, x);
    if (!estimate.converged || !std::isfinite(estimate.tau2)) return {moment, false};
    return {estimate.tau2, true};
}

namespace {

Eigen::MatrixXd intercept_design(std::size_t n) {
    return Eigen::MatrixXd::Ones(static_cast<Eigen::Index>(n), 1);
}

Eigen::VectorXd vector_of(std::span<const double> x) {
    return Eigen::Map<const Eigen::VectorXd>(x.data(), static_cast<Eigen::Index>(x.size()));
}

}  // namespace

ChosenTau2 chosen_tau2(const RandomEffectsModel& model, double moment, std::span<const double> e,
                       std::span<const double> v) {
    if (!model.other_estimator() || e.size() < 2) return {moment, true};
    return chosen_tau2(model, moment, vector_of(e), vector_of(v), intercept_design(e.size()));
}

MeanInterval model_mean_interval(double mean, double var, int n, double alpha, bool norm_ci, bool knapp_hartung,
                                 double kh_factor, int kh_df) {
    // Knapp and Hartung (2003): the variance rescaled by the weighted residual variance, with
    // Student's t on the model's residual degrees of freedom.
    if (knapp_hartung && kh_df > 0 && std::isfinite(kh_factor)) {
        const double scaled = var * kh_factor;
        return {scaled, t_interval(1.0 - alpha, kh_df, mean, std::sqrt(scaled))};
    }
    // Student's t needs at least one degree of freedom; a single study keeps the normal interval.
    return {var, mean_confidence_interval(mean, var, n, alpha, norm_ci || n < 2)};
}

MeanInterval set_mean_interval(double mean, double var, double q, int n, double alpha, bool norm_ci,
                               bool knapp_hartung) {
    return model_mean_interval(mean, var, n, alpha, norm_ci, knapp_hartung, n > 1 ? q / (n - 1) : 1.0, n - 1);
}

void knapp_hartung_predictors(std::vector<predictor_test_tuple>& rows, double factor, int df) {
    if (df <= 0 || !std::isfinite(factor)) return;
    const double scale = std::sqrt(factor);
    for (predictor_test_tuple& row : rows) {
        row.se *= scale;
        row.p_norm = 2.0 * t_upper_tail(std::fabs(row.value / row.se), df);
        row.t_df = df;
    }
}

std::optional<model_f_values> knapp_hartung_model_test(double qm, int m, double qe, int df_e) {
    // Knapp and Hartung (2003): the Wald statistic on the covariance rescaled by Q_E / (k - p),
    // divided by the number of coefficients tested, is F on (m, k - p) degrees of freedom.
    if (m <= 0 || df_e <= 0 || !(qe > 0.0) || !std::isfinite(qm) || !std::isfinite(qe)) return std::nullopt;
    const double f = (qm / m) / (qe / df_e);
    return model_f_values{f, m, df_e, f_upper_tail(f, m, df_e)};
}

Tau2Summary summarize_tau2(const MetaAnalysisOptions& options, const ChosenTau2& tau2, const Eigen::VectorXd& y,
                           const Eigen::VectorXd& v, const Eigen::MatrixXd& x, double alpha, bool norm_ci, double mean,
                           double mean_var, int mean_df) {
    Tau2Summary s;
    s.method = tau2_method_of(options);
    s.converged = tau2.converged;
    s.estimate = tau2.tau2;
    s.knapp_hartung = options.knapp_hartung;
    s.interval = tau2_q_profile(y, v, x, alpha);
    s.heterogeneity = heterogeneity_from_tau2(tau2.tau2, s.interval, typical_within_variance(v, x));
    if (options.prediction_interval) {
        // Higgins, Thompson and Spiegelhalter (2009): the spread of true effects around the mean
        // added to the mean's own uncertainty.
        // The quantile is the mean's own: Student's t on its degrees of freedom when the mean's
        // interval is t, so that the two intervals of one report come from one distribution.
        const double scale = std::sqrt(mean_var + tau2.tau2);
        if ((options.knapp_hartung || !norm_ci) && mean_df > 0) s.prediction_df = mean_df;
        s.prediction = s.prediction_df > 0 ? t_interval(1.0 - alpha, s.prediction_df, mean, scale)
                                           : normal_interval(1.0 - alpha, mean, scale);
    }
    return s;
}

Tau2Summary summarize_tau2(const MetaAnalysisOptions& options, const ChosenTau2& tau2, std::span<const double> e,
                           std::span<const double> v, double alpha, bool norm_ci, double mean, double mean_var,
                           int mean_df) {
    return summarize_tau2(options, tau2, vector_of(e), vector_of(v), intercept_design(e.size()), alpha, norm_ci, mean,
                          mean_var, mean_df);
}

void set_tau2_summary(AnalysisOutput& result, Tau2Summary summary) {
    if (!summary.converged && !result.has(AnalysisMessage::tau2_not_converged))
        result.messages.push_back(AnalysisMessage::tau2_not_converged);
    result.tau2 = summary;
}

}  // namespace vantric
