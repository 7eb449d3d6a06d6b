// Fuzzes the Draw menu's charts end to end, as `vantric-cli draw` makes them: the table text read
// as a data file, the plot's builder, its JSON, and the chart with the command line's chart options,
// drawn into an image and a vector format.
// The input's first 6 bytes choose (see engine_input.h for the table that follows):
//   0  the plot (forest, scatter, histogram, normal quantile, radial); its bits 3-4: the histogram's
//      weighting (none, inverse variance, sample size), bit 5: log (radial), bit 6: comma delimiter
//   1  the chart options (apply_chart_options); 2  the vector format and the histogram's bins
//   3  effect (or x) column, 4  variance (y, weight) column, 5  the significance level's code
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/charts/draw_forest.h"
#include "core/charts/draw_plots.h"
#include "core/report/json_writer.h"
#include "core/text/text.h"
#include "engine_input.h"

namespace {

using namespace vantric;

constexpr std::size_t HEADER = 6;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzz::ensure_gui_application();
    const fuzz::Input in(bytes, size, HEADER);
    const ScopedRunText text("English", nullptr);
    const std::unique_ptr<VantricData> data = fuzz::read_table(in.table(), in.bit(0, 6), false);
    if (!data) return 0;
    const VantricCol* first = fuzz::column_at(*data, in.byte(3));
    const VantricCol* second = fuzz::column_at(*data, in.byte(4));
    const double alpha = 0.001 + (in.byte(5) % 200) / 200.0;  // within the dialog's range

    fuzz::run_engine([&] {
        std::unique_ptr<ChartData> chart;
        JsonWriter json;
        switch (in.byte(0) % 5) {
            case 0: {
                DrawForestResult result = draw_forest_plot(*data, first, second, alpha);
                to_json(json, result);
                (void)report(result);
                chart = std::move(result.chart);
                break;
            }
            case 1: {
                DrawPlotResult result = draw_scatter_plot(*data, first, second);
                to_json(json, result);
                chart = std::move(result.chart);
                break;
            }
            case 2: {
                static constexpr int weightings[] = {WEIGHT_NONE, WEIGHT_INVVAR, WEIGHT_N};
                const int weighting = weightings[((in.byte(0) >> 3) & 3) % 3];
                const int bins = HISTOGRAM_BINS.min + (in.byte(2) >> 2) % 40;
                DrawPlotResult result =
                    draw_histogram_plot(*data, first, weighting == WEIGHT_NONE ? nullptr : second, weighting, bins);
                to_json(json, result);
                chart = std::move(result.chart);
                break;
            }
            case 3: {
                DrawPlotResult result = draw_normal_quantile_plot(*data, first, second, 0.05);
                to_json(json, result);
                chart = std::move(result.chart);
                break;
            }
            default: {
                DrawPlotResult result = draw_radial_plot(*data, first, second, in.bit(0, 5));
                to_json(json, result);
                chart = std::move(result.chart);
                break;
            }
        }
        if (json.str().empty()) std::abort();
        if (!chart) return;
        fuzz::apply_chart_options(*chart, in.byte(1), 4);
        fuzz::draw_chart(*chart, in.byte(2));
    });
    return 0;
}
