/*
 * Writes the JSON object of a drawn plot, whichever driver made it. A chart element is first
 * reduced to a kind name and a point count by looking at its kind tag, then written with its own
 * name. Messages follow as two lists, texts and codes, together with the status. The keys are
 * written with or without a chart, so a reader finds the same layout after a stopped run.
 */
#include "core/charts/draw_plots.h"
#include "core/report/json_writer.h"

namespace vantric {

namespace {

struct ElementSummary {
    // Points at a string literal, so it needs no owner and outlives the element.
    const char* kind;
    std::size_t points;
};

ElementSummary summarize(const BaseChartData& element) {
    // The static casts are unchecked: each relies on kind() agreeing with the element's real
    // class. An arc counts as one point and a colour grid as none; a kind without a case comes out
    // as "unknown" with 0 points.
    switch (element.kind()) {
        case ChartElementKind::scatter: return {"scatter", static_cast<const ScatterData&>(element).x.values.size()};
        case ChartElementKind::histogram:
            return {"histogram", static_cast<const HistogramData&>(element).counts.values.size()};
        case ChartElementKind::labels: return {"labels", static_cast<const LabelData&>(element).labels.size()};
        case ChartElementKind::forest_ci:
            return {"forest_ci", static_cast<const ForestCIData&>(element).y.values.size()};
        case ChartElementKind::line: return {"line", static_cast<const LineData&>(element).x_values.values.size()};
        case ChartElementKind::arc: return {"arc", 1};
        case ChartElementKind::annotations:
            return {"annotations", static_cast<const AnnotationData&>(element).annotations.size()};
        case ChartElementKind::fill_x: return {"fill_x", static_cast<const FillDataX&>(element).y_values.values.size()};
        case ChartElementKind::color_grid: return {"color_grid", 0};
        case ChartElementKind::forest_diamond:
            return {"forest_diamond", static_cast<const ForestDiamondData&>(element).y.values.size()};
    }
    return {"unknown", 0};
}

}  // namespace

void write_draw_json(JsonWriter& json, std::string_view plot, const ChartData* chart,
                     const std::vector<DrawMessage>& messages, RunStatus status) {
    json.begin_object();
    json.key("command").value("draw");
    json.key("plot").value(plot);
    json.key("caption");
    if (chart)
        json.value(chart->caption_text());
    else
        json.null();
    json.key("elements").begin_array();
    // Without a chart the array is still opened and closed, giving an empty list rather than null.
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
    // Filled in step, so texts[i] and codes[i] describe the same message.
    std::vector<std::string> texts, codes;
    for (const DrawMessage message : messages) {
        texts.push_back(message_text(message));
        codes.emplace_back(message_code(message));
    }
    write_messages_json(json, texts, codes, status);
    json.end_object();
}

void to_json(JsonWriter& json, const DrawPlotResult& result) {
    write_draw_json(json, draw_plot_name(result.plot), result.chart.get(), result.messages, result.status);
}

}  // namespace vantric
