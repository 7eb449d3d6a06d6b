// The Data tab's commands: loading, saving and clearing the table, saving the report, and the
// row and column filters of the grid's header menus.
#include "gui/shell/main_window.h"

#include "core/data/filter.h"
#include "core/data/import.h"
#include "core/data/save.h"
#include "core/data/table.h"
#include "core/text/text.h"
#include "gui/data/data_grid_model.h"
#include "gui/data/filter_dialog.h"
#include "gui/data/import_text_dialog.h"
#include "gui/data/save_dialogs.h"
#include "gui/data/save_files.h"
#include "gui/shell/message_boxes.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTextEdit>

#include <algorithm>

namespace vantric {

namespace {

QString text(const char* key) { return QString::fromStdString(get_text(key)); }

}  // namespace

void MainWindow::refresh_data() {
    data_model->set_table(data.get());
    data_model->set_decimals(data_decimals);
    data_model->set_filter_colors(filtered_row_color, filtered_col_color);
    data_model->refresh();
    data_area->resizeColumnsToContents();
}

void MainWindow::set_data(std::unique_ptr<VantricData> table) {
    // The model drops its view of the old table before that table is destroyed.
    data_model->set_table(nullptr);
    clicked_row = nullptr;
    clicked_col = nullptr;
    // The remembered effect columns outlive a new or cleared table: the next dialog preselects
    // nothing from them but still reads their log flag. Keep their table until they are replaced.
    const auto remembered_in = [](const VantricCol* column, const VantricData* table) {
        return column && table && column->data() == table;
    };
    if (remembered_in(last_effect, data.get()) || remembered_in(last_var, data.get()))
        retired_data = std::move(data);
    data = std::move(table);
    refresh_data();
}

void MainWindow::remember_effect_columns(VantricCol* effect, VantricCol* variance) {
    last_effect = effect;
    last_var = variance;
    // Both now belong to the current table (the dialogs list only its columns).
    retired_data.reset();
}

void MainWindow::load_data() {
    const QString name = get_open_file_name(this, text("Load Data"));
    if (name.isEmpty()) return;
    std::optional<ImportResult> result = import_data(this, name);
    if (!result || !result->data) return;
    // Computed columns that were never saved would be lost with the old table: ask first. (The
    // flag alone stays false after such a load, so a table without them is not asked about.)
    const auto computed = [](const VantricData& table) {
        const auto& columns = table.cols();
        return std::any_of(columns.begin(), columns.end(),
                           [](const VantricCol* column) { return column->effect_size.has_value(); });
    };
    if (data && !data_saved && computed(*data)) {
        const int answer = query_yes_no_cancel(this, text("Data has not been saved"),
                                               text("prompt_data_save_load"));
        if (answer == VANTRIC_CANCEL) return;
        if (answer == VANTRIC_YES && !save_data()) return;
    }
    set_data(std::move(result->data));
    write_multi_output_blocks(result->blocks);
}

void MainWindow::clear_data() {
    if (!data_saved) {
        const int answer = query_yes_no_cancel(this, text("Data has not been saved"),
                                               text("prompt_data_save_clear"));
        if (answer == VANTRIC_CANCEL) return;
        if (answer == VANTRIC_YES && !save_data()) return;
    }
    set_data(nullptr);
}

void MainWindow::click_save_data() { save_data(); }

void MainWindow::click_save_output() { save_output(); }

bool MainWindow::save_output() {
    const std::optional<int> format = vantric::save_output(this);
    if (!format) return false;
    const QString name = get_save_file_name(this, text("Save Output"));
    if (name.isEmpty()) return false;
    const Expected<void> written = write_text_file(name, output_document_text(*output_area->document(), *format));
    if (!written) {
        report_critical(this, text("Error writing to file"), write_failure_text(name, written.error()));
        return false;
    }
    output_saved = true;
    return true;
}

bool MainWindow::save_data() {
    if (!data) return true;
    DataFileFormat format;
    while (true) {
        format = vantric::save_data(this);
        if (!format.separator) return false;
        const std::vector<std::string> conflicts =
            separator_conflicts(*data, format.separator->toStdString(), 5);
        if (conflicts.empty()) break;
        // Nothing in the file is quoted, so such a label or text would split into two fields.
        QStringList examples;
        for (const std::string& c : conflicts) examples.append(QString::fromStdString(c));
        const int answer = query_yes_no_cancel(
            this, text("Warning"),
            text("The chosen field separator occurs inside a label or text, so those lines of the "
                 "saved file will have extra fields. Do you want to choose another separator?") +
                "\n\n" + examples.join('\n'));
        if (answer == VANTRIC_NO) break;
        if (answer == VANTRIC_CANCEL) return false;
    }
    const QString name = get_save_file_name(this, text("Save Data"));
    if (name.isEmpty()) return false;
    const std::vector<std::string> lines =
        data->export_to_list(format.separator->toStdString(), format.decimals);
    if (const Expected<void> written = write_lines_to_file(name, lines); !written) {
        report_critical(this, text("Error writing to file"), write_failure_text(name, written.error()));
        return false;
    }
    data_saved = true;
    return true;
}

// ---- filters ----

void MainWindow::row_header_popup(const QPoint& pos) {
    if (!data) return;
    const int index = data_area->verticalHeader()->logicalIndexAt(pos);
    if (index < 0 || index >= data->nrows()) return;
    clicked_row = data->row(index);
    QMenu menu(this);
    menu.addAction(text("Toggle Row Filter"), this, &MainWindow::toggle_row);
    menu.exec(data_area->verticalHeader()->viewport()->mapToGlobal(pos));
}

void MainWindow::column_header_popup(const QPoint& pos) {
    if (!data) return;
    const int index = data_area->horizontalHeader()->logicalIndexAt(pos);
    if (index < 0 || index >= data->ncols()) return;
    clicked_col = data->col(index);
    QMenu menu(this);
    menu.addAction(text("Filter within Column"), this, &MainWindow::filter_by_column);
    menu.exec(data_area->horizontalHeader()->viewport()->mapToGlobal(pos));
}

void MainWindow::toggle_row() {
    if (!data || !clicked_row) return;
    vantric::toggle_row(*clicked_row);
    refresh_data();
}

void MainWindow::filter_by_column() {
    if (!data || !clicked_col) return;
    if (filter_within_column(this, *data, *clicked_col)) refresh_data();
}

void MainWindow::clear_filters() {
    if (!data) return;
    vantric::clear_filters(*data);
    refresh_data();
}

}  // namespace vantric
