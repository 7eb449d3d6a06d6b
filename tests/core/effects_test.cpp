#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/data/table.h"
#include "core/effects/effect_calculations.h"
#include "core/effects/effect_measures.h"
#include "core/report/json_writer.h"
#include "core/report/references.h"

namespace vantric {
namespace {

using Cells = std::vector<std::optional<CellContent>>;

VantricCol* add_column(VantricData& data, const std::string& label, const Cells& cells) {
    VantricCol* col = data.add_col(label);
    for (std::size_t r = 0; r < cells.size(); ++r)
        if (cells[r]) data.add_value(static_cast<int>(r), col->position(), *cells[r]);
    return col;
}

// Three studies of means: s1 the worked Hedges' d case, s2 with an empty treatment SD, and a
// study labelled "A&B" (filtered out by hand) whose treatment mean is 11.
struct MeansStudy {
    VantricData data;
    EffectSizeOptions options;
    MeansStudy() {
        for (const char* label : {"s1", "s2", "A&B"}) data.add_row(std::string(label));
        data.row(2)->include_row = false;
        using C = std::optional<CellContent>;
        options.effect_size = hedges_d_function();
        options.control_means = add_column(data, "mC", {C{10LL}, C{10LL}, C{10LL}});
        options.treatment_means = add_column(data, "mean <T>", {C{12LL}, C{12LL}, C{11LL}});
        options.control_sd = add_column(data, "sC", {C{2LL}, C{2LL}, C{2LL}});
        options.treatment_sd = add_column(data, "sT", {C{2LL}, std::nullopt, C{2LL}});
        options.control_n = add_column(data, "nC", {C{10LL}, C{10LL}, C{10LL}});
        options.treatment_n = add_column(data, "nT", {C{10LL}, C{10LL}, C{10LL}});
    }
};

TEST(DoEffectCalculations, AppendsColumnsAndReportsEveryRow) {
    MeansStudy t;
    const auto result = do_effect_calculations(t.data, t.options);

    ASSERT_EQ(t.data.ncols(), 8);
    VantricCol* effect = t.data.col(6);
    VantricCol* var = t.data.col(7);
    EXPECT_EQ(result.effect_column, effect);
    EXPECT_EQ(result.variance_column, var);
    EXPECT_EQ(effect->label(), "Hedges' d");
    EXPECT_EQ(var->label(), "Var(Hedges' d)");
    EXPECT_EQ(effect->effect_var, var);
    ASSERT_TRUE(effect->effect_size.has_value());
    EXPECT_EQ(effect->effect_size->name, "Hedges' d");
    EXPECT_FALSE(effect->log_transformed());
    EXPECT_EQ(result.citations, std::vector<std::string>{"Hedges_Olkin_1985"});

    // hand-derived: d = J = 68/71, v = 0.2 + d^2/40; the filtered row (mean 11) d = J/2
    const double j = 68.0 / 71.0;
    EXPECT_NEAR(*t.data.check_number(0, 6), j, 1e-14);
    EXPECT_NEAR(*t.data.check_number(0, 7), 0.2 + j * j / 40, 1e-14);
    EXPECT_EQ(t.data.value(1, 6), nullptr);  // empty SD: no values at all
    EXPECT_EQ(t.data.value(1, 7), nullptr);
    EXPECT_NEAR(*t.data.check_number(2, 6), j / 2, 1e-14);
    EXPECT_NEAR(*t.data.check_number(2, 7), 0.2 + j * j / 160, 1e-14);

    // the result holds what went into the table, and why the empty row has nothing
    ASSERT_EQ(result.rows.size(), 3u);
    EXPECT_EQ(result.rows[2].label, "A&B");
    ASSERT_TRUE(result.rows[0].outcome.estimate);
    EXPECT_EQ(result.rows[0].outcome.estimate->effect, *t.data.check_number(0, 6));
    EXPECT_EQ(result.rows[1].outcome.error, (EffectProblem{EffectProblemKind::missing, EffectInput::treatment_sd}));
    EXPECT_EQ(result.measure_key, "hedges-d");

    const OutputBlocks blocks = report(result, 4);
    ASSERT_EQ(blocks.size(), 7u);
    EXPECT_EQ(blocks[0], OutputBlock{"<h3>Calculate Effect Sizes</h3>"});
    EXPECT_EQ(blocks[1], (OutputBlock{"Hedges' d", "→ Citation: Hedges and Olkin (1985)"}));
    EXPECT_EQ(blocks[2],
              (OutputBlock{"Data obtained from columns:", "→ Control Means: mC", "→ Control Sample Sizes: nC",
                           "→ Control Standard Deviations: sC", "→ Treatment Means: mean &lt;T&gt;",
                           "→ Treatment Sample Sizes: nT", "→ Treatment Standard Deviations: sT"}));
    // hand-derived layout: widths 5 ("Study"), 9 ("Hedges' d"), 14 ("var(Hedges' d)"), three
    // spaces between, rule 34; d = 0.9577 / 0.4789, v = 0.2229 / 0.2057; the error message (34
    // characters) is wider than the 26 it is centred in, so it is written as it is; the label
    // "A&B" is 3 wide and escaped.
    EXPECT_EQ(blocks[3], (OutputBlock{
                             "<code><pre>Study   Hedges' d   var(Hedges' d)",
                             "----------------------------------",
                             "s1         0.9577           0.2229",
                             "   s2   No effect size could be calculated",
                             "A&amp;B        0.4789           0.2057</pre></code>",
                         }));
    // why s2 has none, by its position in the table
    EXPECT_EQ(blocks[4], (OutputBlock{"Why no effect size could be calculated:",
                                      "→ Row 2: treatment SD is empty or not a number"}));
    EXPECT_EQ(blocks[5], OutputBlock{"<h4>References</h4>"});
    EXPECT_EQ(blocks[6], OutputBlock{get_reference("Hedges_Olkin_1985")});
}

TEST(DoEffectCalculations, JsonHoldsEveryRowWithNullsForErrorRows) {
    VantricData data;
    for (const char* label : {"s1", "s2", "s3"}) data.add_row(std::string(label));
    data.add_col("Rate Difference");  // the new columns are numbered past it
    EffectSizeOptions o;
    using C = std::optional<CellContent>;
    o.effect_size = rate_difference_function();
    o.treatment_response = add_column(data, "tr", {C{3LL}, C{3LL}, C{3LL}});
    o.treatment_no_response = add_column(data, "tn", {C{1LL}, C{1LL}, std::nullopt});
    o.control_response = add_column(data, "cr", {C{1LL}, C{1LL}, C{1LL}});
    o.control_no_response = add_column(data, "cn", {C{3LL}, C{3LL}, C{3LL}});
    o.polarity = add_column(data, "sign", {std::nullopt, C{std::string("-")}, std::nullopt});
    JsonWriter json;
    to_json(json, do_effect_calculations(data, o));
    // hand-derived, exact in binary: rates 3/4 and 1/4, e = 0.5 (reversed in s2),
    // v = 2 * (3/4 * 1/4) / 4 = 0.09375; s3 lacks a count
    EXPECT_EQ(json.str(),
              "{\"command\": \"effect-sizes\", \"measure\": \"rate-difference\", "
              "\"effect_column\": \"Rate Difference (1)\", "
              "\"variance_column\": \"Var(Rate Difference (1))\", "
              "\"messages\": [\"Row 3: treatment no response count is empty or not a number\"], "
              "\"message_codes\": [\"missing:treatment-no-response\"], \"status\": \"ran\", \"rows\": ["
              "{\"label\": \"s1\", \"effect\": 0.5, \"variance\": 0.09375, \"reason\": null}, "
              "{\"label\": \"s2\", \"effect\": -0.5, \"variance\": 0.09375, \"reason\": null}, "
              "{\"label\": \"s3\", \"effect\": null, \"variance\": null, "
              "\"reason\": \"missing:treatment-no-response\"}]}\n");
}

TEST(DoEffectCalculations, RowsWithoutAnEffectAreGroupedByReason) {
    // correlations: rows 1, 4 and 5 have r = 1, rows 2 and 6 a sample size of 3, row 3 is valid,
    // row 7 an empty r
    VantricData data;
    for (int r = 0; r < 7; ++r) data.add_row();
    using C = std::optional<CellContent>;
    EffectSizeOptions o;
    o.effect_size = fishers_z_function();
    o.correlation = add_column(data, "r", {C{1LL}, C{0.5}, C{0.5}, C{1.0}, C{1LL}, C{0.2}, std::nullopt});
    o.correlation_n = add_column(data, "n", {C{20LL}, C{3LL}, C{28LL}, C{20LL}, C{20LL}, C{3LL}, C{20LL}});
    const EffectCalculationResult result = do_effect_calculations(data, o);
    // in the order of each reason's first row
    ASSERT_EQ(result.messages.size(), 3u);
    EXPECT_EQ(result.messages[0].rows, (std::vector<int>{1, 4, 5}));
    EXPECT_EQ(effect_row_message_text(result.messages[0]), "Rows 1, 4–5: r = 1");
    EXPECT_EQ(effect_row_message_text(result.messages[1]),
              "Rows 2, 6: sample size is 3 or less (the variance 1/(n − 3) is undefined)");
    EXPECT_EQ(effect_row_message_text(result.messages[2]), "Row 7: correlation is empty or not a number");
    const OutputBlocks blocks = report(result, 4);
    const auto reasons = std::find_if(blocks.begin(), blocks.end(), [](const OutputBlock& b) {
        return !b.empty() && b[0] == "Why no effect size could be calculated:";
    });
    ASSERT_NE(reasons, blocks.end());
    EXPECT_EQ(reasons->size(), 4u);
    EXPECT_EQ((*reasons)[1], "→ Rows 1, 4–5: r = 1");

    JsonWriter json;
    to_json(json, result);
    EXPECT_NE(json.str().find("\"message_codes\": [\"r_one\", \"at_most_three:sample-size\", "
                              "\"missing:correlation\"], \"status\": \"ran\""),
              std::string::npos)
        << json.str();
}

TEST(DoEffectCalculations, ManyBadRowsGiveOneShortLine) {
    // 10,000 rows of which every other one has a negative count: after eight runs only the count
    // of the rest is written
    EffectRowMessage message{{EffectProblemKind::negative, EffectInput::control_response}, {}};
    for (int r = 1; r <= 20000; r += 2) message.rows.push_back(r);
    EXPECT_EQ(effect_row_message_text(message),
              "Rows 1, 3, 5, 7, 9, 11, 13, 15 and 9,992 more: control response count is negative");
    // a run counts as one, however long
    message.rows = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 40};
    EXPECT_EQ(effect_row_message_text(message), "Rows 2–12, 40: control response count is negative");
}

TEST(DoEffectCalculations, RepeatedRunsNumberTheNewColumns) {
    MeansStudy t;
    do_effect_calculations(t.data, t.options);
    const auto second = do_effect_calculations(t.data, t.options);
    EXPECT_EQ(second.effect_column->label(), "Hedges' d (1)");
    EXPECT_EQ(second.variance_column->label(), "Var(Hedges' d (1))");
    const auto third = do_effect_calculations(t.data, t.options);
    EXPECT_EQ(third.effect_column->label(), "Hedges' d (2)");
    EXPECT_EQ(t.data.ncols(), 12);
    // the report header follows the measure, not the numbered column label
    EXPECT_EQ(report(third, 2)[3][0], "<code><pre>Study   Hedges' d   var(Hedges' d)");
}

TEST(DoEffectCalculations, MissingOrUnknownMeasureIsRefusedBeforeTheTableChanges) {
    MeansStudy t;
    t.options.effect_size.reset();
    EXPECT_THROW(do_effect_calculations(t.data, t.options), std::invalid_argument);
    // a record built by hand has no place in the catalogue: no command-line name, no data type
    t.options.effect_size = hedges_d_function();
    t.options.effect_size->calculate = [](const VantricData&, int, const EffectSizeOptions&) {
        return EffectOutcome::of({1.0, 1.0});
    };
    EXPECT_THROW(do_effect_calculations(t.data, t.options), std::invalid_argument);
    EXPECT_EQ(t.data.ncols(), 6);
}

TEST(EffectReport, InputColumnsFollowTheMeasuresDataType) {
    VantricData data;
    data.add_row();
    EffectSizeOptions o;
    o.control_response = add_column(data, "A", {});
    o.treatment_response = add_column(data, "B", {});
    o.control_no_response = add_column(data, "A2", {});
    o.treatment_no_response = add_column(data, "B2", {});
    o.correlation = add_column(data, "r", {});
    o.correlation_n = add_column(data, "n", {});
    o.polarity = add_column(data, "pol", {});

    o.effect_size = odds_ratio_function();
    auto blocks = report(do_effect_calculations(data, o), 4);
    // short citations as listed in the references table
    EXPECT_EQ(blocks[1], (OutputBlock{"ln Odds Ratio",
                                      "→ Citations: Berlin <em>et al.</em> (1989), L&rsquo;Abbé <em>et "
                                      "al.</em> (1987), Mantel and Haenszel (1959), Normand (1999)"}));
    EXPECT_EQ(blocks[2], (OutputBlock{"Data obtained from columns:", "→ Control Response Count: A",
                                      "→ Control No Response Count: A2", "→ Treatment Response Count: B",
                                      "→ Treatment No Response Count: B2", "→ Effect Size Polarity Indicator: pol"}));

    o.effect_size = fishers_z_function();
    o.polarity = nullptr;
    blocks = report(do_effect_calculations(data, o), 4);
    EXPECT_EQ(blocks[2], (OutputBlock{"Data obtained from columns:", "→ Correlations: r", "→ Sample Size: n"}));
    // a role left unchosen shows with an empty column
    o.correlation_n = nullptr;
    blocks = report(do_effect_calculations(data, o), 4);
    EXPECT_EQ(blocks[2][2], "→ Sample Size: ");
}

TEST(DoEffectCalculations, LogMeasureMarksItsColumn) {
    VantricData data;
    data.add_row("s1");
    EffectSizeOptions o;
    using C = std::optional<CellContent>;
    o.effect_size = odds_ratio_function();
    o.control_response = add_column(data, "A", {C{5LL}});
    o.control_no_response = add_column(data, "A2", {C{15LL}});
    o.treatment_response = add_column(data, "B", {C{10LL}});
    o.treatment_no_response = add_column(data, "B2", {C{10LL}});
    const auto result = do_effect_calculations(data, o);
    EXPECT_TRUE(result.effect_column->log_transformed());
    EXPECT_FALSE(result.effect_column->z_transformed());
    // hand-derived: e = 1.04, v = 0.416 (see the formula tests), three decimals; widths 5, 13
    // and 18, so 14 spaces before 1.040 and 16 before 0.416
    EXPECT_EQ(report(result, 3)[3][2], "s1              1.040                0.416</pre></code>");
}

// The catalogue's roles are exactly the columns each measure reads: with every role filled the
// row computes, and with any one of them missing it is a gap, not some other failure.
TEST(EffectCatalogue, RolesAreTheColumnsEachMeasureReads) {
    for (const EffectMeasure& measure : effect_measures()) {
        SCOPED_TRACE(std::string(measure.key));
        const EffectDataLayout& layout = effect_data_layout(measure.data_type);
        VantricData data;
        data.add_row("s1");
        EffectSizeOptions o;
        o.effect_size = measure.function();
        for (const EffectRole& role : layout.roles) {
            const bool fraction = role.option == "correlation" || role.option == "probability";
            o.*role.column = add_column(data, std::string(role.option), {CellContent{fraction ? 0.5 : 10.0}});
        }
        EXPECT_TRUE(o.effect_size->calculate(data, 0, o).estimate);
        for (const EffectRole& role : layout.roles) {
            EffectSizeOptions without = o;
            without.*role.column = nullptr;
            // the reason names the role's own column
            const auto error = o.effect_size->calculate(data, 0, without).error;
            ASSERT_TRUE(error) << role.option;
            EXPECT_EQ(effect_problem_code(*error), "missing:" + std::string(role.option));
        }
    }
}

TEST(EffectCatalogue, LayoutsGiveEachRoleItsOwnDropDownOptionAndReportLine) {
    ASSERT_EQ(effect_data_layouts().size(), static_cast<std::size_t>(EFFECT_DATA_TYPES));
    for (const EffectDataLayout& layout : effect_data_layouts()) {
        SCOPED_TRACE(std::string(layout.name));
        const std::size_t measures = effect_measures_of(layout.type).size();
        EXPECT_GE(measures, 1u);
        EXPECT_LE(measures, static_cast<std::size_t>(MAX_MEASURES_PER_DATA_TYPE));
        ASSERT_LE(layout.rows, MAX_EFFECT_LOCATION_ROWS);
        std::vector<int> places, positions;
        for (const EffectRole& role : layout.roles) {
            EXPECT_LT(role.row, layout.rows);
            EXPECT_TRUE(role.side == 0 || role.side == 1);
            places.push_back(role.row * 2 + role.side);
            positions.push_back(role.report_position);
            for (const EffectRole& other : layout.roles)
                if (&other != &role) {
                    EXPECT_NE(other.column, role.column);
                    EXPECT_NE(other.option, role.option);
                }
        }
        std::sort(places.begin(), places.end());
        EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end());
        std::sort(positions.begin(), positions.end());
        for (std::size_t i = 0; i < positions.size(); ++i) EXPECT_EQ(positions[i], static_cast<int>(i));
    }
}

TEST(EffectCatalogue, MeasuresAreFoundByNameAndByRecord) {
    for (const EffectMeasure& measure : effect_measures()) {
        EXPECT_EQ(find_effect_measure(measure.key), &measure);
        EXPECT_EQ(find_effect_measure(measure.function()), &measure);
    }
    EXPECT_EQ(find_effect_measure("Hedges' d"), nullptr);  // display names are not keys
    EXPECT_EQ(find_effect_measure("fishers-z")->function().name, "Fisher's Z-transform");
    // six means, four counts, and correlation, probability and sample-size shared by two kinds
    EXPECT_EQ(effect_role_options().size(), 13u);
}

}  // namespace
}  // namespace vantric
