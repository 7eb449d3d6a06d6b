// Engine time of the phylogenetic GLM along the tree. Targets: 2,000 studies on a 2,000-tip tree,
// random effects, one continuous and one categorical predictor, under 0.1 s; 100,000 studies on a
// 50,000-tip tree under 2 s, with memory linear in the studies. Each case reports the process's
// peak resident memory (run one case per process to read it: --benchmark_filter=...).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/analysis/phylogenetic.h"
#include "core/data/table.h"
#include "core/phylogeny/node.h"

namespace {

using namespace vantric;

// A random binary tree of `tips` tips named t1, t2, ... (random splits, exponential lengths).
std::unique_ptr<Node> random_tree(int tips, std::mt19937_64& gen) {
    std::exponential_distribution<double> length(1.0);
    auto root = std::make_unique<Node>();
    std::vector<Node*> open{root.get()};
    while (static_cast<int>(open.size()) < tips) {
        std::uniform_int_distribution<std::size_t> pick(0, open.size() - 1);
        const std::size_t at = pick(gen);
        Node* parent = open[at];
        open[at] = parent->add_child(std::make_unique<Node>("", 0.05 + length(gen)));
        open.push_back(parent->add_child(std::make_unique<Node>("", 0.05 + length(gen))));
    }
    for (std::size_t i = 0; i < open.size(); ++i) open[i]->set_name("t" + std::to_string(i + 1));
    return root;
}

// Columns e, v, species, x (continuous), habitat (four levels); species drawn with repeats.
std::unique_ptr<VantricData> studies_on(int n, int tips, std::mt19937_64& gen) {
    auto data = std::make_unique<VantricData>();
    for (const char* label : {"e", "v", "species", "x", "habitat"}) data->add_col(label);
    std::normal_distribution<double> noise(0.0, 0.4);
    std::uniform_real_distribution<double> var(0.01, 0.3), x(0.0, 10.0);
    std::uniform_int_distribution<int> species(1, tips), level(0, 3);
    const char* levels[] = {"desert", "forest", "grassland", "tundra"};
    for (int i = 0; i < n; ++i) {
        data->add_row();
        const double xi = x(gen);
        const int l = level(gen);
        data->add_value(i, 0, 0.2 + 0.05 * xi + 0.1 * l + noise(gen));
        data->add_value(i, 1, var(gen));
        data->add_value(i, 2, "t" + std::to_string(species(gen)));
        data->add_value(i, 3, xi);
        data->add_value(i, 4, std::string(levels[l]));
    }
    return data;
}

void run_case(benchmark::State& state, int n, int tips, CorrelationMethod method = CorrelationMethod::automatic) {
    std::mt19937_64 gen(2026);
    const std::unique_ptr<Node> tree = random_tree(tips, gen);
    auto data = studies_on(n, tips, gen);
    MetaAnalysisOptions o;
    o.effect_data = data->col(0);
    o.effect_vars = data->col(1);
    o.tip_names = data->col(2);
    o.continuous_vars = {data->col(3)};
    o.categorical_vars = {data->col(4)};
    o.random_effects = true;
    for (auto _ : state) {
        const PhylogeneticMetaAnalysisResult r = phylogenetic_meta_analysis(*data, o, tree.get(), {}, method);
        if (r.failure != ModelFailure::none || r.n != n) state.SkipWithError("the analysis did not run");
        benchmark::DoNotOptimize(r.values.predictors.data());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss: kilobytes
}

void BM_phylogenetic_2000_studies_2000_tips_random(benchmark::State& state) {
    run_case(state, 2000, 2000);
}
BENCHMARK(BM_phylogenetic_2000_studies_2000_tips_random)->Unit(benchmark::kMillisecond);

// The dense reference on the same data: what the tree path saves.
void BM_phylogenetic_2000_studies_2000_tips_random_dense(benchmark::State& state) {
    run_case(state, 2000, 2000, CorrelationMethod::dense);
}
BENCHMARK(BM_phylogenetic_2000_studies_2000_tips_random_dense)->Unit(benchmark::kMillisecond);

// Memory linear in the studies: run each size in its own process and compare the peaks.
void BM_phylogenetic_studies_on_50000_tips_random(benchmark::State& state) {
    run_case(state, static_cast<int>(state.range(0)), 50000);
}
BENCHMARK(BM_phylogenetic_studies_on_50000_tips_random)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
