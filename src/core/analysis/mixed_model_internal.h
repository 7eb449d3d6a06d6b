#pragma once
// What the two mixed-model solvers share with the optimiser in mixed_model.cpp: each evaluates the
// log-likelihood of the input's method at given variance components, with its gradient and the
// average-information matrix, and fills in the estimates at the optimum.

#include <memory>
#include <vector>

#include <Eigen/Dense>

#include "core/analysis/mixed_model.h"

namespace vantric::mixed_detail {

struct Evaluation {
    bool ok = false;  // false: the covariance could not be factorised
    double loglik = 0.0;
    Eigen::VectorXd gradient;     // d loglik / d sigma2_j; components at 0 are not filled in
    Eigen::MatrixXd information;  // average information, same convention
};

class Evaluator {
public:
    virtual ~Evaluator() = default;
    // `derivatives` false: the log-likelihood only.
    virtual Evaluation evaluate(const Eigen::VectorXd& sigma2, bool derivatives) = 0;
    // beta, beta_cov and, when asked, the BLUPs at `sigma2`; false when the factorisation fails.
    virtual bool finish(const Eigen::VectorXd& sigma2, bool blups, MixedModelFit& fit) = 0;
};

std::unique_ptr<Evaluator> make_dense_evaluator(const MixedModelInput& input);
std::unique_ptr<Evaluator> make_sparse_evaluator(const MixedModelInput& input);

// Depth of every node below the root (the root's own branch not counted), parents before children
// or not: computed by following parent links with memoisation.
std::vector<double> node_depths(const MixedTree& tree);

// The sampling covariance's blocks: rows grouped by cluster, each block's rows in increasing order.
std::vector<std::vector<int>> sampling_blocks(const SamplingCovariance& sampling, int k);

// The constant parts of the REML log-likelihood: -(k - p)/2 log(2 pi) + 1/2 log|X'X| for REML,
// -k/2 log(2 pi) for ML.
double loglik_constant(const MixedModelInput& input);

}  // namespace vantric::mixed_detail
