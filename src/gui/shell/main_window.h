#pragma once
// The program's one main window: owns the workspace (the table, the current chart, the settings
// the user changes while the program runs) and the report; every menu and toolbar command is one
// of its slots.

#include "core/report/output_block.h"
#include "core/settings/config.h"
#include "gui/shell/workspace.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QComboBox;
class QDateTime;
class QDragEnterEvent;
class QDropEvent;
class QMenu;
class QTabWidget;
class QTableView;
class QTextEdit;
class QToolBar;

namespace vantric {

class ChartData;
class DataGridModel;
class FigureCanvas;
class Ostrell;
class TreePanel;
class VantricData;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `config_path` is where the settings are written on close; empty writes nothing.
    explicit MainWindow(const Config& config, std::filesystem::path config_path = {}, QWidget* parent = nullptr);
    // The same from what reading the settings file found: its problems are reported once, in a
    // warning, before the window appears, and closing saves only as `read` allows (no write where
    // the file may not be written, the old file kept as vantric.config.bak where it held more).
    MainWindow(ConfigRead read, std::filesystem::path config_path, QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the window shows and the commands work on. Replace the table and the chart through
    // set_data and show_figure, which keep the grid and the figure in step.
    Workspace& workspace() { return workspace_; }
    const Workspace& workspace() const { return workspace_; }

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

    // Load Data without the file dialog: the file chosen from the recent files or dropped on the
    // window goes through the same import dialog.
    void load_data_file(const QString& name);
    // The data file the table came from (empty when there is none); its name is in the title.
    const QString& data_file() const { return data_file_; }
    // Recently loaded data files, newest first; files that have gone are left out.
    const std::vector<std::string>& recent_files() const { return recent_files_; }

    // Saves; true when written (or, for data, when there is no table), false on cancel or
    // failure (a critical box says which file could not be written).
    bool save_output();
    bool save_data();

    // The settings as they stand now, as written to the settings file on close.
    Config current_config() const;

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
    // Filtering from the grid's header menus. The menus pass the row or column by its position
    // in the current table; a position outside it does nothing.
    void row_header_popup(const QPoint& pos);
    void column_header_popup(const QPoint& pos);
    void toggle_row(int row);
    void filter_by_column(int column);
    void clear_filters();
    // Ctrl+C in the grid: the selected cells as the grid shows them, tab-separated.
    void copy_selection();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Drops on the Output pane and the caption box, which would otherwise take a file as text.
    bool eventFilter(QObject* watched, QEvent* event) override;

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
    // Redraws the current chart and its caption (after an edit or a change of colour names).
    void redraw_figure();
    // A Draw command's chart, if one came back: shown, with the Graph tab made current.
    void show_drawn_chart(std::unique_ptr<ChartData> chart);
    // The closing questions; true when the window may close.
    bool may_close();
    // The title (data file name and the unsaved-changes mark) after a change of file or flags.
    void update_window_state();
    void rebuild_recent_menu();

    MainWindow(const Config& config, std::filesystem::path config_path, ConfigRead* read, QWidget* parent);

    Workspace workspace_;
    std::filesystem::path config_path_;
    // What reading the settings found; saving on close follows it.
    ConfigRead config_read_;
    // The latest calculator window; it deletes itself when closed.
    QPointer<Ostrell> ostrell_;
    QString data_file_;
    std::vector<std::string> recent_files_;

    // Widgets and actions. Each carries its name, without the underscore, as object name, so that a
    // test can find it the way the user sees it.
    QTabWidget* main_area_ = nullptr;
    QTableView* data_area_ = nullptr;
    DataGridModel* data_model_ = nullptr;
    QTextEdit* output_area_ = nullptr;
    FigureCanvas* figure_view_ = nullptr;
    QTextEdit* caption_box_ = nullptr;
    TreePanel* tree_panel_ = nullptr;

    QToolBar* data_toolbar_ = nullptr;
    QToolBar* output_toolbar_ = nullptr;

    QAction* load_data_action_ = nullptr;
    QAction* save_data_action_ = nullptr;
    QAction* clear_data_action_ = nullptr;
    QAction* save_output_action_ = nullptr;
    QAction* exit_action_ = nullptr;
    QAction* effect_sizes_action_ = nullptr;
    QAction* pub_bias_action_ = nullptr;
    QAction* analysis_action_ = nullptr;
    QAction* calculator_action_ = nullptr;
    QAction* scatter_action_ = nullptr;
    QAction* histogram_action_ = nullptr;
    QAction* forest_action_ = nullptr;
    QAction* normal_quantile_action_ = nullptr;
    QAction* radial_action_ = nullptr;
    QAction* data_decimal_action_ = nullptr;
    QAction* row_color_action_ = nullptr;
    QAction* col_color_action_ = nullptr;
    QAction* clear_filters_action_ = nullptr;
    QAction* data_toolbar_action_ = nullptr;
    QAction* alpha_action_ = nullptr;
    QAction* conf_int_action_ = nullptr;
    QAction* output_decimal_action_ = nullptr;
    QAction* font_action_ = nullptr;
    QAction* output_toolbar_action_ = nullptr;
    QAction* tree_area_action_ = nullptr;
    QAction* auto_update_check_action_ = nullptr;
    QAction* localization_action_ = nullptr;
    QActionGroup* color_name_space_actions_ = nullptr;
    QAction* help_action_ = nullptr;
    QAction* about_action_ = nullptr;
    QAction* check_update_action_ = nullptr;
    QAction* save_graph_action_ = nullptr;
    QAction* export_graph_action_ = nullptr;
    QAction* edit_graph_action_ = nullptr;
    QAction* load_phylogeny_action_ = nullptr;
    QAction* copy_action_ = nullptr;
    QMenu* recent_menu_ = nullptr;
    QComboBox* language_box_ = nullptr;  // in the Language menu
};

// The citation paragraph of the program (HTML), written at the top of the report.
QString program_citation();
// "Started at " and the local time as "December 04, 2026, 07:45 PM".
QString started_at_text(const QDateTime& when);

}  // namespace vantric
