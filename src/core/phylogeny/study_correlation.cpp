#include "core/phylogeny/study_correlation.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/phylogeny/correlation.h"

namespace vantric {

namespace {

// 1 / (P^-1)_ii is the share of study i's variance that the other studies leave unexplained
// (P has a unit diagonal). Below 1e-12 the study is a combination of the others up to rounding
// and the weights 1 / that share would be noise: the matrix counts as singular. Both paths apply
// the same test, so the size at which the tree path takes over never changes the verdict.
constexpr double MAX_INVERSE_DIAGONAL = 1e12;

bool usable_inverse_diagonal(const Eigen::VectorXd& d) {
    return d.allFinite() && (d.array() > 0.0).all() && d.maxCoeff() <= MAX_INVERSE_DIAGONAL;
}

class DenseCorrelation final : public StudyCorrelation {
public:
    explicit DenseCorrelation(const Eigen::MatrixXd& p) : llt_(p) {}

    bool factorised() const { return llt_.info() == Eigen::Success; }
    void set_inverse_diagonal() {
        // P^-1 = L^-T L^-1, so (P^-1)_ii is the squared norm of column i of L^-1.
        const auto n = llt_.matrixLLT().rows();
        const Eigen::MatrixXd l_inverse = llt_.matrixL().solve(Eigen::MatrixXd::Identity(n, n));
        inverse_diagonal_ = l_inverse.colwise().squaredNorm().transpose();
    }
    Eigen::MatrixXd solve(const Eigen::MatrixXd& z) const override { return llt_.solve(z); }
    CorrelationMethod method() const override { return CorrelationMethod::dense; }

private:
    Eigen::LLT<Eigen::MatrixXd> llt_;
};

FactorisedCorrelation dense_correlation(const std::vector<std::string>& tip_names, const Node& root) {
    FactorisedCorrelation out;
    Eigen::MatrixXd p;
    try {
        p = phylogenetic_correlation(tip_names, root);
    } catch (const std::invalid_argument&) {
        out.failure = CorrelationFailure::undefined;
        return out;
    } catch (const std::domain_error&) {
        out.failure = CorrelationFailure::undefined;
        return out;
    }
    if (!p.allFinite()) {
        out.failure = CorrelationFailure::undefined;
        return out;
    }
    auto dense = std::make_unique<DenseCorrelation>(p);
    if (!dense->factorised()) {
        out.failure = CorrelationFailure::singular;
        return out;
    }
    dense->set_inverse_diagonal();
    if (!usable_inverse_diagonal(dense->inverse_diagonal())) {
        out.failure = CorrelationFailure::singular;
        return out;
    }
    out.correlation = std::move(dense);
    return out;
}

}  // namespace

FactorisedCorrelation factorise_study_correlation(const std::vector<std::string>& tip_names, const Node& root,
                                                  CorrelationMethod method) {
    if (method == CorrelationMethod::tree) return {nullptr, CorrelationFailure::unsupported};
    if (tip_names.size() > DENSE_PATH_MAX_STUDIES) return {nullptr, CorrelationFailure::undefined};
    return dense_correlation(tip_names, root);
}

}  // namespace vantric
