/*
 * Turns chart elements into tab-separated lines for the exported figure data and into words for
 * captions. Each export begins with the lines of block_head and adds its rows after them; numbers
 * pass through the field helpers to export_number, so missing and whole values are written alike
 * in every block. The style_text methods read the element's present colours, so their wording
 * follows a restyle. Linked lines and fills work in two steps: link_style records the pair, and
 * update_linked later copies the primary's style across.
 */
#include "core/charts/chart_elements.h"

#include <cmath>

#include "core/charts/colors.h"
#include "core/text/format.h"
#include "core/text/number_text.h"
#include "core/text/text.h"

namespace vantric {
namespace {

// An index past the end gives an empty field, just as a missing value does, so a shorter series
// still leaves its column in place and the later ones don't shift.
std::string field(const Series& series, std::size_t i) {
    return i < series.size() ? export_number(series[i], series.whole) : std::string();
}

std::string field(const ChartNumber& number) {
    return export_number(number.value, number.whole);
}

// Every block opens with three lines: the kind, the element's name after "Name" and a tab, and the
// column headings. The headings must match the order in which the caller joins its fields.
std::vector<std::string> block_head(std::string_view kind_line, const std::string& name, std::string_view headings) {
    return {std::string(kind_line) + "\n", "Name\t" + name + "\n", std::string(headings) + "\n"};
}

}  // namespace

// The missing test comes first, so NaN never reaches the number formatters. The 9.0e15 bound lies
// below 2^53, where a double still holds every integer exactly, and keeps the cast within long
// long. With whole set, 3.0 gives "3", while 2.5 or an infinity goes on to the real form.
std::string export_number(double value, bool whole) {
    if (is_missing(value)) return {};
    // A whole-number value that is not integral (or too large) can only come from a builder mistake;
    // writing it as a real loses nothing.
    if (whole && std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15)
        return integer_text(static_cast<long long>(value));
    return real_value_text(value);
}

// The length of x decides the number of rows. The heading and the rows test the same flag, so the
// third column appears in both or in neither.
std::vector<std::string> ScatterData::export_to_list() const {
    // Markers sized one by one (a forest plot's weights) keep their relative areas in a third column.
    const bool sized = !sizes.empty();
    std::vector<std::string> lines = block_head("Scatter Plot Data", name, sized ? "x\ty\trelative area" : "x\ty");
    lines.reserve(lines.size() + x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        lines.push_back(field(x, i) + "\t" + field(y, i) + (sized ? "\t" + field(sizes, i) : std::string()) + "\n");
    return lines;
}

std::string ScatterData::style_text(ColorNameSpace space) const {
    const std::string shape(marker_display_name(marker));
    const std::string ending = shape.ends_with('s') ? "ses" : "s";
    // An unfilled marker is described by its main colour alone; edgecolors plays no part in the
    // text.
    if (is_unfilled_marker(marker)) {
        if (color == NO_COLOR) return get_text("nothing (marker is invisible)");
        return find_color_name(color, space) + " " + shape + ending;
    }
    // One colour name is enough when fill and border agree, as they do with the default colours.
    if (color == edgecolors) return find_color_name(color, space) + " " + shape + ending;
    if (color == NO_COLOR)
        return format_text(get_text("marker_style_open_text"), {shape, ending, find_color_name(edgecolors, space)});
    return format_text(get_text("marker_style_text"),
                       {find_color_name(color, space), shape, ending, find_color_name(edgecolors, space)});
}

// Bin i lies between edges i and i + 1, so edges 0, 1, 2, 3 with three counts end in a row with
// lower 2 and upper 3. Looping over the counts keeps the closing edge from starting a row of its
// own.
std::vector<std::string> HistogramData::export_to_list() const {
    std::vector<std::string> lines = block_head("Histogram Data", name, "count\tlower\tupper");
    lines.reserve(lines.size() + counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i)
        lines.push_back(field(counts, i) + "\t" + field(bins, i) + "\t" + field(bins, i + 1) + "\n");
    return lines;
}

std::vector<std::string> LabelData::export_to_list() const {
    std::vector<std::string> lines = block_head("Data Labels", name, "Y-position\tLabel");
    lines.reserve(lines.size() + labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) lines.push_back(field(y_pos, i) + "\t" + labels[i] + "\n");
    return lines;
}

std::vector<std::string> ForestCIData::export_to_list() const {
    std::vector<std::string> lines = block_head("Forest Plot CI Data", name, "lower\tupper\ty");
    lines.reserve(lines.size() + y.size());
    for (std::size_t i = 0; i < y.size(); ++i)
        lines.push_back(field(min_x, i) + "\t" + field(max_x, i) + "\t" + field(y, i) + "\n");
    return lines;
}

std::vector<std::string> LineData::export_to_list() const {
    std::vector<std::string> lines = block_head("Line Data", name, "x\ty");
    lines.reserve(lines.size() + x_values.size());
    for (std::size_t i = 0; i < x_values.size(); ++i)
        lines.push_back(field(x_values, i) + "\t" + field(y_values, i) + "\n");
    return lines;
}

std::string LineData::style_text(ColorNameSpace space) const {
    return linestyle + " " + find_color_name(color, space) + " line";
}

// Only records the pair; the other line keeps its own style until update_linked runs. The pointer
// does not own its target, which must outlive this line's use of it.
void LineData::link_style(LineData& other) {
    linked_style = &other;
    other.is_linked = true;
}

// Call this after changing the primary's style, since nothing here does so by itself. The copy
// goes one step only: a secondary's own link is not followed. Name, data and zorder stay as they
// were.
void LineData::update_linked() {
    if (linked_style == nullptr) return;
    linked_style->color = color;
    linked_style->linestyle = linestyle;
    linked_style->linewidth = linewidth;
    linked_style->visible = visible;
}

// An arc is a single row. Width is written before height, the reverse of the argument order of
// ChartData::add_arc.
std::vector<std::string> ArcData::export_to_list() const {
    std::vector<std::string> lines = block_head("Arc Data", name, "x\ty\twidth\theight\tstart angle\tend angle");
    lines.push_back(field(x_center) + "\t" + field(y_center) + "\t" + field(width) + "\t" + field(height) + "\t" +
                    field(start_angle) + "\t" + field(end_angle) + "\n");
    return lines;
}

std::vector<std::string> AnnotationData::export_to_list() const {
    std::vector<std::string> lines = block_head("Annotation Data", name, "x\ty\tAnnotation");
    lines.reserve(lines.size() + annotations.size());
    for (std::size_t i = 0; i < annotations.size(); ++i)
        lines.push_back(field(x, i) + "\t" + field(y, i) + "\t" + annotations[i] + "\n");
    return lines;
}

// The mean leads each row, ahead of its interval, and the row height comes last; y sets the number
// of rows.
std::vector<std::string> ForestDiamondData::export_to_list() const {
    std::vector<std::string> lines = block_head("Forest Plot Summary Data", name, "mean\tlower\tupper\ty");
    lines.reserve(lines.size() + y.size());
    for (std::size_t i = 0; i < y.size(); ++i)
        lines.push_back(field(x, i) + "\t" + field(min_x, i) + "\t" + field(max_x, i) + "\t" + field(y, i) + "\n");
    return lines;
}

std::string ForestDiamondData::style_text(ColorNameSpace space) const {
    // Worded as a filled marker of the same shape, so both layouts' captions read alike.
    const std::string shape(marker_display_name(Marker::diamond));
    // With this case gone, at least one of the two colours is real in the tests below.
    if (color == NO_COLOR && edgecolor == NO_COLOR) return get_text("nothing (marker is invisible)");
    // A missing border reads like a matching one: black with either a black border or none gives
    // the colour name and the plural shape, with no mention of a border.
    if (color == edgecolor || edgecolor == NO_COLOR) return find_color_name(color, space) + " " + shape + "s";
    if (color == NO_COLOR)
        return format_text(get_text("marker_style_open_text"), {shape, "s", find_color_name(edgecolor, space)});
    return format_text(get_text("marker_style_text"),
                       {find_color_name(color, space), shape, "s", find_color_name(edgecolor, space)});
}

std::string FillDataX::style_text(ColorNameSpace space) const {
    return find_color_name(color, space);
}

void FillDataX::link_style(FillDataX& other) {
    linked_style = &other;
    other.is_linked = true;
}

// Copies colour and visibility but not alpha, so the two areas of a pair can differ in opacity.
void FillDataX::update_linked() {
    if (linked_style == nullptr) return;
    linked_style->color = color;
    linked_style->visible = visible;
}

}  // namespace vantric
