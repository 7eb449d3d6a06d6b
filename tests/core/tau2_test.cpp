// The between-study variance estimators, the Q-profile interval, I² and H² from tau² and the
// Knapp-Hartung factor: against metafor for three published data sets with and without moderators
// (tests/data/reference/tau2_estimators.R, output kept beside it), against hand-derived closed forms
// for equal variances, and at the edges (no heterogeneity, iterations running out, bad input).
#include <gtest/gtest.h>

#include <array>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/stats/pooled_variance.h"
#include "core/stats/tau2.h"

namespace vantric {
namespace {

namespace fs = std::filesystem;

const fs::path DATA = VANTRIC_TEST_DATA_DIR;

constexpr std::array METHODS = {Tau2Method::DL, Tau2Method::HE,   Tau2Method::HS, Tau2Method::SJ,
                                Tau2Method::ML, Tau2Method::REML, Tau2Method::EB, Tau2Method::PM};

// Relative error, or absolute near zero where a relative one means nothing.
double error(double actual, double expected) {
    if (std::fabs(expected) < 1e-10) return std::fabs(actual - expected);
    return std::fabs(actual - expected) / std::fabs(expected);
}

#define EXPECT_CLOSE(actual, expected, tolerance)       \
    EXPECT_LE(error((actual), (expected)), (tolerance)) \
        << #actual << " = " << std::setprecision(17) << (actual) << ", expected " << (expected)

// A tab-separated fixture with a header line: its columns by name, as text.
std::map<std::string, std::vector<std::string>> read_table(const std::string& name) {
    std::ifstream in(DATA / name);
    EXPECT_TRUE(in) << name;
    std::map<std::string, std::vector<std::string>> columns;
    std::vector<std::string> header;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream s(line);
        for (std::string field; std::getline(s, field, '\t');) fields.push_back(field);
        if (header.empty()) {
            header = fields;
            continue;
        }
        for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i) columns[header[i]].push_back(fields[i]);
    }
    return columns;
}

Eigen::VectorXd numbers(const std::vector<std::string>& column) {
    Eigen::VectorXd out(static_cast<Eigen::Index>(column.size()));
    for (std::size_t i = 0; i < column.size(); ++i) out[static_cast<Eigen::Index>(i)] = std::stod(column[i]);
    return out;
}

struct Design {
    std::string data_set, design;
    Eigen::VectorXd y, v;
    Eigen::MatrixXd x;
};

Eigen::MatrixXd with_intercept(const std::vector<Eigen::VectorXd>& moderators, Eigen::Index n) {
    Eigen::MatrixXd x(n, static_cast<Eigen::Index>(moderators.size()) + 1);
    x.col(0).setOnes();
    for (std::size_t j = 0; j < moderators.size(); ++j) x.col(static_cast<Eigen::Index>(j) + 1) = moderators[j];
    return x;
}

