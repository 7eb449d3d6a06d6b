// Import and table throughput on a large study table: 100,000 rows x 20 numeric columns.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/data/filter.h"
#include "core/data/import.h"

namespace {

std::vector<std::string> make_lines(int rows, int cols) {
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<double> real(-5.0, 5.0);
    std::uniform_int_distribution<int> whole(1, 500);
    std::vector<std::string> lines;
    std::string header = "Study";
    for (int c = 0; c < cols; ++c) header += "\tv" + std::to_string(c + 1);
    lines.push_back(header);
    for (int r = 0; r < rows; ++r) {
        std::string line = "study " + std::to_string(r + 1);
        for (int c = 0; c < cols; ++c) {
            line += '\t';
            line += c % 2 == 0 ? std::to_string(whole(rng)) : std::to_string(real(rng));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

const std::vector<std::string>& big_lines() {
    static const std::vector<std::string> lines = make_lines(100'000, 20);
    return lines;
}

vantric::ImportTextOptions tab_options() {
    vantric::ImportTextOptions options;
    options.col_headers = true;
    options.row_labels = true;
    return options;
}

void BM_ImportLines(benchmark::State& state) {
    const auto& lines = big_lines();
    const auto options = tab_options();
    for (auto _ : state) {
        auto result = vantric::import_lines(lines, options);
        benchmark::DoNotOptimize(result.data->nrows());
    }
    state.SetItemsProcessed(state.iterations() * 100'000 * 20);
}
BENCHMARK(BM_ImportLines)->Unit(benchmark::kMillisecond);

void BM_ExportToList(benchmark::State& state) {
    const auto data = vantric::import_lines(big_lines(), tab_options()).data;
    for (auto _ : state) {
        auto lines = data->export_to_list("\t", 4);
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_ExportToList)->Unit(benchmark::kMillisecond);

void BM_FilterPassWithValueFilters(benchmark::State& state) {
    const auto data = vantric::import_lines(big_lines(), tab_options()).data;
    data->col(0)->set_group_filter({"1", "2", "3", "[blanks]"});
    data->col(1)->set_group_filter({"0.5"});
    for (auto _ : state) {
        auto included = vantric::included_rows(*data);
        benchmark::DoNotOptimize(included);
    }
}
BENCHMARK(BM_FilterPassWithValueFilters)->Unit(benchmark::kMillisecond);

void BM_ReadNumericColumn(benchmark::State& state) {
    const auto data = vantric::import_lines(big_lines(), tab_options()).data;
    for (auto _ : state) {
        double sum = 0.0;
        for (int r = 0; r < data->nrows(); ++r) {
            if (!data->row(r)->not_filtered()) continue;
            if (auto x = data->check_number(r, 1)) sum += *x;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadNumericColumn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
