// Time of the between-study variance estimators on a large model. Target: REML for 100,000 studies
// with 5 moderators (plus the intercept) under 1 s. Paule-Mandel and the Q-profile interval on the
// same model are timed beside it.
#include <benchmark/benchmark.h>

#include <random>

#include "core/stats/tau2.h"

namespace {

using namespace vantric;

// Heterogeneous studies (true tau² 0.05) on 3 continuous moderators and 2 dummies.
struct Model {
    Eigen::VectorXd y, v;
    Eigen::MatrixXd x;
};

Model large_model(int n) {
    Model m{Eigen::VectorXd(n), Eigen::VectorXd(n), Eigen::MatrixXd(n, 6)};
    std::mt19937_64 gen(2026);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::uniform_real_distribution<double> var(0.01, 0.3);
    std::uniform_real_distribution<double> x(0.0, 10.0);
    std::bernoulli_distribution coin(0.3);
    for (int i = 0; i < n; ++i) {
        m.x.row(i) << 1.0, x(gen), x(gen), 1950.0 + 7.0 * x(gen), coin(gen) ? 1.0 : 0.0, coin(gen) ? 1.0 : 0.0;
        m.v[i] = var(gen);
        const double mean = 0.2 + 0.05 * m.x(i, 1) - 0.02 * m.x(i, 2) + 0.1 * m.x(i, 4);
        m.y[i] = mean + std::sqrt(0.05 + m.v[i]) * normal(gen);
    }
    return m;
}

void BM_tau2_reml_100000_studies_5_moderators(benchmark::State& state) {
    const Model m = large_model(100000);
    if (!estimate_tau2(Tau2Method::REML, m.y, m.v, m.x).converged) state.SkipWithError("no convergence");
    for (auto _ : state) benchmark::DoNotOptimize(estimate_tau2(Tau2Method::REML, m.y, m.v, m.x));
}
BENCHMARK(BM_tau2_reml_100000_studies_5_moderators)->Unit(benchmark::kMillisecond);

void BM_tau2_pm_100000_studies_5_moderators(benchmark::State& state) {
    const Model m = large_model(100000);
    if (!estimate_tau2(Tau2Method::PM, m.y, m.v, m.x).converged) state.SkipWithError("no convergence");
    for (auto _ : state) benchmark::DoNotOptimize(estimate_tau2(Tau2Method::PM, m.y, m.v, m.x));
}
BENCHMARK(BM_tau2_pm_100000_studies_5_moderators)->Unit(benchmark::kMillisecond);

void BM_tau2_q_profile_100000_studies_5_moderators(benchmark::State& state) {
    const Model m = large_model(100000);
    for (auto _ : state) benchmark::DoNotOptimize(tau2_q_profile(m.y, m.v, m.x, 0.05));
}
BENCHMARK(BM_tau2_q_profile_100000_studies_5_moderators)->Unit(benchmark::kMillisecond);

}  // namespace
