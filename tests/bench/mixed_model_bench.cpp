// Whole fits of the multilevel model on the sparse solver. Targets: 1,000 effects in 200 studies
// on 300 species with a 300-tip tree and study, species, phylogeny and observation terms under
// 0.5 s (without the profile intervals and tests; the case with them is reported beside it); the 1,828-effect
// assortative-mating data (study stood in by the year of publication) under 1 s; 100,000 effects in 20,000 studies on
// 5,000 species under 30 s and 2 GB, the time growing no faster than k log k (compare the 10k, 30k and 100k cases).
// Each case reports the process's peak resident memory (run one case per process to read it: --benchmark_filter=...).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/analysis/mixed_model.h"
#include "core/phylogeny/newick.h"
#include "core/phylogeny/node.h"

namespace {

using namespace vantric;

struct Model {
    MixedTree tree;
    MixedModelInput input;
};

// A random binary tree of `tips` tips as parent links (random splits, exponential lengths).
MixedTree random_tree(int tips, std::mt19937_64& gen, std::vector<int>& tip_nodes) {
    std::exponential_distribution<double> length(1.0);
    MixedTree tree{{-1}, {0.0}};
    std::vector<int> open{0};
    while (static_cast<int>(open.size()) < tips) {
        const std::size_t at = gen() % open.size();
        const int parent = open[at];
        for (int c = 0; c < 2; ++c) {
            tree.parent.push_back(parent);
            tree.length.push_back(0.05 + length(gen));
        }
        open[at] = static_cast<int>(tree.parent.size()) - 2;
        open.push_back(static_cast<int>(tree.parent.size()) - 1);
    }
    tip_nodes = open;
    return tree;
}

// A study works on one species, or with probability `crossed` on two (the second drawn at random
// from all species, so that species and studies cross).
std::unique_ptr<Model> synthetic(int k, int studies, int species, double crossed, unsigned seed) {
    std::mt19937_64 gen(seed);
    auto model = std::make_unique<Model>();
    std::vector<int> tips;
    model->tree = random_tree(species, gen, tips);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    MixedModelInput& s = model->input;
    s.y.resize(k);
    s.sampling.v.resize(k);
    s.x = Eigen::MatrixXd::Ones(k, 2);
    std::vector<int> study(k), sp(k), rows(k);
    std::vector<double> se(studies), ss(species);
    for (auto& e : se) e = 0.3 * normal(gen);
    for (auto& e : ss) e = 0.2 * normal(gen);
    std::vector<int> first(studies), second(studies);
    for (int j = 0; j < studies; ++j) {
        first[j] = j < species ? j : static_cast<int>(gen() % species);
        second[j] = unit(gen) < crossed ? static_cast<int>(gen() % species) : first[j];
    }
    for (int i = 0; i < k; ++i) {
        study[i] = i < studies ? i : static_cast<int>(gen() % studies);
        sp[i] = unit(gen) < 0.5 ? first[study[i]] : second[study[i]];
        rows[i] = i;
        s.x(i, 1) = unit(gen);
        s.sampling.v[i] = 0.01 + 0.1 * unit(gen);
        s.y[i] = 0.2 + 0.3 * s.x(i, 1) + se[study[i]] + ss[sp[i]] + std::sqrt(s.sampling.v[i] + 0.05) * normal(gen);
    }
    s.terms.push_back({MixedTerm::Kind::independent, study, studies, nullptr, {}});
    s.terms.push_back({MixedTerm::Kind::independent, sp, species, nullptr, {}});
    s.terms.push_back({MixedTerm::Kind::phylogenetic, sp, species, &model->tree, tips});
    s.terms.push_back({MixedTerm::Kind::observation, rows, k, nullptr, {}});
    return model;
}

std::unique_ptr<Model> moura() {
    auto model = std::make_unique<Model>();
    std::ifstream tree_file(std::string(VANTRIC_TEST_DATA_DIR) + "/moura2021_tree.nwk");
    std::stringstream text;
    text << tree_file.rdbuf();
    auto root = read_newick_tree(text.str());
    if (!root) return nullptr;
    std::map<std::string, int> tip_node;
    std::vector<std::pair<const Node*, int>> stack{{root->get(), -1}};
    while (!stack.empty()) {
        auto [node, parent] = stack.back();
        stack.pop_back();
        const int at = static_cast<int>(model->tree.parent.size());
        model->tree.parent.push_back(parent);
        model->tree.length.push_back(parent < 0 ? 0.0 : node->branch_length());
        if (node->is_tip()) tip_node[node->name()] = at;
        for (const auto& child : node->descendants()) stack.emplace_back(child.get(), at);
    }
    std::ifstream in(std::string(VANTRIC_TEST_DATA_DIR) + "/moura2021_assortative_mating.txt");
    std::string line;
    std::getline(in, line);
    std::vector<double> y, v;
    std::vector<int> species, year;
    std::map<std::string, int> species_level;
    std::map<int, int> year_level;
    std::vector<int> level_node;
    while (std::getline(in, line)) {
        std::stringstream row(line);
        std::string es, name, field, yr, ri, ni;
        std::getline(row, es, '\t');
        std::getline(row, name, '\t');
        std::getline(row, field, '\t');
        std::getline(row, yr, '\t');
        std::getline(row, ri, '\t');
        std::getline(row, ni, '\t');
        const double r = std::stod(ri), n = std::stod(ni);
        y.push_back(std::atanh(r));
        v.push_back(1.0 / (n - 3.0));
        auto [it, added] = species_level.emplace(name, static_cast<int>(species_level.size()));
        if (added) level_node.push_back(tip_node.at(name));
        species.push_back(it->second);
        year.push_back(year_level.emplace(std::stoi(yr), static_cast<int>(year_level.size())).first->second);
    }
    const int k = static_cast<int>(y.size());
    MixedModelInput& s = model->input;
    s.y = Eigen::Map<Eigen::VectorXd>(y.data(), k);
    s.sampling.v = Eigen::Map<Eigen::VectorXd>(v.data(), k);
    s.x = Eigen::MatrixXd::Ones(k, 1);
    std::vector<int> rows(k);
    for (int i = 0; i < k; ++i) rows[i] = i;
    const int levels = static_cast<int>(species_level.size());
    s.terms.push_back({MixedTerm::Kind::independent, year, static_cast<int>(year_level.size()), nullptr, {}});
    s.terms.push_back({MixedTerm::Kind::independent, species, levels, nullptr, {}});
    s.terms.push_back({MixedTerm::Kind::phylogenetic, species, levels, &model->tree, level_node});
    s.terms.push_back({MixedTerm::Kind::observation, rows, k, nullptr, {}});
    return model;
}

void report(benchmark::State& state, const MixedModelFit& fit) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["iterations"] = fit.iterations;
    state.counters["converged"] = fit.converged ? 1 : 0;
}

