// The draw command: the Draw menu's charts from the command line.
#include "cli/cli_commands.h"

#include <iostream>

#include "cli/cli_common.h"
#include "cli/cli_draw_plots.h"
#include "core/charts/draw_forest.h"
#include "core/report/json_writer.h"

namespace vantric::cli {

namespace {

// One list serves every plot, so the parser lets --bins through with --plot forest; which options
// fit which plot is settled later, in run_draw and run_draw_plot.
std::vector<OptionSpec> draw_options() {
    return join(
        {{{"plot"}, {"effect"}, {"variance"}, {"log", false}, {"x"}, {"y"}, {"weighting"}, {"weight"}, {"bins"}},
         data_options(),
         settings_options(),
         output_options(),
         chart_options()});
}

}  // namespace

// Checks the options before load_data and writes only after drawing, so a usage error in the
// options leaves no output behind. The other four plots are handed to run_draw_plot, which follows
// the same sequence.
int run_draw(const std::vector<std::string>& argv) {
    const ParsedArgs args = parse_args(argv, draw_options(), false);
    const Settings settings = read_settings(args);
    const ScopedRunText text(run_text(settings));
    check_output_options(args);
    check_chart_options(args);
    const std::string plot = args.required("plot");
    if (plot == "scatter" || plot == "histogram" || plot == "normal-quantile" || plot == "radial")
        return run_draw_plot(plot, args, settings);
    if (plot != "forest") throw UsageError("--plot: unknown plot \"" + plot + "\"");
    // An option of another plot is refused rather than ignored: --plot forest --bins 6 ends in a
    // usage error here.
    for (const char* option : {"log", "x", "y", "weighting", "weight", "bins"})
        if (args.has(option)) throw UsageError("--" + std::string(option) + " does not apply to --plot forest");

    // Missing options are usage errors even when the file cannot be read.
    args.required("effect");
    args.required("variance");
    LoadedData loaded = load_data(args);
    VantricData& data = *loaded.data;
    const VantricCol* effect = column_option(data, args, "effect", true);
    const VantricCol* variance = column_option(data, args, "variance", true);
    DrawForestResult result = draw_forest_plot(data, effect, variance, settings.alpha, run_text(settings));
    // Has to come before to_json and write_common_outputs, so that the JSON and the figure are
    // written from the same chart.
    if (result.chart) apply_chart_options(args, *result.chart, settings.decimals);
    if (const auto target = args.get("json")) {
        JsonWriter json;
        to_json(json, result);
        write_output(*target, json.str());
    }
    // One line on standard error; draw has no report to point to.
    if (!result.messages.empty())
        std::cerr << "vantric-cli: " << message_text(result.messages.front())
                  << (wants_chart(args) ? " --figure/--figure-data not written" : "") << "\n";
    // The false turns off the note on a missing chart, which would repeat the message just
    // printed. A run without a chart still returns 0, since data problems count as results.
    write_common_outputs(args, report(result), result.chart.get(), &data, false);
    return 0;
}

}  // namespace vantric::cli
