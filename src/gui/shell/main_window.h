#pragma once
// The program's one main window: owns the table, the report, the current chart and the settings
// the user changes while the program runs; every menu and toolbar command is one of its slots.

#include "core/settings/config.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QComboBox;
class QDateTime;
class QFrame;
class QLabel;
class QTabWidget;
class QTableView;
class QTextEdit;
class QToolBar;

namespace vantric {
class Ostrell;
}

namespace vantric {

class ChartData;
class DataGridModel;
class FigureCanvas;
class Node;
class VantricCol;
class VantricData;
class VantricRow;

// An output block: lines of text (HTML allowed) written as one paragraph.
using OutputBlock = std::vector<std::string>;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `config_path` is where the settings are written on close; empty writes nothing.
    explicit MainWindow(const Config& config, std::filesystem::path config_path = {},
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    // The Output pane.
    void write_output(const QString& html);
    void write_output_block(const OutputBlock& block);
    void write_multi_output_blocks(const std::vector<OutputBlock>& blocks);

    // Redraws the Data grid from the table (the empty 15 x 10 grid when there is none).
    void refresh_data();
    // Shows a chart in the Graph tab (making the tab visible) without changing the current tab.
    void show_figure(std::unique_ptr<ChartData> chart);

    // Replaces the table (no question about unsaved data) and redraws the grid.
    void set_data(std::unique_ptr<VantricData> table);
    // Sets `last_effect` and `last_var` to columns of the current table.
    void remember_effect_columns(VantricCol* effect, VantricCol* variance);

    // Saves; true when written (or, for data, when there is no table), false on cancel or
    // failure (a critical box says which file could not be written).
    bool save_output();
    bool save_data();

    // The settings as they stand now, as written to the settings file on close.
    Config current_config() const;

    // ---- state (read by the dialogs and dispatchers of other commands) ----
    std::unique_ptr<VantricData> data;
    std::unique_ptr<Node> phylogeny;
    std::unique_ptr<ChartData> chart_data;
    VantricCol* last_effect = nullptr;
    VantricCol* last_var = nullptr;
    // The table the remembered columns belong to after a load or clear replaced it; released as
    // soon as they are remembered anew.
    std::unique_ptr<VantricData> retired_data;
    // The latest calculator window; it deletes itself when closed.
    QPointer<Ostrell> ostrell;

    int output_decimals = 4;
    int data_decimals = 2;
    QString filtered_row_color;
    QString filtered_col_color;
    bool auto_update_check = true;
    double alpha = 0.05;
    QString confidence_interval_dist;  // "Normal" or "Students t"
    QString help;               // address of the main help page
    QString localization_help;  // address of the localization topic

    bool show_data_toolbar = true;
    bool show_output_toolbar = true;
    bool show_tree_area = false;
    bool output_saved = true;
    bool data_saved = true;
    // The row or column whose header was last right-clicked.
    VantricCol* clicked_col = nullptr;
    VantricRow* clicked_row = nullptr;

    // ---- widgets ----
    QTabWidget* main_area = nullptr;
    QTableView* data_area = nullptr;
    DataGridModel* data_model = nullptr;
    QTextEdit* output_area = nullptr;
    QFrame* graph_area = nullptr;
    QWidget* figure_canvas = nullptr;  // container of the drawn figure
    FigureCanvas* figure_view = nullptr;
    QTextEdit* caption_box = nullptr;
    QFrame* tree_area = nullptr;
    QLabel* tree_info_label = nullptr;

    QToolBar* main_toolbar = nullptr;
    QToolBar* data_toolbar = nullptr;
    QToolBar* output_toolbar = nullptr;
    QToolBar* graph_toolbar = nullptr;
    QToolBar* tree_toolbar = nullptr;

    QAction* load_data_action = nullptr;
    QAction* save_data_action = nullptr;
    QAction* clear_data_action = nullptr;
    QAction* save_output_action = nullptr;
    QAction* exit_action = nullptr;
    QAction* effect_sizes_action = nullptr;
    QAction* pub_bias_action = nullptr;
    QAction* analysis_action = nullptr;
    QAction* calculator_action = nullptr;
    QAction* scatter_action = nullptr;
    QAction* histogram_action = nullptr;
    QAction* forest_action = nullptr;
    QAction* normal_quantile_action = nullptr;
    QAction* radial_action = nullptr;
    QAction* data_decimal_action = nullptr;
    QAction* row_color_action = nullptr;
    QAction* col_color_action = nullptr;
    QAction* clear_filters_action = nullptr;
    QAction* data_toolbar_action = nullptr;
    QAction* alpha_action = nullptr;
    QAction* conf_int_action = nullptr;
    QAction* output_decimal_action = nullptr;
    QAction* font_action = nullptr;
    QAction* output_toolbar_action = nullptr;
    QAction* tree_area_action = nullptr;
    QAction* auto_update_check_action = nullptr;
    QAction* localization_action = nullptr;
    QActionGroup* color_name_space_actions = nullptr;
    QAction* help_action = nullptr;
    QAction* about_action = nullptr;
    QAction* check_update_action = nullptr;
    QAction* save_graph_action = nullptr;
    QAction* export_graph_action = nullptr;
    QAction* edit_graph_action = nullptr;
    QAction* load_phylogeny_action = nullptr;
    QComboBox* language_box = nullptr;

    static constexpr int data_tab = 0;
    static constexpr int output_tab = 1;
    static constexpr int graph_tab = 2;
    static constexpr int tree_tab = 3;

public slots:
    void load_data();
    void click_save_data();
    void clear_data();
    void click_save_output();
    void calculate_effect_sizes();
    void publication_bias_test();
    void meta_analysis();
    void show_calculator();
    void draw_scatter_plot();
    void draw_histogram();
    void draw_forest_plot();
    void draw_normal_quantile_plot();
    void draw_radial_plot();
    void set_data_decimal_places();
    void set_output_decimal_places();
    void set_alpha_significance();
    void set_filter_row_color();
    void set_filter_col_color();
    void set_output_font();
    void show_data_toolbar_click();
    void show_output_toolbar_click();
    void show_tree_area_action_clicked();
    void click_auto_update_check();
    void change_conf_int_distribution();
    void language_clicked();
    void color_name_space_clicked();
    void show_help();
    void localization();
    void show_about();
    void click_check_for_update();
    void save_graph();
    void export_graph_data();
    void edit_graph();
    void load_phylogeny();
    // Filtering from the grid's header menus.
    void row_header_popup(const QPoint& pos);
    void column_header_popup(const QPoint& pos);
    void toggle_row();
    void filter_by_column();
    void clear_filters();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void create_actions();
    void create_menus();
    void create_main_toolbar();
    void create_tabs();
    QWidget* create_data_tab();
    QWidget* create_output_tab();
    QWidget* create_graph_tab();
    QWidget* create_tree_tab();
    void write_start_text();
    void update_conf_int_action();
    // The closing questions; true when the window may close.
    bool may_close();

    std::filesystem::path config_path_;
};

// The citation paragraph of the program (HTML), written at the top of the report.
QString program_citation();
// "Started at " and the local time as "December 04, 2026, 07:45 PM".
QString started_at_text(const QDateTime& when);

}  // namespace vantric
