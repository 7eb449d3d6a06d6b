#pragma once
// ChartData: a complete, library-independent description of one chart. Builders fill it once; the
// renderer draws it; the figure editor restyles it in place; export_to_list writes its data.
// Elements are owned here and never move, so captions and linked pairs may point at them.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/charts/chart_caption.h"
#include "core/charts/chart_elements.h"

namespace vantric {

struct AxisLimits {
    double low = 0.0;
    double high = 1.0;
};

// The physical size of the figure, in inches: what Save Figure writes unless told otherwise, and
// the shape the Graph tab shows.
struct FigureSize {
    double width = 8.0;
    double height = 6.0;
};

// Text sizes in points.
struct FigureFonts {
    double tick_labels = 10.0;  // the numbers along the axes and the colour bar
    double labels = 10.0;       // row labels, table columns and annotations
    double titles = 10.0;       // axis titles and the colour bar's title
};

// How a forest plot is laid out: the standard layout (circles, interval lines, labels at the axis)
// or the journal layout (squares sized by weight, summary diamonds, a header and estimate column).
enum class ForestLayout { standard, journal };

struct ForestPlotStyle {
    ForestLayout layout = ForestLayout::standard;
    int decimals = 4;          // of the journal layout's estimate column: the report's decimals
    bool show_weights = true;  // the journal layout's weight column, when the rows carry weights
};

// What the weights of a forest plot's study rows are, for the caption.
enum class ForestWeights {
    none,              // no weights: every study marker has the same size
    analysis,          // the weight each study had in the analysis (its model's inverse variance)
    inverse_variance,  // the inverse of each study's own variance (a plot of studies, no analysis)
};

// The rows a forest plot was built from (defined with the builder, core/charts/forest_plot.h).
struct ForestPlotSource;

class ChartData {
public:
    explicit ChartData(std::string_view caption_type = {});
    ChartData(ChartData&&) noexcept = default;
    ChartData& operator=(ChartData&&) noexcept = default;
    ChartData(const ChartData&) = delete;
    ChartData& operator=(const ChartData&) = delete;
    ~ChartData() = default;

    std::string x_label;
    std::string y_label;
    std::vector<std::unique_ptr<BaseChartData>> data;  // drawing and export order
    bool suppress_y = false;
    std::optional<AxisLimits> rescale_x;
    bool invert_y = false;
    std::unique_ptr<ChartCaption> caption;  // absent: the caption is empty text
    // A sentence the caption ends with, before its references (rows left out of the drawing).
    std::string caption_note;

    // How the figure is drawn and saved. Builders set the size (a long forest plot is taller);
    // Edit Figure, Save Figure and the command line may change all of them.
    FigureSize figure_size;
    FigureFonts fonts;
    // Horizontal rules across the row labels, the plot and the text columns, at these heights
    // (data units): the journal layout's rules under its header and above its summary.
    std::vector<double> table_rules;
    // Forest plots only: the rows they were built from, so that the layout can change without the
    // analysis running again, and the layout they have now.
    std::shared_ptr<const ForestPlotSource> forest_source;
    ForestPlotStyle forest_style;

    // Colours named in `space`, xkcd unless the user chose otherwise (the settings file's default).
    std::string caption_text(ColorNameSpace space = ColorNameSpace::xkcd) const;
    // The caption object as its concrete class, or nullptr.
    template <class Caption>
    Caption* caption_as() const {
        return dynamic_cast<Caption*>(caption.get());
    }

    // The exported figure-data file, one text per line (each ending in "\n").
    std::vector<std::string> export_to_list() const;

    ScatterData& add_scatter(std::string name, Series x_data, Series y_data, Marker marker = Marker::circle,
                             std::string label = {}, int zorder = 0, std::string color = "#1f77b4",
                             std::string edgecolors = "#1f77b4", double size = 36.0, double linewidths = 1.5,
                             std::string linestyle = "solid");
    LineData& add_line(std::string name, ChartNumber x_min, ChartNumber y_min, ChartNumber x_max, ChartNumber y_max,
                       std::string linestyle = "solid", std::string color = "silver", int zorder = 0,
                       double linewidth = 1.5);
    LineData& add_multi_line(std::string name, Series x_values, Series y_values, std::string linestyle = "solid",
                             std::string color = "silver", int zorder = 0, double linewidth = 1.5);
    HistogramData& add_histogram(std::string name, Series cnts, Series bins, double linewidth = 1.0,
                                 std::string edgecolor = "black", std::string color = "#1f77b4",
                                 std::string linestyle = "solid");
    // Note the order: height before width.
    ArcData& add_arc(std::string name, ChartNumber xc, ChartNumber yc, ChartNumber height, ChartNumber width,
                     ChartNumber start_angle, ChartNumber end_angle, int zorder = 0, std::string edgecolor = "silver",
                     std::string linestyle = "solid", double linewidth = 1.5);
    ForestCIData& add_ci(std::string name, Series min_x, Series max_x, Series y, int zorder = 0,
                         std::string color = "#1f77b4", std::string linestyle = "solid", double linewidth = 1.5);
    LabelData& add_labels(std::string name, std::vector<std::string> labels, Series y_data);
    AnnotationData& add_annotations(std::string name, std::vector<std::string> annotations, Series x_data,
                                    Series y_data);
    ForestDiamondData& add_diamonds(std::string name, Series x, Series min_x, Series max_x, Series y, int zorder = 3,
                                    std::string color = "black", std::string edgecolor = "black",
                                    double half_height = 0.3);
    FillDataX& add_fill_area_x(std::string name, Series x1, Series x2, Series y, int zorder = 0,
                               std::string color = "red", double alpha = 0.5);
    ColorGrid& add_color_grid(std::string name, Grid x, Grid y, Grid z, std::string colormap = "inferno",
                              std::string grid_label = {});

private:
    template <class Element>
    Element& append(std::string name);
};

}  // namespace vantric
