/*
 * Builds the main window, closes it, and runs the commands that change settings, start analyses
 * and draw charts. Most commands follow one path: take the table, chart or settings from the
 * workspace, run a dialog function with them, and return without changes if the user cancels.
 * Results then go back to the workspace, the Output pane and the Graph tab. The grid, canvas and
 * caption show what the workspace holds, so a command that changes the workspace must also call
 * refresh_data, redraw_figure or update_window_state as needed.
 */
#include "gui/shell/main_window.h"

#include "core/charts/chart_data.h"
#include "core/charts/colors.h"
#include "core/data/table.h"
#include "core/phylogeny/node.h"
#include "core/text/text.h"
#include "gui/analysis/meta_analysis.h"
#include "gui/calculator/ostrell.h"
#include "gui/charts/draw_commands.h"
#include "gui/charts/edit_figure_dialog.h"
#include "gui/charts/figure_canvas.h"
#include "gui/charts/figure_commands.h"
#include "gui/data/data_grid_model.h"
#include "gui/data/save_files.h"
#include "gui/effects/effect_sizes_dialog.h"
#include "gui/phylogeny/load_phylogeny.h"
#include "gui/phylogeny/tree_panel.h"
#include "gui/pubbias/publication_bias.h"
#include "gui/shell/about_box.h"
#include "gui/shell/help_window.h"
#include "gui/shell/icons.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/text_lookup.h"
#include "gui/shell/update_check.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>

#include <utility>

