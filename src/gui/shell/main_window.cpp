#include "gui/shell/main_window.h"

#include "core/charts/chart_data.h"
#include "core/charts/colors.h"
#include "core/data/table.h"
#include "core/phylogeny/node.h"
#include "core/text/text.h"
#include "gui/data/data_grid_model.h"
#include "gui/analysis/meta_analysis.h"
#include "gui/calculator/ostrell.h"
#include "gui/charts/edit_figure_dialog.h"
#include "gui/charts/figure_canvas.h"
#include "gui/charts/figure_commands.h"
#include "gui/effects/effect_sizes_dialog.h"
#include "gui/phylogeny/load_phylogeny.h"
#include "gui/data/save_files.h"
#include "gui/shell/about_box.h"
#include "gui/shell/update_check.h"
#include "gui/shell/icons.h"
#include "gui/shell/message_boxes.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>

#include <utility>

namespace vantric {

namespace {

QString text(const char* key) { return QString::fromStdString(get_text(key)); }

constexpr const char* students_t = "Students t";
constexpr const char* normal = "Normal";

}  // namespace

MainWindow::MainWindow(const Config& config, std::filesystem::path config_path, QWidget* parent)
    : QMainWindow(parent), config_path_(std::move(config_path)) {
    set_current_language(config.text(CONFIG_LANGUAGE));
    set_color_name_space(
        color_name_space_from_text(config.text(CONFIG_COLOR_NAME_SPACE)).value_or(ColorNameSpace::xkcd));
    output_decimals = config.integer(CONFIG_OUTPUT_DECIMALS);
    data_decimals = config.integer(CONFIG_DATA_DECIMALS);
    filtered_row_color = QString::fromStdString(config.text(CONFIG_FILTERED_ROW_COLOR));
    filtered_col_color = QString::fromStdString(config.text(CONFIG_FILTERED_COL_COLOR));
    auto_update_check = config.truth(CONFIG_AUTO_UPDATE_CHECK);
    alpha = config.real(CONFIG_ALPHA);
    confidence_interval_dist =
        config.text(CONFIG_CI_DISTRIBUTION) == students_t ? students_t : normal;
    help = help_url(QStringLiteral("vantric"));
    localization_help = help_url(QStringLiteral("localization"));

    create_actions();
    create_menus();
    create_main_toolbar();
    create_tabs();
    refresh_data();
    write_start_text();

    setWindowIcon(get_icon(QStringLiteral("vantric_icon")));
    setWindowTitle(QStringLiteral("Vantric"));
    resize(1200, 800);
    // The silent check says nothing unless a newer release exists.
    if (auto_update_check && check_for_update(this, false) == UpdateOutcome::download_accepted)
        open_download_page_and_exit();
}

MainWindow::~MainWindow() {
    // The grid model must not outlive its view of the table.
    if (data_model) data_model->set_table(nullptr);
}

Config MainWindow::current_config() const {
    Config config = default_config();
    config.set(CONFIG_LANGUAGE, current_language());
    config.set(CONFIG_OUTPUT_DECIMALS, output_decimals);
    config.set(CONFIG_DATA_DECIMALS, data_decimals);
    config.set(CONFIG_FILTERED_ROW_COLOR, filtered_row_color.toStdString());
    config.set(CONFIG_FILTERED_COL_COLOR, filtered_col_color.toStdString());
    config.set(CONFIG_AUTO_UPDATE_CHECK, auto_update_check);
    config.set(CONFIG_ALPHA, alpha);
    config.set(CONFIG_CI_DISTRIBUTION, confidence_interval_dist.toStdString());
    config.set(CONFIG_COLOR_NAME_SPACE,
               std::string(color_name_space_text(color_name_space())));
    return config;
}

bool MainWindow::may_close() {
    bool permission = true;
    if (!output_saved) {
        const int answer = query_yes_no_cancel(this, text("Output has not been saved"),
                                               text("prompt_output_save_quit"));
        if (answer == VANTRIC_YES)
            permission = save_output();
        else if (answer == VANTRIC_CANCEL)
            permission = false;
    }
    if (permission && !data_saved) {
        const int answer = query_yes_no_cancel(this, text("Data has not been saved"),
                                               text("prompt_data_save_quit"));
        if (answer == VANTRIC_YES)
            permission = save_data();
        else if (answer == VANTRIC_CANCEL)
            permission = false;
    }
    return permission;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!may_close()) {
        event->ignore();
        return;
    }
    // A settings file that cannot be written must not keep the program from ending.
    if (!config_path_.empty()) export_config(config_path_, current_config());
    event->accept();
}

// ---- settings dialogs ----

void MainWindow::set_data_decimal_places() {
    const auto value = get_int(this, text("Data Decimals"), text("Number of Decimal Places to Display"),
                               data_decimals, 0, 15, 1);
    if (!value) return;
    data_decimals = *value;
    refresh_data();
}

void MainWindow::set_output_decimal_places() {
    const auto value = get_int(this, text("Output Decimals"),
                               text("Number of Decimal Places to Display"), output_decimals, 0, 15, 1);
    if (value) output_decimals = *value;
}

void MainWindow::set_alpha_significance() {
    const auto value = get_double(this, text("Significance Level"), text("sig_alpha_text"), alpha,
                                  0.01, 1.0, 2, 0.01);
    if (value) alpha = *value;
}

void MainWindow::set_filter_row_color() {
    const QColor color = get_color(this, setting_color(filtered_row_color));
    if (!color.isValid()) return;
    filtered_row_color = color.name(QColor::HexRgb);
    refresh_data();
}

void MainWindow::set_filter_col_color() {
    const QColor color = get_color(this, setting_color(filtered_col_color));
    if (!color.isValid()) return;
    filtered_col_color = color.name(QColor::HexRgb);
    refresh_data();
}