// The effects and designs of tau2_estimators.R, taken from the raw columns by the formulas its
// header states.
std::vector<Design> reference_designs() {
    std::vector<Design> designs;
    auto add = [&](const std::string& name, const Eigen::VectorXd& y, const Eigen::VectorXd& v,
                   const std::vector<Eigen::VectorXd>& moderators) {
        designs.push_back({name, "none", y, v, with_intercept({}, y.size())});
        if (!moderators.empty()) designs.push_back({name, "mods", y, v, with_intercept(moderators, y.size())});
    };
    {
        // Log relative risk, variance 1/a - 1/nt + 1/c - 1/nc; moderator absolute latitude.
        auto t = read_table("bcg_trials.txt");
        const Eigen::ArrayXd a = numbers(t["tpos"]).array(), b = numbers(t["tneg"]).array();
        const Eigen::ArrayXd c = numbers(t["cpos"]).array(), d = numbers(t["cneg"]).array();
        const Eigen::ArrayXd nt = a + b, nc = c + d;
        add("bcg", ((a / nt) / (c / nc)).log().matrix(), (1.0 / a - 1.0 / nt + 1.0 / c - 1.0 / nc).matrix(),
            {numbers(t["ablat"])});
    }
    {
        // yi, vi as written; moderators: dummies for GYMNO and N2FIX (ANGIO the reference), n1i.
        auto t = read_table("curtis1998_co2.txt");
        const auto& group = t["fungrp"];
        Eigen::VectorXd gymno(static_cast<Eigen::Index>(group.size())), n2fix(gymno.size());
        for (std::size_t i = 0; i < group.size(); ++i) {
            gymno[static_cast<Eigen::Index>(i)] = group[i] == "GYMNO" ? 1.0 : 0.0;
            n2fix[static_cast<Eigen::Index>(i)] = group[i] == "N2FIX" ? 1.0 : 0.0;
        }
        add("curtis1998", numbers(t["yi"]), numbers(t["vi"]), {gymno, n2fix, numbers(t["n1i"])});
    }
    {
        // Hedges' d with J = 1 - 3 / (4 (n1 + n2 - 2) - 1), variance 1/n1 + 1/n2 + d² / (2 (n1 + n2)).
        auto t = read_table("normand1999_stroke_care.txt");
        const Eigen::ArrayXd n1 = numbers(t["n1i"]).array(), n2 = numbers(t["n2i"]).array();
        const Eigen::ArrayXd s1 = numbers(t["sd1i"]).array(), s2 = numbers(t["sd2i"]).array();
        const Eigen::ArrayXd sp = (((n1 - 1.0) * s1.square() + (n2 - 1.0) * s2.square()) / (n1 + n2 - 2.0)).sqrt();
        const Eigen::ArrayXd j = 1.0 - 3.0 / (4.0 * (n1 + n2 - 2.0) - 1.0);
        const Eigen::ArrayXd d = j * (numbers(t["m1i"]).array() - numbers(t["m2i"]).array()) / sp;
        add("normand1999", d.matrix(), (1.0 / n1 + 1.0 / n2 + d.square() / (2.0 * (n1 + n2))).matrix(), {});
    }
    return designs;
}

// tau2_estimators.csv: (data set, design, method) -> quantity -> value.
using Key = std::tuple<std::string, std::string, std::string>;
std::map<Key, std::map<std::string, double>> read_reference() {
    std::ifstream in(DATA / "reference" / "tau2_estimators.csv");
    EXPECT_TRUE(in);
    std::map<Key, std::map<std::string, double>> out;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (std::exchange(header, false)) continue;
        std::vector<std::string> f;
        std::stringstream s(line);
        for (std::string field; std::getline(s, field, ',');) f.push_back(field);
        EXPECT_EQ(f.size(), 5u) << line;
        if (f.size() == 5) out[{f[0], f[1], f[2]}][f[3]] = std::stod(f[4]);
    }
    return out;
}

// The random-effects fit with a given tau², computed here plainly (explicit solve of the p x p
// system for the covariance) as the independent side of the coefficient checks.
struct ReFit {
    Eigen::VectorXd b, se;
};
ReFit re_fit(const Design& d, double tau2) {
    const Eigen::VectorXd w = (d.v.array() + tau2).inverse().matrix();
    const Eigen::MatrixXd a = d.x.transpose() * w.asDiagonal() * d.x;
    const Eigen::MatrixXd cov = a.ldlt().solve(Eigen::MatrixXd::Identity(a.rows(), a.cols()));
    return {cov * (d.x.transpose() * w.asDiagonal() * d.y), cov.diagonal().cwiseSqrt()};
}

class Tau2Reference : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        designs_ = new std::vector<Design>(reference_designs());
        reference_ = new std::map<Key, std::map<std::string, double>>(read_reference());
    }
    static void TearDownTestSuite() {
        delete designs_;
        delete reference_;
    }
    static const std::map<std::string, double>& expected(const Design& d, Tau2Method m) {
        return reference_->at({d.data_set, d.design, std::string(tau2_method_code(m))});
    }
    static std::vector<Design>* designs_;
    static std::map<Key, std::map<std::string, double>>* reference_;
};
std::vector<Design>* Tau2Reference::designs_ = nullptr;
std::map<Key, std::map<std::string, double>>* Tau2Reference::reference_ = nullptr;

TEST_F(Tau2Reference, FixturesGiveEveryDataSetAndDesign) {
    ASSERT_EQ(designs_->size(), 5u);  // bcg and curtis1998 with and without moderators, normand1999 without
    EXPECT_EQ(reference_->size(), designs_->size() * METHODS.size());
    EXPECT_EQ((*designs_)[0].y.size(), 13);
    EXPECT_EQ((*designs_)[2].y.size(), 102);
    EXPECT_EQ((*designs_)[4].y.size(), 9);
}

