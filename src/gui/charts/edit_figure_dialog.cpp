#include "gui/charts/edit_figure_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/text/text.h"
#include "gui/charts/color_button.h"
#include "gui/charts/figure_edit_controls.h"
#include "gui/shell/message_boxes.h"

namespace vantric {
namespace {

QString tr_text(std::string_view key) {
    return QString::fromStdString(get_text(key));
}

// Labels in row 0, controls in row 1, every column stretching equally.
void place(FigureEditPanel* panel, int column, QWidget* label, QWidget* control) {
    panel->grid()->addWidget(label, 0, column);
    panel->grid()->addWidget(control, 1, column);
    panel->grid()->setColumnStretch(column, 1);
}

FigureEditPanel* scatter_panel(ScatterData& s) {
    FigureEditPanel* panel = add_figure_edit_panel(s);
    // With no fill the fill button shows the edge colour, ready for when fill is switched back on.
    const ChartColorControls fill = add_chart_color_button(tr_text("Color"), s.color, s.edgecolors);
    const ChartComboControls shape = add_chart_marker_style(tr_text("Shape"), s.marker);
    const ChartNumberControls size = add_chart_marker_size(QStringLiteral("Size"), s.size);
    const ChartColorControls edge = add_chart_color_button(tr_text("Edge Color"), s.edgecolors);
    const ChartNumberControls edge_width = add_chart_line_width(tr_text("Edge Width"), s.linewidths);
    const ChartComboControls edge_style = add_chart_line_style(tr_text("Edge Style"), s.linestyle);
    place(panel, 0, fill.label, fill.button);
    panel->grid()->addWidget(fill.no_fill, 2, 0);
    place(panel, 1, shape.label, shape.box);
    place(panel, 2, size.label, size.box);
    place(panel, 3, edge.label, edge.button);
    place(panel, 4, edge_width.label, edge_width.box);
    place(panel, 5, edge_style.label, edge_style.box);
    fill.button->setEnabled(!fill.no_fill->isChecked());
    QObject::connect(fill.no_fill, &QCheckBox::toggled, fill.button,
                     [button = fill.button](bool checked) { button->setEnabled(!checked); });
    panel->update_style = [&s, fill, shape, size, edge, edge_width, edge_style] {
        s.linestyle = edge_style.box->currentText().toStdString();
        s.linewidths = number_from_box(edge_width.box, s.linewidths);
        s.edgecolors = edge.button->color().toStdString();
        s.color = fill.no_fill->isChecked() ? std::string(NO_COLOR) : fill.button->color().toStdString();
        s.size = number_from_box(size.box, s.size);
        s.marker = marker_from_display_name(shape.box->currentText().toStdString()).value_or(s.marker);
    };
    return panel;
}

FigureEditPanel* histogram_panel(HistogramData& h) {
    FigureEditPanel* panel = add_figure_edit_panel(h);
    const ChartColorControls bar = add_chart_color_button(tr_text("Bar Color"), h.color);
    const ChartLineControls edge = add_chart_line_edits(tr_text("Edge Color"), h.edgecolor, tr_text("Edge Width"),
                                                        h.linewidth, tr_text("Edge Style"), h.linestyle);
    place(panel, 0, bar.label, bar.button);
    place(panel, 1, edge.color.label, edge.color.button);
    place(panel, 2, edge.width.label, edge.width.box);
    place(panel, 3, edge.style.label, edge.style.box);
    panel->update_style = [&h, bar, edge] {
        h.linestyle = edge.style.box->currentText().toStdString();
        h.linewidth = number_from_box(edge.width.box, h.linewidth);
        h.color = bar.button->color().toStdString();
        h.edgecolor = edge.color.button->color().toStdString();
    };
    return panel;
}

// Colour, width and style: intervals, arcs and lines.
template <class Element>
FigureEditPanel* line_panel(Element& e, std::function<void()> after = {}) {
    FigureEditPanel* panel = add_figure_edit_panel(e);
    const ChartLineControls line =
        add_chart_line_edits(tr_text("Color"), e.color, tr_text("Width"), e.linewidth, tr_text("Style"), e.linestyle);
    place(panel, 0, line.color.label, line.color.button);
    place(panel, 1, line.width.label, line.width.box);
    place(panel, 2, line.style.label, line.style.box);
    panel->update_style = [&e, line, after] {
        e.linestyle = line.style.box->currentText().toStdString();
        e.linewidth = number_from_box(line.width.box, e.linewidth);
        e.color = line.color.button->color().toStdString();
        if (after) after();
    };
    return panel;
}

FigureEditPanel* fill_panel(FillDataX& f) {
    FigureEditPanel* panel = add_figure_edit_panel(f);
    const ChartColorControls color = add_chart_color_button(tr_text("Color"), f.color);
    place(panel, 0, color.label, color.button);
    panel->update_style = [&f, color] {
        f.color = color.button->color().toStdString();
        f.update_linked();
    };
    return panel;
}

FigureEditPanel* grid_panel(ColorGrid& g) {
    FigureEditPanel* panel = add_figure_edit_panel(g);
    const ChartColormapControls maps = add_chart_colormap_edits(g.colormap, COLORMAPS, g.label_name);
    place(panel, 0, maps.reverse, maps.box);
    place(panel, 1, maps.label, maps.title);
    panel->update_style = [&g, maps] {
        const int index = maps.box->currentIndex();
        if (index >= 0) {
            g.colormap = std::string(COLORMAPS[static_cast<std::size_t>(index)].id);
            if (maps.reverse->isChecked()) g.colormap += REVERSED_MAP_SUFFIX;
        }
        g.label_name = maps.title->text().toStdString();
    };
    return panel;
}

}  // namespace

FigureEditPanel* create_edit_panel(BaseChartData& element) {
    switch (element.kind()) {
        case ChartElementKind::scatter: return scatter_panel(static_cast<ScatterData&>(element));
        case ChartElementKind::histogram: return histogram_panel(static_cast<HistogramData&>(element));
        case ChartElementKind::forest_ci: return line_panel(static_cast<ForestCIData&>(element));
        case ChartElementKind::arc: return line_panel(static_cast<ArcData&>(element));
        case ChartElementKind::line: {
            auto& line = static_cast<LineData&>(element);
            if (line.is_linked) return nullptr;
            return line_panel(line, [&line] { line.update_linked(); });
        }
        case ChartElementKind::fill_x: {
            auto& fill = static_cast<FillDataX&>(element);
            return fill.is_linked ? nullptr : fill_panel(fill);
        }
        case ChartElementKind::color_grid: return grid_panel(static_cast<ColorGrid&>(element));
        case ChartElementKind::labels:
        case ChartElementKind::forest_diamond:
        case ChartElementKind::annotations: return nullptr;
    }
    return nullptr;
}

MetaAnalysisEditFigure::MetaAnalysisEditFigure(ChartData& chart_data, QWidget* parent)
    : HelpDialog(parent, QStringLiteral("graph_edit")), chart(chart_data) {
    init_ui();
}

void MetaAnalysisEditFigure::init_ui() {
    auto* layout = new QVBoxLayout(this);

    auto* titles = new QGroupBox(tr_text("Axes Titles"));
    auto* titles_grid = new QGridLayout(titles);
    x_title_box = new QLineEdit(QString::fromStdString(chart.x_label));
    titles_grid->addWidget(new QLabel(tr_text("Horizontal Axis")), 0, 0);
    titles_grid->addWidget(x_title_box, 1, 0);
    if (!chart.suppress_y) {
        y_title_box = new QLineEdit(QString::fromStdString(chart.y_label));
        titles_grid->addWidget(new QLabel(tr_text("Vertical Axis")), 0, 1);
        titles_grid->addWidget(y_title_box, 1, 1);
    }
    layout->addWidget(titles);

    // Charts with many elements (funnels) would outgrow the screen: the panels scroll.
    auto* panels = new QWidget;
    auto* panel_column = new QVBoxLayout(panels);
    panel_column->setContentsMargins(0, 0, 0, 0);
    for (const auto& element : chart.data) {
        if (FigureEditPanel* panel = create_edit_panel(*element)) {
            panel_column->addWidget(panel);
            panel_list.append(panel);
        }
    }
    panel_column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidget(panels);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumWidth(panels->sizeHint().width() + 20);
    scroll->setMinimumHeight(std::min(panels->sizeHint().height() + 4, 600));
    layout->addWidget(scroll, 1);

    layout->addLayout(add_ok_cancel_help_button_layout(this).layout);
    setWindowTitle(tr_text("Edit Figure"));
}

void MetaAnalysisEditFigure::accept() {
    chart.x_label = x_title_box->text().toStdString();
    if (!chart.suppress_y && y_title_box != nullptr) chart.y_label = y_title_box->text().toStdString();
    for (FigureEditPanel* panel : panel_list) {
        // Visibility first, so that a linked secondary copies the new value.
        panel->data.visible = panel->isChecked();
        if (panel->update_style) panel->update_style();
    }
    HelpDialog::accept();
}

bool edit_figure(QWidget* sender, ChartData& chart_data) {
    MetaAnalysisEditFigure dialog(chart_data, sender);
    return exec_dialog(dialog) == QDialog::Accepted;
}

}  // namespace vantric
