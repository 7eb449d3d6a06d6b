#include "core/charts/draw_forest.h"
#include "core/report/json_writer.h"

namespace vantric {

namespace {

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

void to_json(JsonWriter& json, const DrawForestResult& result) {
    json.begin_object();
    json.key("command").value("draw");
    json.key("plot").value("forest");
    json.key("caption");
    if (result.chart)
        json.value(result.chart->caption_text());
    else
        json.null();
    json.key("elements").begin_array();
    if (result.chart)
        for (const auto& element : result.chart->data) {
            const ElementSummary summary = summarize(*element);
            json.begin_object();
            json.key("kind").value(summary.kind);
            json.key("name").value(element->name);
            json.key("points").value(static_cast<long long>(summary.points));
            json.end_object();
        }
    json.end_array();
    std::vector<std::string> messages;
    for (const DrawMessage message : result.messages) messages.push_back(message_text(message));
    json.key("messages").value(messages);
    json.end_object();
}

}  // namespace vantric
