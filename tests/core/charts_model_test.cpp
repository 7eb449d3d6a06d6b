// Chart description model: element defaults, linked pairs, style words, colour naming, colour maps
// and the exported figure-data text.

#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "core/charts/chart_data.h"
#include "core/charts/colormaps.h"
#include "core/charts/colors.h"
#include "core/charts/style_vocabulary.h"

namespace vantric {
namespace {

// Exercises the chart description model from the outside: first the fixed vocabularies of styles,
// colour maps and colour names, then the elements a ChartData builds, then the text it exports.
// The add_ calls return references to elements held by the chart, so a test can change a field and
// read the effect back through the chart or a linked partner. The fixture keeps no state, so each
// test builds what it needs and the tests can run in any order. Expected texts are written out as
// literals, so a change of wording, number form or table order shows up here.
class ChartsModel : public ::testing::Test {};

// Adds no separator, because the exported lines carry their own newlines.
std::string joined(const std::vector<std::string>& lines) {
    return std::accumulate(lines.begin(), lines.end(), std::string());
}

TEST_F(ChartsModel, vocabularies_have_menu_sizes_and_order) {
    EXPECT_EQ(LINE_STYLES[3], "dashdot");
    EXPECT_EQ(MARKER_STYLES[0].display_name, "point");
    EXPECT_EQ(MARKER_STYLES[31].display_name, "centered right caret");
    int unfilled = 0;
    for (const MarkerStyle& style : MARKER_STYLES) {
        // The lookup must lead back to the same marker, so two markers with one display name would
        // fail here for at least one of them.
        EXPECT_EQ(marker_from_display_name(style.display_name), style.marker);
        unfilled += is_unfilled_marker(style.marker) ? 1 : 0;
    }
    EXPECT_EQ(unfilled, 17);
    // A filled variant counts separately from the line-only marker of the same shape, so the test
    // must go by marker and not by shape.
    EXPECT_FALSE(is_unfilled_marker(Marker::x_filled));
    // Left column of the published menu first, then the right column.
    EXPECT_EQ(COLORMAPS[35].id, "copper");
    // The left column takes indices 0 to 35, so index 36 opens the right one. Inserting a map
    // shifts the ones after it.
    EXPECT_EQ(COLORMAPS[36].id, "PiYG");
    EXPECT_EQ(COLORMAPS[76].display_name, "NiPy spectral");
}

TEST_F(ChartsModel, colormaps_read_both_ends_and_reverse) {
    // resources/data/colormaps.tsv: viridis index 0 is #440154, index 255 is #fde725.
    EXPECT_EQ(hex_color_text(*colormap_color("viridis", 0.0)), "#440154");
    // Position 1.0 is inclusive and has to land on index 255, although 1.0 * 256 would be one past
    // the end of the table.
    EXPECT_EQ(hex_color_text(*colormap_color("viridis", 1.0)), "#fde725");
    // The _r suffix reads the same map backwards, so position 0.0 gives the last sample of
    // viridis.
    EXPECT_EQ(hex_color_text(*colormap_color("viridis_r", 0.0)), "#fde725");
    // Multiplying by 256 and truncating gives index 1 here. Multiplying by 255 and truncating
    // would give 0.996 and stay on index 0.
    EXPECT_EQ(hex_color_text(*colormap_color("viridis", 1.0 / 256.0)), "#440256");  // second sample
    // An unknown map gives an empty optional, so callers must test the result before dereferencing
    // it.
    EXPECT_FALSE(colormap_color("no such map", 0.5));
    // One reading from the middle is enough to show that a menu entry has colour data behind its
    // id.
    for (const ColormapChoice& choice : COLORMAPS) EXPECT_TRUE(colormap_color(choice.id, 0.5)) << choice.id;
}

TEST_F(ChartsModel, parse_color_accepts_the_model_forms) {
    // Channels are fractions of 255. The comparison is exact, so the expected value has to be
    // formed by the same division.
    EXPECT_EQ(parse_color("silver"), (Rgb{192 / 255.0, 192 / 255.0, 192 / 255.0}));
    EXPECT_EQ(parse_color("#FF0000"), (Rgb{1.0, 0.0, 0.0}));
    // In the short form each digit is doubled: f00 becomes ff0000.
    EXPECT_EQ(parse_color("#f00"), (Rgb{1.0, 0.0, 0.0}));
    EXPECT_EQ(hex_color_text(*parse_color("xkcd:cloudy blue")), "#acc2d9");
    // "none" is a valid marker fill but has no colour value, so code that handles fills has to
    // deal with it before parsing.
    EXPECT_FALSE(parse_color("none"));
    // Five digits fit neither the three-digit nor the six-digit form.
    EXPECT_FALSE(parse_color("#12345"));
    EXPECT_FALSE(parse_color("not a colour"));
}

// On a tie the earlier table entry stays, which makes table order part of the behaviour. For
// #003200 the green channel is 50, halfway between 0 for black and 100 for darkgreen, and black
// wins by position.
TEST_F(ChartsModel, find_color_name_picks_nearest_and_first_on_ties) {
    // hand-derived (squared 8-bit distances over the two tables in resources/data/):
    struct Case {
        const char* color;
        ColorNameSpace space;
        const char* name;
    } cases[] = {
        {"silver", ColorNameSpace::css4, "silver"},
        {"#1f77b4", ColorNameSpace::css4, "steelblue"},  // d = 39^2 + 11^2 = 1642
        {"#1f77b4", ColorNameSpace::xkcd, "bluish"},     // d = 150
        {"#c0c0c0", ColorNameSpace::xkcd, "silver"},     // survey name, no prefix
        {"#00ffff", ColorNameSpace::css4, "aqua"},       // aqua and cyan coincide; aqua is listed first
        {"#f4f8ff", ColorNameSpace::css4, "aliceblue"},  // 16 from aliceblue and from ghostwhite
        {"#003200", ColorNameSpace::css4, "black"},      // 2500 from black and from darkgreen
    };
    for (const Case& c : cases) EXPECT_EQ(find_color_name(c.color, c.space), c.name) << c.color;
    // Asks again after the loop has looked up this colour in both spaces, so an answer remembered
    // for one space must not leak into the other.
    EXPECT_EQ(find_color_name("#1f77b4", ColorNameSpace::css4), "steelblue");
}

TEST_F(ChartsModel, color_name_space_texts_round_trip) {
    EXPECT_EQ(color_name_space_from_text("X11/CSS4"), ColorNameSpace::css4);
    EXPECT_EQ(color_name_space_from_text("xkcd"), ColorNameSpace::xkcd);
    // The text has to match in full; a fragment of a valid name is rejected.
    EXPECT_FALSE(color_name_space_from_text("css"));
    EXPECT_EQ(color_name_space_text(ColorNameSpace::css4), "X11/CSS4");
}

// An unfilled line-only marker draws nothing, so that case comes before any colour wording.
// Otherwise the edge is named only if the marker has one to show and its text differs from the
// fill text. Texts are compared, not parsed colours, so "black" and "#000000" count as different.
TEST_F(ChartsModel, scatter_style_text_rules) {
    struct Case {
        Marker marker;
        const char* fill;
        const char* edge;
        const char* text;
    } cases[] = {
        {Marker::circle, "none", "red", "open circles with a red border"},
        {Marker::x, "none", "red", "nothing (marker is invisible)"},
        {Marker::x, "red", "black", "red Xs"},  // line-only: edge colour not named
        {Marker::point, "red", "black", "red points"},
        {Marker::plus, "black", "black", "black plusses"},
        {Marker::plus_filled, "black", "black", "black filled plusses"},
        {Marker::circle, "#1f77b4", "#1f77b4", "steelblue circles"},
        {Marker::circle, "black", "#000000", "black circles with a black border"},  // different texts
        {Marker::circle, "red", "black", "red circles with a black border"},
        {Marker::caret_up, "#2ca02c", "#2ca02c", "forestgreen upward carets"},
    };
    for (const Case& c : cases) {
        ChartData chart;
        ScatterData& s = chart.add_scatter("s", {0.0}, {0.0}, c.marker, "", 0, c.fill, c.edge);
        EXPECT_EQ(s.style_text(ColorNameSpace::css4), c.text);
    }
}

TEST_F(ChartsModel, line_and_fill_style_text_follow_space) {
    ChartData chart;
    LineData& line = chart.add_line("l", 0, 0, 0, -3, "dotted");
    FillDataX& fill = chart.add_fill_area_x("f", 0.0, 1.0, {0.0, 1.0});
    EXPECT_EQ(line.style_text(ColorNameSpace::css4), "dotted silver line");
    EXPECT_EQ(fill.style_text(ColorNameSpace::css4), "red");
    // The xkcd red falls 26 short in the red channel, a squared distance of 676 against 5.
    EXPECT_EQ(fill.style_text(ColorNameSpace::xkcd),
              "fire engine red");  // #ff0000 is 5 away, nearer than xkcd "red" #e50000
}

TEST_F(ChartsModel, add_operations_store_defaults) {
    ChartData chart("no such caption");
    // An unknown caption name is not an error: the pointer stays null and the caption text is
    // empty.
    EXPECT_EQ(chart.caption, nullptr);
    EXPECT_EQ(chart.caption_text(), "");
    ScatterData& s = chart.add_scatter("s", {1.0}, {2.0});
    EXPECT_EQ(s.marker, Marker::circle);
    EXPECT_EQ(s.color, "#1f77b4");
    EXPECT_EQ(s.edgecolors, "#1f77b4");
    EXPECT_EQ(s.size, 36.0);
    EXPECT_EQ(s.linewidths, 1.5);
    EXPECT_TRUE(s.visible);
    ArcData& arc = chart.add_arc("a", 0, 0, 2.0, 4.0, 0, 90);
    EXPECT_EQ(arc.height.value, 2.0);  // height comes before width
    EXPECT_EQ(arc.width.value, 4.0);
    EXPECT_EQ(arc.color, "silver");
    HistogramData& h = chart.add_histogram("h", {1.0}, {0.0, 1.0});
    EXPECT_EQ(h.edgecolor, "black");
    EXPECT_EQ(h.linewidth, 1.0);
    FillDataX& f = chart.add_fill_area_x("f", 0.0, 1.0, {0.0, 1.0});
    EXPECT_EQ(f.alpha, 0.5);
    EXPECT_EQ(f.x1_at(1), 0.0);  // a single value is a constant boundary
    ColorGrid& g = chart.add_color_grid("g", {}, {}, {});
    EXPECT_EQ(g.colormap, "inferno");
    ASSERT_EQ(chart.data.size(), 5u);
    // The vector holds pointers to the elements, so adding more of them does not move those
    // already there, and references from earlier add_ calls stay usable.
    EXPECT_EQ(chart.data[4].get(), &g);
}

TEST_F(ChartsModel, linked_secondary_follows_primary_style_and_visibility) {
    ChartData chart;
    LineData& upper = chart.add_multi_line("Prediction Limits", {0.0, 1.0}, {1.0, 2.0}, "dashed");
    LineData& lower = chart.add_multi_line("", {0.0, 1.0}, {-1.0, -2.0}, "dashed");
    // The link runs one way: upper is the primary and only lower is marked as linked. The
    // secondary has an empty name.
    upper.link_style(lower);
    EXPECT_TRUE(lower.is_linked);
    EXPECT_FALSE(upper.is_linked);
    upper.color = "#123456";
    upper.linestyle = "dotted";
    upper.linewidth = 3.0;
    upper.visible = false;
    // Writing the fields changes only the primary. This call copies colour, line style, width and
    // visibility to the partner, so it has to follow the edits.
    upper.update_linked();
    EXPECT_EQ(lower.color, "#123456");
    EXPECT_EQ(lower.linestyle, "dotted");
    EXPECT_EQ(lower.linewidth, 3.0);
    EXPECT_FALSE(lower.visible);

    FillDataX& left = chart.add_fill_area_x("Zone", 0.0, 1.0, {0.0, 1.0});
    FillDataX& right = chart.add_fill_area_x("", 2.0, 3.0, {0.0, 1.0});
    left.link_style(right);
    left.color = "#00ff00";
    left.visible = false;
    left.update_linked();
    EXPECT_EQ(right.color, "#00ff00");
    EXPECT_FALSE(right.visible);
}

TEST_F(ChartsModel, export_numbers_keep_whole_and_real_forms) {
    // The whole flag belongs to the series, not to the number. It drops the decimal from integral
    // values, so -3.0 gives -3, but 2.5 keeps its fraction. Without it 3.0 stays 3.0. A missing
    // value gives empty text, which leaves its column blank.
    struct Case {
        double value;
        bool whole;
        const char* text;
    } cases[] = {{0.0, true, "0"},      {-3.0, true, "-3"},     {3.0, false, "3.0"}, {1e-05, false, "1e-05"},
                 {0.25, false, "0.25"}, {1e16, false, "1e+16"}, {2.5, true, "2.5"},  {MISSING_VALUE, false, ""}};
    for (const Case& c : cases) EXPECT_EQ(export_number(c.value, c.whole), c.text) << c.text;
}

TEST_F(ChartsModel, export_to_list_writes_every_block_in_order) {
    ChartData chart;
    chart.x_label = "ln RR";
    chart.y_label = "Study";
    chart.add_line("Line of No Effect", 0, 0, 0, -3, "dotted");
    // The missing x leaves an empty field before the tab, so y stays in its column, and -0.0 in a
    // whole series is written as 0 without a sign.
    ScatterData& means = chart.add_scatter("Means", {0.5, MISSING_VALUE}, Series({-0.0, -2.0}, true));
    means.visible = false;  // hidden elements are exported all the same
    // Fill areas and colour grids have no block of their own but still add the two empty lines,
    // which are the bare "\n\n" entries in the expected text.
    chart.add_fill_area_x("Zone", 0.0, 1.0, {0.0, 1.0});
    chart.add_labels("Labels", {"A & B", "C"}, Series({0.0, -2.0}, true));
    chart.add_ci("CI", {0.1}, {0.9}, Series({0.0}, true));
    // Two counts need three bin edges: row i pairs count i with edges i and i + 1.
    chart.add_histogram("Hist", Series({2.0, 1.0}, true), {0.0, 0.5, 1.0});
    // The argument type decides the number form: the integer 0 is exported as 0 and 90.0 as 90.0.
    // Height is passed before width, but the export writes width first, hence 1.5 before 2.5.
    chart.add_arc("Arc", 0, 0, 2.5, 1.5, 0, 90.0);
    chart.add_annotations("Notes", {"z = 1"}, {1.5}, {2.0});
    chart.add_color_grid("Grid", {}, {}, {});
    // hand-written from the format: header, two empty lines, then block + two empty lines per element
    const std::string expected =
        "X-axis label\tln RR\n"
        "Y-axis label\tStudy\n\n\n"
        "Line Data\nName\tLine of No Effect\nx\ty\n0\t0\n0\t-3\n\n\n"
        "Scatter Plot Data\nName\tMeans\nx\ty\n0.5\t0\n\t-2\n\n\n"
        "\n\n"
        "Data Labels\nName\tLabels\nY-position\tLabel\n0\tA & B\n-2\tC\n\n\n"
        "Forest Plot CI Data\nName\tCI\nlower\tupper\ty\n0.1\t0.9\t0\n\n\n"
        "Histogram Data\nName\tHist\ncount\tlower\tupper\n2\t0.0\t0.5\n1\t0.5\t1.0\n\n\n"
        "Arc Data\nName\tArc\nx\ty\twidth\theight\tstart angle\tend angle\n0\t0\t1.5\t2.5\t0\t90.0\n\n\n"
        "Annotation Data\nName\tNotes\nx\ty\tAnnotation\n1.5\t2.0\tz = 1\n\n\n"
        "\n\n";
    EXPECT_EQ(joined(chart.export_to_list()), expected);
    // Joining would hide an empty entry or a newline placed in the wrong entry; checking the
    // entries one by one does not.
    for (const std::string& line : chart.export_to_list()) EXPECT_TRUE(line.ends_with('\n'));
}

}  // namespace
}  // namespace vantric