void fit_case(benchmark::State& state, const Model& model, bool intervals) {
    MixedModelOptions options;
    options.solver = MixedSolver::sparse;
    options.profile_intervals = intervals;
    options.likelihood_ratio_tests = intervals;
    MixedModelFit fit;
    for (auto _ : state) {
        fit = fit_mixed_model(model.input, options);
        benchmark::DoNotOptimize(fit.loglik);
    }
    report(state, fit);
}

void BM_MixedModelSynthetic(benchmark::State& state) {
    const auto model = synthetic(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                 static_cast<int>(state.range(2)), static_cast<double>(state.range(3)) / 100.0, 7);
    fit_case(state, *model, state.range(4) != 0);
}
BENCHMARK(BM_MixedModelSynthetic)
    // effects, studies, species, percent of studies on two species, profile intervals and tests
    ->Args({1000, 200, 300, 30, 0})
    ->Args({1000, 200, 300, 30, 1})
    ->Args({10000, 2000, 500, 30, 0})
    ->Args({10000, 2000, 500, 10, 0})
    ->Args({30000, 6000, 1500, 10, 0})
    ->Args({10000, 2000, 500, 0, 0})
    ->Args({30000, 6000, 1500, 0, 0})
    ->Args({100000, 20000, 5000, 0, 0})
    ->Args({100000, 20000, 5000, 0, 1})
    ->Args({100000, 20000, 5000, 10, 0})
    ->Args({100000, 20000, 5000, 10, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_MixedModelMoura(benchmark::State& state) {
    const auto model = moura();
    if (!model) {
        state.SkipWithError("tree not read");
        return;
    }
    fit_case(state, *model, state.range(0) != 0);
}
BENCHMARK(BM_MixedModelMoura)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
