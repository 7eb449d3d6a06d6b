#pragma once
// Widgets shared by the analysis, publication-bias and chart dialogs: drag-and-drop column lists,
// the effect-size/variance column choice and the resampling progress dialog.

#include "core/analysis/progress.h"

#include <QListWidget>
#include <QListWidgetItem>
#include <QProgressDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;

namespace vantric {

struct LastEffectColumns;
class VantricCol;
class VantricData;

// A list item that stands for one data column, so a dialog can read back where the user dragged
// which column.
class CustomListItem : public QListWidgetItem {
public:
    explicit CustomListItem(VantricCol* column_, const QString& text = {});
    VantricCol* column = nullptr;
};

// A list that takes column items dragged from itself or from another DragDropList. Dropped items
// always go to the end, in selection order: the items themselves move (not copies), so each keeps
// its column.
class DragDropList : public QListWidget {
    Q_OBJECT
public:
    explicit DragDropList(QWidget* parent = nullptr);

protected:
    void dropEvent(QDropEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
};

DragDropList* add_drag_drop_list(QWidget* parent = nullptr);
// An item labelled with the column's label.
CustomListItem* create_list_item(VantricCol* column);
// Moves the selected items of `source` (in selection order) to the end of `target`; the same
// list may be both.
void move_selected_items(QListWidget* source, QListWidget* target);

// The effect-size choice placed on a dialog; the caller lays the pieces out.
struct EffectChoice {
    QComboBox* effect_size_box = nullptr;
    QComboBox* variance_box = nullptr;
    // "Log Transformed Measure"; null when the log box was not asked for.
    QCheckBox* log_transform_box = nullptr;
    // The table's columns in table order: a combo index is an index into this list.
    std::vector<VantricCol*> columns;
    QLabel* effect_label = nullptr;    // "Effect Size"
    QLabel* variance_label = nullptr;  // "Effect Size Variance"

    // The columns selected in the two boxes, or null when a box is empty.
    VantricCol* effect_column() const;
    VantricCol* variance_column() const;
};

// Builds the two combo boxes (every column label, table order) and preselects the last effect
// column and its variance column (the effect column's own variance column when `last.variance`
// is null). Columns are matched by identity: a column of another table selects nothing. The log
// box is ticked when the remembered effect column was log-transformed, even when its table was
// replaced since.
EffectChoice add_effect_choice_to_dialog(QWidget* sender, const VantricData* data, const LastEffectColumns& last,
                                         bool include_log = true);
// The same for two live columns; the log box follows `last_effect`.
EffectChoice add_effect_choice_to_dialog(QWidget* sender, const VantricData* data, const VantricCol* last_effect,
                                         const VantricCol* last_var, bool include_log = true);

// Window-modal progress dialog without a cancel button that also serves as the engine's progress
// sink. Qt shows it only when the loop is expected to outlast its minimum duration; every change
// of value lets pending events be processed, so the window keeps repainting.
class ProgressBar : public QProgressDialog, public ProgressSink {
    Q_OBJECT
public:
    ProgressBar(QWidget* sender, const QString& title, const QString& text, int max_val);

    void start(const std::string& title, const std::string& label, int maximum) override;
    void advance(int value) override;
    void finish() override;
};

std::unique_ptr<ProgressBar> progress_bar(QWidget* sender, const QString& title, const QString& text, int max_val);

// The progress sink a command hands to the engine: the dialog appears only once a loop starts,
// and repaints about a thousand times per loop rather than once per replicate (99,999 event-loop
// passes would cost more than the loop).
class ThrottledProgress final : public ProgressSink {
public:
    explicit ThrottledProgress(QWidget* window) : window_(window) {}
    void start(const std::string& title, const std::string& label, int maximum) override;
    void advance(int value) override;
    void finish() override;
    // The dialog of the latest loop; null before any loop started.
    const ProgressBar* dialog() const { return bar_.get(); }

private:
    QWidget* window_;
    std::unique_ptr<ProgressBar> bar_;
    int maximum_ = 0;
    long long shown_ = 0;
};

// Keyboard mnemonics ("&File") for texts that come from the text table in whatever language:
// texts that have one keep it; each other text gets the first free letter that starts a word,
// else its first free letter or digit; no two texts share one. Returns the texts with "&" set.
QStringList with_mnemonics(const QStringList& texts);
// The same for the entries of a menu and its submenus (separators and embedded widgets left
// alone), set whenever the menu opens: some entries change their text while the program runs.
void keep_mnemonics(QMenu* menu);
// The titles of the menu bar's menus, and their entries as keep_mnemonics does.
void set_menu_bar_mnemonics(QMenuBar* bar);

}  // namespace vantric
