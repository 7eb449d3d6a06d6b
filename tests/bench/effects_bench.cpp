// Effect sizes for a large table: every row computed, two columns appended, the report table built.

#include <benchmark/benchmark.h>

#include <memory>

#include "core/data/table.h"
#include "core/effects/effect_calculations.h"

namespace vantric {
namespace {

// Columns: control mean, treatment mean, control SD, treatment SD, control n, treatment n.
std::unique_ptr<VantricData> means_table(int rows) {
    auto data = std::make_unique<VantricData>();
    for (int c = 0; c < 6; ++c) data->add_col();
    for (int r = 0; r < rows; ++r) {
        data->add_row();
        data->add_value(r, 0, CellContent{10.0 + (r % 7)});
        data->add_value(r, 1, CellContent{12.0 + (r % 5)});
        data->add_value(r, 2, CellContent{2.0 + (r % 3) * 0.5});
        data->add_value(r, 3, CellContent{2.5});
        data->add_value(r, 4, CellContent{static_cast<long long>(10 + r % 20)});
        data->add_value(r, 5, CellContent{static_cast<long long>(12 + r % 15)});
    }
    return data;
}

void BM_HedgesD(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto data = means_table(rows);
        EffectSizeOptions options;
        options.effect_size = hedges_d_function();
        options.control_means = data->col(0);
        options.treatment_means = data->col(1);
        options.control_sd = data->col(2);
        options.treatment_sd = data->col(3);
        options.control_n = data->col(4);
        options.treatment_n = data->col(5);
        state.ResumeTiming();
        auto result = do_effect_calculations(*data, options);
        auto blocks = report(result, 4);
        benchmark::DoNotOptimize(blocks.data());
        state.PauseTiming();
        data.reset();  // freeing the table is not part of the command
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_HedgesD)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantric
