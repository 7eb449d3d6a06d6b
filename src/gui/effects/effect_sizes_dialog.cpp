/*
 * Lets the user describe raw data for an effect size calculation, then runs it. The catalogue of
 * data layouts drives the form: checking a data type relabels, shows or hides one fixed set of
 * measure buttons and column boxes, then reapplies the remembered columns. The widgets hold the
 * state, and return_options() translates button and box positions back into a measure and column
 * pointers. Those positions must therefore stay in step with the catalogue and with the table's
 * column order. On OK the choices are remembered before the calculation runs.
 */
#include "gui/effects/effect_sizes_dialog.h"

#include "core/data/table.h"
#include "core/effects/effect_calculations.h"
#include "core/settings/dialog_memory.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/text_lookup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <vector>

namespace vantric {

namespace {

// A layout names its unused heads and row labels with an empty key: no text, and no warning of a
// missing key.
QString layout_text(std::string_view key) {
    return key.empty() ? QString() : ui_text(key);
}

constexpr std::string_view MEMORY_DIALOG = "effect sizes";
constexpr std::string_view MEMORY_MEASURE = "measure";
constexpr std::string_view MEMORY_POLARITY = "polarity";

// Selects the first item whose text is `label`; false (and the box unchanged) when there is none.
bool select_label(QComboBox* box, const std::string& label) {
    // Case counts in the match, so columns labelled "Var" and "var" are told apart.
    const int index = box->findText(QString::fromStdString(label), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) return false;
    box->setCurrentIndex(index);
    return true;
}

}  // namespace

EffectSizesDialog::EffectSizesDialog(const VantricData& data, QWidget* parent, const DialogMemory* memory)
    : HelpDialog(parent, QStringLiteral("effect_sizes")), data_(data), memory_(memory) {
    // The order matters: init_ui() creates the buttons that restore_measure() checks. It also
    // triggers restore_columns() through the first data type button, so memory_ has to be set by
    // then, as the initializer list does.
    init_ui();
    restore_measure();
}

void EffectSizesDialog::restore_measure() {
    if (!memory_) return;
    const std::optional<std::string> key = memory_->text(MEMORY_DIALOG, MEMORY_MEASURE);
    const EffectMeasure* measure = key ? find_effect_measure(*key) : nullptr;
    // With no remembered measure, or a key the catalogue does not know, the dialog stays on the
    // first data type and its first measure.
    if (!measure) return;
    const std::vector<EffectDataLayout>& data_types = effect_data_layouts();
    for (std::size_t i = 0; i < data_type_buttons.size(); ++i)
        if (data_types.at(i).type == measure->data_type) data_type_buttons[i]->setChecked(true);
    // The measure is checked only after the data type, because switching the type runs
    // change_data_type() at once, and that checks the first measure. Button i stands for measure
    // i, the order in which change_data_type() fills the texts.
    const auto measures = effect_measures_of(measure->data_type);
    for (std::size_t i = 0; i < measures.size(); ++i)
        if (measures[i] == measure) effect_buttons[i]->setChecked(true);
}

// Looks up each role's label under the role's own option name and selects it in the box at that
// role's row and side. A role without a remembered label, or with one that no column bears, leaves
// its box as it is.
void EffectSizesDialog::restore_columns(const EffectDataLayout& layout) {
    if (!memory_) return;
    for (const EffectRole& role : layout.roles)
        if (const std::optional<std::string> label = memory_->text(MEMORY_DIALOG, role.option))
            select_label(location_boxes[role.row][role.side], *label);
    if (const std::optional<std::string> label = memory_->text(MEMORY_DIALOG, MEMORY_POLARITY))
        select_label(polarity_box, *label);
}

void EffectSizesDialog::remember(DialogMemory& memory) const {
    const EffectSizeOptions options = return_options();
    if (const EffectMeasure* measure = options.effect_size ? find_effect_measure(*options.effect_size) : nullptr)
        memory.set_text(MEMORY_DIALOG, MEMORY_MEASURE, std::string(measure->key));
    // role.column is a pointer to a member of the options, so one loop serves every layout. A null
    // column is skipped, which keeps the label remembered earlier.
    for (const EffectRole& role : effect_data_layout(data_type()).roles)
        if (const VantricCol* column = options.*role.column)
            memory.set_text(MEMORY_DIALOG, role.option, column->label());
    // A ticked polarity's column is kept for the next time the box is ticked; the tick itself is
    // not, so that no run flips signs without the user asking for it again.
    if (const VantricCol* column = options.*effect_polarity_role().column)
        memory.set_text(MEMORY_DIALOG, MEMORY_POLARITY, column->label());
}

void EffectSizesDialog::init_ui() {
    // The labels go into the boxes in column order, so a box's index is also the column's index;
    // column_at() depends on this.
    QStringList labels;
    for (const std::string& label : data_.column_labels()) labels << QString::fromStdString(label);

    // Data type
    auto* type_box = new QGroupBox(ui_text("Data Type"));
    auto* type_layout = new QVBoxLayout(type_box);
    const std::vector<EffectDataLayout>& data_types = effect_data_layouts();
    for (std::size_t i = 0; i < data_type_buttons.size(); ++i) {
        data_type_buttons[i] = new QRadioButton(layout_text(data_types.at(i).name));
        type_layout->addWidget(data_type_buttons[i]);
        // A switch toggles two buttons, the one going off and the one coming on; reacting only to
        // the checked one refreshes the form once.
        connect(data_type_buttons[i], &QRadioButton::toggled, this, [this](bool checked) {
            if (checked) change_data_type();
        });
    }
    type_layout->addStretch();

    // Effect size
    auto* effect_box = new QGroupBox(ui_text("Effect Size"));
    auto* effect_layout = new QVBoxLayout(effect_box);
    for (auto& button : effect_buttons) {
        button = new QRadioButton;
        effect_layout->addWidget(button);
    }
    effect_layout->addStretch();

    // Data location: heads in row 0 (positions 1 and 2), row labels in column 0.
    auto* location_box = new QGroupBox(ui_text("Data Location"));
    auto* location_layout = new QGridLayout(location_box);
    for (int side = 0; side < 2; ++side) {
        column_heads[side] = new QLabel;
        column_heads[side]->setAlignment(Qt::AlignCenter);
        location_layout->addWidget(column_heads[side], 0, side + 1);
    }
    for (int row = 0; row < MAX_EFFECT_LOCATION_ROWS; ++row) {
        row_labels[row] = new QLabel;
        location_layout->addWidget(row_labels[row], row + 1, 0);
        for (int side = 0; side < 2; ++side) {
            auto* box = new QComboBox;
            box->addItems(labels);
            location_boxes[row][side] = box;
            location_layout->addWidget(box, row + 1, side + 1);
        }
    }
    // Rows 0 to MAX_EFFECT_LOCATION_ROWS are taken by the heads and the boxes, so the empty row
    // after them absorbs spare height and keeps the boxes together at the top.
    location_layout->setRowStretch(MAX_EFFECT_LOCATION_ROWS + 1, 1);

    // Polarity
    auto* polarity_group = new QGroupBox(ui_text("Effect Size Polarity"));
    auto* polarity_layout = new QVBoxLayout(polarity_group);
    polarity_check = new QCheckBox(ui_text("Indicate Polarity"));
    polarity_box = new QComboBox;
    polarity_box->addItems(labels);
    // The connection below acts only on a change of the tick, so the box must start disabled to
    // match the unticked check box.
    polarity_box->setEnabled(false);
    connect(polarity_check, &QCheckBox::toggled, polarity_box, &QComboBox::setEnabled);
    polarity_layout->addWidget(polarity_check);
    polarity_layout->addWidget(polarity_box);
    polarity_layout->addStretch();

    auto* panel = new QFrame;
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    auto* panel_layout = new QHBoxLayout(panel);
    panel_layout->addWidget(type_box);
    panel_layout->addWidget(effect_box);
    panel_layout->addWidget(location_box);
    panel_layout->addWidget(polarity_group);

    auto buttons = add_ok_cancel_help_button_layout(this);
    auto* main_layout = new QVBoxLayout(this);
    main_layout->addWidget(panel);
    main_layout->addLayout(buttons.layout);

    setWindowTitle(ui_text("Calculate Effect Sizes"));
    // This has to stay last: the toggled signal runs change_data_type(), which uses the measure
    // buttons, heads, labels and column boxes, and with a memory the polarity box too.
    data_type_buttons[0]->setChecked(true);  // fills the other controls
}

EffectDataType EffectSizesDialog::data_type() const {
    const std::vector<EffectDataLayout>& data_types = effect_data_layouts();
    for (std::size_t i = 0; i < data_type_buttons.size(); ++i)
        if (data_type_buttons[i]->isChecked()) return data_types.at(i).type;
    return data_types.front().type;
}

void EffectSizesDialog::change_data_type() {
    const EffectDataLayout& layout = effect_data_layout(data_type());
    const auto measures = effect_measures_of(layout.type);
    // The number of buttons is fixed, so those past the type's last measure are hidden. With two
    // measures, buttons 0 and 1 get texts and the rest disappear.
    for (std::size_t i = 0; i < effect_buttons.size(); ++i) {
        const bool shown = i < measures.size();
        if (shown) effect_buttons[i]->setText(QString::fromStdString(measures[i]->function().name));
        effect_buttons[i]->setVisible(shown);
    }
    // Without this, a button checked under the previous data type could stay checked while hidden.
    effect_buttons[0]->setChecked(true);

    column_heads[0]->setText(layout_text(layout.heads[0]));
    column_heads[1]->setText(layout_text(layout.heads[1]));
    for (int row = 0; row < MAX_EFFECT_LOCATION_ROWS; ++row) {
        const bool shown = row < layout.rows;
        const std::string_view label = layout.row_labels[static_cast<std::size_t>(row)];
        row_labels[row]->setText(layout_text(label));
        // A row can be in use without a label; its boxes are then shown and only the label is
        // hidden.
        row_labels[row]->setVisible(shown && !label.empty());
        for (QComboBox* box : location_boxes[row]) box->setVisible(shown);
    }
    restore_columns(layout);
}

const VantricCol* EffectSizesDialog::column_at(const QComboBox* box) const {
    const int index = box->currentIndex();
    // A box without items has index -1, so a table without columns gives null here.
    if (index < 0 || index >= data_.ncols()) return nullptr;
    return data_.col(index);
}

EffectSizeOptions EffectSizesDialog::return_options() const {
    EffectSizeOptions options;
    const EffectDataLayout& layout = effect_data_layout(data_type());
    const auto measures = effect_measures_of(layout.type);
    // Position 0 is the fallback if no button is found checked. The data type must have at least
    // one measure, since the list is indexed without a further test.
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < measures.size(); ++i)
        if (effect_buttons[i]->isChecked()) chosen = i;
    options.effect_size = measures[chosen]->function();
    // Only the chosen data type's columns are set.
    for (const EffectRole& role : layout.roles) options.*role.column = column_at(location_boxes[role.row][role.side]);
    // The polarity box keeps a selection even while disabled, so the tick decides whether its
    // column is used.
    if (polarity_check->isChecked()) options.*effect_polarity_role().column = column_at(polarity_box);
    return options;
}

std::optional<EffectSizesCommand> calculate_effect_sizes(QWidget* sender, VantricData& data, int decimal_places,
                                                         DialogMemory* memory) {
    EffectSizesDialog dialog(data, sender, memory);
    if (exec_dialog(dialog) != QDialog::Accepted) return std::nullopt;
    // The labels are read through the dialog's reference to `data`, so this is done while the
    // table is still as the user saw it, before the calculation appends its columns. A cancelled
    // dialog has already returned and leaves the memory untouched.
    if (memory) dialog.remember(*memory);
    const EffectCalculationResult result = do_effect_calculations(data, dialog.return_options());
    return EffectSizesCommand{report(result, decimal_places), result.effect_column, result.variance_column};
}

}  // namespace vantric
