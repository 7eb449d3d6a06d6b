// Import and table throughput on a large study table: 100,000 rows x 20 numeric columns.
// Targets: from OK to the grid (split, number conversion, grid model) under 1 s; a click in the
// import dialog (re-splitting the preview of a 50 MB file) under 0.1 s.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/analysis/progress.h"
#include "core/data/filter.h"
#include "core/data/import.h"
#include "gui/data/data_grid_model.h"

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

// What OK costs once the file is read: the whole split with number conversion, then the grid's
// model taking the table, as the main window does.
void BM_OkToGridModel(benchmark::State& state) {
    const auto& lines = big_lines();
    const auto options = tab_options();
    vantric::NullProgressSink progress;
    for (auto _ : state) {
        auto result = vantric::import_lines(lines, options, &progress);
        vantric::DataGridModel model;
        model.set_table(result.data.get());
        model.refresh();
        benchmark::DoNotOptimize(model.rowCount());
        model.set_table(nullptr);
    }
}
BENCHMARK(BM_OkToGridModel)->Unit(benchmark::kMillisecond);

// About 50 MB of text: 250,000 rows x 20 columns, with labels quoted as a spreadsheet writes them.
const std::vector<std::string>& fifty_megabyte_lines() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out = make_lines(250'000, 20);
        for (std::size_t i = 1; i < out.size(); ++i) out[i] = "\"" + out[i].replace(out[i].find('\t'), 1, "\"\t");
        return out;
    }();
    return lines;
}

// One click on an option in the import dialog: the preview is split again.
void BM_PreviewClickOn50MB(benchmark::State& state) {
    const auto& lines = fifty_megabyte_lines();
    auto options = tab_options();
    for (auto _ : state) {
        options.do_consecutive = !options.do_consecutive;
        auto split = vantric::split_text(lines, options, {.max_lines = vantric::PREVIEW_LINES});
        benchmark::DoNotOptimize(split.data->nrows());
    }
}
BENCHMARK(BM_PreviewClickOn50MB)->Unit(benchmark::kMillisecond);

// Reading the 50 MB file's bytes into lines (before the dialog opens), UTF-8 and Windows-1252.
void BM_Read50MBFile(benchmark::State& state) {
    const auto& lines = fifty_megabyte_lines();
    const auto path = std::filesystem::temp_directory_path() / "vantric_bench_50mb.txt";
    {
        std::ofstream out(path, std::ios::binary);
        for (const std::string& line : lines) out << line << '\n';
        // one Windows-1252 byte at the very end: the whole file is read a second time
        if (state.range(0) == 1) out << "caf\xE9\n";
    }
    for (auto _ : state) {
        auto file = vantric::read_text_file(path);
        benchmark::DoNotOptimize(file->lines.size());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_Read50MBFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
