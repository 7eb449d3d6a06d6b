#pragma once
// Between-study ("pooled") variance for random-effects models: moment estimators for each
// analysis structure, all truncated at zero.

#include <Eigen/Dense>
#include <span>

namespace vantric {

// Sum of weights and of squared weights of one group of studies.
struct WeightSums {
    double sum_w = 0.0;
    double sum_w2 = 0.0;
};

// DerSimonian and Laird (1986): (Q_T - df) / (sum_w - sum_w2 / sum_w), fixed-effects weights.
double pooled_var_no_structure(double qt, double sum_w, double sum_w2, int df);

// Groups: (Q_E - (n - g)) / sum over groups of (sum_w - sum_w2 / sum_w).
double pooled_var_group_structure(double qe, std::span<const WeightSums> group_w_sums, int n, int g_cnt);

// One continuous predictor x: (Q_E - (n - 2)) / (sum_w - D) with
// D = sum_j w_j^2 (sum_wx2 - 2 x_j sum_wx + x_j^2 sum_w) / (sum_w sum_wx2 - sum_wx^2).
double pooled_var_regression_structure(double qe, int n, double sum_w, double sum_wx, double sum_wx2,
                                       std::span<const double> x_data, std::span<const double> w_data);

// General linear model: (Q_E - (n - p - 1)) / (tr(W) - tr(W X (X'WX)^-1 X'W)), X the n x (p+1)
// design matrix (first column all ones), W any symmetric n x n weight matrix (the phylogenetic
// analysis passes a full one). A singular X'WX gives 0; callers reject singular designs first.
double pooled_var_glm(double qe, int n, const Eigen::MatrixXd& w, const Eigen::MatrixXd& x);
// pooled_var_glm for a diagonal W given as its diagonal, without forming an n x n matrix.
double pooled_var_glm_diagonal(double qe, int n, const Eigen::VectorXd& w_diagonal, const Eigen::MatrixXd& x);
// pooled_var_glm for a W known through tr(W) and the product W X alone (W = V^-1 applied by
// solving with V): tr(W X (X'WX)^-1 X'W) needs nothing else.
double pooled_var_glm_products(double qe, int n, double trace_w, const Eigen::MatrixXd& wx, const Eigen::MatrixXd& x);

}  // namespace vantric
