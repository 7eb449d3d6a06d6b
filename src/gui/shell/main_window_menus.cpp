// Building the main window: actions, menus, the main toolbar and the four tabs.
#include "gui/shell/main_window.h"

#include "gui/charts/figure_canvas.h"

#include "core/charts/colors.h"
#include "gui/data/data_grid_model.h"
#include "gui/phylogeny/tree_panel.h"
#include "gui/shell/icons.h"
#include "gui/shell/text_lookup.h"
#include "gui/shell/widgets.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <utility>

namespace vantric {

// Builds the actions that the menus and toolbars share, so it has to run before create_menus,
// create_main_toolbar and create_tabs, which add these pointers as they stand. One QAction shown
// in several places keeps a single text, icon, enabled state and check mark, so a change to it
// shows in each of them.
void MainWindow::create_actions() {
    // The key is what ui_text looks up, not necessarily the words on screen, so rewording a key
    // here also changes the lookup. The window is both parent and receiver: it owns the action,
    // and the slot has to be a member of this class.
    const auto make = [this](const char* icon, const char* key, auto slot) {
        auto* action = new QAction(get_icon(icon), ui_text(key), this);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    load_data_action_ = make("open_icon", "Load Data", &MainWindow::load_data);
    // Ctrl+O is Save Output's, so Load Data takes L.
    load_data_action_->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    save_data_action_ = make("save_data_icon", "Save Data", &MainWindow::click_save_data);
    save_data_action_->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    clear_data_action_ = make("clear_icon", "Clear Data", &MainWindow::clear_data);
    save_output_action_ = make("save_output_icon", "Save Output", &MainWindow::click_save_output);
    save_output_action_->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    // Built by hand because make connects to this window, while quitting goes to the application
    // object. The queued connection lets the menu or shortcut handling finish before any window
    // starts to close.
    exit_action_ = new QAction(get_icon("exit_icon"), ui_text("Exit"), this);
    exit_action_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    exit_action_->setStatusTip(ui_text("Exit"));
    // Quitting closes every top-level window, each asking its own questions.
    connect(exit_action_, &QAction::triggered, qApp, &QApplication::closeAllWindows, Qt::QueuedConnection);

    effect_sizes_action_ = make("measure_icon", "Effect Sizes", &MainWindow::calculate_effect_sizes);
    pub_bias_action_ = make("pub_bias_icon", "Publication Bias", &MainWindow::publication_bias_test);
    analysis_action_ = make("analysis_icon", "Analysis", &MainWindow::meta_analysis);
    calculator_action_ = make("calculator_icon", "Statistical Calculator", &MainWindow::show_calculator);

    scatter_action_ = make("scatter_icon", "Scatter Plot", &MainWindow::draw_scatter_plot);
    histogram_action_ = make("histogram_icon", "Weighted Histogram", &MainWindow::draw_histogram);
    forest_action_ = make("forest_plot_icon", "Forest Plot", &MainWindow::draw_forest_plot);
    normal_quantile_action_ =
        make("normal_quantile_icon", "Normal Quantile Plot", &MainWindow::draw_normal_quantile_plot);
    radial_action_ = make("radial_plot_icon", "Galbraith (Radial) Plot", &MainWindow::draw_radial_plot);

    data_decimal_action_ = make("decimal_icon", "Decimal Places", &MainWindow::set_data_decimal_places);
    row_color_action_ = make("row_filter_color_icon", "Filtered Row Color", &MainWindow::set_filter_row_color);
    col_color_action_ =
        make("col_filter_color_icon", "Filtered within Column Color", &MainWindow::set_filter_col_color);
    clear_filters_action_ = make("clear_filter_icon", "Clear Filters", &MainWindow::clear_filters);
    data_toolbar_action_ = make("hide_toolbar_icon", "Hide Data Toolbar", &MainWindow::show_data_toolbar_click);

    alpha_action_ = make("alpha_icon", "Significance Level", &MainWindow::set_alpha_significance);
    // Starts with neither text nor icon, unlike the actions from make. update_conf_int_action
    // works through the member, so it is called only after the pointer has been set.
    conf_int_action_ = new QAction(this);
    connect(conf_int_action_, &QAction::triggered, this, &MainWindow::change_conf_int_distribution);
    update_conf_int_action();

    output_decimal_action_ = make("decimal_icon", "Decimal Places", &MainWindow::set_output_decimal_places);
    font_action_ = make("font_icon", "Font", &MainWindow::set_output_font);
    output_toolbar_action_ = make("hide_toolbar_icon", "Hide Output Toolbar", &MainWindow::show_output_toolbar_click);

    tree_area_action_ = make("tree_icon", "Show Phylogeny Tab", &MainWindow::show_tree_area_action_clicked);
    auto_update_check_action_ = new QAction(ui_text("Automatically check for updates"), this);
    auto_update_check_action_->setCheckable(true);
    // The check mark starts from the stored setting. QAction emits triggered for a user's
    // activation and not for setChecked, so this start value does not run click_auto_update_check.
    auto_update_check_action_->setChecked(workspace_.settings.auto_update_check);
    connect(auto_update_check_action_, &QAction::triggered, this, &MainWindow::click_auto_update_check);
    localization_action_ = make("help_icon", "About Localization", &MainWindow::localization);

    // The exclusive group keeps at most one name space checked: choosing one unchecks the other.
    // create_menus takes its entries from this group, so a name space added to the loop below
    // reaches the menu without a change there.
    color_name_space_actions_ = new QActionGroup(this);
    color_name_space_actions_->setExclusive(true);
    for (const ColorNameSpace space : {ColorNameSpace::xkcd, ColorNameSpace::css4}) {
        const std::string_view name = color_name_space_text(space);
        // A string_view need not end in a null character, so its length is passed along. The name
        // is shown as it is, without going through ui_text.
        auto* action = new QAction(QString::fromUtf8(name.data(), qsizetype(name.size())), this);
        action->setCheckable(true);
        // Checks the entry that matches the stored setting. With css4 stored, the xkcd pass gives
        // false and the css4 pass gives true, so the group begins with one checked entry.
        action->setChecked(workspace_.settings.color_name_space == space);
        color_name_space_actions_->addAction(action);
        connect(action, &QAction::triggered, this, &MainWindow::color_name_space_clicked);
    }

    help_action_ = make("help_icon", "Help", &MainWindow::show_help);
    help_action_->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
    about_action_ = make("vantric_icon", "About Vantric", &MainWindow::show_about);
    check_update_action_ = make("update_icon", "Check for updates", &MainWindow::click_check_for_update);

    save_graph_action_ = make("save_graph_icon", "Save Figure", &MainWindow::save_graph);
    export_graph_action_ = make("export_graph_data_icon", "Export Figure Data", &MainWindow::export_graph_data);
    edit_graph_action_ = make("edit_graph_icon", "Edit Figure", &MainWindow::edit_graph);
    load_phylogeny_action_ = make("open_icon", "Load Phylogeny", &MainWindow::load_phylogeny);

    // Every entry is named as its field, so that a test can find it as the user sees it.
    const std::pair<QObject*, const char*> named[] = {
        {load_data_action_, "load_data_action"},
        {save_data_action_, "save_data_action"},
        {clear_data_action_, "clear_data_action"},
        {save_output_action_, "save_output_action"},
        {exit_action_, "exit_action"},
        {effect_sizes_action_, "effect_sizes_action"},
        {pub_bias_action_, "pub_bias_action"},
        {analysis_action_, "analysis_action"},
        {calculator_action_, "calculator_action"},
        {scatter_action_, "scatter_action"},
        {histogram_action_, "histogram_action"},
        {forest_action_, "forest_action"},
        {normal_quantile_action_, "normal_quantile_action"},
        {radial_action_, "radial_action"},
        {data_decimal_action_, "data_decimal_action"},
        {row_color_action_, "row_color_action"},
        {col_color_action_, "col_color_action"},
        {clear_filters_action_, "clear_filters_action"},
        {data_toolbar_action_, "data_toolbar_action"},
        {alpha_action_, "alpha_action"},
        {conf_int_action_, "conf_int_action"},
        {output_decimal_action_, "output_decimal_action"},
        {font_action_, "font_action"},
        {output_toolbar_action_, "output_toolbar_action"},
        {tree_area_action_, "tree_area_action"},
        {auto_update_check_action_, "auto_update_check_action"},
        {localization_action_, "localization_action"},
        {color_name_space_actions_, "color_name_space_actions"},
        {help_action_, "help_action"},
        {about_action_, "about_action"},
        {check_update_action_, "check_update_action"},
        {save_graph_action_, "save_graph_action"},
        {export_graph_action_, "export_graph_action"},
        {edit_graph_action_, "edit_graph_action"},
        {load_phylogeny_action_, "load_phylogeny_action"},
    };
    // The table holds QObject pointers because the color name space entry is an action group, not
    // an action. Each pointer is dereferenced here, so a new row must come after its object has
    // been created. The Copy action is named in create_data_tab, where it is made.
    for (const auto& [object, name] : named) object->setObjectName(QString::fromLatin1(name));
}

// Needs the actions from create_actions. Being in a menu of the menu bar is also what lets
// shortcuts such as Ctrl+L and Ctrl+S work from whichever tab is open, since a QAction's shortcut
// is active only through a widget that holds the action.
void MainWindow::create_menus() {
    QMenuBar* bar = menuBar();

    QMenu* file_menu = bar->addMenu(ui_text("File"));
    file_menu->addAction(load_data_action_);
    // The member has to be set before rebuild_recent_menu is called, because that method returns
    // at once while it is null. The call then fills the submenu from recent_files_, or greys it
    // out when the list is empty.
    recent_menu_ = file_menu->addMenu(ui_text("Recent Files"));
    recent_menu_->setObjectName(QStringLiteral("recent_menu"));
    rebuild_recent_menu();
    file_menu->addAction(save_data_action_);
    file_menu->addAction(clear_data_action_);
    file_menu->addSeparator();
    file_menu->addAction(save_output_action_);
    file_menu->addSeparator();
    file_menu->addAction(exit_action_);

    QMenu* compute_menu = bar->addMenu(ui_text("Compute"));
    compute_menu->addAction(effect_sizes_action_);
    compute_menu->addAction(pub_bias_action_);
    compute_menu->addAction(analysis_action_);
    compute_menu->addSeparator();
    compute_menu->addAction(calculator_action_);

    QMenu* draw_menu = bar->addMenu(ui_text("Draw"));
    draw_menu->addAction(scatter_action_);
    draw_menu->addAction(histogram_action_);
    draw_menu->addAction(forest_action_);
    draw_menu->addAction(normal_quantile_action_);
    draw_menu->addAction(radial_action_);

    QMenu* options_menu = bar->addMenu(ui_text("Options"));
    QMenu* data_options = options_menu->addMenu(get_icon("data_icon"), ui_text("Data Options"));
    data_options->addAction(data_decimal_action_);
    data_options->addAction(row_color_action_);
    data_options->addAction(col_color_action_);
    data_options->addAction(data_toolbar_action_);
    QMenu* analysis_options = options_menu->addMenu(get_icon("analysis_options_icon"), ui_text("Analysis Options"));
    analysis_options->addAction(alpha_action_);
    analysis_options->addAction(conf_int_action_);
    QMenu* output_options = options_menu->addMenu(get_icon("output_icon"), ui_text("Output Options"));
    output_options->addAction(output_decimal_action_);
    output_options->addAction(font_action_);
    output_options->addAction(output_toolbar_action_);
    options_menu->addAction(tree_area_action_);
    options_menu->addAction(auto_update_check_action_);

    QMenu* language_menu = options_menu->addMenu(get_icon("language_icon"), ui_text("Language"));
    language_box_ = new QComboBox(language_menu);
    language_box_->setObjectName(QStringLiteral("language_box"));
    // The box is filled and set to the current language before its signal is connected. Adding the
    // first item to an empty combo box already changes the current text, so an earlier connection
    // would call language_clicked while the menu is still being built.
    const QString current = QString::fromStdString(current_language());
    for (const std::string& name : language_list()) {
        const QString qname = QString::fromStdString(name);
        language_box_->addItem(get_icon(qname == "English" ? "english_icon" : QString()), qname);
    }
    // findText gives -1 for a language that is not in the list, and max turns that into 0, so the
    // box shows the first language instead of a blank. An index of 2, say, passes through
    // unchanged.
    language_box_->setCurrentIndex(std::max(0, language_box_->findText(current)));
    connect(language_box_, &QComboBox::currentTextChanged, this, &MainWindow::language_clicked);
    // A menu holds actions, not widgets, so the combo box is wrapped in one. The widget action
    // takes ownership of the box, and the menu owns the action, so language_box_ is valid only as
    // long as this menu lives.
    auto* language_widget = new QWidgetAction(language_menu);
    language_widget->setDefaultWidget(language_box_);
    language_menu->addAction(language_widget);
    language_menu->addSeparator();
    language_menu->addAction(localization_action_);

    QMenu* color_menu = options_menu->addMenu(get_icon("color_swatch_icon"), ui_text("Color Name Space"));
    color_menu->addActions(color_name_space_actions_->actions());

    QMenu* help_menu = bar->addMenu(ui_text("Help"));
    help_menu->addAction(help_action_);
    help_menu->addSeparator();
    help_menu->addAction(about_action_);
    help_menu->addAction(check_update_action_);

    // Comes last because the call is given only the bar: a menu added after it would not be there
    // to receive a mnemonic.
    set_menu_bar_mnemonics(bar);
}

void MainWindow::create_main_toolbar() {
    // The title is a fixed text: it names the bar in Qt's own context menu only.
    QToolBar* main_toolbar = addToolBar(QStringLiteral("Toolbar"));
    main_toolbar->setObjectName(QStringLiteral("main_toolbar"));
    // With floating and moving both off, the bar stays where addToolBar put it, at the top of the
    // window.
    main_toolbar->setFloatable(false);
    main_toolbar->setMovable(false);
    main_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    main_toolbar->addAction(effect_sizes_action_);
    main_toolbar->addAction(pub_bias_action_);
    main_toolbar->addAction(analysis_action_);
    main_toolbar->addSeparator();
    main_toolbar->addAction(help_action_);
}

namespace {

// A tab page: a vertical toolbar on the left of the content.
QFrame* tab_frame(QToolBar*& toolbar, QWidget* parent) {
    // The layout is installed on the frame, so callers reach it through frame->layout(). The
    // toolbar goes in first, and whatever a caller adds later lands to its right. The toolbar
    // parameter is overwritten with a new bar that the frame owns; a caller passes a member to
    // keep it or a local to use it only during building.
    auto* frame = new QFrame(parent);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    toolbar = new QToolBar(frame);
    toolbar->setOrientation(Qt::Vertical);
    layout->addWidget(toolbar);
    return frame;
}

}  // namespace

// main_area_ must already exist, as it is the frame's parent. The method also sets data_model_ and
// data_area_, which copy_selection dereferences without a check.
QWidget* MainWindow::create_data_tab() {
    QFrame* frame = tab_frame(data_toolbar_, main_area_);
    data_toolbar_->setObjectName(QStringLiteral("data_toolbar"));
    data_toolbar_->addAction(load_data_action_);
    data_toolbar_->addAction(save_data_action_);
    data_toolbar_->addAction(clear_data_action_);
    data_toolbar_->addSeparator();
    data_toolbar_->addAction(row_color_action_);
    data_toolbar_->addAction(col_color_action_);
    data_toolbar_->addAction(clear_filters_action_);
    data_toolbar_->addSeparator();
    data_toolbar_->addAction(data_decimal_action_);

    // The window owns the model, because setModel does not take ownership. Setting the model also
    // gives the view the selection model that copy_selection reads.
    data_model_ = new DataGridModel(this);
    data_model_->setObjectName(QStringLiteral("data_model"));
    data_area_ = new QTableView(frame);
    data_area_->setObjectName(QStringLiteral("data_area"));
    data_area_->setModel(data_model_);
    // No click or key opens an editor in a cell, so the grid itself is only for viewing and
    // selecting.
    data_area_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    data_area_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    data_area_->setStyleSheet(
        QStringLiteral("QHeaderView::section {background-color: Gainsboro}"
                       "QTableCornerButton::section {background: Gainsboro}"));
    // Column widths follow the first rows only, so a huge table opens without measuring every
    // cell.
    data_area_->horizontalHeader()->setResizeContentsPrecision(200);
    // For the row header the limit counts columns: a row's height is measured from at most 200 of
    // them.
    data_area_->verticalHeader()->setResizeContentsPrecision(200);
    // A header emits customContextMenuRequested only under this policy; without it the two popup
    // slots connected below would never be called.
    data_area_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    data_area_->verticalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(data_area_->verticalHeader(), &QHeaderView::customContextMenuRequested, this,
            &MainWindow::row_header_popup);
    connect(data_area_->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            &MainWindow::column_header_popup);
    // Copy belongs to the grid alone: the Output pane copies its own text with the same keys.
    copy_action_ = new QAction(ui_text("Copy"), data_area_);
    copy_action_->setObjectName(QStringLiteral("copy_action"));
    copy_action_->setShortcut(QKeySequence::Copy);
    copy_action_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy_action_, &QAction::triggered, this, &MainWindow::copy_selection);
    // The shortcut context looks at the widgets an action has been added to, and being the
    // action's parent is not enough. Without this line the copy keys would do nothing in the grid.
    data_area_->addAction(copy_action_);
    frame->layout()->addWidget(data_area_);
    return frame;
}

// Creates output_area_, which the write methods use without a null check, so nothing can be
// written to the report before this has run.
QWidget* MainWindow::create_output_tab() {
    QFrame* frame = tab_frame(output_toolbar_, main_area_);
    output_toolbar_->setObjectName(QStringLiteral("output_toolbar"));
    output_toolbar_->addAction(save_output_action_);
    output_toolbar_->addSeparator();
    output_toolbar_->addAction(output_decimal_action_);
    output_toolbar_->addAction(alpha_action_);
    output_toolbar_->addAction(font_action_);
    output_area_ = new QTextEdit(frame);
    output_area_->setObjectName(QStringLiteral("output_area"));
    // Concerns what the user pastes or drops, which keeps its formatting. The report's own HTML
    // goes in through the document and does not depend on it.
    output_area_->setAcceptRichText(true);
    // Drag events reach a text edit at its viewport, where a dropped file would be inserted as
    // text. The filter sends a single local file to dropEvent, which loads it as data, and leaves
    // other drops to the editor.
    output_area_->viewport()->installEventFilter(this);
    frame->layout()->addWidget(output_area_);
    return frame;
}

QWidget* MainWindow::create_graph_tab() {
    QToolBar* graph_toolbar = nullptr;
    QFrame* graph_area = tab_frame(graph_toolbar, main_area_);
    graph_toolbar->addAction(save_graph_action_);
    graph_toolbar->addAction(export_graph_action_);
    graph_toolbar->addAction(edit_graph_action_);
    auto* column = new QVBoxLayout;
    auto* figure_canvas = new QWidget(graph_area);
    auto* canvas_layout = new QVBoxLayout(figure_canvas);
    canvas_layout->setContentsMargins(0, 0, 0, 0);
    auto* figure_scroll = new FigureView(figure_canvas);
    // Keeps the canvas inside the scrolling view, not the view itself, so code using figure_view_
    // works on the drawing surface.
    figure_view_ = figure_scroll->canvas();
    figure_view_->setObjectName(QStringLiteral("figure_view"));
    canvas_layout->addWidget(figure_scroll);
    caption_box_ = new QTextEdit(graph_area);
    caption_box_->setObjectName(QStringLiteral("caption_box"));
    caption_box_->viewport()->installEventFilter(this);
    // The stretch factors share the height 8 to 1: of 900 pixels the figure gets about 800 and the
    // caption about 100, before spacing and minimum sizes.
    column->addWidget(figure_canvas, 8);
    column->addWidget(caption_box_, 1);
    // layout() returns a plain QLayout, which has no addLayout. The cast holds because tab_frame
    // builds a QHBoxLayout, and it must change if that does. The column takes all the width the
    // toolbar leaves, and the frame's layout becomes its owner.
    static_cast<QHBoxLayout*>(graph_area->layout())->addLayout(column, 1);
    return graph_area;
}

QWidget* MainWindow::create_tree_tab() {
    QToolBar* tree_toolbar = nullptr;
    QFrame* frame = tab_frame(tree_toolbar, main_area_);
    tree_toolbar->addAction(load_phylogeny_action_);
    tree_panel_ = new TreePanel(frame);
    tree_panel_->setObjectName(QStringLiteral("tree_panel"));
    frame->layout()->addWidget(tree_panel_);
    return frame;
}

void MainWindow::create_tabs() {
    // Set before the create calls below, each of which uses it as the parent of its frame.
    main_area_ = new QTabWidget(this);
    main_area_->setObjectName(QStringLiteral("main_area"));
    // Tabs are numbered in the order they are added: Data 0, Output 1, Graph 2, Phylogeny 3.
    // graph_tab and tree_tab are used as such positions, so moving or inserting a tab means
    // changing them too.
    main_area_->addTab(create_data_tab(), get_icon("data_icon"), ui_text("Data"));
    main_area_->addTab(create_output_tab(), get_icon("output_icon"), ui_text("Output"));
    main_area_->addTab(create_graph_tab(), get_icon("graph_icon"), ui_text("Graph"));
    main_area_->addTab(create_tree_tab(), get_icon("tree_icon"), ui_text("Phylogeny"));
    // A hidden tab keeps its position and its widgets, so the numbers of the others do not shift,
    // and figure_view_, caption_box_ and tree_panel_ can be used before their tabs are shown.
    main_area_->setTabVisible(graph_tab, false);
    main_area_->setTabVisible(tree_tab, false);
    setCentralWidget(main_area_);
}

}  // namespace vantric
