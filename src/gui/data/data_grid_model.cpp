/*
 * Serves a table to a Qt view cell by cell, and turns a selection into text for pasting. After
 * set_table() or a filter change, refresh() resets the view and stores one excluded flag per row.
 * data() then takes texts from cell_text() and backgrounds from cell_background(), which looks at
 * that flag before asking the filters about a cell. Without a table, the counts and headers
 * describe a blank grid of fixed size. Until refresh() runs, the flags still describe the earlier
 * rows.
 */
#include "gui/data/data_grid_model.h"

#include "core/charts/colors.h"
#include "core/data/filter.h"
#include "core/data/table.h"
#include "core/text/number_text.h"
#include "gui/shell/text_lookup.h"

#include <QHash>

#include <algorithm>
#include <climits>
#include <type_traits>

namespace vantric {

// Blanks at the ends and letter case do not matter: " R " finds "r". The one-letter codes are
// tried before parse_color, which fixes their shades, so "g" is the darker green (0, 128, 0).
QColor setting_color(const QString& text) {
    QString name = text.trimmed().toLower();
    // The settings also accept the one-letter colour codes and "#rrggbbaa" of figure colours.
    static const QHash<QString, QColor> letters = {
        {"b", QColor(0, 0, 255)},   {"g", QColor(0, 128, 0)},   {"r", QColor(255, 0, 0)}, {"c", QColor(0, 191, 191)},
        {"m", QColor(191, 0, 191)}, {"y", QColor(191, 191, 0)}, {"k", QColor(0, 0, 0)},   {"w", QColor(255, 255, 255)},
    };
    if (const auto it = letters.constFind(name); it != letters.constEnd()) return it.value();
    // Nine characters mean an alpha pair at the end; cutting to seven drops it, so "#ff000080"
    // paints as "#ff0000".
    if (name.startsWith('#') && name.size() == 9) name.truncate(7);
    const auto rgb = parse_color(name.toStdString());
    if (!rgb) return QColor();
    return QColor::fromRgbF(static_cast<float>(rgb->r), static_cast<float>(rgb->g), static_cast<float>(rgb->b));
}

DataGridModel::DataGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataGridModel::set_filter_colors(const QString& row_color, const QString& col_color) {
    row_color_ = setting_color(row_color);
    col_color_ = setting_color(col_color);
}

void DataGridModel::refresh() {
    beginResetModel();
    filtered_.clear();
    if (table_) {
        const std::vector<bool> included = included_rows(*table_);
        filtered_.reserve(included.size());
        // The flag is the inverse of the inclusion: true, false, true is stored as 0, 1, 0.
        // Without a table the list stays empty.
        for (const bool in : included) filtered_.push_back(in ? 0 : 1);
    }
    endResetModel();
}

int DataGridModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children, and Qt expects a flat model to report zero rows below a valid
    // parent.
    if (parent.isValid()) return 0;
    return table_ ? table_->nrows() : empty_row_num;
}

int DataGridModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return table_ ? table_->ncols() : empty_col_num;
}

QString DataGridModel::cell_text(int row, int col) const {
    if (!table_) return {};
    const VantricValue* cell = table_->value(row, col);
    if (!cell) return {};
    // The stored type picks the format. The last branch takes whatever is neither integer nor
    // real, and compiles only for a type that converts to std::string.
    return std::visit(
        [this](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, long long>)
                return QString::fromStdString(integer_text(v));
            else if constexpr (std::is_same_v<T, double>)
                return QString::fromStdString(fixed_text(v, decimals_));
            else
                return QString::fromStdString(v);
        },
        cell->value);
}

QColor DataGridModel::cell_background(int row, int col) const {
    // A row beyond the stored flags, as before the first refresh(), gets no colour instead of an
    // out-of-range read.
    if (!table_ || row < 0 || static_cast<std::size_t>(row) >= filtered_.size() ||
        !filtered_[static_cast<std::size_t>(row)])
        return QColor();
    switch (cell_filter_color(*table_, row, col)) {
        case CellFilterColor::filtered_col: return col_color_;
        case CellFilterColor::filtered_row: return row_color_;
        case CellFilterColor::none: break;
    }
    return QColor();
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !table_) return {};
    if (role == Qt::DisplayRole) return cell_text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
        // Numbers line up on their last digit, as in any spreadsheet.
        const VantricValue* cell = table_->value(index.row(), index.column());
        // Empty cells and texts give no value, which leaves the alignment to the view.
        if (cell && !std::holds_alternative<std::string>(cell->value))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    if (role == Qt::BackgroundRole) {
        const QColor color = cell_background(index.row(), index.column());
        // An invalid colour is not passed on; an empty answer lets the view keep its own
        // background.
        if (color.isValid()) return color;
    }
    return {};
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || section < 0) return {};
    if (orientation == Qt::Horizontal) {
        if (table_) {
            // Checked before col() is dereferenced, since a view may ask for a section that has
            // gone.
            if (section >= table_->ncols()) return {};
            return QString::fromStdString(table_->col(section)->label());
        }
        return ui_text("Column") + ' ' + QString::number(section + 1);
    }
    if (table_) {
        if (section >= table_->nrows()) return {};
        return QString::fromStdString(table_->row(section)->label());
    }
    return ui_text("Row") + ' ' + QString::number(section + 1);
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QString selection_text(const QAbstractItemModel& model, const QItemSelection& selection) {
    if (selection.isEmpty()) return {};
    // These start values lose to any real range, so the loop ends with the bounding rectangle.
    int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
    for (const QItemSelectionRange& range : selection) {
        top = std::min(top, range.top());
        left = std::min(left, range.left());
        bottom = std::max(bottom, range.bottom());
        right = std::max(right, range.right());
    }
    QString out;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            // The tab comes before the selection test, so skipped cells keep their place. With "a"
            // at (0, 0) and "b" at (1, 2) selected, the first line is "a" and two tabs, the second
            // two tabs and "b".
            if (c > left) out += QLatin1Char('\t');
            const QModelIndex index = model.index(r, c);
            if (!selection.contains(index)) continue;
            QString cell = model.data(index, Qt::DisplayRole).toString();
            cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
            cell.replace(QLatin1Char('\r'), QLatin1Char(' '));
            cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
            out += cell;
        }
        out += QLatin1Char('\n');
    }
    return out;
}

}  // namespace vantric
