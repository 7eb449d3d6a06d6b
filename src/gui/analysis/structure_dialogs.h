#pragma once
// The structure-choice dialog and the structure dialog: which analysis, which effect and variance
// columns, which structure columns, which model. Both are built from the analysis rows.

#include "core/analysis/analysis_options.h"
#include "gui/shell/buttons.h"
#include "gui/shell/widgets.h"

#include <string_view>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QVBoxLayout;

namespace vantric {

class DialogMemory;
struct AnalysisDescriptor;
struct ColumnSlot;
struct OptionDescriptor;
class Node;
class VantricCol;
class VantricData;

// One button per analysis row, in the rows' order; a click writes its structure into the record
// and accepts. A structure that reads a tree needs a loaded one.
class MetaAnalysisStructureDialog : public HelpDialog {
    Q_OBJECT
public:
    MetaAnalysisStructureDialog(MetaAnalysisOptions& options, const Node* tree, QWidget* parent = nullptr);

    std::vector<QPushButton*> buttons;  // in the order of analysis_descriptors()

private:
    MetaAnalysisOptions& options_;
};

// The structure dialog of one row: the effect choice; a label and a drop-down list of every
// column per single column the row reads; per group of lists a box with "Unused" (every column)
// and the group's lists, the hint under them; the random-effects box where the row takes it, and
// under it, where the row takes them, the between-study variance estimator and the Knapp-Hartung
// and prediction-interval boxes, usable only while random effects are ticked.
// OK writes the choices into a record and accepts only when check_choices finds no problem;
// otherwise it warns with the first one and leaves everything as it was.
class AnalysisStructureDialog : public HelpDialog {
    Q_OBJECT
public:
    // With `tree`, the tip-name box starts on the column that names the most of its tips.
    AnalysisStructureDialog(const AnalysisDescriptor& row, const VantricData& data, const VantricCol* last_effect,
                            const VantricCol* last_var, QWidget* parent = nullptr, const Node* tree = nullptr);

    const AnalysisDescriptor& row() const { return row_; }
    // Writes the effect choice, the row's columns and the model; the model's choices the row does
    // not take are cleared.
    void set_options(MetaAnalysisOptions& options) const;
    void accept() override;

    // The choices last accepted for this row, under "analysis <row name>": the effect and variance
    // columns (unless the dialog was given a remembered effect column of the current table), every
    // slot's columns and the model. Columns are found by label; a label the table no longer has
    // leaves its control as the dialog starts.
    void restore(const DialogMemory& memory);
    void remember(DialogMemory& memory) const;

    // The drop-down list of a single column slot or the list of a list slot, by the slot's option
    // ("groups", "nested"); null when the row has no such slot.
    QComboBox* column_box(std::string_view option) const;
    DragDropList* column_list(std::string_view option) const;
    // The "Unused" list of the row's first group of lists; null without one.
    DragDropList* unused_list() const;

    EffectChoice effect_choice;
    QCheckBox* random_effects_box = nullptr;  // null where the row takes no random-effects model

private:
    struct SlotControl {
        const ColumnSlot* slot = nullptr;
        QComboBox* box = nullptr;      // a single column
        DragDropList* list = nullptr;  // or a list
    };
    // The random-effects box and its refinements: a check box or the estimator's list.
    struct ModelControl {
        const OptionDescriptor* option = nullptr;
        QCheckBox* check = nullptr;
        QComboBox* methods = nullptr;
    };
    struct ListGroup {
        std::string_view key;  // the slots' list_group
        QGroupBox* group = nullptr;
        DragDropList* unused = nullptr;
    };

    void add_effect_choice(QVBoxLayout* layout);
    QComboBox* add_column_box(const ColumnSlot& slot, QVBoxLayout* layout);
    // The group box of every list slot sharing `first`'s list group.
    void add_list_group(const ColumnSlot& first, QVBoxLayout* layout);
    // The random-effects box and its refinements.
    void add_model(QWidget* panel, QVBoxLayout* layout);
    // The row's side-by-side upper row: the effect choice on the left, the single columns and the
    // model on the right; the lists below.
    void lay_out_side_by_side(QWidget* panel, QVBoxLayout* layout);
    void lay_out_in_order(QWidget* panel, QVBoxLayout* layout);

    const AnalysisDescriptor& row_;
    const VantricData& data_;
    // The effect choice started on a column the window remembered from this session: that is
    // more recent than anything this row remembers.
    bool effect_preselected_ = false;
    const Node* tree_ = nullptr;
    std::vector<SlotControl> slots_;
    std::vector<ListGroup> list_groups_;
    std::vector<ModelControl> model_;
};

}  // namespace vantric