namespace vantric {

// The null third argument means that no settings file was read: config_read_ keeps its default
// value and no settings warning is shown.
MainWindow::MainWindow(const Config& config, std::filesystem::path config_path, QWidget* parent)
    : MainWindow(config, std::move(config_path), nullptr, parent) {}

// `read` is a parameter of this constructor, so the pointer to it stays valid for the whole
// delegated call, where its contents are moved into config_read_.
MainWindow::MainWindow(ConfigRead read, std::filesystem::path config_path, QWidget* parent)
    : MainWindow(read.config, std::move(config_path), &read, parent) {}

MainWindow::MainWindow(const Config& config, std::filesystem::path config_path, ConfigRead* read, QWidget* parent)
    : QMainWindow(parent),
      workspace_(config),
      config_path_(std::move(config_path)),
      recent_files_(existing_files(vantric::recent_files(config))) {
    // Must come before the move below: when called with a ConfigRead, `config` is a reference into
    // *read, and its contents cannot be relied on once they have been moved away. The language is
    // also set before the actions and menus ask for their captions.
    set_thread_language(config.text(CONFIG_LANGUAGE));
    if (read) config_read_ = std::move(*read);

    // The order matters. The actions exist before the menus and toolbar that offer them, and the
    // tabs come before refresh_data, which uses data_model_ and data_area_ without testing them
    // for null.
    create_actions();
    create_menus();
    create_main_toolbar();
    create_tabs();
    refresh_data();
    write_start_text();

    setWindowIcon(get_icon(QStringLiteral("vantric_icon")));
    update_window_state();
    setAcceptDrops(true);
    install_help_key();
    resize(1200, 800);
    // Once, before anything else asks the user: what of the settings file was not used.
    if (read && !config_path_.empty()) {
        // Reads config_read_ and not *read, which was emptied by the move above; `read` now only
        // tells which constructor was used.
        const std::string problems = config_problem_text(config_read_, config_path_);
        if (!problems.empty()) report_warning(this, ui_text("Settings File"), QString::fromStdString(problems));
    }
    // The silent check says nothing unless a newer release exists.
    if (workspace_.settings.auto_update_check && check_for_update(this, false) == UpdateOutcome::download_accepted)
        open_download_page_and_exit();
}

// Members such as workspace_ are destroyed after this body, and child widgets later still, in the
// base class destructor. Without the two resets the grid model and the canvas would hold pointers
// to a deleted table and chart in between.
MainWindow::~MainWindow() {
    // The workspace goes before the widgets that show it: they must not look at it any more.
    if (data_model_) data_model_->set_table(nullptr);
    if (figure_view_) figure_view_->set_chart(nullptr);
}

// Starts from the defaults and lays the current values over them, so a setting that none of these
// calls stores goes back to its default. The language comes from current_language, where
// language_clicked put it, since the workspace settings are not used for it.
Config MainWindow::current_config() const {
    Config config = default_config();
    config.set(CONFIG_LANGUAGE, current_language());
    store_settings(workspace_.settings, config);
    set_recent_files(config, recent_files_);
    store_dialog_memory(workspace_.memory, config);
    return config;
}

// Asks about the report first and the table second. Yes counts only if the save succeeds: choosing
// Yes and then cancelling the file dialog makes save_output return false, so the window stays open
// and the data question is skipped. No leaves permission true and drops the changes.
bool MainWindow::may_close() {
    bool permission = true;
    if (!workspace_.output_saved) {
        const int answer =
            query_yes_no_cancel(this, ui_text("Output has not been saved"), ui_text("prompt_output_save_quit"));
        if (answer == VANTRIC_YES)
            permission = save_output();
        else if (answer == VANTRIC_CANCEL)
            permission = false;
    }
    if (permission && !workspace_.data_saved) {
        const int answer =
            query_yes_no_cancel(this, ui_text("Data has not been saved"), ui_text("prompt_data_save_quit"));
        if (answer == VANTRIC_YES)
            permission = save_data();
        else if (answer == VANTRIC_CANCEL)
            permission = false;
    }
    return permission;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The questions come before the settings are written, so a cancelled close leaves the settings
    // file untouched.
    if (!may_close()) {
        event->ignore();
        return;
    }
    // A settings file that cannot be written must not keep the program from ending.
    if (!config_path_.empty()) (void)save_config(config_path_, current_config(), config_read_);
    event->accept();
}

// ---- settings dialogs ----

void MainWindow::set_data_decimal_places() {
    WorkspaceSettings& settings = workspace_.settings;
    const auto value = get_int(this, ui_text("Data Decimals"), ui_text("Number of Decimal Places to Display"),
                               settings.data_decimals, 0, 15, 1);
    // An empty result means cancelled. Zero is a valid choice and must not be mistaken for it,
    // which is why the optional is tested and not the number.
    if (!value) return;
    settings.data_decimals = *value;
    refresh_data();
}

// Accepts 0 to 15 places, like the data setting, but redraws nothing: the value is read when the
// next analysis or figure edit starts, and text already in the report stays as it is.
void MainWindow::set_output_decimal_places() {
    WorkspaceSettings& settings = workspace_.settings;
    const auto value = get_int(this, ui_text("Output Decimals"), ui_text("Number of Decimal Places to Display"),
                               settings.output_decimals, 0, 15, 1);
    if (value) settings.output_decimals = *value;
}

// Limits the level to 0.01 to 1.0 in steps of 0.01, so 0.05 can be chosen but 0.005 cannot. The
// next bias test, meta-analysis or forest plot reads it; results already shown do not change.
void MainWindow::set_alpha_significance() {
    WorkspaceSettings& settings = workspace_.settings;
    const auto value =
        get_double(this, ui_text("Significance Level"), ui_text("sig_alpha_text"), settings.alpha, 0.01, 1.0, 2, 0.01);
    if (value) settings.alpha = *value;
}

void MainWindow::set_filter_row_color() {
    // A reference into the workspace settings, so the assignment below changes the stored setting
    // itself.
    std::string& setting = workspace_.settings.filtered_row_color;
    const QColor color = get_color(this, setting_color(QString::fromStdString(setting)));
    // A cancelled colour dialog gives an invalid colour; storing its name would overwrite the
    // user's setting.
    if (!color.isValid()) return;
    // Stored as "#rrggbb" without transparency, so pure red becomes "#ff0000". refresh_data hands
    // this text to the grid model.
    setting = color.name(QColor::HexRgb).toStdString();
    refresh_data();
}

void MainWindow::set_filter_col_color() {
    std::string& setting = workspace_.settings.filtered_col_color;
    const QColor color = get_color(this, setting_color(QString::fromStdString(setting)));
    if (!color.isValid()) return;
    setting = color.name(QColor::HexRgb).toStdString();
    refresh_data();
}

void MainWindow::set_output_font() {
    if (const auto font = get_font(this, output_area_->font())) output_area_->setFont(*font);
}

// ---- toggles ----

void MainWindow::show_data_toolbar_click() {
    // The setting decides, not the toolbar's isVisible(), which is also false while the window
    // itself is hidden. As a reference it carries the flip into the settings written on close.
    bool& shown = workspace_.settings.show_data_toolbar;
    shown = !shown;
    data_toolbar_->setVisible(shown);
    // The caption names what the next click will do: once the toolbar is shown, it reads "Hide
    // Data Toolbar".
    data_toolbar_action_->setText(ui_text(shown ? "Hide Data Toolbar" : "Show Data Toolbar"));
    data_toolbar_action_->setIcon(get_icon(shown ? "hide_toolbar_icon" : "show_toolbar_icon"));
}

void MainWindow::show_output_toolbar_click() {
    bool& shown = workspace_.settings.show_output_toolbar;
    shown = !shown;
    output_toolbar_->setVisible(shown);
    output_toolbar_action_->setText(ui_text(shown ? "Hide Output Toolbar" : "Show Output Toolbar"));
    output_toolbar_action_->setIcon(get_icon(shown ? "hide_toolbar_icon" : "show_toolbar_icon"));
}

void MainWindow::show_tree_area_action_clicked() {
    bool& shown = workspace_.settings.show_tree_area;
    shown = !shown;
    // The tab is hidden, not removed, so the fixed indexes data_tab to tree_tab keep pointing at
    // the right pages.
    main_area_->setTabVisible(tree_tab, shown);
    tree_area_action_->setText(ui_text(shown ? "Hide Phylogeny Tab" : "Show Phylogeny Tab"));
}

void MainWindow::click_auto_update_check() {
    bool& check = workspace_.settings.auto_update_check;
    check = !check;
    // The check mark is set from the setting, so the two agree even if the click has already
    // changed the mark.
    auto_update_check_action_->setChecked(check);
}

// The caption tells what a click will do and the icon what is in force now: with student_t the
// text is "t to normal" beside the t icon. Call it after each change of the distribution.
void MainWindow::update_conf_int_action() {
    const bool is_t = workspace_.settings.interval_distribution == IntervalDistribution::student_t;
    conf_int_action_->setText(ui_text(is_t ? "t to normal" : "normal to t"));
    conf_int_action_->setIcon(get_icon(is_t ? "t_dist_icon" : "norm_dist_icon"));
}

// Swaps the two distributions. The next bias test or meta-analysis uses the new one; reports and
// charts already made are not recalculated.
void MainWindow::change_conf_int_distribution() {
    IntervalDistribution& distribution = workspace_.settings.interval_distribution;
    distribution = distribution == IntervalDistribution::student_t ? IntervalDistribution::normal
                                                                   : IntervalDistribution::student_t;
    update_conf_int_action();
}

void MainWindow::language_clicked() {
    set_thread_language(language_box_->currentText().toStdString());
}

void MainWindow::color_name_space_clicked() {
    const QAction* checked = color_name_space_actions_->checkedAction();
    // checkedAction() is null when no entry of the group is checked.
    if (!checked) return;
    if (const auto space = color_name_space_from_text(checked->text().toStdString()))
        workspace_.settings.color_name_space = *space;
    // The caption names colours in the chosen vocabulary: rebuild it at once.
    redraw_figure();
}

void MainWindow::show_help() {
    open_help(QStringLiteral("vantric"));
}

void MainWindow::localization() {
    open_help(QStringLiteral("localization"));
}

// ---- commands of other subsystems ----

void MainWindow::calculate_effect_sizes() {
    VantricData* data = workspace_.data();
    if (!data) {
        report_warning(this, ui_text("Warning"), ui_text("No data has been loaded."));
        return;
    }
    // The vantric:: prefix is needed: inside the class the plain name finds this slot, which takes
    // no arguments. The same holds for the other commands that share their name with a free
    // function. The table is passed as changeable, so the grid is redrawn afterwards.
    auto result = vantric::calculate_effect_sizes(this, *data, workspace_.settings.output_decimals, &workspace_.memory);
    if (!result) return;  // cancelled: nothing changes
    refresh_data();
    write_multi_output_blocks(result->blocks);
    // Remembered so that the next analysis or Draw dialog can start from the columns just
    // calculated.
    workspace_.remember_effect_columns(result->effect_column, result->variance_column);
    // The flag must change before update_window_state, which puts the unsaved mark in the title.
    workspace_.data_saved = false;
    update_window_state();
    main_area_->setCurrentIndex(output_tab);
}

void MainWindow::publication_bias_test() {
    const VantricData* data = workspace_.data();
    if (!data) {
        report_warning(this, ui_text("Warning"), ui_text("No data has been loaded."));
        return;
    }
    const WorkspaceSettings& settings = workspace_.settings;
    auto run = vantric::publication_bias(this, *data, workspace_.last_effect_columns(), settings.output_decimals,
                                         settings.alpha, settings.interval_distribution);
    if (!run) return;  // cancelled: nothing changes
    workspace_.remember_effect_columns(run->effect_data, run->effect_vars);
    write_multi_output_blocks(run->report);
    main_area_->setCurrentIndex(output_tab);
    // take_chart hands over ownership and may give null when the run has no chart. show_figure
    // makes the Graph tab visible but not current, so the user stays on the report selected above.
    if (auto chart = run->result.take_chart()) show_figure(std::move(chart));
}

void MainWindow::meta_analysis() {
    const VantricData* data = workspace_.data();
    if (!data) {
        report_warning(this, ui_text("Warning"), ui_text("No data has been loaded."));
        return;
    }
    // A reference, not a copy: the call below uses the decimals, level and distribution as they
    // stand at this moment.
    const WorkspaceSettings& settings = workspace_.settings;
    auto run =
        vantric::meta_analysis(this, *data, workspace_.last_effect_columns(), settings.output_decimals, settings.alpha,
                               workspace_.phylogeny(), settings.interval_distribution, &workspace_.memory);
    if (!run) return;  // cancelled: nothing changes
    workspace_.remember_effect_columns(run->effect_data, run->effect_vars);
    write_multi_output_blocks(run->report);
    main_area_->setCurrentIndex(output_tab);
    // As in the bias test, the chart waits in the Graph tab while the Output tab stays in front.
    if (auto chart = run->result.take_chart()) show_figure(std::move(chart));
}

void MainWindow::show_calculator() {
    // No parent: the calculator is a window of its own and keeps the program running.
    ostrell_ = new Ostrell();
    // ostrell_ follows only the newest calculator. A second call opens another window and leaves
    // the first one open; since that one deletes itself when closed, replacing the pointer loses
    // nothing.
    ostrell_->show();
}

// The Draw commands do nothing without a table, show their chart in the Graph tab and make it
// current, and leave the remembered effect columns as they were.
void MainWindow::draw_scatter_plot() {
    if (const VantricData* data = workspace_.data()) show_drawn_chart(draw_scatter_dialog(this, *data));
}
void MainWindow::draw_histogram() {
    if (const VantricData* data = workspace_.data())
        show_drawn_chart(draw_histogram_dialog(this, *data, workspace_.last_effect_columns()));
}
void MainWindow::draw_forest_plot() {
    if (const VantricData* data = workspace_.data())
        show_drawn_chart(draw_forest_dialog(this, *data, workspace_.last_effect_columns(), workspace_.settings.alpha));
}
void MainWindow::draw_normal_quantile_plot() {
    // Its envelope stays at 95% whatever the significance level.
    if (const VantricData* data = workspace_.data())
        show_drawn_chart(draw_normal_quantile_dialog(this, *data, workspace_.last_effect_columns()));
}
void MainWindow::draw_radial_plot() {
    if (const VantricData* data = workspace_.data())
        show_drawn_chart(draw_radial_dialog(this, *data, workspace_.last_effect_columns()));
}
// Takes ownership of the chart. show_figure must run first because it makes the Graph tab visible,
// and only then can the tab be made current.
void MainWindow::show_drawn_chart(std::unique_ptr<ChartData> chart) {
    if (!chart) return;  // cancelled, or no usable row (already said)
    show_figure(std::move(chart));
    main_area_->setCurrentIndex(graph_tab);
}
void MainWindow::show_about() {
    VantricAbout box(program_citation(), this);
    exec_dialog(box);
}

void MainWindow::click_check_for_update() {
    // `true` marks a check the user asked for; the constructor passes false for the silent one at
    // startup.
    if (check_for_update(this, true) == UpdateOutcome::download_accepted) open_download_page_and_exit();
}
void MainWindow::save_graph() {
    if (const ChartData* chart = workspace_.chart()) save_figure_dialog(this, *chart);
}
void MainWindow::edit_graph() {
    ChartData* chart = workspace_.chart();
    // edit_figure works directly on the workspace's chart, so a true result needs only a redraw,
    // not a new chart. Without a chart the dialog is never opened.
    if (chart && edit_figure(this, *chart, workspace_.settings.output_decimals)) redraw_figure();
}
void MainWindow::load_phylogeny() {
    // The whole workspace is passed because the loader puts the tree there itself; only the report
    // blocks come back. A returned value therefore means that phylogeny() can be dereferenced
    // below.
    const std::optional<OutputBlocks> blocks = vantric::load_phylogeny(this, workspace_);
    if (!blocks) return;
    tree_panel_->show_tree(*workspace_.phylogeny());
    write_multi_output_blocks(*blocks);
}

// A null chart leaves the present figure in place; it does not clear it.
void MainWindow::show_figure(std::unique_ptr<ChartData> chart) {
    if (!chart) return;
    // The old chart goes only once the canvas has let go of it.
    const std::unique_ptr<ChartData> old = workspace_.replace_chart(std::move(chart));
    redraw_figure();
}

void MainWindow::redraw_figure() {
    const ChartData* chart = workspace_.chart();
    if (!chart) return;
    main_area_->setTabVisible(graph_tab, true);
    // Captions are HTML with their labels escaped; shown as such even when they hold no tag, so
    // that an escaped "&lt;" in a label reads as "<".
    caption_box_->setHtml(QString::fromStdString(chart->caption_text(workspace_.settings.color_name_space)));
    // The canvas gets a plain pointer while the workspace keeps ownership, so the chart must
    // outlive its display. After an edit the same pointer is passed again to show the changes.
    figure_view_->set_chart(chart);
}

void MainWindow::export_graph_data() {
    const ChartData* chart = workspace_.chart();
    if (!chart) return;
    const QString name = get_save_file_name(this, ui_text("Export Figure Data"));
    // An empty name means the file dialog was cancelled, so nothing is written and no error is
    // shown.
    if (name.isEmpty()) return;
    const Expected<void> written = write_lines_to_file(name, chart->export_to_list());
    if (!written) report_critical(this, ui_text("Error writing to file"), write_failure_text(name, written.error()));
}

}  // namespace vantric
