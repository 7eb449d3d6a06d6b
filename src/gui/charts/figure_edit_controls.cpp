/*
 * Builds the controls from which an element's edit panel is put together, each filled with the
 * element's current style. The builders return small structs of plain pointers to widgets created
 * without a parent; whoever calls them places the widgets in a layout, which gives them their
 * owner. Nothing here writes to the chart: changes stay in the widgets until the values are read
 * back, for which number_from_box and fill_color are the helpers.
 */
#include "gui/charts/figure_edit_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/charts/colors.h"
#include "core/text/text.h"
#include "gui/charts/color_button.h"
#include "gui/shell/number_box.h"

namespace vantric {
namespace {

// The length is passed on because a string_view need not end in a null character.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

ChartNumberControls number_box(const QString& title, double value, const RealRange& range) {
    return {new NumberBox(value, range), new QLabel(title)};
}

}  // namespace

// The panel keeps a reference to the element, so the element must outlive it. The check mark
// starts from the element's visibility, and Qt disables the controls inside a checkable group box
// while it is unchecked.
FigureEditPanel::FigureEditPanel(BaseChartData& element, QWidget* parent)
    : QGroupBox(QString::fromStdString(element.name), parent), data(element), grid_(new QGridLayout(this)) {
    setCheckable(true);
    setChecked(element.visible);
}

FigureEditPanel* add_figure_edit_panel(BaseChartData& element) {
    return new FigureEditPanel(element);
}

ChartColorControls add_chart_color_button(const QString& title, const std::string& color,
                                          const std::string& default_color) {
    // "none" is not a colour the button could show, so it becomes the check mark, and the button
    // holds the default, ready for when the user clears the mark.
    const bool none = color == NO_COLOR;
    ChartColorControls c;
    c.button = new ColorButton(QString::fromStdString(none ? default_color : color));
    c.label = new QLabel(title);
    c.no_fill = new QCheckBox(qs(get_text("No fill color")));
    c.no_fill->setChecked(none);
    // Only marker fills place the check box; an unplaced one goes with its button.
    QObject::connect(c.button, &QObject::destroyed, c.no_fill, [box = c.no_fill] {
        // A box that was placed has a parent that deletes it. The box is also the connection's
        // context, so if it goes first this is not run on a dead pointer.
        if (!box->parent()) delete box;
    });
    return c;
}

ChartNumberControls add_chart_line_width(const QString& title, double width) {
    return number_box(title, width, CHART_LINE_WIDTH);
}

ChartNumberControls add_chart_marker_size(const QString& title, double size) {
    return number_box(title, size, CHART_MARKER_SIZE);
}

ChartComboControls add_chart_line_style(const QString& title, const std::string& style,
                                        const std::array<std::string_view, 4>& styles) {
    auto* box = new QComboBox;
    for (std::string_view s : styles) box->addItem(qs(s));
    // A style that is not in the list selects nothing, and the box stays on its first entry.
    box->setCurrentText(QString::fromStdString(style));
    return {box, new QLabel(title)};
}

ChartComboControls add_chart_marker_style(const QString& title, Marker marker,
                                          const std::array<MarkerStyle, 32>& shapes) {
    auto* box = new QComboBox;
    for (const MarkerStyle& s : shapes) box->addItem(qs(s.display_name));
    // The box lists display names, so the marker is translated to its display name before it is
    // looked up.
    box->setCurrentText(qs(marker_display_name(marker)));
    return {box, new QLabel(title)};
}

ChartLineControls add_chart_line_edits(const QString& color_title, const std::string& color, const QString& width_title,
                                       double width, const QString& style_title, const std::string& style,
                                       const std::array<std::string_view, 4>& styles) {
    return {add_chart_color_button(color_title, color), add_chart_line_width(width_title, width),
            add_chart_line_style(style_title, style, styles)};
}

ChartColormapControls add_chart_colormap_edits(const std::string& colormap, const std::array<ColormapChoice, 77>& maps,
                                               const std::string& label) {
    ChartColormapControls c;
    c.box = new QComboBox;
    for (const ColormapChoice& m : maps) c.box->addItem(qs(m.display_name));
    const ColormapSelection selection = split_colormap(colormap);
    // The lookup goes by id, not by the name shown. Items were added in the order of `maps`, so an
    // index there is also the index in the box; an unknown id leaves the first entry selected.
    for (std::size_t i = 0; i < maps.size(); ++i)
        if (maps[i].id == selection.id) c.box->setCurrentIndex(static_cast<int>(i));
    c.reverse = new QCheckBox(qs(get_text("Reverse")));
    c.reverse->setChecked(selection.reversed);
    c.label = new QLabel(qs(get_text("Color Scheme Label")));
    c.title = new QLineEdit(QString::fromStdString(label));
    return c;
}

double number_from_box(const NumberBox* box, double previous) {
    return box->value().value_or(previous);
}

void ChartColorControls::link_no_fill() const {
    // The starting state is set by hand because toggled fires on later changes, not for a mark
    // that is already there.
    button->setEnabled(!no_fill->isChecked());
    // The lambda copies the button pointer rather than `this`, since the struct may be gone long
    // before the widgets are.
    QObject::connect(no_fill, &QCheckBox::toggled, button, [b = button](bool checked) { b->setEnabled(!checked); });
}

std::string ChartColorControls::fill_color() const {
    return no_fill->isChecked() ? std::string(NO_COLOR) : button->color().toStdString();
}

}  // namespace vantric
