// Engine time of the publication-bias tests on large tables. Targets: the rank correlation with 999
// permutations under 0.1 s at 1,000 studies and under 2 s at 10,000; trim and fill of 100,000
// studies under 0.5 s.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "core/data/table.h"
#include "core/pubbias/rank_correlation.h"
#include "core/pubbias/trim_and_fill.h"

namespace {

using namespace vantric;

// Skewed like a biased literature: small studies lean towards larger effects.
std::unique_ptr<VantricData> biased_studies(int n) {
    auto data = std::make_unique<VantricData>();
    data->add_col("e");
    data->add_col("v");
    std::mt19937_64 gen(2026);
    std::uniform_real_distribution<double> var(0.005, 0.3);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int i = 0; i < n; ++i) {
        const double v = var(gen);
        data->add_row();
        data->add_value(i, 0, 0.3 + 1.5 * v + std::sqrt(v) * noise(gen));
        data->add_value(i, 1, v);
    }
    return data;
}

PubBiasOptions options_for(const VantricData& data) {
    PubBiasOptions o;
    o.effect_data = data.col(0);
    o.effect_vars = data.col(1);
    return o;
}

void BM_rank_correlation_999_permutations(benchmark::State& state) {
    auto data = biased_studies(static_cast<int>(state.range(0)));
    PubBiasOptions o = options_for(*data);
    o.pub_bias_test = RANKCOR;
    o.randomize_model = 999;
    o.cor_test = state.range(1) != 0 ? RankCorrelationMethod::spearman_rho : RankCorrelationMethod::kendall_tau;
    AnalysisRun run;
    run.seed = 1;
    for (auto _ : state) benchmark::DoNotOptimize(rank_correlation_analysis(*data, o, run));
}
BENCHMARK(BM_rank_correlation_999_permutations)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_trim_and_fill_100000_studies(benchmark::State& state) {
    auto data = biased_studies(100000);
    PubBiasOptions o = options_for(*data);
    o.pub_bias_test = TRIM_FILL;
    o.random_effects = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(trim_and_fill_analysis(*data, o));
}
BENCHMARK(BM_trim_and_fill_100000_studies)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
