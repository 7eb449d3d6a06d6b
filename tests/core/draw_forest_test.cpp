// The Draw menu's forest plot: which rows it draws, what it counts, and its JSON.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/charts/draw_forest.h"
#include "core/charts/forest_plot.h"
#include "core/report/json_writer.h"

namespace vantric {
namespace {

// Rows: A usable; B filtered out; C variance 0; D effect not a number; E usable.
struct Studies {
    VantricData data;
    VantricCol* e = nullptr;
    VantricCol* v = nullptr;
    Studies() {
        for (const char* label : {"A", "B", "C", "D", "E"}) data.add_row(std::string(label));
        e = data.add_col("e");
        v = data.add_col("v");
        const std::optional<CellContent> es[] = {CellContent{1.0}, CellContent{2.0}, CellContent{3.0},
                                                 CellContent{std::string("x")}, CellContent{-1.0}};
        const double vs[] = {1.0, 1.0, 0.0, 1.0, 4.0};
        for (int r = 0; r < 5; ++r) {
            data.add_value(r, 0, *es[r]);
            data.add_value(r, 1, CellContent{vs[r]});
        }
        data.row(1)->include_row = false;
    }
};

TEST(DrawForest, DrawsUsableUnfilteredRowsAndCountsTheOthers) {
    Studies t;
    DrawForestResult result = draw_forest_plot(t.data, t.e, t.v, 0.05);
    ASSERT_NE(result.chart, nullptr);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(result.studies, 2);
    EXPECT_EQ(result.rows_filtered, 1);
    EXPECT_EQ(result.rows_unusable, 2);
    EXPECT_TRUE(report(result).empty());  // the Draw menu writes nothing to the Output tab

    JsonWriter json;
    to_json(json, result);
    const std::string text = json.str();
    // two studies: two intervals, two means, two tick labels; the line of no effect has two ends
    EXPECT_NE(text.find("{\"kind\": \"forest_ci\", \"name\": \"Confidence Intervals\", \"points\": 2}"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("{\"kind\": \"line\", \"name\": \"Line of No Effect\", \"points\": 2}"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\"messages\": [], \"message_codes\": [], \"status\": \"ran\"}"), std::string::npos) << text;

    // Without an analysis, a study weighs its own inverse variance: A (v 1) and E (v 4) take
    // 80 % and 20 % of the journal layout's weight column, and the caption says so.
    ChartData& chart = *result.chart;
    ASSERT_TRUE(set_forest_style(chart, {ForestLayout::journal, 2, true}));
    bool found = false;
    for (const auto& e : chart.data)
        if (e->name == "Weights") {
            found = true;
            EXPECT_EQ(static_cast<const LabelData&>(*e).labels, (std::vector<std::string>{"Weight", "80.0%", "20.0%"}));
        }
    EXPECT_TRUE(found);
    EXPECT_NE(chart.caption_text().find("with areas proportional to the inverse of the study's variance"),
              std::string::npos);
}

TEST(DrawForest, NoUsableRowIsAMessageNotAChart) {
    Studies t;
    for (int r : {0, 4}) t.data.row(r)->include_row = false;
    const DrawForestResult result = draw_forest_plot(t.data, t.e, t.v);
    EXPECT_EQ(result.chart, nullptr);
    EXPECT_EQ(result.messages, std::vector<DrawMessage>{DrawMessage::no_valid_data});
    EXPECT_EQ(result.studies, 0);
    JsonWriter json;
    to_json(json, result);
    EXPECT_EQ(json.str(),
              "{\"command\": \"draw\", \"plot\": \"forest\", \"caption\": null, \"elements\": [], "
              "\"messages\": [\"No valid data found for given options.\"], \"message_codes\": [\"no_valid_data\"], "
              "\"status\": \"stopped\"}\n");
    // a missing column is the same message
    EXPECT_EQ(draw_forest_plot(t.data, t.e, nullptr).messages, result.messages);
}

}  // namespace
}  // namespace vantric
