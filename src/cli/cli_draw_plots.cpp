/*
 * Runs the scatter, histogram, normal quantile and radial plots from parsed arguments to written
 * outputs. run_draw_plot first refuses options of other plots and demands the plot's own, then
 * loads the table, looks up the columns, draws, applies the chart options and writes the JSON
 * before the remaining outputs. The order matters: mistakes visible in the arguments surface
 * before the table is read, and the chart has its final form before anything is written from it.
 * The output and chart options are not checked here, so the caller has to do that first.
 */
#include "cli/cli_draw_plots.h"

#include <iostream>
#include <set>

#include "cli/cli_common.h"
#include "core/charts/draw_plots.h"
#include "core/report/json_writer.h"

namespace vantric::cli {

namespace {

// The options that choose columns and choices of the draw plots; each plot takes some of them.
const std::set<std::string> PLOT_OPTIONS = {"effect", "variance", "log", "x", "y", "weighting", "weight", "bins"};

// Looks only at options that stand in PLOT_OPTIONS, so a new plot option has to be added there
// too, or the plots that do not take it would ignore it silently.
void refuse_others(const ParsedArgs& args, const std::string& plot, const std::set<std::string>& takes) {
    for (const std::string& option : PLOT_OPTIONS)
        if (!takes.contains(option) && args.has(option))
            throw UsageError("--" + option + " does not apply to --plot " + plot);
}

// An absent --weighting counts as none. The match is exact, so another spelling or a capital
// letter is a usage error.
int weighting_mode(const ParsedArgs& args) {
    const std::string text = args.get("weighting").value_or("none");
    if (text == "none") return WEIGHT_NONE;
    if (text == "inverse-variance") return WEIGHT_INVVAR;
    if (text == "sample-size") return WEIGHT_N;
    throw UsageError("--weighting: \"" + text + "\" is not none, inverse-variance or sample-size");
}

}  // namespace

int run_draw_plot(const std::string& plot, const ParsedArgs& args, const Settings& settings) {
    // Everything the arguments alone decide is checked before the file is read.
    int weighting = WEIGHT_NONE;
    int bins = 10;
    if (plot == "scatter") {
        refuse_others(args, plot, {"x", "y"});
        args.required("x");
        args.required("y");
    } else if (plot == "histogram") {
        refuse_others(args, plot, {"effect", "weighting", "weight", "bins"});
        args.required("effect");
        weighting = weighting_mode(args);
        // A weight column would have no effect without a weighting, so it is refused; the other
        // two modes cannot do without one.
        if (weighting == WEIGHT_NONE && args.has("weight"))
            throw UsageError("--weight goes with --weighting inverse-variance or sample-size");
        if (weighting != WEIGHT_NONE) args.required("weight");
        // HISTOGRAM_BINS is also the range that the draw help prints, so the check and the text
        // stay in step.
        bins = args.get_int("bins", HISTOGRAM_BINS, "the Weighted Histogram dialog").value_or(10);
    } else {
        refuse_others(args, plot,
                      plot == "radial" ? std::set<std::string>{"effect", "variance", "log"}
                                       : std::set<std::string>{"effect", "variance"});
        args.required("effect");
        args.required("variance");
    }

    LoadedData loaded = load_data(args);
    VantricData& data = *loaded.data;
    const RunText text = run_text(settings);
    DrawPlotResult result;
    if (plot == "scatter") {
        result =
            draw_scatter_plot(data, column_option(data, args, "x", true), column_option(data, args, "y", true), text);
    } else if (plot == "histogram") {
        const VantricCol* effect = column_option(data, args, "effect", true);
        // Null stands for the unweighted histogram; in the other modes the check above has made
        // sure that --weight was given.
        const VantricCol* weight = weighting == WEIGHT_NONE ? nullptr : column_option(data, args, "weight", true);
        result = draw_histogram_plot(data, effect, weight, weighting, bins, text);
    } else {
        const VantricCol* effect = column_option(data, args, "effect", true);
        const VantricCol* variance = column_option(data, args, "variance", true);
        // The normal quantile plot's envelope is always 95%, as in the Draw menu; --alpha does not move it.
        result = plot == "radial" ? draw_radial_plot(data, effect, variance, args.has("log"), text)
                                  : draw_normal_quantile_plot(data, effect, variance, 0.05, text);
    }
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
    write_common_outputs(args, report(result), result.chart.get(), &data, false);
    return 0;
}

}  // namespace vantric::cli
