#pragma once
// The multilevel model's dialog: effect and variance columns, the random terms in the model's
// order (each independent or, while a tree is loaded, phylogenetic), the observation-level term,
// a sampling-correlation cluster with its rho, the moderators as the GLM takes them, the
// estimation method, t tests, the prediction interval and the chart. One dialog: the model has no
// resampling, so there is no extra dialog.

#include "core/analysis/analysis_options.h"
#include "gui/analysis/dialog_pieces.h"
#include "gui/shell/buttons.h"
#include "gui/shell/widgets.h"

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidgetItem;
class QPushButton;

namespace vantric {

class DialogMemory;
class Node;
class VantricCol;
class VantricData;

// The two lists of the random terms: the columns that can still become a term ("Unused") and the
// terms in the model's order. Items are dragged only between these two lists (and within the
// terms, to reorder them); the dialog decides what a drop does.
class TermList : public QListWidget {
    Q_OBJECT
public:
    explicit TermList(QWidget* parent = nullptr);

signals:
    // The selected items of `from` were let go over this list before `row` (count(): at the end).
    void dropped(TermList* from, int row);
    // Delete or Backspace with items selected.
    void remove_requested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class MultilevelDialog : public HelpDialog {
    Q_OBJECT
public:
    // Without `tree`, no term can be marked phylogenetic.
    MultilevelDialog(const VantricData& data, const VantricCol* last_effect, const VantricCol* last_var,
                     const Node* tree = nullptr, QWidget* parent = nullptr);
    ~MultilevelDialog() override;

    // Writes the effect choice, the terms, the cluster, the moderators and the model; the choices
    // of other structures are left as they are.
    void set_options(MetaAnalysisOptions& options) const;
    // A rho that is not a plain number in range is marked; then the choices go through
    // check_choices and the first problem is warned about ("Invalid Choices"), the dialog kept open.
    void accept() override;

    // The choices last accepted, under "analysis multilevel": columns by label, a label the table
    // no longer has is skipped; a remembered phylogenetic term only while a tree is loaded.
    void restore(const DialogMemory& memory);
    void remember(DialogMemory& memory) const;

    // Adds `column` as a term before `row` (-1: at the end): independent, unless it already stands
    // as one and may stand again as the phylogenetic term. False when the column cannot be added.
    bool add_term(VantricCol* column, int row = -1);
    // Marks the term in `row` phylogenetic or independent. Refused (false, the reason shown under
    // the lists) without a tree, when another term is phylogenetic, or when the column would stand
    // twice as the same kind.
    bool set_phylogenetic(int row, bool phylogenetic);
    // Moves the selected term one place up or down.
    void move_selected_term(int step);
    // What letting the selected items of `from` go over `to` before `row` does (-1: at the end):
    // columns from "Unused" become terms there, terms move there, terms dropped on "Unused" leave.
    void drop_selected(TermList* from, TermList* to, int row);

    EffectChoice effect_choice;
    TermList* unused_terms = nullptr;  // every column that can still become a term, table order
    TermList* terms = nullptr;
    QPushButton* up_button = nullptr;
    QPushButton* down_button = nullptr;
    QLabel* term_note = nullptr;  // why a term was refused; empty otherwise
    QCheckBox* observation_box = nullptr;
    QComboBox* cluster_box = nullptr;  // "(none)", then every column
    std::unique_ptr<CheckedNumber> rho;
    DragDropList* unused_moderators = nullptr;
    DragDropList* categorical_list = nullptr;
    DragDropList* continuous_list = nullptr;
    QComboBox* method_box = nullptr;  // REML, ML
    QCheckBox* t_tests_box = nullptr;
    QCheckBox* prediction_box = nullptr;
    QCheckBox* graph_box = nullptr;

private:
    struct Term {
        VantricCol* column = nullptr;
        bool phylogenetic = false;
    };
    // What the term list shows, top to bottom.
    std::vector<Term> current_terms() const;
    bool stands(const VantricCol* column, bool phylogenetic) const;
    bool has_phylogenetic_term() const;
    // May `column` still be added as a term of some kind?
    bool addable(const VantricCol* column) const;
    QListWidgetItem* term_item(const Term& term) const;
    void show_term(QListWidgetItem* item, bool phylogenetic) const;
    // The "Unused" terms list again from the table and the terms.
    void refresh_unused_terms();
    void refuse(const QString& why);
    void on_item_changed(QListWidgetItem* item);
    VantricCol* cluster_column() const;

    const VantricData& data_;
    const Node* tree_ = nullptr;
    bool effect_preselected_ = false;
    bool updating_ = false;  // the dialog itself is changing items: no reaction to its own changes
};

}  // namespace vantric