void MainWindow::set_output_font() {
    if (const auto font = get_font(this, output_area->font())) output_area->setFont(*font);
}

// ---- toggles ----

void MainWindow::show_data_toolbar_click() {
    show_data_toolbar = !show_data_toolbar;
    data_toolbar->setVisible(show_data_toolbar);
    data_toolbar_action->setText(text(show_data_toolbar ? "Hide Data Toolbar" : "Show Data Toolbar"));
    data_toolbar_action->setIcon(
        get_icon(show_data_toolbar ? "hide_toolbar_icon" : "show_toolbar_icon"));
}

void MainWindow::show_output_toolbar_click() {
    show_output_toolbar = !show_output_toolbar;
    output_toolbar->setVisible(show_output_toolbar);
    output_toolbar_action->setText(
        text(show_output_toolbar ? "Hide Output Toolbar" : "Show Output Toolbar"));
    output_toolbar_action->setIcon(
        get_icon(show_output_toolbar ? "hide_toolbar_icon" : "show_toolbar_icon"));
}

void MainWindow::show_tree_area_action_clicked() {
    show_tree_area = !show_tree_area;
    main_area->setTabVisible(tree_tab, show_tree_area);
    tree_area_action->setText(text(show_tree_area ? "Hide Phylogeny Tab" : "Show Phylogeny Tab"));
}

void MainWindow::click_auto_update_check() {
    auto_update_check = !auto_update_check;
    auto_update_check_action->setChecked(auto_update_check);
}

void MainWindow::update_conf_int_action() {
    const bool is_t = confidence_interval_dist == students_t;
    conf_int_action->setText(text(is_t ? "t to normal" : "normal to t"));
    conf_int_action->setIcon(get_icon(is_t ? "t_dist_icon" : "norm_dist_icon"));
}

void MainWindow::change_conf_int_distribution() {
    confidence_interval_dist = confidence_interval_dist == students_t ? normal : students_t;
    update_conf_int_action();
}

void MainWindow::language_clicked() { set_current_language(language_box->currentText().toStdString()); }

void MainWindow::color_name_space_clicked() {
    const QAction* checked = color_name_space_actions->checkedAction();
    if (!checked) return;
    if (const auto space = color_name_space_from_text(checked->text().toStdString()))
        set_color_name_space(*space);
    // The caption names colours in the chosen vocabulary: rebuild it at once.
    if (chart_data) show_figure(std::move(chart_data));
}

void MainWindow::show_help() { open_help(QStringLiteral("vantric")); }

void MainWindow::localization() { open_help(QStringLiteral("localization")); }

// ---- commands of other subsystems ----

void MainWindow::calculate_effect_sizes() {
    if (!data) {
        report_warning(this, text("Warning"), text("No data has been loaded."));
        return;
    }
    auto result = vantric::calculate_effect_sizes(this, *data, output_decimals);
    if (!result) return;  // cancelled: nothing changes
    refresh_data();
    write_multi_output_blocks(result->blocks);
    remember_effect_columns(result->effect_column, result->variance_column);
    data_saved = false;
    main_area->setCurrentIndex(output_tab);
}

void MainWindow::publication_bias_test() {
    if (!data) report_warning(this, text("Warning"), text("No data has been loaded."));
}

void MainWindow::meta_analysis() {
    if (!data) {
        report_warning(this, text("Warning"), text("No data has been loaded."));
        return;
    }
    auto run = vantric::meta_analysis(this, *data, last_effect, last_var, output_decimals, alpha,
                                      phylogeny.get(),
                                      interval_distribution_from_text(confidence_interval_dist.toStdString()));
    if (!run) return;  // cancelled: nothing changes
    remember_effect_columns(run->effect_data, run->effect_vars);
    write_multi_output_blocks(run->report);
    main_area->setCurrentIndex(output_tab);
    if (auto chart = run->result.take_chart()) show_figure(std::move(chart));
}

void MainWindow::show_calculator() {
    // No parent: the calculator is a window of its own and keeps the program running.
    ostrell = new Ostrell();
    ostrell->show();
}
void MainWindow::draw_scatter_plot() {}
void MainWindow::draw_histogram() {}
void MainWindow::draw_forest_plot() {}
void MainWindow::draw_normal_quantile_plot() {}
void MainWindow::draw_radial_plot() {}
void MainWindow::show_about() {
    VantricAbout box(program_citation(), this);
    exec_dialog(box);
}

void MainWindow::click_check_for_update() {
    if (check_for_update(this, true) == UpdateOutcome::download_accepted)
        open_download_page_and_exit();
}
void MainWindow::save_graph() {
    if (chart_data) save_figure_dialog(this, *chart_data);
}
void MainWindow::edit_graph() {
    if (chart_data && edit_figure(this, *chart_data)) show_figure(std::move(chart_data));
}
void MainWindow::load_phylogeny() { vantric::load_phylogeny(*this); }

void MainWindow::show_figure(std::unique_ptr<ChartData> chart) {
    if (!chart) return;
    main_area->setTabVisible(graph_tab, true);
    // Captions are HTML with their labels escaped; shown as such even when they hold no tag, so
    // that an escaped "&lt;" in a label reads as "<".
    caption_box->setHtml(QString::fromStdString(chart->caption_text()));
    chart_data = std::move(chart);
    figure_view->set_chart(chart_data.get());
}

void MainWindow::export_graph_data() {
    if (!chart_data) return;
    const QString name = get_save_file_name(this, text("Export Figure Data"));
    if (name.isEmpty()) return;
    if (!write_lines_to_file(name, chart_data->export_to_list()))
        report_critical(this, text("Error writing to file"), text("Unable to write to ") + name);
}

}  // namespace vantric
