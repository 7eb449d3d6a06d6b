#include "gui/effects/effect_sizes_dialog.h"

#include "core/data/table.h"
#include "core/text/text.h"
#include "gui/shell/message_boxes.h"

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

QString text(const char* key) { return QString::fromStdString(get_text(key)); }

// The measures offered for each data type, in button order.
std::vector<VantricEffectFunction> measures_for(EffectSizesDialog::DataType type) {
    switch (type) {
        case EffectSizesDialog::PAIRS_OF_MEANS:
            return {hedges_d_function(), ln_rr_function()};
        case EffectSizesDialog::TWO_BY_TWO:
            return {odds_ratio_function(), rate_difference_function(), relative_rate_function()};
        case EffectSizesDialog::CORRELATIONS:
            return {fishers_z_function()};
        case EffectSizesDialog::PROBABILITIES:
            return {logit_function()};
    }
    return {};
}

struct LocationLayout {
    const char* left_head;
    const char* right_head;
    const char* row_label[3];  // nullptr: no label shown
    int visible_rows;
};

LocationLayout location_layout(EffectSizesDialog::DataType type) {
    switch (type) {
        case EffectSizesDialog::PAIRS_OF_MEANS:
            return {"Control", "Treatment", {"Mean", "Standard Deviation", "Sample Size"}, 3};
        case EffectSizesDialog::TWO_BY_TWO:
            return {"Control", "Treatment", {"Response", "No Response", nullptr}, 2};
        case EffectSizesDialog::CORRELATIONS:
            return {"Correlation", "Sample Size", {nullptr, nullptr, nullptr}, 1};
        case EffectSizesDialog::PROBABILITIES:
            return {"Probability", "Sample Size", {nullptr, nullptr, nullptr}, 1};
    }
    return {"", "", {nullptr, nullptr, nullptr}, 0};
}

}  // namespace

EffectSizesDialog::EffectSizesDialog(const VantricData& data, QWidget* parent)
    : HelpDialog(parent, QStringLiteral("effect_sizes")), data_(data) {
    init_ui();
}

void EffectSizesDialog::init_ui() {
    QStringList labels;
    for (const std::string& label : data_.column_labels()) labels << QString::fromStdString(label);

    // Data type
    auto* type_box = new QGroupBox(text("Data Type"));
    auto* type_layout = new QVBoxLayout(type_box);
    const char* type_names[] = {"Pairs of Means", "Two x Two Contingency Table",
                                "Correlation Coefficients", "Probabilities"};
    for (int i = 0; i < 4; ++i) {
        data_type_buttons[i] = new QRadioButton(text(type_names[i]));
        type_layout->addWidget(data_type_buttons[i]);
        connect(data_type_buttons[i], &QRadioButton::toggled, this, [this](bool checked) {
            if (checked) change_data_type();
        });
    }
    type_layout->addStretch();

    // Effect size
    auto* effect_box = new QGroupBox(text("Effect Size"));
    auto* effect_layout = new QVBoxLayout(effect_box);
    for (auto& button : effect_buttons) {
        button = new QRadioButton;
        effect_layout->addWidget(button);
    }
    effect_layout->addStretch();

    // Data location: heads in row 0 (positions 1 and 2), row labels in column 0.
    auto* location_box = new QGroupBox(text("Data Location"));
    auto* location_layout = new QGridLayout(location_box);
    for (int side = 0; side < 2; ++side) {
        column_heads[side] = new QLabel;
        column_heads[side]->setAlignment(Qt::AlignCenter);
        location_layout->addWidget(column_heads[side], 0, side + 1);
    }
    for (int row = 0; row < 3; ++row) {
        row_labels[row] = new QLabel;
        location_layout->addWidget(row_labels[row], row + 1, 0);
        for (int side = 0; side < 2; ++side) {
            auto* box = new QComboBox;
            box->addItems(labels);
            location_boxes[row][side] = box;
            location_layout->addWidget(box, row + 1, side + 1);
        }
    }
    location_layout->setRowStretch(4, 1);

    // Polarity
    auto* polarity_group = new QGroupBox(text("Effect Size Polarity"));
    auto* polarity_layout = new QVBoxLayout(polarity_group);
    polarity_check = new QCheckBox(text("Indicate Polarity"));
    polarity_box = new QComboBox;
    polarity_box->addItems(labels);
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

    setWindowTitle(text("Calculate Effect Sizes"));
    data_type_buttons[PAIRS_OF_MEANS]->setChecked(true);  // fills the other controls
}

EffectSizesDialog::DataType EffectSizesDialog::data_type() const {
    for (int i = 0; i < 4; ++i)
        if (data_type_buttons[i]->isChecked()) return static_cast<DataType>(i);
    return PAIRS_OF_MEANS;
}

void EffectSizesDialog::change_data_type() {
    const DataType type = data_type();
    const auto measures = measures_for(type);
    for (std::size_t i = 0; i < effect_buttons.size(); ++i) {
        const bool shown = i < measures.size();
        if (shown) effect_buttons[i]->setText(QString::fromStdString(measures[i].name));
        effect_buttons[i]->setVisible(shown);
    }
    effect_buttons[0]->setChecked(true);

    const LocationLayout layout = location_layout(type);
    column_heads[0]->setText(text(layout.left_head));
    column_heads[1]->setText(text(layout.right_head));
    for (int row = 0; row < 3; ++row) {
        const bool shown = row < layout.visible_rows;
        const char* label = layout.row_label[row];
        row_labels[row]->setText(label != nullptr ? text(label) : QString());
        row_labels[row]->setVisible(shown && label != nullptr);
        for (QComboBox* box : location_boxes[row]) box->setVisible(shown);
    }
}

const VantricCol* EffectSizesDialog::column_at(const QComboBox* box) const {
    const int index = box->currentIndex();
    if (index < 0 || index >= data_.ncols()) return nullptr;
    return data_.col(index);
}

EffectSizeOptions EffectSizesDialog::return_options() const {
    EffectSizeOptions options;
    const DataType type = data_type();
    const auto measures = measures_for(type);
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < measures.size(); ++i)
        if (effect_buttons[i]->isChecked()) chosen = i;
    options.effect_size = measures[chosen];

    auto at = [this](int row, int side) { return column_at(location_boxes[row][side]); };
    switch (type) {
        case PAIRS_OF_MEANS:
            options.control_means = at(0, 0);
            options.treatment_means = at(0, 1);
            options.control_sd = at(1, 0);
            options.treatment_sd = at(1, 1);
            options.control_n = at(2, 0);
            options.treatment_n = at(2, 1);
            break;
        case TWO_BY_TWO:
            // Each count comes from the list under its own group head and in its own row.
            options.control_response = at(0, 0);
            options.treatment_response = at(0, 1);
            options.control_no_response = at(1, 0);
            options.treatment_no_response = at(1, 1);
            break;
        case CORRELATIONS:
            options.correlation = at(0, 0);
            options.correlation_n = at(0, 1);
            break;
        case PROBABILITIES:
            options.probability = at(0, 0);
            options.probability_n = at(0, 1);
            break;
    }
    if (polarity_check->isChecked()) options.polarity = column_at(polarity_box);
    return options;
}

std::optional<EffectCalculationResult> calculate_effect_sizes(QWidget* sender, VantricData& data,
                                                              int decimal_places) {
    EffectSizesDialog dialog(data, sender);
    if (exec_dialog(dialog) != QDialog::Accepted) return std::nullopt;
    return do_effect_calculations(data, dialog.return_options(), decimal_places);
}

}  // namespace vantric
