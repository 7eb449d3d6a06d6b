// Building the main window: actions, menus, the main toolbar and the four tabs.
#include "gui/shell/main_window.h"

#include "gui/charts/figure_canvas.h"

#include "core/charts/colors.h"
#include "core/text/text.h"
#include "gui/data/data_grid_model.h"
#include "gui/shell/icons.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace vantric {

namespace {

QString text(const char* key) { return QString::fromStdString(get_text(key)); }

}  // namespace

void MainWindow::create_actions() {
    const auto make = [this](const char* icon, const char* key, auto slot) {
        auto* action = new QAction(get_icon(icon), text(key), this);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    load_data_action = make("open_icon", "Load Data", &MainWindow::load_data);
    save_data_action = make("save_data_icon", "Save Data", &MainWindow::click_save_data);
    save_data_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    clear_data_action = make("clear_icon", "Clear Data", &MainWindow::clear_data);
    save_output_action = make("save_output_icon", "Save Output", &MainWindow::click_save_output);
    save_output_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    exit_action = new QAction(get_icon("exit_icon"), text("Exit"), this);
    exit_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    exit_action->setStatusTip(text("Exit"));
    // Quitting closes every top-level window, each asking its own questions.
    connect(exit_action, &QAction::triggered, qApp, &QApplication::closeAllWindows,
            Qt::QueuedConnection);

    effect_sizes_action = make("measure_icon", "Effect Sizes", &MainWindow::calculate_effect_sizes);
    pub_bias_action = make("pub_bias_icon", "Publication Bias", &MainWindow::publication_bias_test);
    analysis_action = make("analysis_icon", "Analysis", &MainWindow::meta_analysis);
    calculator_action =
        make("calculator_icon", "Statistical Calculator", &MainWindow::show_calculator);

    scatter_action = make("scatter_icon", "Scatter Plot", &MainWindow::draw_scatter_plot);
    histogram_action = make("histogram_icon", "Weighted Histogram", &MainWindow::draw_histogram);
    forest_action = make("forest_plot_icon", "Forest Plot", &MainWindow::draw_forest_plot);
    normal_quantile_action = make("normal_quantile_icon", "Normal Quantile Plot",
                                  &MainWindow::draw_normal_quantile_plot);
    radial_action =
        make("radial_plot_icon", "Galbraith (Radial) Plot", &MainWindow::draw_radial_plot);

    data_decimal_action =
        make("decimal_icon", "Decimal Places", &MainWindow::set_data_decimal_places);
    row_color_action =
        make("row_filter_color_icon", "Filtered Row Color", &MainWindow::set_filter_row_color);
    col_color_action = make("col_filter_color_icon", "Filtered within Column Color",
                            &MainWindow::set_filter_col_color);
    clear_filters_action = make("clear_filter_icon", "Clear Filters", &MainWindow::clear_filters);
    data_toolbar_action =
        make("hide_toolbar_icon", "Hide Data Toolbar", &MainWindow::show_data_toolbar_click);

    alpha_action = make("alpha_icon", "Significance Level", &MainWindow::set_alpha_significance);
    conf_int_action = new QAction(this);
    connect(conf_int_action, &QAction::triggered, this, &MainWindow::change_conf_int_distribution);
    update_conf_int_action();

    output_decimal_action =
        make("decimal_icon", "Decimal Places", &MainWindow::set_output_decimal_places);
    font_action = make("font_icon", "Font", &MainWindow::set_output_font);
    output_toolbar_action =
        make("hide_toolbar_icon", "Hide Output Toolbar", &MainWindow::show_output_toolbar_click);

    tree_area_action =
        make("tree_icon", "Show Phylogeny Tab", &MainWindow::show_tree_area_action_clicked);
    auto_update_check_action = new QAction(text("Automatically check for udpates"), this);
    auto_update_check_action->setCheckable(true);
    auto_update_check_action->setChecked(auto_update_check);
    connect(auto_update_check_action, &QAction::triggered, this,
            &MainWindow::click_auto_update_check);
    localization_action = make("help_icon", "About Localization", &MainWindow::localization);

    color_name_space_actions = new QActionGroup(this);
    color_name_space_actions->setExclusive(true);
    for (const ColorNameSpace space : {ColorNameSpace::xkcd, ColorNameSpace::css4}) {
        const std::string_view name = color_name_space_text(space);
        auto* action = new QAction(QString::fromUtf8(name.data(), qsizetype(name.size())), this);
        action->setCheckable(true);
        action->setChecked(color_name_space() == space);
        color_name_space_actions->addAction(action);
        connect(action, &QAction::triggered, this, &MainWindow::color_name_space_clicked);
    }

    help_action = make("help_icon", "Help", &MainWindow::show_help);
    help_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
    about_action = make("vantric_icon", "About Vantric", &MainWindow::show_about);
    check_update_action =
        make("update_icon", "Check for updates", &MainWindow::click_check_for_update);

    save_graph_action = make("save_graph_icon", "Save Figure", &MainWindow::save_graph);
    export_graph_action =
        make("export_graph_data_icon", "Export Figure Data", &MainWindow::export_graph_data);
    edit_graph_action = make("edit_graph_icon", "Edit Figure", &MainWindow::edit_graph);
    load_phylogeny_action = make("open_icon", "Load Phylogeny", &MainWindow::load_phylogeny);

    // Commands whose dialogs are not wired in yet stay visible but unavailable.
    for (QAction* pending :
         {pub_bias_action, scatter_action, histogram_action, forest_action,
          normal_quantile_action, radial_action})
        pending->setEnabled(false);
}

void MainWindow::create_menus() {
    QMenuBar* bar = menuBar();

    QMenu* file_menu = bar->addMenu(text("File"));
    file_menu->addAction(load_data_action);
    file_menu->addAction(save_data_action);
    file_menu->addAction(clear_data_action);
    file_menu->addSeparator();
    file_menu->addAction(save_output_action);
    file_menu->addSeparator();
    file_menu->addAction(exit_action);

    QMenu* compute_menu = bar->addMenu(text("Compute"));
    compute_menu->addAction(effect_sizes_action);
    compute_menu->addAction(pub_bias_action);
    compute_menu->addAction(analysis_action);
    compute_menu->addSeparator();
    compute_menu->addAction(calculator_action);

    QMenu* draw_menu = bar->addMenu(text("Draw"));
    draw_menu->addAction(scatter_action);
    draw_menu->addAction(histogram_action);
    draw_menu->addAction(forest_action);
    draw_menu->addAction(normal_quantile_action);
    draw_menu->addAction(radial_action);

    QMenu* options_menu = bar->addMenu(text("Options"));
    QMenu* data_options = options_menu->addMenu(get_icon("data_icon"), text("Data Options"));
    data_options->addAction(data_decimal_action);
    data_options->addAction(row_color_action);
    data_options->addAction(col_color_action);
    data_options->addAction(data_toolbar_action);
    QMenu* analysis_options =
        options_menu->addMenu(get_icon("analysis_options_icon"), text("Analysis Options"));
    analysis_options->addAction(alpha_action);
    analysis_options->addAction(conf_int_action);
    QMenu* output_options = options_menu->addMenu(get_icon("output_icon"), text("Output Options"));
    output_options->addAction(output_decimal_action);
    output_options->addAction(font_action);
    output_options->addAction(output_toolbar_action);
    options_menu->addAction(tree_area_action);
    options_menu->addAction(auto_update_check_action);

    QMenu* language_menu = options_menu->addMenu(get_icon("language_icon"), text("Language"));
    language_box = new QComboBox(language_menu);
    const QString current = QString::fromStdString(current_language());
    for (const std::string& name : language_list()) {
        const QString qname = QString::fromStdString(name);
        language_box->addItem(get_icon(qname == "English" ? "english_icon" : QString()), qname);
    }
    language_box->setCurrentIndex(std::max(0, language_box->findText(current)));
    connect(language_box, &QComboBox::currentTextChanged, this, &MainWindow::language_clicked);
    auto* language_widget = new QWidgetAction(language_menu);
    language_widget->setDefaultWidget(language_box);
    language_menu->addAction(language_widget);
    language_menu->addSeparator();
    language_menu->addAction(localization_action);

    QMenu* color_menu =
        options_menu->addMenu(get_icon("color_swatch_icon"), text("Color Name Space"));
    color_menu->addActions(color_name_space_actions->actions());

    QMenu* help_menu = bar->addMenu(text("Help"));
    help_menu->addAction(help_action);
    help_menu->addSeparator();
    help_menu->addAction(about_action);
    help_menu->addAction(check_update_action);
}

void MainWindow::create_main_toolbar() {
    // The title is a fixed text: it names the bar in Qt's own context menu only.
    main_toolbar = addToolBar(QStringLiteral("Toolbar"));
    main_toolbar->setFloatable(false);
    main_toolbar->setMovable(false);
    main_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    main_toolbar->addAction(effect_sizes_action);
    main_toolbar->addAction(pub_bias_action);
    main_toolbar->addAction(analysis_action);
    main_toolbar->addSeparator();
    main_toolbar->addAction(help_action);
}

namespace {

// A tab page: a vertical toolbar on the left of the content.
QFrame* tab_frame(QToolBar*& toolbar, QWidget* parent) {
    auto* frame = new QFrame(parent);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    toolbar = new QToolBar(frame);
    toolbar->setOrientation(Qt::Vertical);
    layout->addWidget(toolbar);
    return frame;
}

}  // namespace

QWidget* MainWindow::create_data_tab() {
    QFrame* frame = tab_frame(data_toolbar, main_area);
    data_toolbar->addAction(load_data_action);
    data_toolbar->addAction(save_data_action);
    data_toolbar->addAction(clear_data_action);
    data_toolbar->addSeparator();
    data_toolbar->addAction(row_color_action);
    data_toolbar->addAction(col_color_action);
    data_toolbar->addAction(clear_filters_action);
    data_toolbar->addSeparator();
    data_toolbar->addAction(data_decimal_action);

    data_model = new DataGridModel(this);
    data_area = new QTableView(frame);
    data_area->setModel(data_model);
    data_area->setEditTriggers(QAbstractItemView::NoEditTriggers);
    data_area->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    data_area->setStyleSheet(QStringLiteral(
        "QHeaderView::section {background-color: Gainsboro}"
        "QTableCornerButton::section {background: Gainsboro}"));
    // Column widths follow the first rows only, so a huge table opens without measuring every
    // cell.
    data_area->horizontalHeader()->setResizeContentsPrecision(200);
    data_area->verticalHeader()->setResizeContentsPrecision(200);
    data_area->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    data_area->verticalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(data_area->verticalHeader(), &QHeaderView::customContextMenuRequested, this,
            &MainWindow::row_header_popup);
    connect(data_area->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            &MainWindow::column_header_popup);
    frame->layout()->addWidget(data_area);
    return frame;
}

QWidget* MainWindow::create_output_tab() {
    QFrame* frame = tab_frame(output_toolbar, main_area);
    output_toolbar->addAction(save_output_action);
    output_toolbar->addSeparator();
    output_toolbar->addAction(output_decimal_action);
    output_toolbar->addAction(alpha_action);
    output_toolbar->addAction(font_action);
    output_area = new QTextEdit(frame);
    output_area->setAcceptRichText(true);
    frame->layout()->addWidget(output_area);
    return frame;
}

QWidget* MainWindow::create_graph_tab() {
    graph_area = tab_frame(graph_toolbar, main_area);
    graph_toolbar->addAction(save_graph_action);
    graph_toolbar->addAction(export_graph_action);
    graph_toolbar->addAction(edit_graph_action);
    auto* column = new QVBoxLayout;
    figure_canvas = new QWidget(graph_area);
    auto* canvas_layout = new QVBoxLayout(figure_canvas);
    canvas_layout->setContentsMargins(0, 0, 0, 0);
    figure_view = new FigureCanvas(figure_canvas);
    canvas_layout->addWidget(figure_view);
    caption_box = new QTextEdit(graph_area);
    column->addWidget(figure_canvas, 8);
    column->addWidget(caption_box, 1);
    static_cast<QHBoxLayout*>(graph_area->layout())->addLayout(column, 1);
    return graph_area;
}

QWidget* MainWindow::create_tree_tab() {
    QFrame* frame = tab_frame(tree_toolbar, main_area);
    tree_toolbar->addAction(load_phylogeny_action);
    auto* panel = new QFrame(frame);
    auto* column = new QVBoxLayout(panel);
    tree_info_label = new QLabel(text("No phylogney has been loaded"), panel);
    tree_area = new QFrame(panel);
    tree_area->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    tree_area->setLineWidth(2);
    column->addWidget(tree_info_label);
    column->addWidget(tree_area, 1);
    frame->layout()->addWidget(panel);
    return frame;
}

void MainWindow::create_tabs() {
    main_area = new QTabWidget(this);
    main_area->addTab(create_data_tab(), get_icon("data_icon"), text("Data"));
    main_area->addTab(create_output_tab(), get_icon("output_icon"), text("Output"));
    main_area->addTab(create_graph_tab(), get_icon("graph_icon"), text("Graph"));
    main_area->addTab(create_tree_tab(), get_icon("tree_icon"), text("Phylogeny"));
    main_area->setTabVisible(graph_tab, false);
    main_area->setTabVisible(tree_tab, false);
    setCentralWidget(main_area);
}

}  // namespace vantric
