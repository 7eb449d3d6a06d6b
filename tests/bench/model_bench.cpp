// Engine time of the regression and GLM analyses. Targets: a random-effects GLM of 100,000 studies
// with 3 continuous and 2 five-level categorical predictors under 1 s; 999 randomization
// replicates of a 1,000-study regression and of a 1,000-study GLM each under 50 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "core/analysis/glm.h"
#include "core/analysis/regression.h"
#include "core/data/table.h"

namespace {

using namespace vantric;

// Columns e, v, x1..x3 (continuous), c1, c2 (five levels each).
std::unique_ptr<VantricData> model_studies(int n) {
    auto data = std::make_unique<VantricData>();
    for (const char* label : {"e", "v", "x1", "x2", "x3", "c1", "c2"}) data->add_col(label);
    std::mt19937_64 gen(2025);
    std::normal_distribution<double> noise(0.0, 0.4);
    std::uniform_real_distribution<double> var(0.01, 0.3);
    std::uniform_real_distribution<double> x(0.0, 10.0);
    std::uniform_int_distribution<int> level(0, 4);
    const char* levels[] = {"alpine", "boreal", "desert", "steppe", "tropical"};
    for (int i = 0; i < n; ++i) {
        data->add_row();
        const double x1 = x(gen), x2 = x(gen), x3 = x(gen);
        const int l1 = level(gen), l2 = level(gen);
        data->add_value(i, 0, 0.2 + 0.05 * x1 - 0.02 * x2 + 0.1 * l1 + noise(gen));
        data->add_value(i, 1, var(gen));
        data->add_value(i, 2, x1);
        data->add_value(i, 3, x2);
        data->add_value(i, 4, x3);
        data->add_value(i, 5, std::string(levels[l1]));
        data->add_value(i, 6, std::string(levels[l2]));
    }
    return data;
}

MetaAnalysisOptions glm_options(const VantricData& data, bool random_effects) {
    MetaAnalysisOptions o;
    o.effect_data = data.col(0);
    o.effect_vars = data.col(1);
    o.continuous_vars = {data.col(2), data.col(3), data.col(4)};
    o.categorical_vars = {data.col(5), data.col(6)};
    o.random_effects = random_effects;
    return o;
}

void BM_glm_100000_studies_random(benchmark::State& state) {
    auto data = model_studies(100000);
    const MetaAnalysisOptions o = glm_options(*data, true);
    for (auto _ : state) benchmark::DoNotOptimize(complex_meta_analysis(*data, o));
}
BENCHMARK(BM_glm_100000_studies_random)->Unit(benchmark::kMillisecond);

// The whole analysis, so the figure includes the fit the replicates start from.
void BM_glm_1000_studies_999_randomizations(benchmark::State& state) {
    auto data = model_studies(1000);
    MetaAnalysisOptions o = glm_options(*data, true);
    o.randomize_model = 999;
    for (auto _ : state)
        benchmark::DoNotOptimize(complex_meta_analysis(*data, o, {0.05, IntervalDistribution::normal, nullptr, 1}));
}
BENCHMARK(BM_glm_1000_studies_999_randomizations)->Unit(benchmark::kMillisecond);

void BM_regression_1000_studies_999_randomizations(benchmark::State& state) {
    auto data = model_studies(1000);
    MetaAnalysisOptions o;
    o.effect_data = data->col(0);
    o.effect_vars = data->col(1);
    o.independent_variable = data->col(2);
    o.random_effects = true;
    o.randomize_model = 999;
    for (auto _ : state)
        benchmark::DoNotOptimize(regression_meta_analysis(*data, o, {0.05, IntervalDistribution::normal, nullptr, 1}));
}
BENCHMARK(BM_regression_1000_studies_999_randomizations)->Unit(benchmark::kMillisecond);

}  // namespace