TEST_F(Tau2Reference, EveryEstimatorMatchesMetafor) {
    for (const Design& d : *designs_) {
        for (const Tau2Method m : METHODS) {
            SCOPED_TRACE(d.data_set + " " + d.design + " " + std::string(tau2_method_code(m)));
            const Tau2Estimate e = estimate_tau2(m, d.y, d.v, d.x);
            EXPECT_TRUE(e.converged);
            EXPECT_CLOSE(e.tau2, expected(d, m).at("tau2"), 1e-6);
        }
    }
}

TEST_F(Tau2Reference, QProfileIntervalAndI2H2MatchMetafor) {
    for (const Design& d : *designs_) {
        const Tau2Interval interval = tau2_q_profile(d.y, d.v, d.x, 0.05);
        const double s2 = typical_within_variance(d.v, d.x);
        ASSERT_TRUE(interval.converged);
        for (const Tau2Method m : METHODS) {
            SCOPED_TRACE(d.data_set + " " + d.design + " " + std::string(tau2_method_code(m)));
            const auto& r = expected(d, m);
            EXPECT_CLOSE(interval.lower, r.at("tau2_lower"), 1e-6);
            EXPECT_CLOSE(interval.upper, r.at("tau2_upper"), 1e-6);
            EXPECT_CLOSE(s2, r.at("s2"), 1e-9);
            const HeterogeneityFromTau2 h = heterogeneity_from_tau2(estimate_tau2(m, d.y, d.v, d.x).tau2, interval, s2);
            EXPECT_CLOSE(h.i2, r.at("i2"), 1e-6);
            EXPECT_CLOSE(h.i2_lower, r.at("i2_lower"), 1e-6);
            EXPECT_CLOSE(h.i2_upper, r.at("i2_upper"), 1e-6);
            EXPECT_CLOSE(h.h2, r.at("h2"), 1e-6);
            EXPECT_CLOSE(h.h2_lower, r.at("h2_lower"), 1e-6);
            EXPECT_CLOSE(h.h2_upper, r.at("h2_upper"), 1e-6);
        }
    }
}

// Knapp-Hartung standard errors are the plain ones times the square root of the factor; intervals
// use Student's t with n - p df, and so does the prediction interval under Knapp-Hartung.
TEST_F(Tau2Reference, KnappHartungAndPredictionIntervalsMatchMetafor) {
    const double z = boost::math::quantile(boost::math::normal(), 0.975);
    for (const Design& d : *designs_) {
        const auto df = static_cast<double>(d.x.rows() - d.x.cols());
        const double t = boost::math::quantile(boost::math::students_t(df), 0.975);
        for (const Tau2Method m : METHODS) {
            SCOPED_TRACE(d.data_set + " " + d.design + " " + std::string(tau2_method_code(m)));
            const auto& r = expected(d, m);
            const double tau2 = estimate_tau2(m, d.y, d.v, d.x).tau2;
            const ReFit fit = re_fit(d, tau2);
            const double factor = knapp_hartung_factor(d.y, d.v, d.x, tau2);
            for (Eigen::Index j = 0; j < d.x.cols(); ++j) {
                const std::string jj = std::to_string(j);
                const double se_kh = fit.se[j] * std::sqrt(factor);
                EXPECT_CLOSE(fit.b[j], r.at("b" + jj), 1e-6);
                EXPECT_CLOSE(fit.se[j], r.at("se" + jj), 1e-6);
                EXPECT_CLOSE(se_kh, r.at("se_kh" + jj), 1e-6);
                EXPECT_CLOSE(fit.b[j] - t * se_kh, r.at("kh_lower" + jj), 1e-6);
                EXPECT_CLOSE(fit.b[j] + t * se_kh, r.at("kh_upper" + jj), 1e-6);
            }
            if (d.design != "none") continue;
            const double half = z * std::sqrt(fit.se[0] * fit.se[0] + tau2);
            const double half_kh = t * std::sqrt(fit.se[0] * fit.se[0] * factor + tau2);
            EXPECT_CLOSE(fit.b[0] - half, r.at("pi_lower"), 1e-6);
            EXPECT_CLOSE(fit.b[0] + half, r.at("pi_upper"), 1e-6);
            EXPECT_CLOSE(fit.b[0] - half_kh, r.at("pi_kh_lower"), 1e-6);
            EXPECT_CLOSE(fit.b[0] + half_kh, r.at("pi_kh_upper"), 1e-6);
        }
    }
}

