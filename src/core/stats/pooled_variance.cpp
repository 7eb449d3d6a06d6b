#include "core/stats/pooled_variance.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace vantric {

namespace {

// Moment estimates are truncated at zero. A zero denominator (one study carrying all the weight)
// also gives 0, so random-effects weights fall back to fixed effects. A Q that overflowed has no
// estimate at all: NaN, which the analysis reports, rather than a 0 that would pass for one.
double truncated(double numerator, double denominator) {
    if (!std::isfinite(numerator)) return std::numeric_limits<double>::quiet_NaN();
    const double tau2 = numerator / denominator;
    return (std::isfinite(tau2) && tau2 > 0.0) ? tau2 : 0.0;
}

// tr(W X A^-1 X'W) = tr(A^-1 (X'W)(WX)) with A = X'WX, by the cyclic property of the trace;
// solving A Z = (X'W)(WX) avoids forming the n x n hat-like matrix and any explicit inverse.
// Both matrices are scaled by D = diag(X'WX)^-1/2 first, tr(A^-1 C) = tr((DAD)^-1 DCD): a
// predictor in large units (a year next to the intercept) otherwise costs the solve half its digits.
double glm_denominator(double trace_w, const Eigen::MatrixXd& xtw, const Eigen::MatrixXd& x, bool& singular) {
    const Eigen::MatrixXd a = xtw * x;
    const Eigen::MatrixXd c = xtw * xtw.transpose();  // X'W W X, since W is symmetric
    const Eigen::VectorXd d = a.diagonal().cwiseAbs().cwiseSqrt().cwiseInverse();
    singular = !d.allFinite();
    if (singular) return 0.0;
    const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(d.asDiagonal() * a * d.asDiagonal());
    singular = qr.rank() < a.cols();
    if (singular) return 0.0;
    return trace_w - qr.solve(d.asDiagonal() * c * d.asDiagonal()).trace();
}

}  // namespace

// DerSimonian and Laird (1986): moment estimator, truncated at zero.
double pooled_var_no_structure(double qt, double sum_w, double sum_w2, int df) {
    return truncated(qt - df, sum_w - sum_w2 / sum_w);
}

double pooled_var_group_structure(double qe, std::span<const WeightSums> group_w_sums, int n, int g_cnt) {
    double denominator = 0.0;
    for (const auto& g : group_w_sums) denominator += g.sum_w - g.sum_w2 / g.sum_w;
    return truncated(qe - (n - g_cnt), denominator);
}

double pooled_var_regression_structure(double qe, int n, double sum_w, double sum_wx, double sum_wx2,
                                       std::span<const double> x_data, std::span<const double> w_data) {
    const double det = sum_w * sum_wx2 - sum_wx * sum_wx;
    double d = 0.0;
    for (std::size_t j = 0; j < x_data.size(); ++j) {
        const double x = x_data[j];
        d += w_data[j] * w_data[j] * (sum_wx2 - 2.0 * x * sum_wx + x * x * sum_w);
    }
    return truncated(qe - (n - 2), sum_w - d / det);
}

double pooled_var_glm(double qe, int n, const Eigen::MatrixXd& w, const Eigen::MatrixXd& x) {
    const Eigen::MatrixXd xtw = x.transpose() * w;
    bool singular = false;
    const double denominator = glm_denominator(w.trace(), xtw, x, singular);
    if (singular) return 0.0;
    const auto p = static_cast<int>(x.cols()) - 1;
    return truncated(qe - (n - p - 1), denominator);
}

double pooled_var_glm_diagonal(double qe, int n, const Eigen::VectorXd& w_diagonal, const Eigen::MatrixXd& x) {
    const Eigen::MatrixXd xtw = x.transpose() * w_diagonal.asDiagonal();
    bool singular = false;
    const double denominator = glm_denominator(w_diagonal.sum(), xtw, x, singular);
    if (singular) return 0.0;
    const auto p = static_cast<int>(x.cols()) - 1;
    return truncated(qe - (n - p - 1), denominator);
}

double pooled_var_glm_products(double qe, int n, double trace_w, const Eigen::MatrixXd& wx, const Eigen::MatrixXd& x) {
    bool singular = false;
    const double denominator = glm_denominator(trace_w, wx.transpose(), x, singular);
    if (singular) return 0.0;
    const auto p = static_cast<int>(x.cols()) - 1;
    return truncated(qe - (n - p - 1), denominator);
}

}  // namespace vantric
