#pragma once
// The publication-bias dialogs: which test, then that test's columns and choices. Both are built
// from the tests' rows (core/pubbias/pub_bias_tests.h): the buttons, a dialog's title, help topic
// and controls, and the radio buttons of each choice's values.

#include "core/pubbias/pub_bias_tests.h"
#include "gui/analysis/dialog_pieces.h"
#include "gui/shell/buttons.h"
#include "gui/shell/widgets.h"

#include <map>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vantric {

class VantricCol;
class VantricData;

// One button per test, in the rows' order; a click writes its code into the record and accepts.
class PubBiasTestDialog : public HelpDialog {
    Q_OBJECT
public:
    explicit PubBiasTestDialog(PubBiasOptions& options, QWidget* parent = nullptr);

    std::vector<QPushButton*> buttons;  // top to bottom, as pub_bias_descriptors()

private:
    PubBiasOptions& options_;
};

// One test's dialog. The effect choice (pre-selecting the remembered columns) sits in a sunken
// panel under the title with the controls that belong there; the test's other columns and choices
// follow below it in the row's order. A control exists only for what the test takes.
class PubBiasOptionsDialog : public HelpDialog {
    Q_OBJECT
public:
    PubBiasOptionsDialog(const PubBiasDescriptor& test, const VantricData& data, const VantricCol* last_effect,
                         const VantricCol* last_var, QWidget* parent = nullptr);

    const PubBiasDescriptor& test() const { return test_; }
    // Writes the columns and every choice the test takes; the rest of the record is left alone.
    void set_options(PubBiasOptions& options) const;
    // OK refuses an iteration box that is empty, incomplete or out of range (the box is marked), and
    // choices that check_choices finds a problem with (the first shown under "Invalid Choices");
    // the dialog then stays open.
    void accept() override;

    // A flag's check box (the log box is the effect choice's); null when the test does not take it.
    QCheckBox* check_box(PubBiasOption option) const;
    // A choice's radio buttons in its table's order; empty when the test does not take it.
    const std::vector<QRadioButton*>& choice_buttons(PubBiasOption option) const;
    // A count's label and box; null when the test does not take it.
    CheckedNumber* count_box(PubBiasOption option) const;

    // The controls of a column beyond the effect choice: a list with its label in the panel (the
    // funnel's sample sizes, enabled with the sample-size axis), or a group choosing between the
    // variances (`alternative`) and this column (`chosen`), its list enabled only while chosen.
    struct ColumnControls {
        QLabel* label = nullptr;
        QRadioButton* alternative = nullptr;
        QRadioButton* chosen = nullptr;
        QComboBox* box = nullptr;
    };
    // Null when the test does not read the column.
    const ColumnControls* column_controls(PubBiasColumn column) const;

    EffectChoice effect_choice;

private:
    void add_below_frame(QWidget* widget);
    QComboBox* add_column_box(QWidget* parent, const std::string& object_name) const;
    VantricCol* selected_column(const QComboBox* box) const;
    bool by_sample_size_axis() const;

    const PubBiasDescriptor& test_;
    const VantricData& data_;
    std::map<PubBiasOption, QCheckBox*> check_boxes_;
    std::map<PubBiasOption, std::vector<QRadioButton*>> choice_buttons_;
    std::map<PubBiasOption, std::unique_ptr<CheckedNumber>> count_boxes_;
    std::map<PubBiasColumn, ColumnControls> columns_;
};

}  // namespace vantric
