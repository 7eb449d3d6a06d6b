#pragma once
// The edit panel of one chart element and the control builders the panels share.

#include <QGroupBox>
#include <QString>

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "core/charts/chart_elements.h"
#include "core/charts/colormaps.h"
#include "core/charts/style_vocabulary.h"
#include "core/settings/value_ranges.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace vantric {

class ColorButton;
class NumberBox;

// A checkable group box titled with the element's name; checked while the element is visible.
class FigureEditPanel : public QGroupBox {
    Q_OBJECT
public:
    FigureEditPanel(BaseChartData& element, QWidget* parent = nullptr);

    BaseChartData& data;
    QGridLayout* grid() const { return grid_; }
    // Copies the panel's controls into the element's style (set by the element's panel builder).
    std::function<void()> update_style;

private:
    QGridLayout* grid_;
};

FigureEditPanel* add_figure_edit_panel(BaseChartData& element);

struct ChartColorControls {
    ColorButton* button = nullptr;
    QLabel* label = nullptr;
    QCheckBox* no_fill = nullptr;  // "No fill color"; checked when the colour is "none"

    // A fill: the button is disabled while "No fill color" is checked. The colour to store.
    void link_no_fill() const;
    std::string fill_color() const;
};
// With the colour "none" the button shows `default_color` instead.
ChartColorControls add_chart_color_button(const QString& title, const std::string& color,
                                          const std::string& default_color = "black");

inline constexpr RealRange CHART_LINE_WIDTH{0.0, 20.0, 3};
inline constexpr RealRange CHART_MARKER_SIZE{0.0, 1000.0, 3};

struct ChartNumberControls {
    NumberBox* box = nullptr;
    QLabel* label = nullptr;
};
// Numbers from 0 to 20 with at most 3 decimals (CHART_LINE_WIDTH).
ChartNumberControls add_chart_line_width(const QString& title, double width);
// Numbers from 0 to 1000 with at most 3 decimals (CHART_MARKER_SIZE).
ChartNumberControls add_chart_marker_size(const QString& title, double size);

struct ChartComboControls {
    QComboBox* box = nullptr;
    QLabel* label = nullptr;
};
ChartComboControls add_chart_line_style(const QString& title, const std::string& style,
                                        const std::array<std::string_view, 4>& styles = LINE_STYLES);
ChartComboControls add_chart_marker_style(const QString& title, Marker marker,
                                          const std::array<MarkerStyle, 32>& shapes = MARKER_STYLES);

struct ChartLineControls {
    ChartColorControls color;
    ChartNumberControls width;
    ChartComboControls style;
};
ChartLineControls add_chart_line_edits(const QString& color_title, const std::string& color, const QString& width_title,
                                       double width, const QString& style_title, const std::string& style,
                                       const std::array<std::string_view, 4>& styles = LINE_STYLES);

struct ChartColormapControls {
    QComboBox* box = nullptr;
    QCheckBox* reverse = nullptr;
    QLabel* label = nullptr;     // "Color Scheme Label"
    QLineEdit* title = nullptr;  // the colour-bar title
};
ChartColormapControls add_chart_colormap_edits(const std::string& colormap, const std::array<ColormapChoice, 77>& maps,
                                               const std::string& label);

// The number in a width or size box, or `previous` when the box is not read (its panel is off) and
// holds no number in range. Edit Figure refuses OK while a box that is read holds none.
double number_from_box(const NumberBox* box, double previous);

}  // namespace vantric
