// The phylogenetic correlation solved along the tree against the dense Cholesky path, its
// reference: P^-1 Z, diag(P^-1) and whole analyses on random trees (ultrametric or not,
// polytomies, repeated species, zero-length branches, the reference node inside the tree, one
// species), and the trees the tree path leaves to the dense one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/analysis/phylogenetic.h"
#include "core/data/table.h"
#include "core/phylogeny/correlation.h"
#include "core/phylogeny/newick.h"
#include "core/phylogeny/study_correlation.h"

namespace vantric {
namespace {

struct Shape {
    const char* name;
    int tips;
    int studies;
    bool ultrametric = false;
    int max_children = 2;     // above 2: polytomies of up to this many children
    double zero_share = 0.0;  // share of branches of length 0
    bool one_clade = false;   // studies only below the root's first child: R inside the tree
    int species = 0;          // > 0: studies drawn from this many species only (repeats)
};

// Splits a randomly chosen tip until the tree has `tips` tips (or a few more with polytomies).
std::unique_ptr<Node> random_tree(const Shape& shape, std::mt19937_64& gen) {
    std::exponential_distribution<double> length(1.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> children(2, std::max(2, shape.max_children));
    const auto branch = [&] { return unit(gen) < shape.zero_share ? 0.0 : 0.05 + length(gen); };
    auto root = std::make_unique<Node>();
    std::vector<Node*> tips{root.get()};
    while (static_cast<int>(tips.size()) < shape.tips) {
        std::uniform_int_distribution<std::size_t> pick(0, tips.size() - 1);
        const std::size_t at = pick(gen);
        Node* parent = tips[at];
        tips.erase(tips.begin() + static_cast<std::ptrdiff_t>(at));
        for (int c = children(gen); c > 0; --c) tips.push_back(parent->add_child(std::make_unique<Node>("", branch())));
    }
    if (shape.ultrametric) {
        // Stretch every tip's branch to the deepest tip: all tips end at one depth.
        double deepest = 0.0;
        for (const Node* tip : tips) deepest = std::max(deepest, tip->distance_to_ancestor(*root));
        for (Node* tip : tips)
            tip->set_branch_length(tip->branch_length() + deepest - tip->distance_to_ancestor(*root));
    }
    int number = 0;
    for (Node* tip : tips) tip->set_name("t" + std::to_string(++number));
    return root;
}

// Tip names of the studies, in study order, drawn with repeats.
std::vector<std::string> random_studies(const Shape& shape, const Node& root, std::mt19937_64& gen) {
    std::vector<std::string> names = (shape.one_clade ? *root.descendants().front() : root).tip_names();
    std::shuffle(names.begin(), names.end(), gen);
    if (shape.species > 0) names.resize(std::min<std::size_t>(names.size(), static_cast<std::size_t>(shape.species)));
    std::uniform_int_distribution<std::size_t> pick(0, names.size() - 1);
    std::vector<std::string> studies;
    for (int i = 0; i < shape.studies; ++i) studies.push_back(names[pick(gen)]);
    return studies;
}

double relative_difference(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
    return (a - b).cwiseAbs().maxCoeff() / std::max(a.cwiseAbs().maxCoeff(), b.cwiseAbs().maxCoeff());
}

const std::vector<Shape> SHAPES{
    {"binary", 120, 200},
    {"ultrametric", 150, 240, true},
    {"polytomies", 200, 260, false, 6},
    {"ultrametric_polytomies", 90, 150, true, 5},
    {"repeated_species", 200, 320, false, 3, 0.0, false, 25},
    {"zero_length_branches", 160, 220, false, 4, 0.3},
    {"ultrametric_zero_length", 100, 180, true, 3, 0.25, false, 40},
    {"reference_inside", 180, 200, false, 3, 0.1, true},
    {"one_species", 30, 12, false, 2, 0.0, false, 1},
    {"two_tips", 2, 9},
};

TEST(StudyCorrelationTree, matches_the_dense_solve_and_inverse_diagonal) {
    std::mt19937_64 gen(20261215);
    for (const Shape& shape : SHAPES) {
        SCOPED_TRACE(shape.name);
        const std::unique_ptr<Node> root = random_tree(shape, gen);
        const std::vector<std::string> studies = random_studies(shape, *root, gen);
        const FactorisedCorrelation tree = factorise_study_correlation(studies, *root, CorrelationMethod::tree);
        const FactorisedCorrelation dense = factorise_study_correlation(studies, *root, CorrelationMethod::dense);
        ASSERT_TRUE(tree.correlation) << static_cast<int>(tree.failure);
        ASSERT_TRUE(dense.correlation) << static_cast<int>(dense.failure);
        EXPECT_EQ(tree.correlation->method(), CorrelationMethod::tree);
        std::normal_distribution<double> normal;
        Eigen::MatrixXd z(static_cast<Eigen::Index>(studies.size()), 3);
        for (Eigen::Index i = 0; i < z.size(); ++i) z(i) = normal(gen);
        EXPECT_LT(relative_difference(tree.correlation->solve(z), dense.correlation->solve(z)), 1e-10);
        EXPECT_LT(relative_difference(tree.correlation->inverse_diagonal(), dense.correlation->inverse_diagonal()),
                  1e-10);
        // And the tree's P^-1 really inverts the P that the dense path is built from.
        const Eigen::MatrixXd p = phylogenetic_correlation(studies, *root);
        const auto n = p.rows();
        EXPECT_LT((tree.correlation->solve(p) - Eigen::MatrixXd::Identity(n, n)).cwiseAbs().maxCoeff(), 1e-10);
    }
}

// Columns e, v, species, x (continuous) and g (three levels).
std::unique_ptr<VantricData> random_table(const std::vector<std::string>& species, std::mt19937_64& gen) {
    auto data = std::make_unique<VantricData>();
    for (const char* c : {"e", "v", "species", "x", "g"}) data->add_col(c);
    std::normal_distribution<double> noise(0.0, 0.4);
    std::uniform_real_distribution<double> var(0.01, 0.3), x(0.0, 10.0);
    const char* levels[] = {"a", "b", "c"};
    for (std::size_t i = 0; i < species.size(); ++i) {
        const int r = data->add_row("s" + std::to_string(i + 1))->position();
        const double xi = x(gen);
        const auto level = static_cast<int>(i % 3);
        data->add_value(r, 0, 0.3 + 0.04 * xi + 0.1 * level + noise(gen));
        data->add_value(r, 1, var(gen));
        data->add_value(r, 2, species[i]);
        data->add_value(r, 3, xi);
        data->add_value(r, 4, std::string(levels[level]));
    }
    return data;
}

void expect_close(double tree, double dense, const char* what) {
    EXPECT_LE(std::abs(tree - dense), 1e-10 * std::max(std::abs(tree), std::abs(dense)) + 1e-300)
        << what << ": tree " << tree << ", dense " << dense;
}

TEST(StudyCorrelationTree, whole_analyses_agree_with_the_dense_path) {
    std::mt19937_64 gen(7);
    for (const Shape& shape : SHAPES) {
        if (shape.studies < 12) continue;  // too few for three groups and a slope
        SCOPED_TRACE(shape.name);
        const std::unique_ptr<Node> root = random_tree(shape, gen);
        auto data = random_table(random_studies(shape, *root, gen), gen);
        for (const bool random : {false, true}) {
            MetaAnalysisOptions o;
            o.effect_data = data->col(0);
            o.effect_vars = data->col(1);
            o.tip_names = data->col(2);
            o.continuous_vars = {data->col(3)};
            o.categorical_vars = {data->col(4)};
            o.random_effects = random;
            const auto tree = phylogenetic_meta_analysis(*data, o, root.get(), {}, CorrelationMethod::tree);
            const auto dense = phylogenetic_meta_analysis(*data, o, root.get(), {}, CorrelationMethod::dense);
            ASSERT_EQ(tree.failure, ModelFailure::none);
            ASSERT_EQ(dense.failure, ModelFailure::none);
            ASSERT_EQ(tree.values.predictors.size(), 4u);
            for (std::size_t b = 0; b < 4; ++b) {
                expect_close(tree.values.predictors[b].value, dense.values.predictors[b].value, "beta");
                expect_close(tree.values.predictors[b].se, dense.values.predictors[b].se, "se");
            }
            expect_close(tree.values.model_het_values->q, dense.values.model_het_values->q, "Q_M");
            expect_close(tree.values.error_het_values->q, dense.values.error_het_values->q, "Q_E");
            expect_close(*tree.pooled_var, *dense.pooled_var, "tau2");
        }
    }
}

TEST(StudyCorrelationTree, trees_it_cannot_take_fall_back_to_the_dense_path) {
    struct Case {
        const char* name;
        std::string newick;
        std::vector<std::string> studies;
    };
    const std::vector<Case> cases{
        // "A" names the inner node before the tip of that name: a study above other studies.
        {"inner_name", "(((X:1,Y:1)A:1,Z:2):1,A:1);", {"A", "X", "Y", "Z", "X"}},
        // A negative branch below R (the reader refuses one, so its sign is set below).
        {"negative_branch", "(((X:1,Y:1):0.5,Z:2):1,W:1);", {"X", "Y", "Z", "W"}},
        // R's own branch and the tips' are 0 on the deepest path: leaves of length 0, X and Y
        // correlated 1 (a singular P either way).
        {"zero_leaf", "((X:0,Y:0):3,Z:1):0;", {"X", "Y", "Z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = read_newick_tree(c.newick);
        ASSERT_TRUE(root);
        if (std::string_view(c.name) == "negative_branch")
            (*root)->descendants()[0]->descendants()[0]->set_branch_length(-0.5);
        std::vector<std::string> studies;
        // Enough studies for the automatic choice to try the tree.
        while (studies.size() <= TREE_PATH_MIN_STUDIES)
            studies.insert(studies.end(), c.studies.begin(), c.studies.end());
        EXPECT_EQ(factorise_study_correlation(studies, **root, CorrelationMethod::tree).failure,
                  CorrelationFailure::unsupported);
        const FactorisedCorrelation automatic = factorise_study_correlation(studies, **root);
        const FactorisedCorrelation dense = factorise_study_correlation(studies, **root, CorrelationMethod::dense);
        EXPECT_EQ(automatic.failure, dense.failure);
        if (automatic.correlation) {
            EXPECT_EQ(automatic.correlation->method(), CorrelationMethod::dense);
        }
    }
    // Below the threshold the automatic choice is dense, above it the tree.
    auto root = read_newick_tree("((A:1,B:1):1,F:2);");
    ASSERT_TRUE(root);
    std::vector<std::string> few(TREE_PATH_MIN_STUDIES, "A"), many(TREE_PATH_MIN_STUDIES + 1, "A");
    few.back() = many.back() = "F";
    EXPECT_EQ(factorise_study_correlation(few, **root).correlation->method(), CorrelationMethod::dense);
    EXPECT_EQ(factorise_study_correlation(many, **root).correlation->method(), CorrelationMethod::tree);
}

}  // namespace
}  // namespace vantric
