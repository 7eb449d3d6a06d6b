// Engine time of the analyses on large tables. Targets: a basic analysis of 1,000 studies with
// 99,999 bootstrap replicates and a jackknife of 10,000 studies (no bootstrap) each under 1 s.
#include <benchmark/benchmark.h>

#include "core/analysis/basic.h"
#include "core/analysis/cumulative.h"
#include "core/analysis/jackknife.h"
#include "core/data/table.h"

#include <memory>
#include <random>

namespace {

using namespace vantric;

std::unique_ptr<VantricData> random_studies(int n) {
    auto data = std::make_unique<VantricData>();
    data->add_col("e");
    data->add_col("v");
    data->add_col("year");
    std::mt19937_64 gen(2024);
    std::normal_distribution<double> effect(0.4, 0.5);
    std::uniform_real_distribution<double> var(0.01, 0.3);
    std::uniform_int_distribution<long long> year(1970, 2024);
    for (int i = 0; i < n; ++i) {
        data->add_row();
        data->add_value(i, 0, effect(gen));
        data->add_value(i, 1, var(gen));
        data->add_value(i, 2, year(gen));
    }
    return data;
}

MetaAnalysisOptions options(const VantricData& data, bool random_effects) {
    MetaAnalysisOptions o;
    o.effect_data = data.col(0);
    o.effect_vars = data.col(1);
    o.cumulative_order = data.col(2);
    o.random_effects = random_effects;
    return o;
}

void BM_basic_1000_studies_99999_bootstraps(benchmark::State& state) {
    auto data = random_studies(1000);
    MetaAnalysisOptions o = options(*data, state.range(0) != 0);
    o.bootstrap_mean = 99999;
    o.dovrin_failsafe = 0.05;
    o.rosenthal_failsafe = 0.05;
    o.orwin_failsafe = 0.2;
    for (auto _ : state)
        benchmark::DoNotOptimize(simple_meta_analysis(*data, o, {0.05, IntervalDistribution::normal, nullptr, 1}));
}
BENCHMARK(BM_basic_1000_studies_99999_bootstraps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_jackknife_10000_studies(benchmark::State& state) {
    auto data = random_studies(10000);
    const MetaAnalysisOptions o = options(*data, state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(jackknife_meta_analysis(*data, o));
}
BENCHMARK(BM_jackknife_10000_studies)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Under random effects every leave-one-out set has its own between-study variance, so each set
// re-weights all the other studies: the cost grows with the square of the study count.
void BM_jackknife_random_20000(benchmark::State& state) {
    auto data = random_studies(20000);
    const MetaAnalysisOptions o = options(*data, true);
    for (auto _ : state) benchmark::DoNotOptimize(jackknife_meta_analysis(*data, o));
}
BENCHMARK(BM_jackknife_random_20000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_cumulative_100000_studies_fixed(benchmark::State& state) {
    auto data = random_studies(100000);
    const MetaAnalysisOptions o = options(*data, false);
    for (auto _ : state) benchmark::DoNotOptimize(cumulative_meta_analysis(*data, o));
}
BENCHMARK(BM_cumulative_100000_studies_fixed)->Unit(benchmark::kMillisecond);

// Every step with a positive between-study variance re-weights all the studies joined so far.
void BM_cumulative_100000_studies_random(benchmark::State& state) {
    auto data = random_studies(100000);
    const MetaAnalysisOptions o = options(*data, true);
    for (auto _ : state) benchmark::DoNotOptimize(cumulative_meta_analysis(*data, o));
}
BENCHMARK(BM_cumulative_100000_studies_random)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
