#pragma once
// The value filter of one column: every distinct value text gets a check box; unticked texts are
// left out of every analysis.

#include "gui/shell/buttons.h"

#include <QList>
#include <QStringList>

class QCheckBox;

namespace vantric {

class VantricCol;
class VantricData;

class FilterWithinColumnDialog : public HelpDialog {
    Q_OBJECT
public:
    FilterWithinColumnDialog(const VantricData& data, const VantricCol& column, QWidget* parent = nullptr);

    // The listed value texts: distinct texts in character-code order, then the blanks marker
    // when some cell is empty.
    QStringList group_names;
    QList<QCheckBox*> checkbox_list;

    // The column's filter becomes the texts of the unticked boxes, in list order.
    void apply_to(VantricCol& column) const;

public slots:
    void select_all();
    void deselect_all();
};

// Runs the dialog; on OK the column's filter becomes the unticked texts and the result is true.
bool filter_within_column(QWidget* sender, const VantricData& data, VantricCol& column);

}  // namespace vantric
