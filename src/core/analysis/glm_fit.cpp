#include "core/analysis/glm_fit.h"

#include <cmath>

namespace vantric {

namespace {

// A pivot of the equilibrated X'WX (unit diagonal) below this, relative to the largest, means
// that the design's columns are dependent up to rounding: identical or mirrored categorical
// columns give pivots near 1e-16, while genuine but strongly correlated predictors (a year of
// publication next to the intercept) stay far above it.
constexpr double RANK_THRESHOLD = 1e-10;

}  // namespace

GlmModel::GlmModel(const Eigen::MatrixXd& x, const Eigen::VectorXd& w_diagonal) : x_(x), w_diagonal_(w_diagonal) {
    wx_ = w_diagonal_.asDiagonal() * x_;
    factorise();
}

GlmModel::GlmModel(const Eigen::MatrixXd& x, const Eigen::MatrixXd& w) : x_(x), w_full_(&w) {
    wx_ = w * x_;
    factorise();
}

GlmModel::GlmModel(const Eigen::MatrixXd& x, Eigen::MatrixXd wx, ProductsTag)
    : x_(x), products_only_(true), wx_(std::move(wx)) {
    factorise();
}

GlmModel GlmModel::from_products(const Eigen::MatrixXd& x, Eigen::MatrixXd wx) {
    return GlmModel(x, std::move(wx), ProductsTag{});
}

void GlmModel::factorise() {
    const Eigen::Index p = x_.cols();
    g_.resize(p);
    b_r_.resize(p > 0 ? p - 1 : 0);
    if (p == 0 || !wx_.allFinite()) {
        status_ = ModelFailure::unknown;
        return;
    }
    Eigen::MatrixXd a = x_.transpose() * wx_;
    a = 0.5 * (a + a.transpose());  // symmetric up to rounding; the factorisations read one triangle
    if (!a.allFinite()) {
        status_ = ModelFailure::unknown;
        return;
    }
    // Equilibrate so that the rank test does not depend on the predictors' units.
    const Eigen::VectorXd diagonal = a.diagonal();
    if ((diagonal.array() <= 0.0).any()) {
        status_ = ModelFailure::singular;  // a column of zeros
        return;
    }
    scale_ = diagonal.cwiseSqrt().cwiseInverse();
    const Eigen::MatrixXd as = scale_.asDiagonal() * a * scale_.asDiagonal();
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(as);
    qr.setThreshold(RANK_THRESHOLD);
    if (qr.rank() < p) {
        status_ = ModelFailure::singular;
        return;
    }
    llt_.compute(as);
    if (llt_.info() != Eigen::Success) {
        status_ = ModelFailure::unknown;
        return;
    }
    // The covariance matrix is an output, so this is the one inverse formed: C = D As^-1 D.
    c_ = scale_.asDiagonal() * llt_.solve(Eigen::MatrixXd::Identity(p, p)) * scale_.asDiagonal();
    if (!c_.allFinite()) {
        status_ = ModelFailure::unknown;
        return;
    }
    if (p > 1) {
        c_r_llt_.compute(c_.bottomRightCorner(p - 1, p - 1));
        if (c_r_llt_.info() != Eigen::Success) status_ = ModelFailure::unknown;
    }
}

GlmFit GlmModel::solve(const Eigen::VectorXd& e) const {
    GlmFit out;
    out.status = status_;
    if (status_ != ModelFailure::none) return out;
    const Eigen::Index p = x_.cols();
    Eigen::VectorXd y = scale_.cwiseProduct(wx_.transpose() * e);
    llt_.solveInPlace(y);
    out.beta = scale_.cwiseProduct(y);
    out.c = c_;
    if (p > 1) {
        const Eigen::VectorXd b_r = out.beta.tail(p - 1);
        out.qm = b_r.dot(c_r_llt_.solve(b_r));
    }
    return out;
}

GlmFit GlmModel::fit(const Eigen::VectorXd& e) const {
    GlmFit out = solve(e);
    if (out.status != ModelFailure::none) return out;
    if (products_only_) {
        out.status = ModelFailure::unknown;
        return out;
    }
    const Eigen::VectorXd r = e - x_ * out.beta;
    out.qe = w_full_ ? r.dot(*w_full_ * r) : r.dot(w_diagonal_.cwiseProduct(r));
    if (!out.beta.allFinite() || !std::isfinite(out.qm) || !std::isfinite(out.qe)) out.status = ModelFailure::unknown;
    return out;
}

GlmFit GlmModel::fit(const Eigen::VectorXd& e, const Eigen::VectorXd& we) const {
    GlmFit out = solve(e);
    if (out.status != ModelFailure::none) return out;
    const Eigen::VectorXd r = e - x_ * out.beta;
    out.qe = r.dot(we - wx_ * out.beta);
    if (!out.beta.allFinite() || !std::isfinite(out.qm) || !std::isfinite(out.qe)) out.status = ModelFailure::unknown;
    return out;
}

double GlmModel::model_q(std::span<const double> e) {
    const Eigen::Index p = x_.cols();
    if (status_ != ModelFailure::none || p < 2) return 0.0;
    const Eigen::Map<const Eigen::VectorXd> em(e.data(), static_cast<Eigen::Index>(e.size()));
    g_.noalias() = wx_.transpose() * em;
    g_.array() *= scale_.array();
    llt_.solveInPlace(g_);
    g_.array() *= scale_.array();
    b_r_ = g_.tail(p - 1);
    c_r_llt_.solveInPlace(b_r_);
    return g_.tail(p - 1).dot(b_r_);
}

GlmFit calculate_glm(const Eigen::VectorXd& e, const Eigen::MatrixXd& x, const Eigen::MatrixXd& w) {
    return GlmModel(x, w).fit(e);
}

GlmFit calculate_glm(const Eigen::VectorXd& e, const Eigen::MatrixXd& x, const Eigen::VectorXd& w_diagonal) {
    return GlmModel(x, w_diagonal).fit(e);
}

}  // namespace vantric
