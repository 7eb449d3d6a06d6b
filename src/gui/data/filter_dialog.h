#pragma once
// The value filter of one column: every distinct value text can be ticked or not; unticked texts
// are left out of every analysis. A column of many distinct numbers also takes a range.

#include "core/data/table.h"
#include "gui/shell/buttons.h"

#include <QAbstractListModel>
#include <QStringList>

#include <optional>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;

namespace vantric {

// The listed texts with their ticks. A model, not a column of check boxes: a continuous column
// of 100,000 rows lists 100,000 texts, and the dialog must still open at once.
class GroupTickModel : public QAbstractListModel {
    Q_OBJECT
public:
    GroupTickModel(QStringList names, std::vector<bool> ticks, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool ticked(int row) const { return ticks_[static_cast<std::size_t>(row)] != 0; }
    void set_ticked(int row, bool on);
    void set_all(bool on);

private:
    QStringList names_;
    std::vector<char> ticks_;
};

class FilterWithinColumnDialog : public HelpDialog {
    Q_OBJECT
public:
    FilterWithinColumnDialog(const VantricData& data, const VantricCol& column, QWidget* parent = nullptr);

    // The listed value texts: distinct texts in character-code order, then the blanks marker
    // when some cell is empty.
    QStringList group_names;
    GroupTickModel* ticks = nullptr;
    QListView* group_list = nullptr;
    // The range part: shown for a column of more than MANY_DISTINCT_NUMBERS distinct numbers,
    // or one that already has a range; ticked to filter by it.
    QGroupBox* range_box = nullptr;
    QLineEdit* from_edit = nullptr;
    QLineEdit* to_edit = nullptr;

    bool ticked(int row) const { return ticks->ticked(row); }
    void set_ticked(int row, bool on) { ticks->set_ticked(row, on); }

    // The range as typed (nothing when the range is not ticked); an error text instead when a
    // bound is not a number or the bounds are the wrong way round.
    struct RangeChoice {
        std::optional<NumberRange> range;
        QString error;
    };
    RangeChoice range_choice() const;

    // The column's value filter becomes the texts of the unticked boxes, in list order, and its
    // range filter the range chosen.
    void apply_to(VantricCol& column) const;

public slots:
    void select_all();
    void deselect_all();
    // OK checks the range first: a bound that is not a number keeps the dialog open.
    void accept() override;
};

// Runs the dialog; on OK the column's filters are replaced and the result is true.
bool filter_within_column(QWidget* sender, const VantricData& data, VantricCol& column);

}  // namespace vantric
