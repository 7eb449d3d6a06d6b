#pragma once
// The Data grid's model: a read-only view of the table, cell texts and filter colours computed on
// demand so that a table of 100,000 rows opens at once.

#include <QAbstractTableModel>
#include <QColor>
#include <QItemSelection>

#include <vector>

namespace vantric {

class VantricData;

class DataGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The size of the grid while no table is loaded.
    static constexpr int empty_row_num = 15;
    static constexpr int empty_col_num = 10;

    explicit DataGridModel(QObject* parent = nullptr);

    // The table shown (null for the empty grid). The model never owns it; call refresh() after
    // the table, its filters or the display settings changed.
    void set_table(const VantricData* table) { table_ = table; }
    const VantricData* table() const { return table_; }
    void set_decimals(int decimals) { decimals_ = decimals; }
    // Colour texts as held in the settings ("lightpink", "#ff0000", "xkcd:..."); an unreadable
    // text paints no background.
    void set_filter_colors(const QString& row_color, const QString& col_color);

    // Rebuilds the whole view from the table.
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Grid text of a cell: empty, whole numbers as digits, reals with `decimals` places, texts
    // unchanged.
    QString cell_text(int row, int col) const;
    // Background of a cell: invalid for rows that take part in analyses.
    QColor cell_background(int row, int col) const;

private:
    const VantricData* table_ = nullptr;
    int decimals_ = 2;
    QColor row_color_;
    QColor col_color_;
    // Per row: excluded from analyses; recomputed on refresh so painting never rescans filters.
    std::vector<char> filtered_;
};

// The selected cells as tab-separated lines of the texts the grid shows: the smallest rectangle
// that holds the selection, with empty fields for cells inside it that are not selected. Tabs and
// line breaks inside a text become blanks, so the lines keep their shape when pasted.
QString selection_text(const QAbstractItemModel& model, const QItemSelection& selection);

// A colour text of the settings as a QColor (invalid when unreadable).
QColor setting_color(const QString& text);

}  // namespace vantric
