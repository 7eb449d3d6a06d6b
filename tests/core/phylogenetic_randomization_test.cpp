// The phylogenetic analysis's two randomization tests as Monte-Carlo checks: strong structure
// gives the smallest p, data without structure give p spread evenly over data sets; the notes on
// branch lengths; the tip-name column guess; the determinant both correlation paths give.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/analysis/glm.h"
#include "core/analysis/model_data.h"
#include "core/analysis/parallel_blocks.h"
#include "core/analysis/phylogenetic.h"
#include "core/phylogeny/newick.h"
#include "core/phylogeny/study_correlation.h"

namespace vantric {
namespace {

std::unique_ptr<Node> tree_of(const std::string& newick) {
    auto tree = read_newick_tree(newick);
    EXPECT_TRUE(tree) << newick;
    return tree ? std::move(*tree) : nullptr;
}

// A balanced tree of 2^levels tips t0, t1, ...: inner branches 1, tip branches 0.1, root 0.
std::string balanced_newick(int levels) {
    int next = 0;
    const auto clade = [&](auto&& self, int depth) -> std::string {
        if (depth == 0) return "t" + std::to_string(next++) + ":0.1";
        const std::string left = self(self, depth - 1);
        const std::string right = self(self, depth - 1);
        return "(" + left + "," + right + ")" + (depth == levels ? ":0" : ":1");
    };
    return clade(clade, levels) + ";";
}

std::string star_newick(int tips) {
    std::string text = "(";
    for (int t = 0; t < tips; ++t) text += (t ? ",t" : "t") + std::to_string(t) + ":1";
    return text + "):0;";
}

struct Studies {
    std::vector<double> e, v, x;
};

// Columns e, v, species (t0, t1, ... in order), x.
std::unique_ptr<VantricData> table_of(const Studies& s) {
    auto data = std::make_unique<VantricData>();
    for (const char* c : {"e", "v", "species", "x"}) data->add_col(c);
    for (std::size_t i = 0; i < s.e.size(); ++i) {
        const int r = data->add_row("s" + std::to_string(i))->position();
        data->add_value(r, 0, s.e[i]);
        data->add_value(r, 1, s.v[i]);
        data->add_value(r, 2, std::string("t") + std::to_string(i));
        data->add_value(r, 3, s.x[i]);
    }
    return data;
}

MetaAnalysisOptions options_of(const VantricData& data, bool predictor, std::optional<int> model,
                               std::optional<int> phylogeny, bool random_effects = false) {
    MetaAnalysisOptions o;
    o.structure = PHYLOGENETIC_MA;
    o.effect_data = data.col(0);
    o.effect_vars = data.col(1);
    o.tip_names = data.col(2);
    if (predictor) o.continuous_vars.push_back(data.col(3));
    o.randomize_model = model;
    o.randomize_phylogeny = phylogeny;
    o.random_effects = random_effects;
    return o;
}

// Brownian motion down the balanced tree: every tip inherits its clades' shifts, so close
// relatives have close effects.
Studies brownian_studies(int levels, std::mt19937_64& gen) {
    std::normal_distribution<double> step(0.0, 1.0);
    std::vector<double> values{0.0};
    for (int depth = 0; depth < levels; ++depth) {
        std::vector<double> next;
        for (const double value : values) {
            next.push_back(value + step(gen));
            next.push_back(value + step(gen));
        }
        values = std::move(next);
    }
    Studies s;
    for (const double value : values) {
        s.e.push_back(value + 0.1 * step(gen));
        s.v.push_back(0.02);
        s.x.push_back(step(gen));
    }
    return s;
}

// Effects that know nothing of the tree or of x.
Studies independent_studies(int n, std::mt19937_64& gen) {
    std::normal_distribution<double> draw(0.0, 1.0);
    Studies s;
    for (int i = 0; i < n; ++i) {
        s.e.push_back(draw(gen));
        s.v.push_back(1.0);
        s.x.push_back(draw(gen));
    }
    return s;
}

double phylogeny_p(const PhylogeneticMetaAnalysisResult& r) {
    EXPECT_TRUE(r.phylogeny_het && r.phylogeny_het->p_rand);
    return r.phylogeny_het && r.phylogeny_het->p_rand ? r.phylogeny_het->p_rand->p() : NAN;
}

double model_p(const PhylogeneticMetaAnalysisResult& r) {
    EXPECT_TRUE(r.values.model_het_values && r.values.model_het_values->p_rand);
    return r.values.model_het_values && r.values.model_het_values->p_rand ? r.values.model_het_values->p_rand->p()
                                                                          : NAN;
}

TEST(PhylogeneticRandomization, strong_structure_gives_the_smallest_p) {
    constexpr int R = 199;
    auto tree = tree_of(balanced_newick(4));
    std::mt19937_64 gen(11);
    // Phylogenetic structure: 16 species whose effects follow the tree closely.
    const Studies structured = brownian_studies(4, gen);
    for (const bool random : {false, true}) {
        SCOPED_TRACE(random ? "random effects" : "fixed effects");
        auto data = table_of(structured);
        AnalysisRun run;
        run.seed = 5;
        const auto r =
            phylogenetic_meta_analysis(*data, options_of(*data, false, std::nullopt, R, random), tree.get(), run);
        EXPECT_DOUBLE_EQ(phylogeny_p(r), 1.0 / (R + 1));

        // Model structure: e = 2x plus little noise, on a star tree (independent studies).
        Studies sloped = independent_studies(16, gen);
        for (std::size_t i = 0; i < sloped.e.size(); ++i) sloped.e[i] = 2.0 * sloped.x[i] + 0.1 * sloped.e[i];
        for (double& v : sloped.v) v = 0.01;
        auto star = tree_of(star_newick(16));
        auto sloped_data = table_of(sloped);
        const auto m = phylogenetic_meta_analysis(*sloped_data, options_of(*sloped_data, true, R, std::nullopt, random),
                                                  star.get(), run);
        EXPECT_DOUBLE_EQ(model_p(m), 1.0 / (R + 1));
        // On a star tree every arrangement of the species is the same tree: all of them tie.
        const auto tied = phylogenetic_meta_analysis(
            *sloped_data, options_of(*sloped_data, true, std::nullopt, R, random), star.get(), run);
        EXPECT_DOUBLE_EQ(phylogeny_p(tied), 1.0);
    }
}

// Under no structure p is uniform over data sets: about a tenth fall at or below 0.1 and the
// mean is about 1/2 (200 data sets: 20 +- 4.2 and 0.5 +- 0.02; the bounds are 3 standard errors).
TEST(PhylogeneticRandomization, without_structure_p_is_spread_evenly_over_data_sets) {
    constexpr int R = 99;
    constexpr int DATA_SETS = 200;
    auto tree = tree_of(balanced_newick(4));
    auto star = tree_of(star_newick(16));
    std::mt19937_64 gen(2024);
    std::vector<double> phylo, model;
    for (int k = 0; k < DATA_SETS; ++k) {
        auto data = table_of(independent_studies(16, gen));
        AnalysisRun run;
        run.seed = static_cast<std::uint64_t>(k);
        phylo.push_back(
            phylogeny_p(phylogenetic_meta_analysis(*data, options_of(*data, false, std::nullopt, R), tree.get(), run)));
        model.push_back(
            model_p(phylogenetic_meta_analysis(*data, options_of(*data, true, R, std::nullopt), star.get(), run)));
    }
    for (const auto& [name, ps] : {std::pair{"phylogeny", phylo}, std::pair{"model", model}}) {
        SCOPED_TRACE(name);
        int small = 0;
        double sum = 0.0;
        for (const double p : ps) {
            small += p <= 0.1 ? 1 : 0;
            sum += p;
        }
        EXPECT_GE(small, 8);
        EXPECT_LE(small, 33);
        EXPECT_NEAR(sum / DATA_SETS, 0.5 + 0.5 / (R + 1), 0.06);
    }
}

TEST(PhylogeneticRandomization, seeded_runs_repeat_on_any_number_of_threads_and_match_the_glm_on_a_star) {
    auto tree = tree_of(balanced_newick(4));
    std::mt19937_64 gen(3);
    Studies s = brownian_studies(4, gen);
    // Weaken the signal so that the counts are not at their floor.
    std::normal_distribution<double> noise(0.0, 2.0);
    for (double& e : s.e) e += noise(gen);
    auto data = table_of(s);
    AnalysisRun run;
    run.seed = 42;
    const MetaAnalysisOptions o = options_of(*data, true, 999, 999, true);
    std::vector<std::pair<double, double>> seen;
    // One thread, four, and four of which the second cannot start.
    for (const auto& [threads, failing] : {std::pair{1, 0}, std::pair{4, 0}, std::pair{4, 2}}) {
        resampling_thread_limit() = threads;
        resampling_failing_thread_start() = failing;
        const auto r = phylogenetic_meta_analysis(*data, o, tree.get(), run);
        seen.emplace_back(model_p(r), phylogeny_p(r));
    }
    resampling_thread_limit() = 0;
    resampling_failing_thread_start() = 0;
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], seen[2]);
    EXPECT_GT(seen[0].second, 1.0 / 1000);
    EXPECT_LT(seen[0].second, 1.0);

