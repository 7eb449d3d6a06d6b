#pragma once
// Pieces every analysis dialog shares: the title and sunken panel, number boxes that are read
// only when their check box is ticked, and the drag-and-drop column lists.

#include "gui/shell/buttons.h"

#include <QString>

#include <optional>
#include <vector>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QVBoxLayout;

namespace vantric {

class DragDropList;
class VantricCol;
class VantricData;

// The dialog's layout: title label, a sunken panel (returned) and the OK, Cancel and Help row.
// The OK button runs `dialog->accept()` (which subclasses may override with their checks).
struct DialogFrame {
    QFrame* panel = nullptr;
    QVBoxLayout* panel_layout = nullptr;
};
DialogFrame add_dialog_frame(HelpDialog* dialog, const QString& title, bool ok_button = true);

// A check box that owns a label and a text box: ticking enables both, clearing disables both.
// The box's text is read only while the check box is ticked. Without a check box (null) the
// number is always asked for.
class CheckedNumber {
public:
    enum class Kind { integer, real };
    // Builds label and box; the box starts at `start` with a validator from `bottom` to `top`
    // (`decimals` for reals). The enablement rule is applied once, so the box starts disabled.
    CheckedNumber(QCheckBox* check, const QString& label_text, const QString& start, Kind kind, double bottom,
                  double top, int decimals, QWidget* parent);

    QCheckBox* check = nullptr;
    QLabel* label = nullptr;
    QLineEdit* box = nullptr;

    // A ticked box must hold a complete plain number in range (C locale: no digit grouping, a
    // decimal point). False marks the box and tells what it expects; true clears the mark.
    bool validate();
    // The number when ticked (after a successful validate), absent otherwise.
    std::optional<int> integer_value() const;
    std::optional<double> real_value() const;

private:
    bool ticked() const;
    std::optional<double> parse() const;
    Kind kind_;
    double bottom_;
    double top_;
};

// A group box of drag-and-drop lists side by side under their headings, with a hint across all
// of them below. The first list starts with every column of the table (table order), the others
// empty; items move between these lists only by dragging. An empty title gives an untitled box.
struct ColumnLists {
    QGroupBox* group = nullptr;
    std::vector<DragDropList*> lists;  // in heading order
};
ColumnLists add_column_lists(QWidget* parent, const VantricData& data, const QString& title,
                             const std::vector<QString>& headings, const QString& hint);
// The columns of a list's items, top to bottom: the order the user arranged them in.
std::vector<VantricCol*> list_columns(const QListWidget& list);

// True when every box validates; the first failing box gets the focus.
bool validate_boxes(const std::vector<CheckedNumber*>& boxes);

}  // namespace vantric