// The moment estimator is the one the analyses already use.
TEST_F(Tau2Reference, DerSimonianLairdIsThePooledVarianceOfTheAnalyses) {
    for (const Design& d : *designs_) {
        SCOPED_TRACE(d.data_set + " " + d.design);
        const Eigen::VectorXd w = d.v.cwiseInverse();
        const ReFit fe = re_fit(d, 0.0);
        const double qe = (w.array() * (d.y - d.x * fe.b).array().square()).sum();
        const auto n = static_cast<int>(d.y.size());
        const double dl = estimate_tau2(Tau2Method::DL, d.y, d.v, d.x).tau2;
        EXPECT_CLOSE(dl, pooled_var_glm_diagonal(qe, n, w, d.x), 1e-12);
        if (d.x.cols() == 1) {
            EXPECT_CLOSE(dl, pooled_var_no_structure(qe, w.sum(), w.squaredNorm(), n - 1), 1e-12);
        }
    }
}

// Equal variances v make every estimator a closed form in the residual sum of squares RSS of the
// ordinary fit: DL = HE = REML = PM = EB = RSS / (k - p) - v, ML = RSS / k - v,
// HS = (RSS / v - k) v / k, SJ = tau0² (RSS / (v + tau0²)) / (k - p) with tau0² = sum (y - mean)² / k.
struct EqualVarianceCase {
    const char* name;
    std::vector<double> y, x;  // x empty: intercept only
    double v;
    std::array<double, 8> expected;  // in the order of METHODS
};

