/*
 * Builds the dialogs that ask which columns a plot should use, and turns the state of their
 * controls back into column pointers and option values. Each constructor calls init_frame before
 * it adds controls, because panel_layout_ is null until then. Column lists hold the labels in
 * table order, so a list index is also a column index. Three of the dialogs share one constructor
 * and differ only in the arguments they pass; the histogram dialog arranges the same effect choice
 * in its own way and checks its bin count before closing.
 */
#include "gui/charts/draw_dialogs.h"

#include "core/charts/draw_plots.h"
#include "core/charts/histogram_chart.h"
#include "core/data/table.h"
#include "gui/shell/text_lookup.h"
#include "gui/shell/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vantric {

namespace {

// Adds one item per column and nothing else. A heading or blank entry here would shift the
// indices, and selected_column would then return the wrong column.
QComboBox* column_box(const VantricData& data, QWidget* parent, const char* object_name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(object_name));
    for (const std::string& column : data.column_labels()) box->addItem(QString::fromStdString(column));
    return box;
}

// Only the key is looked up for display; the object name stays the same in every language. Radio
// buttons with the same parent exclude one another, so the parent passed here decides the group.
QRadioButton* radio(const char* key, QWidget* parent, const char* object_name) {
    auto* button = new QRadioButton(ui_text(key), parent);
    button->setObjectName(QString::fromLatin1(object_name));
    return button;
}

}  // namespace

// The table is held by reference, so it must outlive the dialog.
DrawDialog::DrawDialog(const VantricData& data, QWidget* parent, const char* help_topic)
    : HelpDialog(parent, QString::fromLatin1(help_topic)), data_(data) {}

void DrawDialog::init_frame(const char* title) {
    const DialogFrame frame = add_dialog_frame(this, ui_text(title));
    panel_layout_ = frame.panel_layout;
    setWindowTitle(ui_text(title));
}

// A null box counts as index -1, which is also what Qt reports for a list with no selection, as
// when the table has no columns. With 3 columns, indices 0 to 2 give a column and the rest give
// null.
VantricCol* DrawDialog::selected_column(const QComboBox* box) const {
    const int index = box ? box->currentIndex() : -1;
    return index >= 0 && index < data_.ncols() ? data_.col(index) : nullptr;
}

// ---- scatter ----

MetaAnalysisDrawScatterDialog::MetaAnalysisDrawScatterDialog(const VantricData& data, QWidget* parent)
    : DrawDialog(data, parent, "scatter_plot") {
    init_frame("Scatter Plot");
    x_box = column_box(data, this, "x_box");
    y_box = column_box(data, this, "y_box");
    panel_layout_->addWidget(new QLabel(ui_text("Data for X-axis"), this));
    panel_layout_->addWidget(x_box);
    panel_layout_->addWidget(new QLabel(ui_text("Data for Y-axis"), this));
    panel_layout_->addWidget(y_box);
}

// ---- normal quantile, radial, forest ----

DrawEffectDialog::DrawEffectDialog(const VantricData& data, const LastEffectColumns& last, QWidget* parent,
                                   const char* help_topic, const char* title, bool include_log)
    : DrawDialog(data, parent, help_topic) {
    // The choice creates its controls as children of the dialog without placing them; they get
    // their places in the panel below, once init_frame has made its layout.
    effect_choice = add_effect_choice_to_dialog(this, &data, last, include_log);
    init_frame(title);
    effect_choice.effect_size_box->setObjectName(QStringLiteral("effect_size_box"));
    effect_choice.variance_box->setObjectName(QStringLiteral("variance_box"));
    panel_layout_->addWidget(effect_choice.effect_label);
    panel_layout_->addWidget(effect_choice.effect_size_box);
    panel_layout_->addWidget(effect_choice.variance_label);
    panel_layout_->addWidget(effect_choice.variance_box);
    // The log box sits below the variance list here, not between the two lists.
    if (effect_choice.log_transform_box) {
        effect_choice.log_transform_box->setObjectName(QStringLiteral("log_transform_box"));
        panel_layout_->addWidget(effect_choice.log_transform_box);
    }
}

MetaAnalysisDrawNormalQuantileDialog::MetaAnalysisDrawNormalQuantileDialog(const VantricData& data,
                                                                           const LastEffectColumns& last,
                                                                           QWidget* parent)
    : DrawEffectDialog(data, last, parent, "normal_quantile_plot", "Normal Quantile Plot", false) {}

