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
#include "core/analysis/parallel_blocks.h"

namespace vantric {
namespace {

namespace fs = std::filesystem;
// The build has to define this macro as the test data folder; without it the file does not
// compile.
const fs::path DATA = VANTRIC_TEST_DATA_DIR;

using Reference = std::map<std::tuple<std::string, std::string, int>, double>;

// Skips the header row, then keys each value by model, quantity and index; scalars such as the
// log-likelihood are looked up at index 0. If the file cannot be opened the map stays empty, and
// the tests then stop at the throwing `at` lookup instead of passing unnoticed.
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

// Builds one 12-row data set for each model name: four studies of three rows, always with the
// study term first, so index 0 means study in the results. The second term is the phylogeny for
// phylo_REML and one effect per row otherwise. The names must match those in the reference CSV,
// because the test uses the same string for both.
MixedModelInput small_input(const std::string& model) {
    const std::vector<double> y{0.12, 0.05, 0.28, 0.64, 0.91, 0.58, 0.20, 0.45, 0.30, 0.90, 0.49, 1.12};
    const std::vector<double> v{0.020, 0.035, 0.050, 0.015, 0.040, 0.060, 0.025, 0.030, 0.045, 0.020, 0.055, 0.070};
    const std::vector<double> x{1.0, 2.5, 0.5, 3.0, 1.5, 2.0, 4.0, 0.0, 3.5, 1.0, 2.0, 3.0};
    const std::vector<int> study{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
    const std::vector<int> species{0, 1, 0, 2, 3, 2, 4, 1, 4, 3, 0, 4};
    const int k = 12;
    MixedModelInput input;
    input.y = Eigen::Map<const Eigen::VectorXd>(y.data(), k);
    input.sampling.v = Eigen::Map<const Eigen::VectorXd>(v.data(), k);
    // rho_REML is fitted with the intercept alone; the other models add x as a second column, so
    // the number of coefficients the test loops over differs between models.
    const bool moderated = model != "rho_REML";
    input.x = Eigen::MatrixXd::Ones(k, moderated ? 2 : 1);
    if (moderated) input.x.col(1) = Eigen::Map<const Eigen::VectorXd>(x.data(), k);
    input.method = model == "nested_ML" ? MixedMethod::ml : MixedMethod::reml;
    input.terms.push_back({MixedTerm::Kind::independent, study, 4, nullptr, {}});
    if (model == "phylo_REML") {
        // The last list maps level numbers to tree nodes: 0 is a (node 2), 1 is b (3), 2 is c (6),
        // 3 is d (8), 4 is e (9). Tip f, node 4, has no level. The term stores only the tree's
        // address, which stays valid because SMALL_TREE lives as long as the program.
        input.terms.push_back({MixedTerm::Kind::phylogenetic, species, 5, &SMALL_TREE, {2, 3, 6, 8, 9}});
    } else {
        std::vector<int> rows(k);
        for (int i = 0; i < k; ++i) rows[i] = i;
        input.terms.push_back({MixedTerm::Kind::observation, rows, k, nullptr, {}});
    }
    if (model == "rho_REML") {
        // The study numbers serve twice here: as levels of the study term and as the clusters
        // within which sampling errors correlate.
        input.sampling.cluster = study;
        input.sampling.rho = 0.5;
    }
    return input;
}

// Relative agreement, or absolute near 0 (the reference leaves a boundary component at ~1e-10).
void expect_close(double actual, double expected, double rel, const std::string& what) {
    // The floor of 1e-3 makes the check absolute for small values: with rel = 1e-6 the tolerance
    // never falls below 1e-9, so an estimate of exactly 0 still matches a reference of 1e-10.
    EXPECT_NEAR(actual, expected, rel * std::max(std::abs(expected), 1e-3)) << what;
}

class SmallReference : public ::testing::TestWithParam<std::tuple<std::string, MixedSolver>> {};

TEST_P(SmallReference, AgreesWithRmaMv) {
    // Read once, on first use, and shared by all the parameter combinations.
    static const Reference ref = read_reference();
    const auto& [model, solver] = GetParam();
    const MixedModelInput input = small_input(model);
    MixedModelOptions options;
    options.solver = solver;
    const MixedModelFit fit = fit_mixed_model(input, options);
    ASSERT_EQ(fit.status, ModelFailure::none);
    EXPECT_TRUE(fit.converged);
    auto r = [&](const std::string& q, int i) { return ref.at({model, q, i}); };
    const double tol = 1e-6;
    for (int j = 0; j < 2; ++j) {
        expect_close(fit.sigma2[j], r("sigma2", j), tol, "sigma2 " + std::to_string(j));
        // The reference optimiser stops just above 0 at a boundary, so a value below 1e-8 counts
        // as zero there, while the fit must flag the boundary itself.
        EXPECT_EQ(fit.on_boundary[j], r("sigma2", j) < 1e-8) << j;
        // Both limits are optional; the assertion has to come before they are dereferenced below.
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
    // Q_E weighs the residuals by the sampling covariance alone, not by the estimated components,
    // so it carries no optimiser error and can be held to a much tighter tolerance.
    expect_close(fit.qe, r("qe", 0), 1e-10, "qe");
    // Rows minus coefficients: 12 - 2 = 10 for the moderated models and 12 - 1 = 11 for rho_REML.
    EXPECT_EQ(fit.qe_df, 12 - static_cast<int>(input.x.cols()));
    ASSERT_EQ(fit.blups.size(), 2u);
    for (int l = 0; l < 4; ++l) {
        expect_close(fit.blups[0].value[l], r("blup1", l), tol, "blup");
        expect_close(fit.blups[0].se[l], r("blup1_se", l), tol, "blup se");
    }
    // The test of the study component is compared only for models whose reference rows include it;
    // the others skip this step.
    if (ref.count({model, "lrt_study", 0})) {
        ASSERT_EQ(fit.likelihood_ratio.size(), 2u);
        expect_close(fit.likelihood_ratio[0].statistic, r("lrt_study", 0), tol, "lrt");
    }
}

// Four models times two solvers give eight tests, so each solver is checked against the reference
// separately and not just against the other one.
INSTANTIATE_TEST_SUITE_P(Models, SmallReference,
                         ::testing::Combine(::testing::Values("nested_REML", "nested_ML", "phylo_REML", "rho_REML"),
                                            ::testing::Values(MixedSolver::dense, MixedSolver::sparse)));

// A random design: `studies` studies with effects nested in them, `species` species crossed with
// the studies (repeated), a random tree with polytomies, zero-length branches and tips no row uses.
struct Design {
    std::string name;
    // Neither studies nor species should exceed k: random_model hands the first rows one level
    // each, which is how every level gets at least one row.
    int k, studies, species;
    // The study term is always present; each flag that is set appends one more term, in this
    // order, and that fixes the term indices seen in the results.
    bool nested, crossed, phylogeny, observation;
    double rho;
    MixedMethod method;
    bool null_study = false;  // no study variance in the data: that component goes to 0
};

// The phylogenetic term in input points at the tree beside it. Copying or moving this struct would
// leave that pointer on the old tree, so it is built on the heap and passed around by unique_ptr.
struct RandomModel {
    MixedTree tree;
    MixedModelInput input;
};

// Everything comes from one generator, so the order of the draws is part of the design: adding,
// removing or reordering a draw changes all the data after it for the same seed.
std::unique_ptr<RandomModel> random_model(const Design& d, unsigned seed) {
    auto out = std::make_unique<RandomModel>();
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> normal(0.0, 1.0);
    // Tree: each new node hangs below a random earlier internal node, giving polytomies; one in
    // five branches has length 0; tips are the nodes left childless.
    MixedTree& tree = out->tree;
    tree.parent = {-1};
    tree.length = {0.0};
    std::vector<int> internal{0};
    std::vector<int> children(1, 0);
    while (true) {
        int tips = 0;
        for (std::size_t n = 0; n < tree.parent.size(); ++n) tips += children[n] == 0 ? 1 : 0;
        // Childless nodes count as tips. Three more than the species asked for leave room for tips
        // dropped below for having no depth, and for tips that no row uses.
        if (tips >= d.species + 3 && tree.parent.size() > 4) break;
        const int parent = internal[gen() % internal.size()];
        tree.parent.push_back(parent);
        tree.length.push_back(unit(gen) < 0.2 ? 0.0 : 0.1 + unit(gen));
        children.push_back(0);
        ++children[parent];
        // About four in ten new nodes may take children later. One that never gets any stays
        // childless and so ends up as a tip.
        if (unit(gen) < 0.4) internal.push_back(static_cast<int>(tree.parent.size()) - 1);
    }
    std::vector<int> tips;
    for (std::size_t n = 1; n < tree.parent.size(); ++n) {
        if (children[n] == 0) tips.push_back(static_cast<int>(n));
    }
    // Levels are tips with a positive root-to-tip length.
    std::vector<int> level_node;
    for (int t : tips) {
        double depth = 0.0;
        // Walks up to the root, whose parent is -1, adding branch lengths. A chain of zero-length
        // branches gives depth 0, which the solver rejects as a level (see MalformedInputFails).
        for (int at = t; tree.parent[at] >= 0; at = tree.parent[at]) depth += tree.length[at];
        if (depth > 0.0 && static_cast<int>(level_node.size()) < d.species) level_node.push_back(t);
    }
    // Too few tips may have positive depth, so the count actually found is used from here on, not
    // d.species.
    const int species = static_cast<int>(level_node.size());
    MixedModelInput& input = out->input;
    input.method = d.method;
    input.y.resize(d.k);
    input.sampling.v.resize(d.k);
    input.x = Eigen::MatrixXd::Ones(d.k, 2);
    std::vector<int> study(d.k), sp(d.k), effect(d.k), rows(d.k);
    Eigen::VectorXd study_effect(d.studies), species_effect(species);
    // The normal draw is skipped when null_study is set, so such a design also gets different
    // random numbers afterwards than an otherwise equal one.
    for (auto& e : study_effect) e = d.null_study ? 0.0 : 0.4 * normal(gen);
    for (auto& e : species_effect) e = 0.3 * normal(gen);
    for (int i = 0; i < d.k; ++i) {
        // The first rows take one study each so that none is empty; the remaining rows pick at
        // random. Species are assigned the same way.
        study[i] = i < d.studies ? i : static_cast<int>(gen() % d.studies);
        sp[i] = i < species ? i : static_cast<int>(gen() % species);
        effect[i] = i;
        rows[i] = i;
        input.x(i, 1) = unit(gen);
        input.sampling.v[i] = 0.01 + 0.1 * unit(gen);
        // The extra 0.02 in the noise is variance between rows beyond the sampling variance, which
        // the observation term can pick up. Species effects are drawn independently, not along the
        // tree; that is enough here, since the test compares two solvers and not estimates with
        // true values.
        input.y[i] = 0.2 + 0.3 * input.x(i, 1) + study_effect[study[i]] + species_effect[sp[i]] +
                     std::sqrt(input.sampling.v[i] + 0.02) * normal(gen);
    }
    input.terms.push_back({MixedTerm::Kind::independent, study, d.studies, nullptr, {}});
    if (d.nested) {
        // Two effects per level: pairs of rows within a study.
        std::vector<int> level(d.k);
        std::map<std::pair<int, int>, int> ids;
        std::map<int, int> seen;
        for (int i = 0; i < d.k; ++i) {
            // Counting a study's rows and halving pairs them up: five rows give 0, 0, 1, 1, 2, so
            // an odd row out has a level to itself.
            const int within = seen[study[i]]++ / 2;
            // A new (study, pair) gets the next free number, as the size is taken before the
            // insertion; a known pair keeps the number it has.
            level[i] = ids.emplace(std::make_pair(study[i], within), static_cast<int>(ids.size())).first->second;
        }
        input.terms.push_back({MixedTerm::Kind::independent, level, static_cast<int>(ids.size()), nullptr, {}});
    }
    if (d.crossed) input.terms.push_back({MixedTerm::Kind::independent, sp, species, nullptr, {}});
    if (d.phylogeny) input.terms.push_back({MixedTerm::Kind::phylogenetic, sp, species, &out->tree, level_node});
    if (d.observation) input.terms.push_back({MixedTerm::Kind::observation, rows, d.k, nullptr, {}});
    if (d.rho != 0.0) {
        input.sampling.cluster = study;
        input.sampling.rho = d.rho;
    }
    return out;
}

void expect_relative(double a, double b, double rel, const std::string& what) {
    // Symmetric in a and b, as neither solver is the reference. Below 1e-6 the scale stays fixed,
    // so at rel = 1e-8 two tiny values may differ by only 1e-14.
    EXPECT_NEAR(a, b, rel * std::max({std::abs(a), std::abs(b), 1e-6})) << what;
}

class DenseSparse : public ::testing::TestWithParam<Design> {};

TEST_P(DenseSparse, SolversAgree) {
    const Design& d = GetParam();
    for (unsigned seed : {1u, 2u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const auto model = random_model(d, seed);
        const MixedModelInput& input = model->input;
        const int m = static_cast<int>(input.terms.size());
        // The likelihood at fixed components, one of them 0.
        for (int zero = -1; zero < m; ++zero) {
            // The first pass, zero = -1, keeps all components positive; with three terms they are
            // 0.05, 0.175 and 0.3. Each later pass sets one to 0, where that term's covariance
            // cannot be inverted.
            Eigen::VectorXd s = Eigen::VectorXd::LinSpaced(m, 0.05, 0.3);
            if (zero >= 0) s[zero] = 0.0;
            expect_relative(mixed_model_loglik(input, s, MixedSolver::sparse),
                            mixed_model_loglik(input, s, MixedSolver::dense), 1e-10, "loglik");
        }
        MixedModelOptions options;
        options.solver = MixedSolver::dense;
        const MixedModelFit dense = fit_mixed_model(input, options);
        options.solver = MixedSolver::sparse;
        const MixedModelFit sparse = fit_mixed_model(input, options);
        ASSERT_EQ(dense.status, ModelFailure::none);
        ASSERT_EQ(sparse.status, ModelFailure::none);
        EXPECT_TRUE(dense.converged && sparse.converged);
        if (d.null_study) {
            // Makes sure the design really reaches the boundary; otherwise the case could pass
            // without exercising it.
            EXPECT_TRUE(dense.on_boundary[0]);
        }
        const double tol = 1e-8;
        expect_relative(sparse.loglik, dense.loglik, tol, "fit loglik");
        for (int j = 0; j < m; ++j) {
            const std::string term = "term " + std::to_string(j);
            EXPECT_EQ(sparse.on_boundary[j], dense.on_boundary[j]) << term;
            expect_relative(sparse.sigma2[j], dense.sigma2[j], tol, "sigma2 " + term);
            // A lower limit may be missing, but then for both solvers alike; the upper limit must
            // exist.
            ASSERT_EQ(sparse.sigma2_lower[j].has_value(), dense.sigma2_lower[j].has_value()) << term;
            ASSERT_TRUE(dense.sigma2_upper[j].has_value()) << term;
            ASSERT_EQ(sparse.sigma2_upper[j].has_value(), dense.sigma2_upper[j].has_value()) << term;
            if (dense.sigma2_lower[j])
                expect_relative(*sparse.sigma2_lower[j], *dense.sigma2_lower[j], tol, "lower " + term);
            if (dense.sigma2_upper[j])
                expect_relative(*sparse.sigma2_upper[j], *dense.sigma2_upper[j], tol, "upper " + term);
            // Adding 1 makes the comparison absolute near 0: for a component on the boundary, 0
            // against 1e-12 would miss the 1e-14 floor but passes within about 1e-8.
            expect_relative(sparse.likelihood_ratio[j].statistic + 1.0, dense.likelihood_ratio[j].statistic + 1.0, tol,
                            "lrt " + term);
            ASSERT_EQ(sparse.blups[j].value.size(), dense.blups[j].value.size());
            for (int l = 0; l < dense.blups[j].value.size(); ++l) {
                expect_relative(sparse.blups[j].value[l], dense.blups[j].value[l], 1e-7, "blup " + term);
                expect_relative(sparse.blups[j].se[l], dense.blups[j].se[l], 1e-7, "blup se " + term);
            }
        }
        for (int i = 0; i < 2; ++i) {
            expect_relative(sparse.beta[i], dense.beta[i], tol, "beta");
            for (int c = 0; c < 2; ++c) expect_relative(sparse.beta_cov(i, c), dense.beta_cov(i, c), tol, "beta_cov");
        }
        EXPECT_NEAR(sparse.qe, dense.qe, 1e-10 * dense.qe);
    }
}

// Fields are matched by position, and swapping two of the four flags would still compile while
// changing the model. The names become test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Designs, DenseSparse,
    ::testing::Values(
        // name, k, studies, species, nested, crossed, phylogeny, observation, rho, method
        Design{"nested_reml", 60, 15, 8, true, false, false, true, 0.0, MixedMethod::reml},
        Design{"nested_ml", 60, 15, 8, true, false, false, true, 0.0, MixedMethod::ml},
        Design{"crossed", 70, 12, 10, false, true, false, true, 0.0, MixedMethod::reml},
        Design{"phylogeny", 80, 20, 15, false, true, true, true, 0.0, MixedMethod::reml},
        Design{"phylogeny_ml", 80, 20, 15, false, true, true, true, 0.0, MixedMethod::ml},
        Design{"phylogeny_only", 50, 10, 25, false, false, true, false, 0.0, MixedMethod::reml},
        Design{"clusters_rho", 60, 15, 8, false, false, false, true, 0.6, MixedMethod::reml},
        Design{"clusters_rho_phylogeny", 70, 14, 12, false, true, true, true, 0.4, MixedMethod::ml},
        Design{"study_on_boundary", 60, 15, 8, false, true, false, true, 0.0, MixedMethod::reml, true}),
    [](const auto& info) { return info.param.name; });

// A sink that asks to stop at once: the fit ends after its first step and says so.
class StopAtOnce final : public ProgressSink {
public:
    void start(const std::string&, const std::string&, int) override {}
    void advance(int) override {}
    void finish() override {}
    bool stop_requested() const override { return true; }
};

// A stopped fit carries no likelihood-ratio entries, so code that indexes them by term has to look
// at `stopped` first.
TEST(MixedModel, StopsWhenTheSinkAsks) {
    StopAtOnce sink;
    MixedModelOptions options;
    options.progress = &sink;
    const MixedModelFit fit = fit_mixed_model(small_input("phylo_REML"), options);
    EXPECT_TRUE(fit.stopped);
    EXPECT_FALSE(fit.converged);
    EXPECT_TRUE(fit.likelihood_ratio.empty());
}

// The refits (a likelihood-ratio test and a profile interval per term) run as parallel tasks:
// the numbers must not depend on how many threads ran them, nor on a thread that could not start.
TEST(MixedModel, RefitsAreTheSameOnAnyNumberOfThreads) {
    const auto model = random_model(Design{"threads", 400, 60, 40, false, true, true, true, 0.0, MixedMethod::reml}, 7);
    const auto fit_with = [&](int threads, int failing_start) {
        // Both settings outlive the call, so they are put back to 0 after the fit; otherwise later
        // fits in the same process would inherit them.
        resampling_thread_limit() = threads;
        resampling_failing_thread_start() = failing_start;
        MixedModelFit fit = fit_mixed_model(model->input);
        resampling_thread_limit() = 0;
        resampling_failing_thread_start() = 0;
        return fit;
    };
    const MixedModelFit one = fit_with(1, 0);
    ASSERT_EQ(one.status, ModelFailure::none);
    ASSERT_EQ(one.likelihood_ratio.size(), model->input.terms.size());
    // Each pair is the thread limit and which thread start fails, 0 meaning none: {4, 3} fails the
    // third start and {4, 1} the first.
    for (const auto& [threads, failing] : std::vector<std::pair<int, int>>{{4, 0}, {8, 0}, {4, 3}, {4, 1}}) {
        const MixedModelFit many = fit_with(threads, failing);
        for (std::size_t j = 0; j < model->input.terms.size(); ++j) {
            const std::string what = std::to_string(threads) + " threads, start " + std::to_string(failing) +
                                     " fails, term " + std::to_string(j);
            // Exact equality on purpose: a tolerance would hide results that depend on how the
            // work was shared out. Two missing limits also compare equal.
            EXPECT_EQ(many.sigma2_lower[j], one.sigma2_lower[j]) << what;
            EXPECT_EQ(many.sigma2_upper[j], one.sigma2_upper[j]) << what;
            EXPECT_EQ(many.likelihood_ratio[j].statistic, one.likelihood_ratio[j].statistic) << what;
        }
    }
}

TEST(MixedModel, MalformedInputFails) {
    MixedModelInput input = small_input("phylo_REML");
    // Level e is node 9, below 7 and 5. Clearing these branches takes its root-to-tip length from
    // 0 + 0.7 + 1 = 1.7 to 0, while d keeps 1 and c keeps 1.5, so e alone makes the tree invalid.
    MixedTree root_tip = SMALL_TREE;
    root_tip.length[9] = 0.0;
    root_tip.length[7] = 0.0;
    root_tip.length[5] = 0.0;  // e now sits at the root's depth
    input.terms[1].tree = &root_tip;
    EXPECT_EQ(fit_mixed_model(input).status, ModelFailure::unknown);
    input = small_input("nested_REML");
    // The study term has 4 levels, numbered 0 to 3, so 4 is the smallest value out of range.
    input.terms[0].level[3] = 4;  // past the term's levels
    EXPECT_EQ(fit_mixed_model(input).status, ModelFailure::unknown);
}

TEST(MixedModel, RankDeficientDesignIsSingular) {
    MixedModelInput input = small_input("nested_REML");
    // The resize keeps the first two columns but leaves the third uninitialised until the next
    // line fills it.
    input.x.conservativeResize(Eigen::NoChange, 3);
    // The new column is an exact combination of the others: x = 1 gives 1 and x = 2.5 gives 4. The
    // x values are multiples of 0.5, so no rounding blurs the dependence, and both solvers must
    // report it.
    input.x.col(2) = 2.0 * input.x.col(1) - input.x.col(0);
    for (MixedSolver solver : {MixedSolver::dense, MixedSolver::sparse}) {
        MixedModelOptions options;
        options.solver = solver;
        EXPECT_EQ(fit_mixed_model(input, options).status, ModelFailure::singular);
    }
}

}  // namespace
}  // namespace vantric
