#pragma once
// The between-study variance a random-effects run uses when another estimator than the moment
// one was chosen, and what the run reports about it: the Q-profile interval, I² and H² from tau²,
// the Knapp-Hartung adjustment of the mean's interval and the prediction interval.

#include <Eigen/Dense>
#include <optional>
#include <span>

#include "core/analysis/analysis_results.h"
#include "core/analysis/study_summary.h"
#include "core/stats/tau2.h"

namespace vantric {

// The model choices of a random-effects run (none under fixed effects).
RandomEffectsModel random_effects_model(const MetaAnalysisOptions& options);

// tau² of the model with design `x`: `moment` (the moment estimate the analysis computed) unless
// another estimator was chosen. A chosen estimator that fails leaves the moment estimate and
// clears `converged`.
struct ChosenTau2 {
    double tau2 = 0.0;
    bool converged = true;
};
ChosenTau2 chosen_tau2(const RandomEffectsModel& model, double moment, const Eigen::VectorXd& y,
                       const Eigen::VectorXd& v, const Eigen::MatrixXd& x);
// The same for the intercept-only model of a set of studies.
ChosenTau2 chosen_tau2(const RandomEffectsModel& model, double moment, std::span<const double> e,
                       std::span<const double> v);

// The interval of a mean with model variance `var` (1 / sum of weights): under Knapp-Hartung the
// variance times `kh_factor` and Student's t with `kh_df` degrees of freedom; otherwise the
// analysis's usual rule (normal, or t with n - 1 degrees of freedom).
struct MeanInterval {
    double var = 0.0;
    Interval ci;
};
MeanInterval model_mean_interval(double mean, double var, int n, double alpha, bool norm_ci, bool knapp_hartung,
                                 double kh_factor, int kh_df);

// The same for the mean of a set of studies alone (no moderators) whose Q under the model's weights
// is `q`: Knapp-Hartung's factor is then Q / (n - 1), on n - 1 degrees of freedom.
MeanInterval set_mean_interval(double mean, double var, double q, int n, double alpha, bool norm_ci,
                               bool knapp_hartung);

// Whether the means' intervals are normal ones, for a chart's caption: Knapp-Hartung's are
// Student's t whatever the run's interval setting.
inline bool normal_mean_intervals(const MetaAnalysisOptions& options, bool norm_ci) {
    return norm_ci && !(options.random_effects && options.knapp_hartung);
}

// Knapp-Hartung rows of a predictor table: standard errors times sqrt(factor), Student's t with
// `df` degrees of freedom for the probability.
void knapp_hartung_predictors(std::vector<predictor_test_tuple>& rows, double factor, int df);

// The Knapp-Hartung test of a model's `m` moderator coefficients from its Q_M and Q_E (both with the
// random-effects weights) and `df_e` = k - p residual degrees of freedom; absent without moderators,
// residual degrees of freedom or residual heterogeneity (the statistic would be infinite).
std::optional<model_f_values> knapp_hartung_model_test(double qm, int m, double qe, int df_e);

// The record the report's lines and the JSON's tau2, i2_tau, h2 and prediction come from, for the
// model with design `x` (the intercept alone for a set of studies). `mean` and `mean_var` are the
// global mean and its variance as reported (rescaled under Knapp-Hartung); `mean_df` is the degrees
// of freedom of the mean's t interval, which the prediction's quantile shares whenever the mean's
// interval is Student's t (the run's setting or Knapp-Hartung).
Tau2Summary summarize_tau2(const MetaAnalysisOptions& options, const ChosenTau2& tau2, const Eigen::VectorXd& y,
                           const Eigen::VectorXd& v, const Eigen::MatrixXd& x, double alpha, bool norm_ci, double mean,
                           double mean_var, int mean_df);
Tau2Summary summarize_tau2(const MetaAnalysisOptions& options, const ChosenTau2& tau2, std::span<const double> e,
                           std::span<const double> v, double alpha, bool norm_ci, double mean, double mean_var,
                           int mean_df);

// Sets result.tau2 and, when the chosen estimator failed, the message that says so.
void set_tau2_summary(AnalysisOutput& result, Tau2Summary summary);

}  // namespace vantric
