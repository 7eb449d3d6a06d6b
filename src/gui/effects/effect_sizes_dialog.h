#pragma once
// The Effect Sizes command: choose the kind of raw data, the measure, the columns that hold the
// raw data and optionally a polarity column; then compute and report.

#include "core/effects/effect_measures.h"
#include "core/effects/effect_size_options.h"
#include "core/report/output_block.h"
#include "gui/shell/buttons.h"

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

namespace vantric {

class DialogMemory;
class VantricData;

class EffectSizesDialog : public HelpDialog {
    Q_OBJECT
public:
    // With a memory, the dialog opens on the measure accepted last and every kind of data shows
    // the columns last chosen for it, found by label; a label the table no longer has leaves its
    // box on the first column, as without a memory.
    explicit EffectSizesDialog(const VantricData& data, QWidget* parent = nullptr,
                               const DialogMemory* memory = nullptr);

    // The choices as they stand; call after the dialog was accepted.
    EffectSizeOptions return_options() const;

    EffectDataType data_type() const;

    // Remembers the measure, the chosen kind of data's columns and the polarity column by label.
    void remember(DialogMemory& memory) const;

    // One per kind of data, in the catalogue's order: "Pairs of Means", "Two x Two Contingency
    // Table", "Correlation Coefficients", "Probabilities".
    std::array<QRadioButton*, EFFECT_DATA_TYPES> data_type_buttons{};
    // The measure choices; their texts and visibility follow the data type.
    std::array<QRadioButton*, MAX_MEASURES_PER_DATA_TYPE> effect_buttons{};
    // Heads over the left and right drop-downs, and the labels of rows 1 to 3.
    std::array<QLabel*, 2> column_heads{};
    std::array<QLabel*, MAX_EFFECT_LOCATION_ROWS> row_labels{};
    // location_boxes[row][side]: side 0 under the first head, side 1 under the second.
    std::array<std::array<QComboBox*, 2>, MAX_EFFECT_LOCATION_ROWS> location_boxes{};
    QCheckBox* polarity_check = nullptr;
    QComboBox* polarity_box = nullptr;

public slots:
    // Sets texts and visibility for the checked data type and checks the first measure.
    void change_data_type();

private:
    void init_ui();
    void restore_measure();
    void restore_columns(const EffectDataLayout& layout);
    const VantricCol* column_at(const QComboBox* box) const;

    const VantricData& data_;
    const DialogMemory* memory_;
};

// What the main window takes from an accepted dialog.
struct EffectSizesCommand {
    OutputBlocks blocks;  // the report
    VantricCol* effect_column = nullptr;
    VantricCol* variance_column = nullptr;
};

// Shows the dialog modally over `sender`; on OK computes the effect sizes, appends the two new
// columns to `data` and makes the report with `decimal_places` decimals. Nothing when cancelled.
// The dialog opens with the choices `memory` holds and, on OK, leaves its own there.
std::optional<EffectSizesCommand> calculate_effect_sizes(QWidget* sender, VantricData& data, int decimal_places,
                                                         DialogMemory* memory = nullptr);

}  // namespace vantric
