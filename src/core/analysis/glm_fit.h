#pragma once
// Weighted least squares of effects on a design matrix: the coefficients, their covariance matrix
// and the model and error heterogeneity. The weight matrix is any symmetric positive-definite one
// (a phylogenetic correlation gives a full matrix) or, the common case, a diagonal given as its
// diagonal so that no n x n matrix is ever formed.

#include <Eigen/Dense>
#include <span>

namespace vantric {

// What stopped a model fit.
enum class ModelFailure {
    none,
    singular,  // the design is rank-deficient (X'WX cannot be inverted)
    unknown,   // any other failure of the linear algebra (non-finite sums, a failed factorisation)
};

struct GlmFit {
    ModelFailure status = ModelFailure::none;
    double qm = 0.0;       // beta_r' C_r^-1 beta_r, beta_r without the intercept; 0 without predictors
    double qe = 0.0;       // r'Wr
    Eigen::VectorXd beta;  // one per design column
    Eigen::MatrixXd c;     // (X'WX)^-1, the covariance matrix of beta
};

// The factorisation of X'WX for one design and weight matrix, kept so that many effect vectors
// (randomization replicates) can be fitted with a product and two small solves each. The first
// design column is the intercept. `x` and a full `w` are referenced, not copied: they must outlive
// the model.
class GlmModel {
public:
    GlmModel(const Eigen::MatrixXd& x, const Eigen::VectorXd& w_diagonal);
    GlmModel(const Eigen::MatrixXd& x, const Eigen::MatrixXd& w);
    // W known only through its product with the design, W X: a generalized least-squares weight
    // W = V^-1 that is applied by solving with V and never formed. Fit with fit(e, we).
    static GlmModel from_products(const Eigen::MatrixXd& x, Eigen::MatrixXd wx);

    ModelFailure status() const { return status_; }
    // The whole fit of `e`; with a failed status, only the status. A model made from products
    // cannot weight the residuals by itself: it answers ModelFailure::unknown.
    GlmFit fit(const Eigen::VectorXd& e) const;
    // The same with `we` = W e given, so that Q_E = r'W r = r'(W e - W X beta) needs no W.
    GlmFit fit(const Eigen::VectorXd& e, const Eigen::VectorXd& we) const;
    // Q_M of `e` alone, allocating nothing: the statistic of a randomization replicate.
    double model_q(std::span<const double> e);

private:
    struct ProductsTag {};
    GlmModel(const Eigen::MatrixXd& x, Eigen::MatrixXd wx, ProductsTag);
    void factorise();
    // beta, C and Q_M of `e`; Q_E is left to the caller.
    GlmFit solve(const Eigen::VectorXd& e) const;

    const Eigen::MatrixXd& x_;
    const Eigen::MatrixXd* w_full_ = nullptr;
    bool products_only_ = false;
    Eigen::VectorXd w_diagonal_;
    Eigen::MatrixXd wx_;     // W X
    Eigen::VectorXd scale_;  // 1 / sqrt(diag(X'WX)): the factorised matrix has a unit diagonal
    Eigen::LLT<Eigen::MatrixXd> llt_;
    Eigen::MatrixXd c_;
    Eigen::LLT<Eigen::MatrixXd> c_r_llt_;
    ModelFailure status_ = ModelFailure::none;
    Eigen::VectorXd g_;  // workspace of model_q
    Eigen::VectorXd b_r_;
};

// One fit (Q_M, Q_E, beta, (X'WX)^-1) for a full weight matrix and for a diagonal one.
GlmFit calculate_glm(const Eigen::VectorXd& e, const Eigen::MatrixXd& x, const Eigen::MatrixXd& w);
GlmFit calculate_glm(const Eigen::VectorXd& e, const Eigen::MatrixXd& x, const Eigen::VectorXd& w_diagonal);

}  // namespace vantric
