#pragma once
// The drawable elements of a chart description. Every element is created by one of ChartData's add_*
// operations (which set the defaults); the renderer draws them by kind, the figure editor restyles
// them, and each writes its own block of the exported figure data.

#include <string>
#include <vector>

#include "core/charts/chart_series.h"
#include "core/charts/colors.h"
#include "core/charts/style_vocabulary.h"

namespace vantric {

enum class ChartElementKind {
    scatter,
    histogram,
    labels,
    forest_ci,
    line,
    arc,
    annotations,
    fill_x,
    color_grid,
    forest_diamond,
};

class BaseChartData {
public:
    virtual ~BaseChartData() = default;
    virtual ChartElementKind kind() const = 0;
    // The element's block of the exported figure data, each line ending in "\n" (empty for kinds
    // that export nothing).
    virtual std::vector<std::string> export_to_list() const = 0;

    std::string name;
    bool visible = true;

protected:
    BaseChartData() = default;
    BaseChartData(const BaseChartData&) = default;
    BaseChartData& operator=(const BaseChartData&) = default;
};

class ScatterData final : public BaseChartData {
public:
    ChartElementKind kind() const override { return ChartElementKind::scatter; }
    std::vector<std::string> export_to_list() const override;
    // Words for captions: "black circles", "open circles with a red border", ...
    std::string style_text(ColorNameSpace space) const;

    Series x;
    Series y;
    Marker marker = Marker::circle;
    std::string color = "#1f77b4";
    std::string edgecolors = "#1f77b4";
    double size = 36.0;
    // Relative areas, one per point: marker i covers size * sizes[i] square points (a forest
    // plot's weights). Empty: every marker covers `size`.
    Series sizes;
    double linewidths = 1.5;
    std::string linestyle = "solid";
    std::string label;
    int zorder = 0;
};

class HistogramData final : public BaseChartData {
public:
    ChartElementKind kind() const override { return ChartElementKind::histogram; }
    std::vector<std::string> export_to_list() const override;

    Series counts;
    Series bins;  // edges, one more than the counts
    std::string color = "#1f77b4";
    std::string edgecolor = "black";
    double linewidth = 1.0;
    std::string linestyle = "solid";
};

// Where a column of row texts goes.
enum class LabelPlacement {
    axis,          // the vertical axis's tick labels, right-aligned just left of the axis
    table,         // the same, left-aligned at the figure's left margin (a table's first column)
    right_column,  // a column right of the plot, right-aligned; several columns go in element order
};

class LabelData final : public BaseChartData {
public:
    ChartElementKind kind() const override { return ChartElementKind::labels; }
    std::vector<std::string> export_to_list() const override;

    std::vector<std::string> labels;
    Series y_pos;
    LabelPlacement placement = LabelPlacement::axis;
};

class ForestCIData final : public BaseChartData {
public:
    ChartElementKind kind() const override { return ChartElementKind::forest_ci; }
    std::vector<std::string> export_to_list() const override;

    Series min_x;
    Series max_x;
    Series y;
    std::string color = "#1f77b4";
    std::string linestyle = "solid";
    double linewidth = 1.5;
    int zorder = 0;
};

class LineData final : public BaseChartData {
public:
    ChartElementKind kind() const override { return ChartElementKind::line; }
    std::vector<std::string> export_to_list() const override;
    // "dotted silver line"
    std::string style_text(ColorNameSpace space) const;
    // Makes `other` the secondary of this primary: it gets no edit panel and follows this style.
    void link_style(LineData& other);
    // Copies colour, line style, width and visibility to the linked secondary, if any.
    void update_linked();

    Series x_values;
    Series y_values;
    std::string color = "silver";
    std::string linestyle = "solid";
    double linewidth = 1.5;
    int zorder = 0;
    LineData* linked_style = nullptr;
    bool is_linked = false;
};

class ArcData final : public BaseChartData {
public:
    ChartElementKind kind() const override { return ChartElementKind::arc; }
    std::vector<std::string> export_to_list() const override;

    ChartNumber x_center = 0;
    ChartNumber y_center = 0;
    ChartNumber width = 0;  // full axes of the ellipse
    ChartNumber height = 0;
    ChartNumber start_angle = 0;  // degrees, counter-clockwise from the positive x axis
    ChartNumber end_angle = 0;
    std::string color = "silver";
    std::string linestyle = "solid";
    double linewidth = 1.5;
    int zorder = 0;
};

class AnnotationData final : public BaseChartData {
public:
    ChartElementKind kind() const override { return ChartElementKind::annotations; }
    std::vector<std::string> export_to_list() const override;

    std::vector<std::string> annotations;
    Series x;
    Series y;
};

class FillDataX final : public BaseChartData {
public:
    ChartElementKind kind() const override { return ChartElementKind::fill_x; }
    std::vector<std::string> export_to_list() const override { return {}; }
    // The colour's name alone.
    std::string style_text(ColorNameSpace space) const;
    void link_style(FillDataX& other);
    // Copies colour and visibility to the linked secondary, if any.
    void update_linked();
    // Left and right boundary at height index k (a one-value boundary is constant).
    double x1_at(std::size_t k) const { return x1_values.size() == 1 ? x1_values[0] : x1_values[k]; }
    double x2_at(std::size_t k) const { return x2_values.size() == 1 ? x2_values[0] : x2_values[k]; }

    Series x1_values;
    Series x2_values;
    Series y_values;
    std::string color = "red";
    double alpha = 0.5;
    int zorder = 0;
    FillDataX* linked_style = nullptr;
    bool is_linked = false;
};

class ColorGrid final : public BaseChartData {
public:
    ChartElementKind kind() const override { return ChartElementKind::color_grid; }
    std::vector<std::string> export_to_list() const override { return {}; }
    std::string style_text(ColorNameSpace) const { return {}; }

    Grid x_values;
    Grid y_values;
    Grid z_values;  // 0..100
    std::string colormap = "inferno";
    std::string label_name;
};

// Summary rows of a forest plot as diamonds: each spans its interval horizontally, with its widest
// point at the mean.
class ForestDiamondData final : public BaseChartData {
public:
    ChartElementKind kind() const override { return ChartElementKind::forest_diamond; }
    std::vector<std::string> export_to_list() const override;
    // "black diamonds", "red diamonds with a black border"
    std::string style_text(ColorNameSpace space) const;

    Series x;  // the means
    Series min_x;
    Series max_x;
    Series y;
    double half_height = 0.3;  // in data units: a forest plot's rows lie one unit apart
    std::string color = "black";
    std::string edgecolor = "black";
    double linewidth = 1.0;
    int zorder = 3;
};

// A number as the exported figure data writes it: whole numbers without a decimal point, reals in
// their shortest round-trip form, a missing value as an empty field.
std::string export_number(double value, bool whole);

}  // namespace vantric
