/*
 * Lets the user change a chart's titles, limits, text sizes, figure size and the look of its
 * elements. Each editable element gets a panel holding a reference to it and a function that
 * writes the controls back; nothing reaches the caller's chart until OK has validated every box.
 * Forest plots are edited on a working copy, because switching their layout replaces the elements,
 * while other charts are written directly on OK. Since panels refer to elements, they must be
 * deleted before those elements and rebuilt after them.
 */
#include "gui/charts/edit_figure_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/charts/forest_plot.h"
#include "core/settings/value_ranges.h"
#include "gui/charts/color_button.h"
#include "gui/charts/figure_edit_controls.h"
#include "gui/charts/figure_size_box.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/number_box.h"
#include "gui/shell/text_lookup.h"
#include "render/chart_renderer.h"

namespace vantric {
namespace {

// Any finite number an axis may end at; exponents are taken ("1e-9").
constexpr RealRange AXIS_LIMIT_RANGE{-1e300, 1e300, 0};
// Applies only where computed limits fill the boxes; limits stored in the chart are shown without
// it.
constexpr int AUTOMATIC_LIMIT_DIGITS = 4;

// Labels in row 0, controls in row 1, every column stretching equally.
void place(FigureEditPanel* panel, int column, QWidget* label, QWidget* control) {
    panel->grid()->addWidget(label, 0, column);
    panel->grid()->addWidget(control, 1, column);
    panel->grid()->setColumnStretch(column, 1);
}

// The control structs are captured by value, the element by reference, so the panel's update
// function may run only while the element exists. The other panel builders work the same way.
FigureEditPanel* scatter_panel(ScatterData& s) {
    FigureEditPanel* panel = add_figure_edit_panel(s);
    // With no fill the fill button shows the edge colour, ready for when fill is switched back on.
    const ChartColorControls fill = add_chart_color_button(ui_text("Color"), s.color, s.edgecolors);
    const ChartComboControls shape = add_chart_marker_style(ui_text("Shape"), s.marker);
    const ChartNumberControls size = add_chart_marker_size(QStringLiteral("Size"), s.size);
    const ChartColorControls edge = add_chart_color_button(ui_text("Edge Color"), s.edgecolors);
    const ChartNumberControls edge_width = add_chart_line_width(ui_text("Edge Width"), s.linewidths);
    const ChartComboControls edge_style = add_chart_line_style(ui_text("Edge Style"), s.linestyle);
    place(panel, 0, fill.label, fill.button);
    // Row 2 lies below the two rows that place() fills, which puts the checkbox right under the
    // fill button.
    panel->grid()->addWidget(fill.no_fill, 2, 0);
    place(panel, 1, shape.label, shape.box);
    place(panel, 2, size.label, size.box);
    place(panel, 3, edge.label, edge.button);
    place(panel, 4, edge_width.label, edge_width.box);
    place(panel, 5, edge_style.label, edge_style.box);
    fill.link_no_fill();
    panel->update_style = [&s, fill, shape, size, edge, edge_width, edge_style] {
        s.linestyle = edge_style.box->currentText().toStdString();
        s.linewidths = number_from_box(edge_width.box, s.linewidths);
        s.edgecolors = edge.button->color().toStdString();
        s.color = fill.fill_color();
        s.size = number_from_box(size.box, s.size);
        // A name that matches no marker leaves the element's present marker in place.
        s.marker = marker_from_display_name(shape.box->currentText().toStdString()).value_or(s.marker);
    };
    return panel;
}

FigureEditPanel* histogram_panel(HistogramData& h) {
    FigureEditPanel* panel = add_figure_edit_panel(h);
    const ChartColorControls bar = add_chart_color_button(ui_text("Bar Color"), h.color);
    const ChartLineControls edge = add_chart_line_edits(ui_text("Edge Color"), h.edgecolor, ui_text("Edge Width"),
                                                        h.linewidth, ui_text("Edge Style"), h.linestyle);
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
    // Works for any element with color, linewidth and linestyle members. The optional `after` runs
    // once all three are written, so that a line can pass its finished style on to the lines
    // linked to it.
    FigureEditPanel* panel = add_figure_edit_panel(e);
    const ChartLineControls line =
        add_chart_line_edits(ui_text("Color"), e.color, ui_text("Width"), e.linewidth, ui_text("Style"), e.linestyle);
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
    const ChartColorControls color = add_chart_color_button(ui_text("Color"), f.color);
    place(panel, 0, color.label, color.button);
    panel->update_style = [&f, color] {
        f.color = color.button->color().toStdString();
        // Has to come after the colour is stored, because linked elements take their look from
        // this one.
        f.update_linked();
    };
    return panel;
}

// The journal layout's summary diamonds: fill (or none), edge colour and edge width.
FigureEditPanel* diamond_panel(ForestDiamondData& d) {
    FigureEditPanel* panel = add_figure_edit_panel(d);
    const ChartColorControls fill = add_chart_color_button(ui_text("Color"), d.color, d.edgecolor);
    const ChartColorControls edge = add_chart_color_button(ui_text("Edge Color"), d.edgecolor);
    const ChartNumberControls width = add_chart_line_width(ui_text("Edge Width"), d.linewidth);
    place(panel, 0, fill.label, fill.button);
    panel->grid()->addWidget(fill.no_fill, 2, 0);
    place(panel, 1, edge.label, edge.button);
    place(panel, 2, width.label, width.box);
    fill.link_no_fill();
    panel->update_style = [&d, fill, edge, width] {
        d.color = fill.fill_color();
        d.edgecolor = edge.button->color().toStdString();
        d.linewidth = number_from_box(width.box, d.linewidth);
    };
    return panel;
}

FigureEditPanel* grid_panel(ColorGrid& g) {
    FigureEditPanel* panel = add_figure_edit_panel(g);
    // The update below uses the box's index directly in COLORMAPS, so the entries of the box must
    // keep the order of that table.
    const ChartColormapControls maps = add_chart_colormap_edits(g.colormap, COLORMAPS, g.label_name);
    place(panel, 0, maps.reverse, maps.box);
    place(panel, 1, maps.label, maps.title);
    panel->update_style = [&g, maps] {
        const int index = maps.box->currentIndex();
        // With no entry selected the index is -1: the colour map stays as it is, and only the
        // label is updated.
        if (index >= 0) {
            g.colormap = std::string(COLORMAPS[static_cast<std::size_t>(index)].id);
            // The id has just been replaced by the plain one, so the suffix is added once at most,
            // however often the panel is applied.
            if (maps.reverse->isChecked()) g.colormap += REVERSED_MAP_SUFFIX;
        }
        g.label_name = maps.title->text().toStdString();
    };
    return panel;
}

}  // namespace

// The casts rely on kind() naming the element's real type. A null return means the element gets no
// panel: labels and annotations have none, and linked lines and fills are changed through the
// element they follow. Without a default case the compiler can warn when a new kind is not
// handled.
FigureEditPanel* create_edit_panel(BaseChartData& element) {
    switch (element.kind()) {
        case ChartElementKind::scatter: return scatter_panel(static_cast<ScatterData&>(element));
        case ChartElementKind::histogram: return histogram_panel(static_cast<HistogramData&>(element));
        case ChartElementKind::forest_ci: return line_panel(static_cast<ForestCIData&>(element));
        case ChartElementKind::arc: return line_panel(static_cast<ArcData&>(element));
        case ChartElementKind::line: {
            auto& line = static_cast<LineData&>(element);
            if (line.is_linked) return nullptr;
            // The callback refers to the element, not to the local name, so it stays valid for as
            // long as the element does.
            return line_panel(line, [&line] { line.update_linked(); });
        }
        case ChartElementKind::fill_x: {
            auto& fill = static_cast<FillDataX&>(element);
            return fill.is_linked ? nullptr : fill_panel(fill);
        }
        case ChartElementKind::color_grid: return grid_panel(static_cast<ColorGrid&>(element));
        case ChartElementKind::forest_diamond: return diamond_panel(static_cast<ForestDiamondData&>(element));
        case ChartElementKind::labels:
        case ChartElementKind::annotations: return nullptr;
    }
    return nullptr;
}

// The caller's chart is kept by reference and must outlive the dialog. An empty result from
// forest_chart_in_style leaves working_ null, which also means that no layout choice is offered.
MetaAnalysisEditFigure::MetaAnalysisEditFigure(ChartData& chart_data, QWidget* parent, int decimals)
    : HelpDialog(parent, QStringLiteral("graph_edit")), chart(chart_data), decimals_(decimals) {
    // A forest plot's layout may change while the dialog is open, which replaces every element:
    // the dialog works on a copy, so that Cancel leaves the chart as it was.
    if (std::optional<ChartData> copy = forest_chart_in_style(chart, chart.forest_style))
        working_ = std::make_unique<ChartData>(std::move(*copy));
    init_ui();
}

// Defined where ChartData is a complete type, as the deleter of working_ requires.
MetaAnalysisEditFigure::~MetaAnalysisEditFigure() = default;

// The chart that the controls describe. A layout switch assigns into *working_ instead of
// replacing the pointer, so this keeps returning the same object while its elements change.
ChartData& MetaAnalysisEditFigure::edited() {
    return working_ ? *working_ : chart;
}

// Creates the controls from the edited chart. The order matters in places: show_limits needs the
// limit boxes, build_panels needs panel_column_, and the scroll area's size can be measured only
// when the panels are in it.
void MetaAnalysisEditFigure::init_ui() {
    const ChartData& c = edited();
    auto* layout = new QVBoxLayout(this);

    auto* top_row = new QHBoxLayout;
    auto* titles = new QGroupBox(ui_text("Axes Titles"));
    auto* titles_grid = new QGridLayout(titles);
    x_title_box = new QLineEdit(QString::fromStdString(c.x_label));
    titles_grid->addWidget(new QLabel(ui_text("Horizontal Axis")), 0, 0);
    titles_grid->addWidget(x_title_box, 1, 0);
    // y_title_box stays null when the chart suppresses its vertical axis, so later code has to
    // test it.
    if (!c.suppress_y) {
        y_title_box = new QLineEdit(QString::fromStdString(c.y_label));
        titles_grid->addWidget(new QLabel(ui_text("Vertical Axis")), 0, 1);
        titles_grid->addWidget(y_title_box, 1, 1);
    }
    top_row->addWidget(titles, 1);
    if (working_) {
        auto* layout_group = new QGroupBox(ui_text("Layout"));
        auto* layout_column = new QVBoxLayout(layout_group);
        layout_box = new QComboBox;
        layout_box->setObjectName(QStringLiteral("forest_layout"));
        layout_box->addItems({ui_text("Standard"), ui_text("Journal")});
        layout_box->setCurrentIndex(c.forest_style.layout == ForestLayout::journal ? 1 : 0);
        layout_column->addWidget(layout_box);
        top_row->addWidget(layout_group);
        // Connected after the items and the index are set, since both can emit this signal.
        // switch_layout would otherwise run while the limit, font and size boxes do not exist yet.
        connect(layout_box, &QComboBox::currentIndexChanged, this, &MetaAnalysisEditFigure::switch_layout);
    }
    layout->addLayout(top_row);

    auto* figure_row = new QHBoxLayout;
    auto* limits = new QGroupBox(ui_text("Horizontal Axis Limits"));
    auto* limits_grid = new QGridLayout(limits);
    x_low_box = new NumberBox(0.0, AXIS_LIMIT_RANGE, true);
    x_high_box = new NumberBox(1.0, AXIS_LIMIT_RANGE, true);
    x_low_box->setObjectName(QStringLiteral("x_low"));
    x_high_box->setObjectName(QStringLiteral("x_high"));
    automatic_limits = new QCheckBox(ui_text("Automatic"));
    // An empty rescale_x means automatic limits, so the box starts checked exactly when no limits
    // are stored.
    automatic_limits->setChecked(!c.rescale_x);
    limits_grid->addWidget(new QLabel(ui_text("From")), 0, 0);
    limits_grid->addWidget(new QLabel(ui_text("To")), 0, 1);
    limits_grid->addWidget(x_low_box, 1, 0);
    limits_grid->addWidget(x_high_box, 1, 1);
    limits_grid->addWidget(automatic_limits, 2, 0, 1, 2);
    const auto follow_automatic = [this](bool automatic) {
        x_low_box->setEnabled(!automatic);
        x_high_box->setEnabled(!automatic);
    };
    // The checkbox got its state before the connection below, so the limit boxes are brought in
    // line once by hand.
    follow_automatic(automatic_limits->isChecked());
    connect(automatic_limits, &QCheckBox::toggled, this, follow_automatic);
    show_limits();
    figure_row->addWidget(limits);

    auto* fonts = new QGroupBox(ui_text("Text Sizes (points)"));
    auto* fonts_grid = new QGridLayout(fonts);
    const auto font_box = [&](int column, const char* title, double size, const char* name) {
        auto* box = new NumberBox(size, FIGURE_FONT_POINTS);
        box->setObjectName(QString::fromLatin1(name));
        fonts_grid->addWidget(new QLabel(ui_text(title)), 0, column);
        fonts_grid->addWidget(box, 1, column);
        return box;
    };
    tick_font_box = font_box(0, "Tick Labels", c.fonts.tick_labels, "tick_font");
    label_font_box = font_box(1, "Labels", c.fonts.labels, "label_font");
    title_font_box = font_box(2, "Titles", c.fonts.titles, "title_font");
    figure_row->addWidget(fonts);

    size_box = new FigureSizeBox(c.figure_size);
    figure_row->addWidget(size_box);
    layout->addLayout(figure_row);

    // Charts with many elements (funnels) would outgrow the screen: the panels scroll.
    auto* panels = new QWidget;
    panel_column_ = new QVBoxLayout(panels);
    panel_column_->setContentsMargins(0, 0, 0, 0);
    // Keeps the panels together at the top when there is room to spare. build_panels inserts them
    // ahead of this stretch, which stays last.
    panel_column_->addStretch(1);
    build_panels();
    auto* scroll = new QScrollArea;
    scroll->setWidget(panels);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumWidth(panels->sizeHint().width() + 20);
    // Small sets of panels are shown whole, large ones scroll: a hint of 300 gives a minimum of
    // 304, a hint of 900 is held at 600.
    scroll->setMinimumHeight(std::min(panels->sizeHint().height() + 4, 600));
    layout->addWidget(scroll, 1);

    layout->addLayout(add_ok_cancel_help_button_layout(this).layout);
    setWindowTitle(ui_text("Edit Figure"));
}

// Fills the two limit boxes from the edited chart, and is run again after a layout switch. The
// values shown under automatic limits are only a starting point: apply() ignores them while
// "Automatic" is checked.
void MetaAnalysisEditFigure::show_limits() {
    const ChartData& c = edited();
    if (c.rescale_x) {
        x_low_box->set_value(c.rescale_x->low);
        x_high_box->set_value(c.rescale_x->high);
        return;
    }
    // Automatic limits start the boxes at those drawn now, so that one end can be moved and the
    // other kept; rounded, as nobody types the margins' digits.
    const FigureSize inches = c.figure_size;
    // The planner is given the size in points while the chart stores inches, hence the factors.
    const render::FigureLayout drawn =
        render::plan_figure(c, inches.width * render::POINTS_PER_INCH, inches.height * render::POINTS_PER_INCH);
    x_low_box->set_value(drawn.x_limits.low, AUTOMATIC_LIMIT_DIGITS);
    x_high_box->set_value(drawn.x_limits.high, AUTOMATIC_LIMIT_DIGITS);
}

// Makes one panel per editable element, in the order of the chart's data. Deleting a panel also
// takes it out of its layout. After a layout switch the list is already empty, so the first loop
// does nothing.
void MetaAnalysisEditFigure::build_panels() {
    for (FigureEditPanel* panel : panel_list) delete panel;
    panel_list.clear();
    int row = 0;
    for (const auto& element : edited().data) {
        if (FigureEditPanel* panel = create_edit_panel(*element)) {
            // The row advances only when a panel is made: if the second of three elements has
            // none, the first and third land in rows 0 and 1.
            panel_column_->insertWidget(row++, panel);
            panel_list.append(panel);
        }
    }
}

// Moves the working copy to the other layout in a fixed order: store the typed values, build the
// new chart, delete the panels, replace the elements, then make new panels. The caller's chart is
// not touched.
void MetaAnalysisEditFigure::switch_layout(int index) {
    const ForestLayout layout = index == 1 ? ForestLayout::journal : ForestLayout::standard;
    // Choosing the layout already in use ends here, so the panels are not rebuilt for nothing.
    if (!working_ || layout == working_->forest_style.layout) return;
    // What was typed so far goes with the chart into the new layout, so it must be readable.
    if (!validate()) {
        // Puts the list back to the layout still in force; the blocker keeps this correction from
        // calling the slot again.
        const QSignalBlocker quiet(layout_box);
        layout_box->setCurrentIndex(working_->forest_style.layout == ForestLayout::journal ? 1 : 0);
        return;
    }
    // Has to precede the conversion, which starts from *working_, or the edits made so far would
    // be lost with the old elements.
    apply(*working_);
    ForestPlotStyle style = working_->forest_style;
    style.layout = layout;
    style.decimals = decimals_;
    std::optional<ChartData> next = forest_chart_in_style(*working_, style);
    if (!next) return;
    // The panels hold the old layout's elements: they go before those do.
    for (FigureEditPanel* panel : panel_list) delete panel;
    panel_list.clear();
    *working_ = std::move(*next);
    // The new panels bind to elements that exist only after the assignment above.
    build_panels();
    // A height the user had not chosen follows the new layout's rows, automatic limits its data.
    size_box->set_size(working_->figure_size);
    show_limits();
}

// Checks every box without stopping at the first failure, so that all refused boxes are marked in
// one go, and puts the focus on the first of them.
bool MetaAnalysisEditFigure::validate() {
    bool ok = true;
    NumberBox* first = nullptr;
    // The search covers all levels below the dialog, so it also finds number boxes inside the
    // element panels, which have no members here.
    for (NumberBox* box : findChildren<NumberBox*>()) {
        if (!box->validate()) {
            ok = false;
            if (!first) first = box;
        }
    }
    // The call stands on the left of && so that it runs even when an earlier box has failed.
    ok = size_box->validate() && ok;
    // The order of the limits matters only when they will be used. Equal ends are refused as well:
    // from -1 to 2 passes, from 2 to 2 does not.
    if (!automatic_limits->isChecked()) {
        const std::optional<double> low = x_low_box->value(), high = x_high_box->value();
        if (low && high && !(*low < *high)) {
            const QString why = ui_text("axis_limits_order");
            x_low_box->refuse(why);
            x_high_box->refuse(why);
            ok = false;
            if (!first) first = x_low_box;
        }
    }
    if (first) first->setFocus();
    return ok;
}

// Writes the controls into the chart. Call it only after validate() has returned true, as both
// callers do, because the values are taken from their optionals without a test. The target must be
// the chart whose elements the panels refer to, since the panels write to those elements and not
// through `target`.
void MetaAnalysisEditFigure::apply(ChartData& target) {
    target.x_label = x_title_box->text().toStdString();
    // The box was made, or left out, for the chart as it was when the dialog opened, whereas the
    // flag belongs to the present target, so both are tested.
    if (!target.suppress_y && y_title_box != nullptr) target.y_label = y_title_box->text().toStdString();
    if (automatic_limits->isChecked())
        target.rescale_x.reset();
    else
        target.rescale_x = AxisLimits{*x_low_box->value(), *x_high_box->value()};
    target.fonts.tick_labels = *tick_font_box->value();
    target.fonts.labels = *label_font_box->value();
    target.fonts.titles = *title_font_box->value();
    target.figure_size = *size_box->size();
    for (FigureEditPanel* panel : panel_list) {
        // Visibility first, so that a linked secondary copies the new value.
        panel->data.visible = panel->isChecked();
        if (panel->update_style) panel->update_style();
    }
}

// A refused box leaves the dialog open and the caller's chart unchanged.
void MetaAnalysisEditFigure::accept() {
    if (!validate()) return;
    apply(edited());
    // Hands the edited copy to the caller's chart. working_ is left moved-from, so the edited
    // chart must not be read after this.
    if (working_) chart = std::move(*working_);
    HelpDialog::accept();
}

// Runs the dialog modally and returns true after OK, when chart_data holds the edits. On Cancel it
// returns false and chart_data is as before, even if the layout was switched in between.
bool edit_figure(QWidget* sender, ChartData& chart_data, int decimals) {
    MetaAnalysisEditFigure dialog(chart_data, sender, decimals);
    return exec_dialog(dialog) == QDialog::Accepted;
}

}  // namespace vantric
