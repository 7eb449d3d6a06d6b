// The draw command: the Draw menu's charts from the command line.
#include "cli/cli_commands.h"

#include <iostream>

#include "cli/cli_common.h"
#include "core/report/json_writer.h"
#include "core/charts/draw_forest.h"

namespace vantric::cli {

namespace {

std::vector<OptionSpec> draw_options() {
    return join({{{"plot"}, {"effect"}, {"variance"}, {"log", false}, {"x"}, {"y"}, {"weighting"}, {"weight"},
                  {"bins"}},
                 data_options(),
                 settings_options(),
                 output_options()});
}

struct ElementSummary {
    const char* kind;
    std::size_t points;
};

ElementSummary summarize(const BaseChartData& element) {
    switch (element.kind()) {
    case ChartElementKind::scatter: return {"scatter", static_cast<const ScatterData&>(element).x.values.size()};
    case ChartElementKind::histogram:
        return {"histogram", static_cast<const HistogramData&>(element).counts.values.size()};
    case ChartElementKind::labels: return {"labels", static_cast<const LabelData&>(element).labels.size()};
    case ChartElementKind::forest_ci: return {"forest_ci", static_cast<const ForestCIData&>(element).y.values.size()};
    case ChartElementKind::line: return {"line", static_cast<const LineData&>(element).x_values.values.size()};
    case ChartElementKind::arc: return {"arc", 1};
    case ChartElementKind::annotations:
        return {"annotations", static_cast<const AnnotationData&>(element).annotations.size()};
    case ChartElementKind::fill_x: return {"fill_x", static_cast<const FillDataX&>(element).y_values.values.size()};
    case ChartElementKind::color_grid: return {"color_grid", 0};
    }
    return {"unknown", 0};
}

}  // namespace

int run_draw(const std::vector<std::string>& argv) {
    const ParsedArgs args = parse_args(argv, draw_options(), false);
    const Settings settings = read_settings(args);
    check_output_options(args);
    const std::string plot = args.required("plot");
    if (plot == "scatter" || plot == "histogram" || plot == "normal-quantile" || plot == "radial")
        throw UsageError("--plot " + plot + ": plot not available yet");
    if (plot != "forest") throw UsageError("--plot: unknown plot \"" + plot + "\"");
    for (const char* option : {"log", "x", "y", "weighting", "weight", "bins"})
        if (args.has(option)) throw UsageError("--" + std::string(option) + " does not apply to --plot forest");

    // Missing options are usage errors even when the file cannot be read.
    args.required("effect");
    args.required("variance");
    LoadedData loaded = load_data(args);
    VantricData& data = *loaded.data;
    const VantricCol* effect = column_option(data, args, "effect", true);
    const VantricCol* variance = column_option(data, args, "variance", true);
    const std::optional<ChartData> chart = draw_forest_plot(data, effect, variance, settings.alpha);

    std::vector<std::string> messages;
    // The Draw dialog's own refusal text.
    if (!chart) messages.push_back("No valid data found for given options.");
    if (const auto target = args.get("json")) {
        JsonWriter json;
        json.begin_object();
        json.key("command").value("draw");
        json.key("plot").value(plot);
        json.key("caption");
        if (chart) json.value(chart->caption_text());
        else json.null();
        json.key("elements").begin_array();
        if (chart)
            for (const auto& element : chart->data) {
                const ElementSummary summary = summarize(*element);
                json.begin_object();
                json.key("kind").value(summary.kind);
                json.key("name").value(element->name);
                json.key("points").value(static_cast<long long>(summary.points));
                json.end_object();
            }
        json.end_array();
        json.key("messages").value(messages);
        json.end_object();
        write_output(*target, json.str());
    }
    // One line on standard error; draw has no report to point to.
    if (!chart)
        std::cerr << "vantric-cli: " << messages.front()
                  << (wants_chart(args) ? " --figure/--figure-data not written" : "") << "\n";
    // A chart drawn from the Draw menu writes nothing to the Output tab.
    write_common_outputs(args, {}, chart ? &*chart : nullptr, &data, false);
    return 0;
}

}  // namespace vantric::cli
