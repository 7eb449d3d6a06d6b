// Forest-plot builder: the elements it adds, and the captions of the six chart types.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "core/analysis/forest_chart.h"
#include "core/charts/colors.h"
#include "core/charts/forest_captions.h"
#include "core/charts/forest_plot.h"
#include "core/report/references.h"

namespace vantric {
namespace {

// Builds one forest-plot row with its name, order, mean and plain confidence limits. The median,
// the study count and the bootstrap limits stay at the type's defaults, so a test that needs them
// sets them afterwards. In the standard layout the order becomes the height: order 2 is drawn at y
// = -2.
mean_data_tuple row(std::string name, int order, double mean, double lo, double hi) {
    mean_data_tuple r;
    r.name = std::move(name);
    r.order = order;
    r.mean = mean;
    r.lower_ci = lo;
    r.upper_ci = hi;
    return r;
}

// An empty fixture that just groups the tests under one name. It holds no state, so every test
// builds its own rows and chart.
class ChartsForest : public ::testing::Test {};

// Checks elements by position, so the order in which the builder adds them is part of what is
// tested. Orders 0, 2 and 3 give heights 0, -2 and -3; the skipped order 1 is what leaves the
// blank row.
TEST_F(ChartsForest, basic_analysis_rows_elements_and_line_of_no_effect) {
    mean_data_tuple mean = row("Mean", 0, 0.4, 0.2, 0.6);
    mean.median = 0.35;
    const ChartData chart = chart_forest_plot("basic analysis", "Hedges' d",
                                              {mean, row("A", 2, 0.5, 0.1, 0.9), row("B", 3, 0.1, -0.3, 0.5)});
    EXPECT_EQ(chart.x_label, "Hedges' d");
    EXPECT_EQ(chart.y_label, "");
    EXPECT_TRUE(chart.suppress_y);
    // Has to be an ASSERT: the indexed casts below would read past the end of a shorter list.
    ASSERT_EQ(chart.data.size(), 5u);  // line, intervals, means, medians, labels

    // The cast is unchecked, so index and element type must agree. An element added earlier in the
    // list would shift the indexes below, and the casts would then name the wrong types.
    const auto& line = static_cast<const LineData&>(*chart.data[0]);
    EXPECT_EQ(line.name, "Line of No Effect");
    EXPECT_EQ(line.y_values.values, (std::vector<double>{0.0, -4.0}));  // N = 3 rows: down to -(N + 1)
    EXPECT_EQ(line.linestyle, "dotted");
    EXPECT_EQ(line.zorder, 1);

    const auto& ci = static_cast<const ForestCIData&>(*chart.data[1]);
    EXPECT_EQ(ci.y.values, (std::vector<double>{0.0, -2.0, -3.0}));  // a blank row between mean and studies
    EXPECT_EQ(ci.max_x.values, (std::vector<double>{0.6, 0.9, 0.5}));
    EXPECT_EQ(ci.zorder, 3);

    const auto& means = static_cast<const ScatterData&>(*chart.data[2]);
    EXPECT_EQ(means.name, "Means");
    EXPECT_EQ(means.zorder, 5);
    const auto& medians = static_cast<const ScatterData&>(*chart.data[3]);
    EXPECT_EQ(medians.name, "Medians");
    EXPECT_EQ(medians.marker, Marker::x);
    EXPECT_EQ(medians.color, "#ff7f0e");
    EXPECT_EQ(medians.x[0], 0.35);
    // A row without a median still takes a slot, filled with NaN, so the indexes keep matching the
    // rows. NaN compares unequal to itself, hence isnan instead of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(medians.x[1]));  // study rows have no median marker
    const auto& labels = static_cast<const LabelData&>(*chart.data[4]);
    EXPECT_EQ(labels.labels, (std::vector<std::string>{"Mean", "A", "B"}));

    // Heights are whole numbers in the exported data.
    EXPECT_EQ(chart.export_to_list()[6], "0\t0\n");
    // The lower end of the line of no effect, x then y with a tab between, directly after its
    // upper end. The indexes are fixed, so one more or one fewer line ahead of these points would
    // break both checks.
    EXPECT_EQ(chart.export_to_list()[7], "0\t-4\n");
}

// With no median in the rows the builder leaves the whole element out instead of adding one full
// of NaN, and the caption's pointer to it stays null. Code that reads that pointer has to allow
// for this.
TEST_F(ChartsForest, no_medians_element_when_no_row_has_one) {
    const ChartData chart = chart_forest_plot("forest plot", "d", {row("A", 1, 0.5, 0.1, 0.9)});
    for (const auto& e : chart.data) EXPECT_NE(e->name, "Medians");
    EXPECT_EQ(chart.caption_as<ForestPlotBaseCaption>()->medians, nullptr);
}

// Every row puts two points into each bootstrap element, its lower limit at index 2i and its upper
// at 2i + 1. Here Global fills 0 and 1, and Single fills 2 and 3.
TEST_F(ChartsForest, bootstrap_limits_pair_lower_then_upper_per_row) {
    mean_data_tuple global = row("Global", 0, 0.4, 0.2, 0.6);
    global.lower_bs_ci = 0.25;
    global.upper_bs_ci = 0.55;
    global.lower_bias_ci = 0.22;
    global.upper_bias_ci = 0.61;
    const ChartData chart =
        chart_forest_plot("grouped analysis", "ln RR", {global, row("Single", 2, 0.7, 0.1, 1.3)}, 0.05, 999, "Taxon");
    ASSERT_EQ(chart.data.size(), 6u);  // no medians
    const auto& boot = static_cast<const ScatterData&>(*chart.data[4]);
    const auto& bias = static_cast<const ScatterData&>(*chart.data[5]);
    EXPECT_EQ(boot.name, "Bootstrap Confidence Limits");
    EXPECT_EQ(bias.name, "Bias-corrected Bootstrap Confidence Limits");
    EXPECT_EQ(boot.marker, Marker::caret_up);
    EXPECT_EQ(bias.marker, Marker::caret_down);
    EXPECT_EQ(boot.color, "#2ca02c");
    EXPECT_EQ(bias.color, "#d62728");
    EXPECT_EQ(boot.zorder, 4);
    // Each height appears twice, once for each limit of the row. The points for Single are present
    // although it has no limits; their NaN x values are checked below.
    EXPECT_EQ(boot.y.values, (std::vector<double>{0.0, 0.0, -2.0, -2.0}));
    EXPECT_EQ(boot.x[0], 0.25);
    EXPECT_EQ(boot.x[1], 0.55);
    EXPECT_EQ(bias.x[1], 0.61);
    EXPECT_TRUE(std::isnan(boot.x[2]) && std::isnan(boot.x[3]));  // the single study has no limits
    // The analysis type string decides the class of the caption, and the cast here relies on that:
    // "grouped analysis" gives a GroupedAnalysisCaption, which keeps the column label passed as
    // the last argument.
    EXPECT_EQ(chart.caption_as<GroupedAnalysisCaption>()->group_label, "Taxon");
}

// Compares whole captions, so small differences in wording count: the plain forest plot says "a
// Normal distribution" where the others say "the Normal distribution".
TEST_F(ChartsForest, captions_of_the_six_types) {
    // hand-derived: silver stays silver, #1f77b4 is nearest steelblue in the CSS list
    const std::string base = " Effect size measured as d. The vertical dotted silver line represents no effect.";
    // Shared by the four types whose rows are means. The forest plot and the basic analysis word
    // this sentence differently, because their rows include single studies.
    const std::string middle =
        " Mean effect sizes are indicated by steelblue circles, with the corresponding line the 95% confidence "
        "interval based on the Normal distribution.";
    struct Case {
        const char* type;
        std::string text;
    } cases[] = {
        {"forest plot",
         "Forest plot of individual effect sizes for each study." + base +
             " Study effect sizes are indicated by steelblue circles, with the corresponding line the 95% "
             "confidence interval based on a Normal distribution."},
        {"basic analysis",
         "Forest plot of individual effect sizes for each study, as well as the overall mean." + base +
             " Study and mean effect sizes are indicated by steelblue circles, with the corresponding "
             "line the 95% confidence interval based on the Normal distribution."},
        {"grouped analysis",
         "Forest plot of effect sizes for the mean of all studies, as well as subgroups of studies designated by "
         "Site." +
             base + middle},
        {"nested analysis",
         "Forest plot of effect sizes for the mean of all studies as well as nested subgroups. Arrows in front of "
         "labels "
         "along the y-axis indicate the degree of nesting." +
             base + middle},
        {"cumulative analysis",
         "Forest plot of effect sizes from a cumulative meta-analysis, ranging from the fewest studies at the top to "
         "the "
         "most at the bottom, ordered by Site." +
             base + middle},
        {"jackknife analysis",
         "Forest plot of mean effect sizes from a jackknife meta-analysis, with the summary repeated with each study "
         "removed, one by one." +
             base + middle},
    };
    for (const Case& c : cases) {
        // The same single row serves all six types, so the differences in the text come from the
        // type alone. An alpha of 0.05 gives the 95%, the empty iteration count leaves out the
        // bootstrap sentence, and "Site" shows up just in the grouped and cumulative captions.
        const ChartData chart =
            chart_forest_plot(c.type, "d", {row("A", 1, 0.5, 0.1, 0.9)}, 0.05, std::nullopt, "Site");
        EXPECT_EQ(chart.caption_text(ColorNameSpace::css4), c.text) << c.type;
    }
}

// Switches on the optional caption pieces together: alpha 0.01 becomes 99%, the median adds its
// sentence, 10000 iterations are printed as "10,000", and the final false changes Normal to
// Student's t. The row sets no bootstrap limits, so the bootstrap sentence and its reference
// follow from the iteration count.
TEST_F(ChartsForest, caption_extra_pieces_alpha_distribution_and_bootstrap) {
    mean_data_tuple global = row("Global", 0, 0.4, 0.2, 0.6);
    global.median = 0.3;
    const ChartData chart = chart_forest_plot("jackknife analysis", "d", {global}, 0.01, 10000, std::nullopt, false);
    // hand-derived: #ff7f0e is nearest darkorange, #2ca02c forestgreen and #d62728 crimson in the CSS list
    const std::string expected =
        "Forest plot of mean effect sizes from a jackknife meta-analysis, with the summary repeated with each study "
        "removed, one by one. Effect size measured as d. The vertical dotted silver line represents no effect. Mean "
        "effect sizes are indicated by steelblue circles, with the corresponding line the 99% confidence interval "
        "based "
        "on Student's t distribution. Medians are represented by darkorange Xs. Confidence intervals from a bootstrap "
        "(10,000 iterations) procedure, following " +
        get_citation("Adams_et_1997") +
        ", are indicated by forestgreen upward carets; the bias-corrected bootstrap interval is indicated by crimson "
        "downward carets.<h4>References</h4><ul><li>" +
        get_reference("Adams_et_1997") + "</li></ul>";
    EXPECT_EQ(chart.caption_text(ColorNameSpace::css4), expected);

    // A basic analysis mixes the mean with single studies, so its caption has to name two
    // distributions: turning off the Normal interval affects the mean, while the studies keep
    // theirs.
    const ChartData basic = chart_forest_plot("basic analysis", "d", {global}, 0.05, std::nullopt, std::nullopt, false);
    EXPECT_NE(basic.caption_text(ColorNameSpace::css4)
                  .find("based on Student's t distribution for the mean and the Normal distribution "
                        "for the individual studies."),
              std::string::npos);
}

// The caption is composed from the elements' current style when it is asked for, not stored when
// the chart is built. Editing an element through a reference into the chart is therefore enough to
// change the text.
TEST_F(ChartsForest, caption_follows_restyling_and_colour_name_space) {
    ChartData chart = chart_forest_plot("forest plot", "d", {row("A", 1, 0.5, 0.1, 0.9)});
    auto& means = static_cast<ScatterData&>(*chart.data[2]);
    EXPECT_NE(chart.caption_text(ColorNameSpace::css4).find("indicated by steelblue circles"), std::string::npos);
    // Fill and border are changed together so that the caption names a single colour. If they
    // differ, the border is mentioned as well, as the restyled diamonds in a later test show.
    means.color = "#ff0000";
    means.edgecolors = "#ff0000";
    EXPECT_NE(chart.caption_text(ColorNameSpace::css4).find("indicated by red circles"), std::string::npos);
    // hand-derived: #ff0000 is 5 from xkcd "fire engine red"; silver #c0c0c0 is xkcd "silver"
    EXPECT_NE(chart.caption_text(ColorNameSpace::xkcd).find("indicated by fire engine red circles"), std::string::npos);
    means.visible = false;  // hidden markers are still described
    // With no fill the markers are described as open and by their border, which is still #ff0000
    // from above and so reads as fire engine red in the xkcd names.
    means.color = "none";
    EXPECT_NE(chart.caption_text(ColorNameSpace::xkcd).find("indicated by open circles with a fire engine red border"),
              std::string::npos);
}

TEST_F(ChartsForest, caption_escapes_labels_from_the_data_file) {
    // Column labels come from the user's file; the caption is HTML, so they must read as text.
    const ChartData grouped =
        chart_forest_plot("grouped analysis", "d<i>", {row("A", 1, 0.5, 0.1, 0.9)}, 0.05, 999, "a<b & c");
    const std::string text = grouped.caption_text();
    EXPECT_NE(text.find("a&lt;b &amp; c"), std::string::npos);
    EXPECT_NE(text.find("d&lt;i&gt;"), std::string::npos);
    EXPECT_EQ(text.find("<i>"), std::string::npos);
    // The argument that names the grouping column in a grouped analysis names the ordering column
    // here. It reaches the text through another sentence, so its escaping is checked separately.
    const ChartData cumulative =
        chart_forest_plot("cumulative analysis", "d", {row("A", 1, 0.5, 0.1, 0.9)}, 0.05, std::nullopt, "<year>");
    EXPECT_NE(cumulative.caption_text().find("&lt;year&gt;"), std::string::npos);
}

// Finds the first element of that name, which works in either layout, where positions differ. The
// cast is unchecked, so the caller must ask for the element's real type. When nothing matches, the
// failure is recorded and a default-constructed element is returned so that the function still has
// something to refer to; ADD_FAILURE is used because gtest's fatal macros need a function
// returning void.
template <class Element>
const Element& element_named(const ChartData& chart, const std::string& name) {
    for (const auto& e : chart.data)
        if (e->name == name) return static_cast<const Element&>(*e);
    ADD_FAILURE() << "no element " << name;
    static const Element none;
    return none;
}

// For checks that an element is absent, where element_named would itself record a failure.
bool has_element(const ChartData& chart, const std::string& name) {
    for (const auto& e : chart.data)
        if (e->name == name) return true;
    return false;
}

// A basic analysis in the journal layout: studies from the line under the header, the mean moved
// below them under a rule, squares sized by weight, a diamond, and the two text columns.
TEST_F(ChartsForest, journal_layout_rows_columns_and_rules) {
    mean_data_tuple mean = row("Mean", 0, 0.4, 0.2, 0.6);
    mean.n = 3;
    mean.median = 0.35;
    ForestPlotSource source;
    source.analysis_type = "basic analysis";
    source.effect_name = "d";
    // The mean comes first in the source, as an analysis supplies it, although this layout draws
    // it last. Expected values below are in drawn order, not in this order.
    source.rows = {mean, row("A", 2, 0.5, 0.1, 0.9), row("B", 3, 0.1, -0.3, 0.5), row("C", 4, -0.25, -0.5, 0.0)};
    // Runs parallel to the rows, so the mean needs a placeholder in the first slot. The studies'
    // weights sum to 4 and their largest is 2: the percentages divide by the sum, the areas of the
    // squares by the largest.
    source.weights = {MISSING_VALUE, 1.0, 1.0, 2.0};
    source.weight_kind = ForestWeights::analysis;
    const ChartData chart = chart_forest_plot(source, {ForestLayout::journal, 2, true});

    const auto& labels = element_named<LabelData>(chart, "Vertical Axis Tick Labels");
    EXPECT_EQ(labels.placement, LabelPlacement::table);
    EXPECT_EQ(labels.labels, (std::vector<std::string>{"Study", "A", "B", "C", "Mean"}));
    // Heights are numbered afresh here instead of being taken from the rows' order: the header
    // takes 0, and A, whose order is 2, moves up to -1.
    EXPECT_EQ(labels.y_pos.values, (std::vector<double>{0.0, -1.0, -2.0, -3.0, -4.0}));
    // Rules lie halfway between neighbouring rows: -0.5 between the header at 0 and A at -1, -3.5
    // between C at -3 and the mean at -4.
    EXPECT_EQ(chart.table_rules, (std::vector<double>{-0.5, -3.5}));  // under the header, above the mean
    const auto& line = element_named<LineData>(chart, "Line of No Effect");
    // Starts at the rule under the header, so that it does not cross the column titles, and ends
    // half a row below the mean at -4.
    EXPECT_EQ(line.y_values.values, (std::vector<double>{-0.5, -4.5}));

    // Areas relative to the largest weight: 1, 1 and 2 of 2.
    const auto& squares = element_named<ScatterData>(chart, "Means");
    EXPECT_EQ(squares.marker, Marker::square);
    EXPECT_EQ(squares.x.values, (std::vector<double>{0.5, 0.1, -0.25}));
    EXPECT_EQ(squares.y.values, (std::vector<double>{-1.0, -2.0, -3.0}));
    EXPECT_EQ(squares.sizes.values, (std::vector<double>{0.5, 0.5, 1.0}));
    // Holds the studies' intervals alone; the mean's interval is shown by the width of its
    // diamond, checked next.
    const auto& intervals = element_named<ForestCIData>(chart, "Confidence Intervals");
    EXPECT_EQ(intervals.min_x.values, (std::vector<double>{0.1, -0.3, -0.5}));
    const auto& diamonds = element_named<ForestDiamondData>(chart, "Summary Means");
    EXPECT_EQ(diamonds.x.values, std::vector<double>{0.4});
    EXPECT_EQ(diamonds.min_x.values, std::vector<double>{0.2});
    EXPECT_EQ(diamonds.max_x.values, std::vector<double>{0.6});
    EXPECT_EQ(diamonds.y.values, std::vector<double>{-4.0});
    const auto& medians = element_named<ScatterData>(chart, "Medians");
    // The medians keep one slot for every row in drawn order, so the mean is at index 3 although
    // it was first in the source.
    EXPECT_EQ(medians.y[3], -4.0);
    EXPECT_EQ(medians.x[3], 0.35);

    // hand-derived: shares 1/4, 1/4, 2/4; the report's two decimals and a true minus sign
    const auto& estimates = element_named<LabelData>(chart, "Estimates");
    EXPECT_EQ(estimates.placement, LabelPlacement::right_column);
    EXPECT_EQ(estimates.labels,
              (std::vector<std::string>{"Estimate [95% CI]", "0.50 [0.10, 0.90]", "0.10 [\u22120.30, 0.50]",
                                        "\u22120.25 [\u22120.50, 0.00]", "0.40 [0.20, 0.60]"}));
    // The percentages are shares of the studies' total, 1/4, 1/4 and 2/4. The mean stands for that
    // total and so reads 100%, not a weight of its own.
    EXPECT_EQ(element_named<LabelData>(chart, "Weights").labels,
              (std::vector<std::string>{"Weight", "25.0%", "25.0%", "50.0%", "100%"}));

    // The exported data keeps every value: the diamonds' block and the squares' relative areas.
    std::string exported;
    // Joined into one text because the blocks searched for below span several exported lines.
    for (const std::string& line_text : chart.export_to_list()) exported += line_text;
    EXPECT_NE(
        exported.find("Forest Plot Summary Data\nName\tSummary Means\nmean\tlower\tupper\ty\n0.4\t0.2\t0.6\t-4\n"),
        std::string::npos)
        << exported;
    // A's square: effect 0.5 at height -1, with area 1/2 relative to C's weight of 2.
    EXPECT_NE(exported.find("x\ty\trelative area\n0.5\t-1\t0.5\n"), std::string::npos) << exported;

    // Without the weight column, and without weights at all: equal squares and no column.
    const ChartData unweighted = chart_forest_plot(source, {ForestLayout::journal, 2, false});
    EXPECT_FALSE(has_element(unweighted, "Weights"));
    // Weights and their kind are cleared together, as they describe the same thing. The style
    // still asks for the column, which shows that the request alone does not create it.
    source.weights.clear();
    source.weight_kind = ForestWeights::none;
    const ChartData plain = chart_forest_plot(source, {ForestLayout::journal, 2, true});
    EXPECT_FALSE(has_element(plain, "Weights"));
    EXPECT_TRUE(element_named<ScatterData>(plain, "Means").sizes.empty());
}

// The source leaves alpha at its default, which gives the 95%. With normal_ci off, the diamonds'
// sentence names Student's t while the studies' sentence keeps the Normal distribution, so the two
// need separate wording.
TEST_F(ChartsForest, journal_captions_describe_squares_diamonds_and_columns) {
    mean_data_tuple mean = row("Mean", 0, 0.4, 0.2, 0.6);
    mean.n = 2;
    ForestPlotSource source;
    source.analysis_type = "basic analysis";
    source.effect_name = "d";
    source.rows = {mean, row("A", 2, 0.5, 0.1, 0.9), row("B", 3, 0.1, -0.3, 0.5)};
    source.weights = {MISSING_VALUE, 1.0, 3.0};
    source.weight_kind = ForestWeights::analysis;
    source.normal_ci = false;
    const ChartData basic = chart_forest_plot(source, {ForestLayout::journal, 4, true});
    EXPECT_EQ(basic.caption_text(ColorNameSpace::css4),
              "Forest plot of individual effect sizes for each study, as well as the overall mean. Effect size "
              "measured as d. The vertical dotted silver line represents no effect. Study effect sizes are indicated "
              "by black squares, with areas proportional to the study's weight in the analysis, and the "
              "corresponding line the 95% confidence interval based on the Normal distribution. Mean effect sizes "
              "are indicated by black diamonds, each spanning the 95% confidence interval based on Student's t "
              "distribution. The column at the right gives each effect size with its 95% confidence interval. "
              "Weights are given as percentages of the total weight of the studies.");

    // Rows that are all means: diamonds only, and no weight column to mention.
    mean_data_tuple group = row("Birds", 2, 0.5, 0.1, 0.9);
    group.n = 4;
    // Filled by position, in the order of the members: type, effect name, rows, weights, weight
    // kind, alpha, and so on. A member added in the middle would shift the values after it. The
    // alpha of 0.01 gives the 99% in the caption and in the column header.
    const ChartData grouped = chart_forest_plot({"grouped analysis",
                                                 "d",
                                                 {mean, group},
                                                 {},
                                                 ForestWeights::none,
                                                 0.01,
                                                 std::nullopt,
                                                 std::string("Taxon"),
                                                 true,
                                                 std::nullopt,
                                                 {}},
                                                {ForestLayout::journal, 4, true});
    EXPECT_EQ(grouped.caption_text(ColorNameSpace::css4),
              "Forest plot of effect sizes for the mean of all studies, as well as subgroups of studies designated by "
              "Taxon. Effect size measured as d. The vertical dotted silver line represents no effect. Mean effect "
              "sizes are indicated by black diamonds, each spanning the 99% confidence interval based on the Normal "
              "distribution. The column at the right gives each effect size with its 99% confidence interval.");
    // The header of the first column is the grouping label here, where a basic analysis has
    // "Study". The mean again moves from first in the source to last in the plot.
    EXPECT_EQ(element_named<LabelData>(grouped, "Vertical Axis Tick Labels").labels,
              (std::vector<std::string>{"Taxon", "Birds", "Mean"}));
    EXPECT_EQ(element_named<LabelData>(grouped, "Estimates").labels.front(), "Estimate [99% CI]");
    // A restyled diamond is described as drawn.
    ChartData restyled = chart_forest_plot(source, {ForestLayout::journal, 4, true});
    // The test on the kind is what makes the static_cast valid. Just the fill changes, so the
    // caption must name the border too, which is still black.
    for (auto& e : restyled.data)
        if (e->kind() == ChartElementKind::forest_diamond) static_cast<ForestDiamondData&>(*e).color = "red";
    EXPECT_NE(restyled.caption_text(ColorNameSpace::css4).find("indicated by red diamonds with a black border"),
              std::string::npos);
}

// Lists the names in the order the elements were added, so one comparison covers both which
// elements exist and their sequence.
std::vector<std::string> element_names(const ChartData& chart) {
    std::vector<std::string> names;
    for (const auto& e : chart.data) names.push_back(e->name);
    return names;
}

// Begins with a space because it follows another sentence directly. Kept whole so that the test
// can cut it out of a caption and compare what is left.
const std::string prediction_sentence =
    " The solid gray line through the overall diamond spans the 95% prediction interval of the effect in a new study.";

// The journal layout draws the prediction interval of the overall mean as a line through its
// diamond; without an overall row (cumulative steps, a plot of studies) and in the standard layout
// nothing changes.
TEST_F(ChartsForest, journal_layout_draws_the_prediction_interval_through_the_overall_diamond) {
    mean_data_tuple mean = row("Mean", 0, 0.4, 0.2, 0.6);
    mean.n = 3;
    mean_data_tuple group = row("Birds", 2, 0.5, 0.1, 0.9);
    group.n = 2;
    struct Case {
        const char* type;
        std::vector<mean_data_tuple> rows;
        std::optional<double> drawn_at;  // the overall row's height, where there is one
    };
    // Heights count down from the header at 0: two studies put the mean at -3, one group puts it
    // at -2. The cumulative case has exactly the rows of the grouped and jackknife cases, so it is
    // the type, not the rows, that decides whether there is an overall diamond.
    const Case cases[] = {
        {"basic analysis", {mean, row("A", 2, 0.5, 0.1, 0.9), row("B", 3, 0.1, -0.3, 0.5)}, -3.0},
        {"grouped analysis", {mean, group}, -2.0},
        {"jackknife analysis", {mean, group}, -2.0},
        {"cumulative analysis", {mean, group}, std::nullopt},
        {"forest plot", {row("A", 1, 0.5, 0.1, 0.9), row("B", 2, 0.1, -0.3, 0.5)}, std::nullopt},
    };
    for (const Case& c : cases) {
        ForestPlotSource source;
        source.analysis_type = c.type;
        source.effect_name = "d";
        source.rows = c.rows;
        const ChartData without = chart_forest_plot(source, {ForestLayout::journal, 2, true});
        const ChartData standard_without = chart_forest_plot(source, {ForestLayout::standard, 2, true});
        // Set after the two charts without it and before the two with it, so the interval is the
        // sole difference within each pair.
        source.prediction = Interval{-0.35, 1.15};
        const ChartData with = chart_forest_plot(source, {ForestLayout::journal, 2, true});
        const ChartData standard_with = chart_forest_plot(source, {ForestLayout::standard, 2, true});

        EXPECT_EQ(standard_with.export_to_list(), standard_without.export_to_list()) << c.type;
        EXPECT_EQ(standard_with.caption_text(), standard_without.caption_text()) << c.type;
        std::vector<std::string> names = element_names(with);
        const std::string without_caption = without.caption_text(ColorNameSpace::css4);
        // Without an overall row the interval must leave no trace in data or caption. The
        // remaining checks need a line to look at, so these cases stop here.
        if (!c.drawn_at) {
            EXPECT_EQ(with.export_to_list(), without.export_to_list()) << c.type;
            EXPECT_EQ(with.caption_text(ColorNameSpace::css4), without_caption) << c.type;
            continue;
        }
        const auto& line = element_named<ForestCIData>(with, "Prediction Interval");
        EXPECT_EQ(line.min_x.values, std::vector<double>{-0.35}) << c.type;
        EXPECT_EQ(line.max_x.values, std::vector<double>{1.15}) << c.type;
        EXPECT_EQ(line.y.values, std::vector<double>{*c.drawn_at}) << c.type;
        // A grouped or jackknife plot has several diamonds. The overall one is drawn last, so
        // back() is the one whose height the line has to share.
        EXPECT_EQ(element_named<ForestDiamondData>(with, "Summary Means").y.values.back(), *c.drawn_at) << c.type;
        EXPECT_LT(line.zorder, element_named<ForestDiamondData>(with, "Summary Means").zorder)
            << "the diamond covers the stretch of the confidence interval";
        EXPECT_NE(line.color, element_named<ForestDiamondData>(with, "Summary Means").color);
        // Everything else is as drawn without it.
        std::erase(names, "Prediction Interval");
        // Once the new name is erased the lists must match in order as well, so the line was added
        // without moving or replacing another element.
        EXPECT_EQ(names, element_names(without)) << c.type;
        // Elements are paired by name, not index, since the extra line shifts the positions after
        // it. Comparing their exported data shows that no value moved either.
        for (const auto& e : without.data) {
            for (const auto& same : with.data) {
                if (same->name == e->name) {
                    EXPECT_EQ(same->export_to_list(), e->export_to_list()) << c.type << " " << e->name;
                }
            }
        }
        // The interval shares the row of its diamond, so it must not make the figure taller.
        EXPECT_EQ(with.figure_size.height, without.figure_size.height);
        // The sentence follows the one on the diamonds.
        const std::string caption = with.caption_text(ColorNameSpace::css4);
        const std::size_t at = caption.find(prediction_sentence);
        ASSERT_NE(at, std::string::npos) << c.type << ": " << caption;
        // Removing the sentence must give back the caption without the interval exactly, which
        // shows that nothing else was reworded.
        EXPECT_EQ(caption.substr(0, at) + caption.substr(at + prediction_sentence.size()), without_caption);
        EXPECT_TRUE(
            caption.substr(0, at).ends_with("each spanning the 95% confidence interval based on the Normal "
                                            "distribution."))
            << caption;
    }
}

TEST_F(ChartsForest, prediction_interval_survives_layout_changes_and_keeps_its_style) {
    mean_data_tuple mean = row("Mean", 0, 0.4, 0.2, 0.6);
    mean.n = 2;
    // As an analysis hands it over: the standard layout first.
    ChartData chart = std::move(*analysis_forest_chart("basic analysis", "d",
                                                       {mean, row("A", 2, 0.5, 0.1, 0.9), row("B", 3, 0.1, -0.3, 0.5)},
                                                       0.1, std::nullopt, true, {}, {}, Interval{-0.5, 1.25}));
    EXPECT_FALSE(has_element(chart, "Prediction Interval"));
    ASSERT_TRUE(set_forest_style(chart, {ForestLayout::journal, 2, true}));
    ASSERT_TRUE(has_element(chart, "Prediction Interval"));
    EXPECT_EQ(element_named<ForestCIData>(chart, "Prediction Interval").max_x.values, std::vector<double>{1.25});
    for (auto& e : chart.data)
        if (e->name == "Prediction Interval") static_cast<ForestCIData&>(*e).color = "red";
    // Edit Figure's copy keeps the user's colour, and the caption names it with the 90% level.
    const std::optional<ChartData> copy = forest_chart_in_style(chart, chart.forest_style);
    ASSERT_TRUE(copy);
    EXPECT_EQ(element_named<ForestCIData>(*copy, "Prediction Interval").color, "red");
    EXPECT_NE(copy->caption_text(ColorNameSpace::css4)
                  .find("The solid red line through the overall diamond spans the 90% prediction interval"),
              std::string::npos)
        << copy->caption_text(ColorNameSpace::css4);
    ASSERT_TRUE(set_forest_style(chart, {ForestLayout::standard, 2, true}));
    EXPECT_FALSE(has_element(chart, "Prediction Interval"));
    EXPECT_EQ(chart.caption_text().find("prediction"), std::string::npos);
    // Going through the standard layout removed the line, so finding -0.5 again shows that the
    // limits are kept with the chart and not just in the element that was drawn.
    ASSERT_TRUE(set_forest_style(chart, {ForestLayout::journal, 3, false}));
    EXPECT_EQ(element_named<ForestCIData>(chart, "Prediction Interval").min_x.values, std::vector<double>{-0.5});
}

// A long forest plot grows about 0.22 inch a row from the usual 6 inches, up to the 200-inch page.
TEST_F(ChartsForest, default_height_grows_with_the_rows) {
    // Makes n rows with orders 1 to n. Their number and lowest position matter here; the repeated
    // name and values do not.
    auto studies = [](int n) {
        std::vector<mean_data_tuple> rows;
        for (int i = 0; i < n; ++i) rows.push_back(row("s", i + 1, 0.1, 0.0, 0.2));
        return rows;
    };
    // By the formula below, 12 rows would need 0.22 * (13 + 1.5) + 1 = 4.19 inches, which is less
    // than the usual height, so 6 is kept.
    EXPECT_EQ(chart_forest_plot("forest plot", "d", studies(12)).figure_size.height, 6.0);
    EXPECT_EQ(chart_forest_plot("forest plot", "d", studies(12)).figure_size.width, 8.0);
    // hand-derived: 200 rows, the line of no effect down to 201: 0.22 * (201 + 1.5) + 1 = 45.55
    EXPECT_NEAR(chart_forest_plot("forest plot", "d", studies(200)).figure_size.height, 45.55, 1e-12);
    // Here the formula gives 0.22 * (1001 + 1.5) + 1 = 221.55 inches, which is cut to the limit of
    // 200.
    EXPECT_EQ(chart_forest_plot("forest plot", "d", studies(1000)).figure_size.height, 200.0);
}

// A change of layout builds the elements anew, so whatever the user set on the chart or on an
// element has to be carried over. The label, the axis limits, the font size, the figure size and a
// line colour are each changed first and checked afterwards.
TEST_F(ChartsForest, changing_the_layout_keeps_the_users_choices) {
    mean_data_tuple mean = row("Mean", 0, 0.4, 0.2, 0.6);
    mean.n = 2;
    ChartData chart = chart_forest_plot("basic analysis", "d", {mean, row("A", 2, 0.5, 0.1, 0.9)});
    chart.x_label = "Hedges' d (edited)";
    chart.rescale_x = AxisLimits{-1.0, 2.0};
    chart.fonts.labels = 8.0;
    chart.figure_size = {6.5, 9.0};
    for (auto& e : chart.data)
        if (e->name == "Line of No Effect") static_cast<LineData&>(*e).color = "red";
    ASSERT_TRUE(set_forest_style(chart, {ForestLayout::journal, 3, true}));
    EXPECT_EQ(chart.forest_style.layout, ForestLayout::journal);
    EXPECT_TRUE(has_element(chart, "Estimates"));
    EXPECT_EQ(chart.x_label, "Hedges' d (edited)");
    ASSERT_TRUE(chart.rescale_x);
    EXPECT_EQ(chart.rescale_x->high, 2.0);
    EXPECT_EQ(chart.fonts.labels, 8.0);
    EXPECT_EQ(chart.figure_size.width, 6.5);
    EXPECT_EQ(chart.figure_size.height, 9.0);  // chosen by the user, so kept
    // The line of no effect exists in both layouts under the same name, so its colour carries
    // over.
    EXPECT_EQ(element_named<LineData>(chart, "Line of No Effect").color, "red");
    EXPECT_NE(chart.caption_text().find("diamonds"), std::string::npos);
    ASSERT_TRUE(set_forest_style(chart, {ForestLayout::standard, 3, true}));
    EXPECT_FALSE(has_element(chart, "Estimates"));
    EXPECT_EQ(element_named<ScatterData>(chart, "Means").marker, Marker::circle);

    ChartData not_forest;  // a chart without forest rows has no other layout
    EXPECT_FALSE(set_forest_style(not_forest, {ForestLayout::journal, 3, true}));
}

// Edit Figure works on a copy made by laying the chart out again in its own layout: nothing the
// user chose may be lost, a chosen marker shape included, and the chart itself stays as it was.
TEST_F(ChartsForest, laying_out_again_in_the_same_layout_copies_every_choice) {
    ChartData chart =
        chart_forest_plot("basic analysis", "d", {row("Mean", 0, 0.4, 0.2, 0.6), row("A", 2, 0.5, 0.1, 0.9)});
    // Returns a changeable element of the chart by name, for the caller to cast to its real type.
    // It throws on a missing name because there is no element to return a reference to.
    const auto edit = [&chart](const std::string& name) -> BaseChartData& {
        for (auto& e : chart.data)
            if (e->name == name) return *e;
        throw std::logic_error("no element " + name);
    };
    // This reference is kept for the identity check further down. It is not read again after the
    // later change of layout, which replaces the chart's elements.
    auto& means = static_cast<ScatterData&>(edit("Means"));
    means.marker = Marker::star;
    means.color = "red";
    means.size = 80.0;
    static_cast<ForestCIData&>(edit("Confidence Intervals")).linewidth = 3.0;
    edit("Line of No Effect").visible = false;
    // Taken after the edits and before the copy, so it serves as the expected text for the copy.
    const std::string caption = chart.caption_text(ColorNameSpace::css4);

    const std::optional<ChartData> copy = forest_chart_in_style(chart, chart.forest_style);
    ASSERT_TRUE(copy);
    const auto& copied_means = element_named<ScatterData>(*copy, "Means");
    EXPECT_EQ(copied_means.marker, Marker::star);
    EXPECT_EQ(copied_means.color, "red");
    EXPECT_EQ(copied_means.size, 80.0);
    EXPECT_EQ(element_named<ForestCIData>(*copy, "Confidence Intervals").linewidth, 3.0);
    EXPECT_FALSE(element_named<LineData>(*copy, "Line of No Effect").visible);
    EXPECT_EQ(copy->caption_text(ColorNameSpace::css4), caption);
    EXPECT_NE(caption.find("red stars"), std::string::npos) << caption;
    EXPECT_EQ(copy->export_to_list(), chart.export_to_list());
    EXPECT_EQ(copy->figure_size.height, chart.figure_size.height);
    // Compares addresses, not values: the chart must still hold the very same object, so making
    // the copy did not rebuild or take over its elements.
    EXPECT_EQ(&element_named<ScatterData>(chart, "Means"), &means);  // the chart itself untouched
    EXPECT_EQ(means.marker, Marker::star);

    // The other layout's squares keep their own look.
    ASSERT_TRUE(set_forest_style(chart, {ForestLayout::journal, 4, true}));
    // The star and the red were chosen for the standard layout's markers. Carrying them over would
    // undo the journal look, so the squares start out black, unlike the line of no effect, whose
    // colour is kept.
    EXPECT_EQ(element_named<ScatterData>(chart, "Means").marker, Marker::square);
    EXPECT_EQ(element_named<ScatterData>(chart, "Means").color, "black");
}

}  // namespace
}  // namespace vantric