// Of the three dialogs on this base, this is the one that asks for the log box, which
// draw_radial_dialog reads after OK.
MetaAnalysisDrawRadialDialog::MetaAnalysisDrawRadialDialog(const VantricData& data, const LastEffectColumns& last,
                                                           QWidget* parent)
    : DrawEffectDialog(data, last, parent, "galbraith_plot", "Galbraith (Radial) Plot", true) {}

MetaAnalysisDrawForestDialog::MetaAnalysisDrawForestDialog(const VantricData& data, const LastEffectColumns& last,
                                                           QWidget* parent)
    : DrawEffectDialog(data, last, parent, "forest_plot", "Forest Plot", false) {}

// ---- histogram ----

MetaAnalysisDrawHistogramDialog::MetaAnalysisDrawHistogramDialog(const VantricData& data, const LastEffectColumns& last,
                                                                 QWidget* parent)
    : DrawDialog(data, parent, "weighted_histogram") {
    // The shared choice preselects the remembered effect column, and its variance column in the
    // weight list, which is the list's own "Effect Size Variance" choice under another heading.
    effect_choice = add_effect_choice_to_dialog(this, &data, last, false);
    // The weighting group's title serves as the heading instead. Left alive, the label would
    // remain a child of the dialog outside any layout and show up in its corner. The pointer is
    // cleared so that nobody uses the deleted label.
    delete effect_choice.variance_label;
    effect_choice.variance_label = nullptr;
    init_frame("Weighted Histogram");
    effect_choice.effect_size_box->setObjectName(QStringLiteral("effect_size_box"));
    panel_layout_->addWidget(effect_choice.effect_label);
    panel_layout_->addWidget(effect_choice.effect_size_box);

    // Starts at 10 bins; the limits are enforced when accept() validates the box.
    bins =
        std::make_unique<CheckedNumber>(nullptr, ui_text("Number of Bins"), QStringLiteral("10"),
                                        CheckedNumber::Kind::integer, HISTOGRAM_BINS.min, HISTOGRAM_BINS.max, 0, this);
    bins->box->setObjectName(QStringLiteral("bins_box"));
    panel_layout_->addWidget(bins->label);
    panel_layout_->addWidget(bins->box);

    weighting_group = new QGroupBox(ui_text("Weighting"), this);
    weighting_group->setObjectName(QStringLiteral("weighting_group"));
    auto* group_layout = new QVBoxLayout(weighting_group);
    no_weighting_button = radio("No Weighting", weighting_group, "no_weighting_button");
    inverse_variance_button = radio("Inverse Variance", weighting_group, "inverse_variance_button");
    sample_size_button = radio("Sample Size", weighting_group, "sample_size_button");
    no_weighting_button->setChecked(true);
    // The list was created as a child of the dialog; it moves into the group so that it sits under
    // the radio buttons that control it.
    effect_choice.variance_box->setParent(weighting_group);
    effect_choice.variance_box->setObjectName(QStringLiteral("weight_box"));
    for (QWidget* w : std::initializer_list<QWidget*>{no_weighting_button, inverse_variance_button, sample_size_button,
                                                      effect_choice.variance_box})
        group_layout->addWidget(w);
    // The signal fires on unchecking too: choosing "Sample Size" unchecks this button,
    // toggled(false) arrives, and the weight list is enabled.
    connect(no_weighting_button, &QRadioButton::toggled, effect_choice.variance_box,
            [box = effect_choice.variance_box](bool none) { box->setEnabled(!none); });
    // The button was checked before the connection was made, so the initial state has to be set by
    // hand.
    effect_choice.variance_box->setEnabled(false);
    panel_layout_->addWidget(weighting_group);
}

// Skipping the base call is what keeps the dialog open when the bin count is refused.
void MetaAnalysisDrawHistogramDialog::accept() {
    if (validate_boxes({bins.get()})) DrawDialog::accept();
}

// A disabled list still has a selected column, so the answer depends on the radio buttons and not
// on the list alone.
VantricCol* MetaAnalysisDrawHistogramDialog::weight_column() const {
    return weighting() == WEIGHT_NONE ? nullptr : effect_choice.variance_column();
}

// "No Weighting" is the fallback and needs no test of its own.
int MetaAnalysisDrawHistogramDialog::weighting() const {
    if (inverse_variance_button->isChecked()) return WEIGHT_INVVAR;
    if (sample_size_button->isChecked()) return WEIGHT_N;
    return WEIGHT_NONE;
}

// The fallback repeats the starting value and matters only while the box holds no readable
// integer, which accept() does not let through.
int MetaAnalysisDrawHistogramDialog::bin_count() const {
    return bins->integer_value().value_or(10);
}

}  // namespace vantric
