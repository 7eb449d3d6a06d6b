#pragma once
// The correlation P of studies on a phylogeny (phylogenetic_correlation) as a generalized
// least-squares fit needs it: P^-1 applied to a few columns and the diagonal of P^-1, from one
// factorisation that serves every set of study variances (V = S P S with S = diag(sqrt(v))).
// P is formed and Cholesky-factorised (cubic in the studies, quadratic in memory); a way along the
// tree is to follow.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "core/phylogeny/node.h"

namespace vantric {

enum class CorrelationMethod {
    automatic,
    dense,
    tree,  // not yet: answers CorrelationFailure::unsupported
};

enum class CorrelationFailure {
    none,
    singular,     // P is not positive definite, or so close to singular that a study is
                  // (up to rounding) a combination of the others
    undefined,    // no node lies above the studies, R's depth D is 0, or P is not finite
    unsupported,  // the tree path was demanded
};

// Beyond this many studies the dense path is not tried (its n x n matrices alone take gigabytes).
inline constexpr std::size_t DENSE_PATH_MAX_STUDIES = 10000;

class StudyCorrelation {
public:
    virtual ~StudyCorrelation() = default;
    // P^-1 Z, one row per study.
    virtual Eigen::MatrixXd solve(const Eigen::MatrixXd& z) const = 0;
    virtual CorrelationMethod method() const = 0;
    // diag(P^-1)
    const Eigen::VectorXd& inverse_diagonal() const { return inverse_diagonal_; }

protected:
    Eigen::VectorXd inverse_diagonal_;
};

struct FactorisedCorrelation {
    std::unique_ptr<StudyCorrelation> correlation;  // null on failure
    CorrelationFailure failure = CorrelationFailure::none;
};

// P for `tip_names` (one per study, every one a name in the tree), factorised.
FactorisedCorrelation factorise_study_correlation(const std::vector<std::string>& tip_names, const Node& root,
                                                  CorrelationMethod method = CorrelationMethod::automatic);

}  // namespace vantric