    // A star tree makes the fit the GLM's weighted least squares: the same seed draws the same
    // permutations, so the model test's p is the GLM's.
    auto star = tree_of(star_newick(16));
    MetaAnalysisOptions glm = o;
    glm.structure = COMPLEX_MA;
    glm.randomize_phylogeny.reset();
    glm.random_effects = false;
    MetaAnalysisOptions fixed = options_of(*data, true, 999, std::nullopt);
    const auto phylo = phylogenetic_meta_analysis(*data, fixed, star.get(), run);
    const auto complex = complex_meta_analysis(*data, glm, run);
    ASSERT_TRUE(complex.values.model_het_values->p_rand);
    EXPECT_EQ(model_p(phylo), complex.values.model_het_values->p_rand->p());
    EXPECT_NEAR(phylo.values.model_het_values->q, complex.values.model_het_values->q, 1e-9);
}

TEST(PhylogeneticRandomization, the_report_notes_lengths_the_file_did_not_give) {
    struct Case {
        const char* newick;
        std::vector<std::string> species;
        bool root_note, no_lengths_note;
    };
    const std::vector<Case> cases{
        // R is the root, which has no length: D = 1 + 2 depends on the unit of the others.
        {"((t0:1,t1:1):1,t2:2);", {"t0", "t1", "t2"}, true, false},
        {"((t0:1,t1:1):1,t2:2):0.5;", {"t0", "t1", "t2"}, false, false},
        // R is the inner node above t0 and t1: the root's length plays no part.
        {"((t0:1,t1:1):1,t2:2);", {"t0", "t1", "t0"}, false, false},
        {"((t0,t1),t2);", {"t0", "t1", "t2"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newick);
        auto tree = tree_of(c.newick);
        auto data = std::make_unique<VantricData>();
        for (const char* col : {"e", "v", "species"}) data->add_col(col);
        for (std::size_t i = 0; i < c.species.size(); ++i) {
            const int r = data->add_row("s" + std::to_string(i))->position();
            data->add_value(r, 0, 0.1 * static_cast<double>(i));
            data->add_value(r, 1, 0.05);
            data->add_value(r, 2, c.species[i]);
        }
        MetaAnalysisOptions o;
        o.effect_data = data->col(0);
        o.effect_vars = data->col(1);
        o.tip_names = data->col(2);
        const auto r = phylogenetic_meta_analysis(*data, o, tree.get());
        EXPECT_EQ(r.has(AnalysisMessage::tree_root_length_assumed), c.root_note);
        EXPECT_EQ(r.has(AnalysisMessage::tree_without_lengths), c.no_lengths_note);
    }
}

TEST(PhylogeneticRandomization, tip_name_column_is_the_one_naming_the_most_tips) {
    auto tree = tree_of("((A:1,B:1):1,(C:1,12:1):1);");
    auto data = std::make_unique<VantricData>();
    for (const char* col : {"effect", "genus", "species", "code"}) data->add_col(col);
    const std::vector<std::vector<CellContent>> rows{
        {0.1, std::string("A"), std::string("A"), 12LL},
        {0.2, std::string("A"), std::string("B"), 12.0},
        {0.3, std::string("A"), std::string("C"), std::string("x")},
        {0.4, std::string("B"), std::string("Z"), std::string("y")},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = data->add_row("r" + std::to_string(i))->position();
        for (int c = 0; c < 4; ++c) data->add_value(r, c, rows[i][static_cast<std::size_t>(c)]);
    }
    // genus names 2 tips (A, B) in four rows, species 3 (A, B, C), code 1 (the whole number 12).
    EXPECT_EQ(column_matching_most_tips(*data, *tree), 2);
    auto none = tree_of("(P,Q);");
    EXPECT_EQ(column_matching_most_tips(*data, *none), -1);
}

TEST(PhylogeneticRandomization, both_correlation_paths_give_the_same_log_determinant) {
    auto tree = tree_of(balanced_newick(5));
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back("t" + std::to_string((i * 7) % 32));  // some species twice
    const FactorisedCorrelation dense = factorise_study_correlation(names, *tree, CorrelationMethod::dense);
    const FactorisedCorrelation along = factorise_study_correlation(names, *tree, CorrelationMethod::tree);
    ASSERT_TRUE(dense.correlation && along.correlation);
    EXPECT_NEAR(dense.correlation->log_determinant(), along.correlation->log_determinant(), 1e-9);
    EXPECT_EQ(dense.reference, along.reference);
    EXPECT_EQ(dense.reference, tree.get());
}

}  // namespace
}  // namespace vantric
