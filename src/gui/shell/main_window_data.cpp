// The Data tab's commands: loading, saving and clearing the table, saving the report, and the
// row and column filters of the grid's header menus.
#include "gui/shell/main_window.h"

#include "core/data/filter.h"
#include "core/data/import.h"
#include "core/data/save.h"
#include "core/data/table.h"
#include "core/text/format.h"
#include "core/text/text.h"
#include "gui/data/data_grid_model.h"
#include "gui/data/filter_dialog.h"
#include "gui/data/import_text_dialog.h"
#include "gui/data/save_dialogs.h"
#include "gui/data/save_files.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/text_lookup.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTextEdit>

#include <algorithm>

namespace vantric {

// Hands the model the table and every display setting in one go, so callers need not know which of
// them changed. A null table is allowed and gives the empty grid. The column widths come last
// because they are measured from the refreshed contents.
void MainWindow::refresh_data() {
    const WorkspaceSettings& settings = workspace_.settings;
    data_model_->set_table(workspace_.data());
    data_model_->set_decimals(settings.data_decimals);
    data_model_->set_filter_colors(QString::fromStdString(settings.filtered_row_color),
                                   QString::fromStdString(settings.filtered_col_color));
    data_model_->refresh();
    data_area_->resizeColumnsToContents();
}

void MainWindow::set_data(std::unique_ptr<VantricData> table) {
    // The remembered effect columns do not keep the old table alive: the next dialog preselects
    // nothing from them but still reads their log flag, which the workspace keeps. The old table
    // goes only once the grid shows the new one.
    const std::unique_ptr<VantricData> old = workspace_.replace_data(std::move(table));
    refresh_data();
}

void MainWindow::load_data() {
    const QString name = get_open_file_name(this, ui_text("Load Data"));
    if (name.isEmpty()) return;
    load_data_file(name);
}

void MainWindow::load_data_file(const QString& name) {
    // The import runs before any question about unsaved data, so a cancelled import asks nothing.
    // The present table is not touched until set_data below.
    std::optional<ImportResult> result = import_data(this, name, &workspace_.memory);
    if (!result || !result->data) return;
    // Computed columns that were never saved would be lost with the old table: ask first. (The
    // flag alone stays false after such a load, so a table without them is not asked about.)
    const auto computed = [](const VantricData& table) {
        // A column counts as computed when its effect_size holds a value; one such column is
        // enough.
        const auto& columns = table.cols();
        return std::any_of(columns.begin(), columns.end(),
                           [](const VantricCol* column) { return column->effect_size.has_value(); });
    };
    // All three conditions must hold. With an unsaved table that has no computed column, the new
    // file replaces it without a question.
    if (const VantricData* data = workspace_.data(); data && !workspace_.data_saved && computed(*data)) {
        const int answer =
            query_yes_no_cancel(this, ui_text("Data has not been saved"), ui_text("prompt_data_save_load"));
        if (answer == VANTRIC_CANCEL) return;
        // Yes followed by a cancelled or failed save gives up the load: the old table stays and
        // the imported one is dropped. No goes on to replace the table.
        if (answer == VANTRIC_YES && !save_data()) return;
    }
    set_data(std::move(result->data));
    write_multi_output_blocks(result->blocks);
    data_file_ = name;
    // The absolute path keeps the entry usable when the program is next started from another
    // folder, while data_file_ keeps the name as given.
    recent_files_ = add_recent_file(recent_files_, QFileInfo(name).absoluteFilePath().toStdString());
    rebuild_recent_menu();
    // Comes after data_file_ is set because the title shows that name.
    update_window_state();
    main_area_->setCurrentIndex(data_tab);
}

void MainWindow::clear_data() {
    // Stricter than loading: the unsaved flag alone brings the question, with or without computed
    // columns.
    if (!workspace_.data_saved) {
        const int answer =
            query_yes_no_cancel(this, ui_text("Data has not been saved"), ui_text("prompt_data_save_clear"));
        if (answer == VANTRIC_CANCEL) return;
        if (answer == VANTRIC_YES && !save_data()) return;
    }
    // A null table makes refresh_data show the empty grid; the old table is freed only after that.
    set_data(nullptr);
    data_file_.clear();
    update_window_state();
}

void MainWindow::click_save_data() {
    save_data();
}

void MainWindow::click_save_output() {
    save_output();
}

bool MainWindow::save_output() {
    const std::optional<render::ReportFormat> format = vantric::save_output(this);
    if (!format) return false;
    const QString typed = get_save_file_name(this, ui_text("Save Output"));
    if (typed.isEmpty()) return false;
    // The format chosen first decides the extension, so the name written to may differ from the
    // one typed.
    const QString name = QString::fromStdString(render::report_file_name(typed.toStdString(), *format));
    // The file dialog asked about replacing the name as typed, not the one with its extension.
    if (name != typed && QFileInfo::exists(name) &&
        query_yes_no(this, ui_text("Save Output"),
                     QString::fromStdString(format_text(get_text("output_replace_file"), {name.toStdString()}))) !=
            VANTRIC_YES)
        return false;
    // Written from the document in the Output pane, so the file holds what the pane holds now. The
    // saved flag is set only after the write succeeds, because may_close relies on it.
    const Expected<void> written = write_text_file(name, output_document_text(*output_area_->document(), *format));
    if (!written) {
        report_critical(this, ui_text("Error writing to file"), write_failure_text(name, written.error()));
        return false;
    }
    workspace_.output_saved = true;
    update_window_state();
    return true;
}

bool MainWindow::save_data() {
    const VantricData* data = workspace_.data();
    // Nothing to save counts as success, so callers that wait for a true result are not blocked.
    if (!data) return true;
    const DataFileFormat format = vantric::save_data(this);
    // A missing separator means the format dialog was cancelled; it must be tested before the
    // dereference below.
    if (!format.separator) return false;
    const QString name = get_save_file_name(this, ui_text("Save Data"));
    if (name.isEmpty()) return false;
    const std::vector<std::string> lines = data->export_to_list(format.separator->toStdString(), format.decimals);
    if (const Expected<void> written = write_lines_to_file(name, lines); !written) {
        report_critical(this, ui_text("Error writing to file"), write_failure_text(name, written.error()));
        return false;
    }
    workspace_.data_saved = true;
    update_window_state();
    return true;
}

// ---- filters ----

void MainWindow::row_header_popup(const QPoint& pos) {
    const VantricData* data = workspace_.data();
    if (!data) return;
    // logicalIndexAt gives -1 where there is no row. The check against nrows also keeps the menu
    // away from grid rows that lie beyond the table.
    const int index = data_area_->verticalHeader()->logicalIndexAt(pos);
    if (index < 0 || index >= data->nrows()) return;
    QMenu menu(this);
    // The index is captured by value and toggle_row checks it again before using it.
    menu.addAction(ui_text("Toggle Row Filter"), this, [this, index] { toggle_row(index); });
    menu.exec(data_area_->verticalHeader()->viewport()->mapToGlobal(pos));
}

void MainWindow::column_header_popup(const QPoint& pos) {
    const VantricData* data = workspace_.data();
    if (!data) return;
    const int index = data_area_->horizontalHeader()->logicalIndexAt(pos);
    if (index < 0 || index >= data->ncols()) return;
    QMenu menu(this);
    menu.addAction(ui_text("Filter within Column"), this, [this, index] { filter_by_column(index); });
    // The position is relative to the header's viewport, while exec needs screen coordinates.
    menu.exec(data_area_->horizontalHeader()->viewport()->mapToGlobal(pos));
}

void MainWindow::toggle_row(int row) {
    VantricData* data = workspace_.data();
    // Checked here as well because this is a public slot: with 3 rows only 0 to 2 pass, and 3 or
    // -1 does nothing.
    if (!data || row < 0 || row >= data->nrows()) return;
    vantric::toggle_row(*data->row(row));
    refresh_data();
}

void MainWindow::filter_by_column(int column) {
    VantricData* data = workspace_.data();
    if (!data || column < 0 || column >= data->ncols()) return;
    // Redraws only when the dialog reports true; otherwise the grid stays as it is.
    if (filter_within_column(this, *data, *data->col(column))) refresh_data();
}

void MainWindow::clear_filters() {
    VantricData* data = workspace_.data();
    if (!data) return;
    // Changes the table itself, so the grid must be refreshed to show it.
    vantric::clear_filters(*data);
    refresh_data();
}

}  // namespace vantric
