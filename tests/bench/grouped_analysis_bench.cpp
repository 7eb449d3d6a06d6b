// Engine time of the grouped and nested analyses on large tables. Targets: a random-effects
// grouped analysis of 10,000 studies in 20 groups under 20 ms; a nested analysis of 100,000
// studies on 3 levels with 999 randomization replicates under 2 s.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "core/analysis/grouped.h"
#include "core/analysis/nested.h"
#include "core/data/table.h"

namespace {

using namespace vantric;

// Columns e, v, then three grouping columns: 20 groups; 5 sub-groups of each; 4 of each of those.
std::unique_ptr<VantricData> grouped_studies(int n) {
    auto data = std::make_unique<VantricData>();
    for (const char* label : {"e", "v", "group", "sub", "subsub"}) data->add_col(label);
    // The fixed seed makes each call with the same n build the same table, so two timings differ
    // by the engine and not by the data.
    std::mt19937_64 gen(2024);
    std::normal_distribution<double> effect(0.4, 0.5);
    std::uniform_real_distribution<double> var(0.01, 0.3);
    // One draw from 20 x 5 x 4 = 400 cells settles all three grouping columns. Cell 257 gives 257
    // / 20 = g12, 257 / 4 % 5 = s4 and 257 % 4 = t1, so this range and the divisors below must
    // change together.
    std::uniform_int_distribution<int> pick(0, 399);
    for (int i = 0; i < n; ++i) {
        data->add_row();
        const int cell = pick(gen);
        // The shift grows by 0.01 per group, from 0 for g0 to 0.19 for g19, so the groups differ
        // slightly in their true mean.
        data->add_value(i, 0, effect(gen) + 0.01 * (cell / 20));
        data->add_value(i, 1, var(gen));
        data->add_value(i, 2, "g" + std::to_string(cell / 20));
        // The labels s0 to s4 recur in each group, as t0 to t3 do in each sub-group, so a label
        // identifies a sub-group only together with its parents.
        data->add_value(i, 3, "s" + std::to_string(cell / 4 % 5));
        data->add_value(i, 4, "t" + std::to_string(cell % 4));
    }
    return data;
}

void BM_grouped_random_10000_studies_20_groups(benchmark::State& state) {
    auto data = grouped_studies(10000);
    MetaAnalysisOptions o;
    o.effect_data = data->col(0);
    o.effect_vars = data->col(1);
    o.groups = data->col(2);
    o.random_effects = true;
    for (auto _ : state) benchmark::DoNotOptimize(grouped_meta_analysis(*data, o));
}
BENCHMARK(BM_grouped_random_10000_studies_20_groups)->Unit(benchmark::kMillisecond);

void BM_grouped_10000_studies_999_randomizations(benchmark::State& state) {
    auto data = grouped_studies(10000);
    MetaAnalysisOptions o;
    o.effect_data = data->col(0);
    o.effect_vars = data->col(1);
    o.groups = data->col(2);
    o.random_effects = true;
    o.randomize_model = 999;
    for (auto _ : state)
        benchmark::DoNotOptimize(grouped_meta_analysis(*data, o, {0.05, IntervalDistribution::normal, nullptr, 1}));
}
BENCHMARK(BM_grouped_10000_studies_999_randomizations)->Unit(benchmark::kMillisecond);

void BM_nested_100000_studies_3_levels_999_randomizations(benchmark::State& state) {
    auto data = grouped_studies(100000);
    MetaAnalysisOptions o;
    o.effect_data = data->col(0);
    o.effect_vars = data->col(1);
    // Listed from the outermost level inwards, the order in which grouped_studies divides its
    // cells.
    o.nested_vars = {data->col(2), data->col(3), data->col(4)};
    o.randomize_model = 999;
    for (auto _ : state)
        benchmark::DoNotOptimize(nested_meta_analysis(*data, o, {0.05, IntervalDistribution::normal, nullptr, 1}));
}
// The fixed count stops the library from picking its own number of iterations for a long case.
BENCHMARK(BM_nested_100000_studies_3_levels_999_randomizations)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
