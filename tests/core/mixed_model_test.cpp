// The mixed-model solver: a small data set against the reference package's rma.mv
// (tests/data/reference/mixed_model_small.R), the dense and sparse solvers against each other on
// random designs, and the failures.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/analysis/mixed_model.h"

namespace vantric {
namespace {

namespace fs = std::filesystem;
const fs::path DATA = VANTRIC_TEST_DATA_DIR;

using Reference = std::map<std::tuple<std::string, std::string, int>, double>;

Reference read_reference() {
    Reference out;
    std::ifstream in(DATA / "reference" / "mixed_model_small.csv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::stringstream s(line);
        std::string model, quantity, index, value;
        std::getline(s, model, ',');
        std::getline(s, quantity, ',');
        std::getline(s, index, ',');
        std::getline(s, value, ',');
        out[{model, quantity, std::stoi(index)}] = std::stod(value);
    }
    return out;
}

// ((a:1,b:2,f:1):0.5,(c:1.5,(d:1,e:0):0.7):1); with levels a..e.
const MixedTree SMALL_TREE{{-1, 0, 1, 1, 1, 0, 5, 5, 7, 7}, {0, 0.5, 1, 2, 1, 1, 1.5, 0.7, 1, 0}};

MixedModelSpec small_spec(const std::string& model) {
    const std::vector<double> y{0.12, 0.05, 0.28, 0.64, 0.91, 0.58, 0.20, 0.45, 0.30, 0.90, 0.49, 1.12};
    const std::vector<double> v{0.020, 0.035, 0.050, 0.015, 0.040, 0.060, 0.025, 0.030, 0.045, 0.020, 0.055, 0.070};
    const std::vector<double> x{1.0, 2.5, 0.5, 3.0, 1.5, 2.0, 4.0, 0.0, 3.5, 1.0, 2.0, 3.0};
    const std::vector<int> study{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
    const std::vector<int> species{0, 1, 0, 2, 3, 2, 4, 1, 4, 3, 0, 4};
    const int k = 12;
    MixedModelSpec spec;
    spec.y = Eigen::Map<const Eigen::VectorXd>(y.data(), k);
    spec.sampling.v = Eigen::Map<const Eigen::VectorXd>(v.data(), k);
    const bool moderated = model != "rho_REML";
    spec.x = Eigen::MatrixXd::Ones(k, moderated ? 2 : 1);
    if (moderated) spec.x.col(1) = Eigen::Map<const Eigen::VectorXd>(x.data(), k);
    spec.method = model == "nested_ML" ? MixedMethod::ml : MixedMethod::reml;
    spec.terms.push_back({MixedTerm::Kind::independent, study, 4, nullptr, {}});
    if (model == "phylo_REML") {
        spec.terms.push_back({MixedTerm::Kind::phylogenetic, species, 5, &SMALL_TREE, {2, 3, 6, 8, 9}});
    } else {
        std::vector<int> rows(k);
        for (int i = 0; i < k; ++i) rows[i] = i;
        spec.terms.push_back({MixedTerm::Kind::observation, rows, k, nullptr, {}});
    }
    if (model == "rho_REML") {
        spec.sampling.cluster = study;
        spec.sampling.rho = 0.5;
    }
    return spec;
}

// Relative agreement, or absolute near 0 (the reference leaves a boundary component at ~1e-10).
void expect_close(double actual, double expected, double rel, const std::string& what) {
    EXPECT_NEAR(actual, expected, rel * std::max(std::abs(expected), 1e-3)) << what;
}

class SmallReference : public ::testing::TestWithParam<std::tuple<std::string, MixedSolver>> {};

TEST_P(SmallReference, AgreesWithRmaMv) {
    static const Reference ref = read_reference();
    const auto& [model, solver] = GetParam();
    const MixedModelSpec spec = small_spec(model);
    MixedModelOptions options;
    options.solver = solver;
    const MixedModelFit fit = fit_mixed_model(spec, options);
    ASSERT_EQ(fit.status, ModelFailure::none);
    EXPECT_TRUE(fit.converged);
    auto r = [&](const std::string& q, int i) { return ref.at({model, q, i}); };
    const double tol = 1e-6;
    for (int j = 0; j < 2; ++j) {
        expect_close(fit.sigma2[j], r("sigma2", j), tol, "sigma2 " + std::to_string(j));
        EXPECT_EQ(fit.on_boundary[j], r("sigma2", j) < 1e-8) << j;
        ASSERT_TRUE(fit.sigma2_lower[j] && fit.sigma2_upper[j]) << j;
        expect_close(*fit.sigma2_lower[j], r("lower", j), tol, "lower " + std::to_string(j));
        expect_close(*fit.sigma2_upper[j], r("upper", j), tol, "upper " + std::to_string(j));
    }
    for (int i = 0; i < fit.beta.size(); ++i) {
        expect_close(fit.beta[i], r("beta", i), tol, "beta");
        expect_close(std::sqrt(fit.beta_cov(i, i)), r("se", i), tol, "se");
    }
    expect_close(fit.loglik, r("loglik", 0), tol, "loglik");
    expect_close(fit.deviance, r("deviance", 0), tol, "deviance");
    expect_close(fit.aic, r("aic", 0), tol, "aic");
    expect_close(fit.bic, r("bic", 0), tol, "bic");
    expect_close(fit.aicc, r("aicc", 0), tol, "aicc");
    expect_close(fit.qe, r("qe", 0), 1e-10, "qe");
    EXPECT_EQ(fit.qe_df, 12 - static_cast<int>(spec.x.cols()));
    ASSERT_EQ(fit.blups.size(), 2u);
    for (int l = 0; l < 4; ++l) {
        expect_close(fit.blups[0].value[l], r("blup1", l), tol, "blup");
        expect_close(fit.blups[0].se[l], r("blup1_se", l), tol, "blup se");
    }
    if (ref.count({model, "lrt_study", 0})) {
        ASSERT_EQ(fit.likelihood_ratio.size(), 2u);
        expect_close(fit.likelihood_ratio[0].statistic, r("lrt_study", 0), tol, "lrt");
    }
}

INSTANTIATE_TEST_SUITE_P(Models, SmallReference,
                         ::testing::Combine(::testing::Values("nested_REML", "nested_ML", "phylo_REML", "rho_REML"),
                                            ::testing::Values(MixedSolver::dense, MixedSolver::sparse)));

TEST(MixedModel, RankDeficientDesignIsSingular) {
    MixedModelSpec spec = small_spec("nested_REML");
    spec.x.conservativeResize(Eigen::NoChange, 3);
    spec.x.col(2) = 2.0 * spec.x.col(1) - spec.x.col(0);
    for (MixedSolver solver : {MixedSolver::dense, MixedSolver::sparse}) {
        MixedModelOptions options;
        options.solver = solver;
        EXPECT_EQ(fit_mixed_model(spec, options).status, ModelFailure::singular);
    }
}

}  // namespace
}  // namespace vantric
