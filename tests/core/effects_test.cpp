#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/data/table.h"
#include "core/effects/effect_calculations.h"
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
    const auto result = do_effect_calculations(t.data, t.options, 4);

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

    ASSERT_EQ(result.blocks.size(), 6u);
    EXPECT_EQ(result.blocks[0], OutputBlock{"<h3>Calculate Effect Sizes</h3>"});
    EXPECT_EQ(result.blocks[1],
              (OutputBlock{"Hedges' d", "→ Citation: Hedges and Olkin (1985)"}));
    EXPECT_EQ(result.blocks[2], (OutputBlock{"Data obtained from columns:",
                                             "→ Control Means: mC",
                                             "→ Control Sample Sizes: nC",
                                             "→ Control Standard Deviations: sC",
                                             "→ Treatment Means: mean &lt;T&gt;",
                                             "→ Treatment Sample Sizes: nT",
                                             "→ Treatment Standard Deviations: sT"}));
    // hand-derived layout: widths 5 ("Study"), 9 ("Hedges' d"), 14 ("var(Hedges' d)"), three
    // spaces between, rule 34; d = 0.9577 / 0.4789, v = 0.2229 / 0.2057; the error message (34
    // characters) is wider than the 26 it is centred in, so it is written as it is; the label
    // "A&B" is 3 wide and escaped.
    EXPECT_EQ(result.blocks[3], (OutputBlock{
                                    "<code><pre>Study   Hedges' d   var(Hedges' d)",
                                    "----------------------------------",
                                    "s1         0.9577           0.2229",
                                    "   s2   No effect size could be calculated",
                                    "A&amp;B        0.4789           0.2057</pre></code>",
                                }));
    EXPECT_EQ(result.blocks[4], OutputBlock{"<h4>References</h4>"});
    EXPECT_EQ(result.blocks[5], OutputBlock{get_reference("Hedges_Olkin_1985")});
}

TEST(DoEffectCalculations, RepeatedRunsNumberTheNewColumns) {
    MeansStudy t;
    do_effect_calculations(t.data, t.options, 4);
    const auto second = do_effect_calculations(t.data, t.options, 4);
    EXPECT_EQ(second.effect_column->label(), "Hedges' d (1)");
    EXPECT_EQ(second.variance_column->label(), "Var(Hedges' d (1))");
    const auto third = do_effect_calculations(t.data, t.options, 2);
    EXPECT_EQ(third.effect_column->label(), "Hedges' d (2)");
    EXPECT_EQ(t.data.ncols(), 12);
    // the report header follows the measure, not the numbered column label
    EXPECT_EQ(third.blocks[3][0], "<code><pre>Study   Hedges' d   var(Hedges' d)");
}

TEST(DoEffectCalculations, MissingMeasureIsRefusedBeforeTheTableChanges) {
    MeansStudy t;
    t.options.effect_size.reset();
    EXPECT_THROW(do_effect_calculations(t.data, t.options, 4), std::invalid_argument);
    EXPECT_EQ(t.data.ncols(), 6);
}

TEST(ReportChoices, RolesFollowTheMeasuresDataType) {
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
    auto report = o.report_choices();
    ASSERT_EQ(report.blocks.size(), 3u);
    // short citations as listed in the references table
    EXPECT_EQ(report.blocks[1],
              (OutputBlock{"ln Odds Ratio",
                           "→ Citations: Berlin <em>et al.</em> (1989), L&rsquo;Abbé <em>et "
                           "al.</em> (1987), Mantel and Haenszel (1959), Normand (1999)"}));
    EXPECT_EQ(report.blocks[2], (OutputBlock{"Data obtained from columns:",
                                             "→ Control Response Count: A",
                                             "→ Control No Response Count: A2",
                                             "→ Treatment Response Count: B",
                                             "→ Treatment No Response Count: B2",
                                             "→ Effect Size Polarity Indicator: pol"}));
    EXPECT_EQ(report.citations.size(), 4u);

    o.effect_size = fishers_z_function();
    o.polarity = nullptr;
    report = o.report_choices();
    EXPECT_EQ(report.blocks[2], (OutputBlock{"Data obtained from columns:", "→ Correlations: r",
                                             "→ Sample Size: n"}));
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
    const auto result = do_effect_calculations(data, o, 3);
    EXPECT_TRUE(result.effect_column->log_transformed());
    EXPECT_FALSE(result.effect_column->z_transformed());
    // hand-derived: e = 1.04, v = 0.416 (see the formula tests), three decimals; widths 5, 13
    // and 18, so 14 spaces before 1.040 and 16 before 0.416
    EXPECT_EQ(result.blocks[3][2], "s1              1.040                0.416</pre></code>");
}

}  // namespace
}  // namespace vantric
