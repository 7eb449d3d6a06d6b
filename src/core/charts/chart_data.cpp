/*
 * Builds a chart's description as one ordered list of elements and turns that list into caption
 * and export text. The add_* functions create their element through append, fill in the fields
 * they take as parameters and return a reference. Fields without a parameter keep their class
 * defaults, and the caller may set them later through that reference. Elements are held by
 * unique_ptr, so references and links between them stay valid when the list grows or the ChartData
 * is moved.
 */
#include "core/charts/chart_data.h"

namespace vantric {

ChartData::ChartData(std::string_view caption_type) : caption(make_caption(caption_type)) {}

std::string ChartData::caption_text(ColorNameSpace space) const {
    std::string text = caption ? caption->text(space) : std::string();
    if (caption_note.empty()) return text;
    // The references heading marks where the note goes; without one the note is appended. With the
    // note "Two rows omitted.", "A plot.<h4>References" becomes "A plot. Two rows
    // omitted.<h4>References".
    const std::size_t references = text.find("<h4>");
    const std::size_t at = references == std::string::npos ? text.size() : references;
    // Testing at > 0 first keeps text[at - 1] from being read when the caption is empty or starts
    // with the heading; the note then gets no leading space.
    const bool space_before = at > 0 && text[at - 1] != ' ';
    text.insert(at, (space_before ? " " : "") + caption_note);
    return text;
}

std::vector<std::string> ChartData::export_to_list() const {
    std::vector<std::string> lines{"X-axis label\t" + x_label + "\n", "Y-axis label\t" + y_label + "\n", "\n\n"};
    // Hidden elements are exported too, since visible is not consulted here.
    for (const auto& element : data) {
        std::vector<std::string> block = element->export_to_list();
        lines.insert(lines.end(), std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
        // The separator follows even an empty block, so a fill or colour grid still leaves its
        // blank lines in the output.
        lines.emplace_back("\n\n");
    }
    return lines;
}

// This template is defined only in this source file, so add_* functions that use it belong here as
// well.
template <class Element>
Element& ChartData::append(std::string name) {
    auto element = std::make_unique<Element>();
    element->name = std::move(name);
    // The reference is taken before the move, because the local pointer is null afterwards.
    Element& ref = *element;
    data.push_back(std::move(element));
    return ref;
}

ScatterData& ChartData::add_scatter(std::string name, Series x_data, Series y_data, Marker marker, std::string label,
                                    int zorder, std::string color, std::string edgecolors, double size,
                                    double linewidths, std::string linestyle) {
    // The per-point sizes have no parameter and stay empty, so all markers share one size until
    // the caller fills them in.
    ScatterData& e = append<ScatterData>(std::move(name));
    e.x = std::move(x_data);
    e.y = std::move(y_data);
    e.marker = marker;
    e.label = std::move(label);
    e.zorder = zorder;
    e.color = std::move(color);
    e.edgecolors = std::move(edgecolors);
    e.size = size;
    e.linewidths = linewidths;
    e.linestyle = std::move(linestyle);
    return e;
}

LineData& ChartData::add_line(std::string name, ChartNumber x_min, ChartNumber y_min, ChartNumber x_max,
                              ChartNumber y_max, std::string linestyle, std::string color, int zorder,
                              double linewidth) {
    // A straight line is a two-point multi-line. A Series has one whole flag for all its values,
    // so both ends must be whole: -3 and 3 stay integers, while 0 and 2.5 make both reals.
    return add_multi_line(std::move(name), Series({x_min.value, x_max.value}, x_min.whole && x_max.whole),
                          Series({y_min.value, y_max.value}, y_min.whole && y_max.whole), std::move(linestyle),
                          std::move(color), zorder, linewidth);
}

LineData& ChartData::add_multi_line(std::string name, Series x_values, Series y_values, std::string linestyle,
                                    std::string color, int zorder, double linewidth) {
    LineData& e = append<LineData>(std::move(name));
    e.x_values = std::move(x_values);
    e.y_values = std::move(y_values);
    e.linestyle = std::move(linestyle);
    e.color = std::move(color);
    e.zorder = zorder;
    e.linewidth = linewidth;
    return e;
}

HistogramData& ChartData::add_histogram(std::string name, Series cnts, Series bins, double linewidth,
                                        std::string edgecolor, std::string color, std::string linestyle) {
    // The border colour comes before the fill colour in the parameters; both are strings, so a
    // swapped call still compiles.
    HistogramData& e = append<HistogramData>(std::move(name));
    e.counts = std::move(cnts);
    e.bins = std::move(bins);
    e.linewidth = linewidth;
    e.edgecolor = std::move(edgecolor);
    e.color = std::move(color);
    e.linestyle = std::move(linestyle);
    return e;
}

ArcData& ChartData::add_arc(std::string name, ChartNumber xc, ChartNumber yc, ChartNumber height, ChartNumber width,
                            ChartNumber start_angle, ChartNumber end_angle, int zorder, std::string edgecolor,
                            std::string linestyle, double linewidth) {
    ArcData& e = append<ArcData>(std::move(name));
    e.x_center = xc;
    e.y_center = yc;
    e.height = height;
    e.width = width;
    e.start_angle = start_angle;
    e.end_angle = end_angle;
    e.zorder = zorder;
    // An arc has a single colour field, and the edgecolor argument lands there.
    e.color = std::move(edgecolor);
    e.linestyle = std::move(linestyle);
    e.linewidth = linewidth;
    return e;
}

ForestCIData& ChartData::add_ci(std::string name, Series min_x, Series max_x, Series y, int zorder, std::string color,
                                std::string linestyle, double linewidth) {
    ForestCIData& e = append<ForestCIData>(std::move(name));
    e.min_x = std::move(min_x);
    e.max_x = std::move(max_x);
    e.y = std::move(y);
    e.zorder = zorder;
    e.color = std::move(color);
    e.linestyle = std::move(linestyle);
    e.linewidth = linewidth;
    return e;
}

LabelData& ChartData::add_labels(std::string name, std::vector<std::string> labels, Series y_data) {
    // Placement starts as axis; a table or right-hand column is chosen through the returned
    // reference.
    LabelData& e = append<LabelData>(std::move(name));
    e.labels = std::move(labels);
    e.y_pos = std::move(y_data);
    return e;
}

AnnotationData& ChartData::add_annotations(std::string name, std::vector<std::string> annotations, Series x_data,
                                           Series y_data) {
    AnnotationData& e = append<AnnotationData>(std::move(name));
    e.annotations = std::move(annotations);
    e.x = std::move(x_data);
    e.y = std::move(y_data);
    return e;
}

ForestDiamondData& ChartData::add_diamonds(std::string name, Series x, Series min_x, Series max_x, Series y, int zorder,
                                           std::string color, std::string edgecolor, double half_height) {
    ForestDiamondData& e = append<ForestDiamondData>(std::move(name));
    e.x = std::move(x);
    e.min_x = std::move(min_x);
    e.max_x = std::move(max_x);
    e.y = std::move(y);
    e.zorder = zorder;
    e.color = std::move(color);
    e.edgecolor = std::move(edgecolor);
    // Half the total height: with 0.3, a diamond at y = 4 reaches from 3.7 to 4.3, leaving 0.4
    // free before an equal one in the next row.
    e.half_height = half_height;
    return e;
}

FillDataX& ChartData::add_fill_area_x(std::string name, Series x1, Series x2, Series y, int zorder, std::string color,
                                      double alpha) {
    FillDataX& e = append<FillDataX>(std::move(name));
    // Each boundary needs either one value, used at every height, or one per entry of y, because
    // x1_at and x2_at index without a bounds check.
    e.x1_values = std::move(x1);
    e.x2_values = std::move(x2);
    e.y_values = std::move(y);
    e.zorder = zorder;
    e.color = std::move(color);
    e.alpha = alpha;
    return e;
}

ColorGrid& ChartData::add_color_grid(std::string name, Grid x, Grid y, Grid z, std::string colormap,
                                     std::string grid_label) {
    ColorGrid& e = append<ColorGrid>(std::move(name));
    e.x_values = std::move(x);
    e.y_values = std::move(y);
    e.z_values = std::move(z);
    // The name is stored unchecked and may end in "_r"; an unknown map shows up only when
    // colormap_color returns nothing.
    e.colormap = std::move(colormap);
    e.label_name = std::move(grid_label);
    return e;
}

}  // namespace vantric
