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
    FillDataX& add_fill_area_x(std::string name, Series x1, Series x2, Series y, int zorder = 0,
                               std::string color = "red", double alpha = 0.5);
    ColorGrid& add_color_grid(std::string name, Grid x, Grid y, Grid z, std::string colormap = "inferno",
                              std::string grid_label = {});

private:
    template <class Element>
    Element& append(std::string name);
};

}  // namespace vantric