TEST(Tau2Estimators, EqualVariancesGiveTheClosedForms) {
    const EqualVarianceCase cases[] = {
        // hand-derived: y -1 0 4, mean 1, RSS 14, k 3, p 1, v .5: RSS/2 - v = 6.5, RSS/3 - v = 25/6,
        // HS (28 - 3) / 6 = 25/6, SJ tau0² 14/3, Q 14 / (31/6) = 84/31, 14/3 * 84/31 / 2 = 588/93.
        {"three_studies", {-1, 0, 4}, {}, 0.5, {6.5, 6.5, 25.0 / 6, 588.0 / 93, 25.0 / 6, 6.5, 6.5, 6.5}},
        // hand-derived: y 0 2 1 5 on x 0 1 2 3: slope 1.4, intercept -0.1, residuals .1 .7 -1.7 .9,
        // RSS 4.2, k 4, p 2, v .25: RSS/2 - v = 1.85, RSS/4 - v = .8, HS (16.8 - 4) / 16 = .8,
        // SJ tau0² 14/4 = 3.5, Q 4.2 / 3.75 = 1.12, 3.5 * 1.12 / 2 = 1.96.
        {"slope", {0, 2, 1, 5}, {0, 1, 2, 3}, 0.25, {1.85, 1.85, 0.8, 1.96, 0.8, 1.85, 1.85, 1.85}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto n = static_cast<Eigen::Index>(c.y.size());
        const Eigen::VectorXd y = Eigen::Map<const Eigen::VectorXd>(c.y.data(), n);
        const Eigen::VectorXd v = Eigen::VectorXd::Constant(n, c.v);
        const Eigen::MatrixXd x =
            c.x.empty() ? with_intercept({}, n) : with_intercept({Eigen::Map<const Eigen::VectorXd>(c.x.data(), n)}, n);
        for (std::size_t i = 0; i < METHODS.size(); ++i) {
            SCOPED_TRACE(tau2_method_code(METHODS[i]));
            const Tau2Estimate e = estimate_tau2(METHODS[i], y, v, x);
            EXPECT_TRUE(e.converged);
            EXPECT_CLOSE(e.tau2, c.expected[i], 1e-9);
        }
        // hand-derived: tr(P) = (k - p) / v, so s² = v; at the REML tau² Q = RSS / (v + tau²) = k - p.
        EXPECT_CLOSE(typical_within_variance(v, x), c.v, 1e-12);
        EXPECT_CLOSE(knapp_hartung_factor(y, v, x, c.expected[5]), 1.0, 1e-12);
    }
}

// hand-derived: Q(tau²) = 14 / (.5 + tau²) for the three studies above, and the chi-square with 2
// df has the quantile -2 log(1 - p), so each limit is 14 / (-2 log(1 - p)) - .5.
TEST(Tau2Estimators, QProfileLimitsSolveTheChiSquareQuantiles) {
    const Eigen::VectorXd y = (Eigen::VectorXd(3) << -1, 0, 4).finished();
    const Eigen::VectorXd v = Eigen::VectorXd::Constant(3, 0.5);
    const Tau2Interval i = tau2_q_profile(y, v, with_intercept({}, 3), 0.05);
    ASSERT_TRUE(i.converged);
    EXPECT_CLOSE(i.lower, 14.0 / (-2.0 * std::log(0.025)) - 0.5, 1e-9);
    EXPECT_CLOSE(i.upper, 14.0 / (-2.0 * std::log(0.975)) - 0.5, 1e-9);
    const HeterogeneityFromTau2 h = heterogeneity_from_tau2(6.5, i, 0.5);
    EXPECT_CLOSE(h.i2, 100.0 * 6.5 / 7.0, 1e-12);
    EXPECT_CLOSE(h.h2, 14.0, 1e-12);
    EXPECT_CLOSE(h.i2_lower, 100.0 * i.lower / (i.lower + 0.5), 1e-12);
    EXPECT_CLOSE(h.h2_upper, i.upper / 0.5 + 1.0, 1e-12);
}

TEST(Tau2Estimators, NoHeterogeneityGivesZero) {
    const Eigen::MatrixXd x = with_intercept({}, 3);
    // Equal effects: Q(0) = 0, below both quantiles.
    const Eigen::VectorXd same = Eigen::VectorXd::Constant(3, 0.3);
    const Eigen::VectorXd v = (Eigen::VectorXd(3) << 0.04, 0.1, 0.02).finished();
    for (const Tau2Method m : METHODS) {
        SCOPED_TRACE(tau2_method_code(m));
        const Tau2Estimate e = estimate_tau2(m, same, v, x);
        EXPECT_TRUE(e.converged);
        EXPECT_EQ(e.tau2, 0.0);
    }
    const Tau2Interval none = tau2_q_profile(same, v, x, 0.05);
    EXPECT_TRUE(none.converged);
    EXPECT_EQ(none.lower, 0.0);
    EXPECT_EQ(none.upper, 0.0);
    const HeterogeneityFromTau2 h = heterogeneity_from_tau2(0.0, none, typical_within_variance(v, x));
    EXPECT_EQ(h.i2, 0.0);
    EXPECT_EQ(h.h2_upper, 1.0);

    // hand-derived: y -.1 0 .1, v .04: Q(0) = 25 * .02 = .5, below df 2 and the .975 quantile
    // 7.38 but above the .025 quantile .0506, so every estimator but SJ (never 0 for unequal
    // effects) is 0 and the interval is [0, .02 / (-2 log .975) - .04].
    const Eigen::VectorXd close = (Eigen::VectorXd(3) << -0.1, 0.0, 0.1).finished();
    const Eigen::VectorXd v2 = Eigen::VectorXd::Constant(3, 0.04);
    for (const Tau2Method m : METHODS) {
        if (m == Tau2Method::SJ) continue;
        SCOPED_TRACE(tau2_method_code(m));
        const Tau2Estimate e = estimate_tau2(m, close, v2, x);
        EXPECT_TRUE(e.converged);
        EXPECT_EQ(e.tau2, 0.0);
    }
    const Tau2Interval upper_only = tau2_q_profile(close, v2, x, 0.05);
    EXPECT_TRUE(upper_only.converged);
    EXPECT_EQ(upper_only.lower, 0.0);
    EXPECT_CLOSE(upper_only.upper, 0.02 / (-2.0 * std::log(0.975)) - 0.04, 1e-9);
}

TEST_F(Tau2Reference, IterationsRunningOutAreReportedNotReturnedAsAnEstimate) {
    // REML on the BCG trials starts from HE (0.329) and needs several steps to reach 0.313.
    const Design& bcg = (*designs_)[0];
    Tau2Control one_step;
    one_step.max_iterations = 1;
    for (const Tau2Method m : {Tau2Method::REML, Tau2Method::ML}) {
        const Tau2Estimate e = estimate_tau2(m, bcg.y, bcg.v, bcg.x, one_step);
        EXPECT_FALSE(e.converged) << tau2_method_code(m);
        EXPECT_EQ(e.iterations, 1);
    }
    const Tau2Estimate full = estimate_tau2(Tau2Method::REML, bcg.y, bcg.v, bcg.x);
    EXPECT_TRUE(full.converged);
    EXPECT_GT(full.iterations, 1);
}

// Made-up studies on which plain Fisher scoring crawls: for ML on the first the expected
// information overstates the curvature and the steps shrink by about 10% a time; for REML on the
// second it understates it and the steps overshoot back and forth. metafor's rma() (threshold
// 1e-10, 100 iterations) stops without converging on both. Expected values: R's optimize() of
// metafor's logLik(rma(y, v, mods = x, tau2 = t, method = ...)) over t in [0, 5], tol 1e-13.
TEST(Tau2Estimators, LikelihoodEstimatesConvergeWhereScoringCrawls) {
    struct Case {
        const char* name;
        Tau2Method method;
        std::vector<double> y, v, x;
        double expected;
    };
    const Case cases[] = {
        {"ml_monotone",
         Tau2Method::ML,
         {0.497, 0.229, 0.464, 0.303, -1.109, 1.212, -0.389, -0.007},
         {0.439, 0.234, 0.356, 0.427, 0.276, 0.376, 0.307, 0.084},
         {},
         0.00547224221571},
        {"reml_oscillating",
         Tau2Method::REML,
         {0.355, 0.101, 1.201, 0.805, 0.624, 0.799, 0.669, 0.884, 0.688},
         {0.366, 0.081, 0.352, 0.273, 0.076, 0.259, 0.41, 0.434, 0.2},
         {34.2, 31.1, 48.1, 55.9, 7.4, 45.9, 18.9, 95.2, 65.9},
         0.0132259771941},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto n = static_cast<Eigen::Index>(c.y.size());
        const Eigen::MatrixXd x =
            c.x.empty() ? with_intercept({}, n) : with_intercept({Eigen::Map<const Eigen::VectorXd>(c.x.data(), n)}, n);
        const Tau2Estimate e = estimate_tau2(c.method, Eigen::Map<const Eigen::VectorXd>(c.y.data(), n),
                                             Eigen::Map<const Eigen::VectorXd>(c.v.data(), n), x);
        EXPECT_TRUE(e.converged);
        EXPECT_LE(e.iterations, 30);
        EXPECT_CLOSE(e.tau2, c.expected, 1e-6);
    }
}

TEST(Tau2Estimators, NonFiniteInputNeverGivesAConvergedEstimate) {
    const Eigen::VectorXd y = (Eigen::VectorXd(3) << 0.1, std::numeric_limits<double>::infinity(), 0.3).finished();
    const Eigen::VectorXd v = Eigen::VectorXd::Constant(3, 0.1);
    const Eigen::MatrixXd x = with_intercept({}, 3);
    for (const Tau2Method m : METHODS) EXPECT_FALSE(estimate_tau2(m, y, v, x).converged) << tau2_method_code(m);
    const Tau2Interval i = tau2_q_profile(y, v, x, 0.05);
    EXPECT_FALSE(i.converged);
    EXPECT_TRUE(std::isnan(i.lower) && std::isnan(i.upper));
}

TEST(Tau2Estimators, MethodCodesRoundTrip) {
    for (const Tau2Method m : METHODS) EXPECT_EQ(tau2_method_from_code(tau2_method_code(m)), m);
    EXPECT_EQ(tau2_method_code(Tau2Method::REML), "reml");
    EXPECT_EQ(tau2_method_from_code("REML"), std::nullopt);
    EXPECT_EQ(tau2_method_from_code(""), std::nullopt);
    EXPECT_EQ(tau2_method_from_code("fe"), std::nullopt);
}

}  // namespace
}  // namespace vantric
