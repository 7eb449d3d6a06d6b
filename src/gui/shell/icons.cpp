/*
 * Turns short icon names into QIcon objects and help topics into pages of the help window. An icon
 * name is looked up in a fixed table, the file name found there is made into a path by
 * resource_path, and only a file that exists becomes an icon. A help topic goes through
 * help_location and resource_path to an address, which open_help hands to the help window. The
 * table is the only state shared here and does not change once built, so the functions can be
 * called in any order.
 */
#include "gui/shell/icons.h"

#include "core/settings/constants.h"
#include "gui/shell/help_window.h"
#include "gui/shell/resources.h"

#include <QFileInfo>
#include <QHash>
#include <QUrl>

namespace vantric {

namespace {

const QHash<QString, QString>& icon_table() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Several names may share a file, as normal_quantile_icon and norm_dist_icon do, but a
    // name must appear once: a repeated key would keep only its last file.
    static const QHash<QString, QString> table = {
        {"exit_icon", "exit@256px.png"},
        {"help_icon", "button-help-3@256px.png"},
        {"ok_icon", "button-ok-3@256px.png"},
        {"cancel_icon", "button-cancel-3@256px.png"},
        {"save_data_icon", "save-filled-table@256px.png"},
        {"save_output_icon", "save-filled-text-box@256px.png"},
        {"decimal_icon", "format-decimal@256px.png"},
        {"calculator_icon", "tool-calculator-filled@256px.png"},
        {"open_icon", "folder-action-open-filled@256px.png"},
        {"clear_icon", "table-eraser@256px.png"},
        {"measure_icon", "tool-ruler-filled@256px.png"},
        {"analysis_icon", "sum-work-filled@256px.png"},
        {"output_icon", "document-text@256px.png"},
        {"data_icon", "table@256px.png"},
        {"graph_icon", "charts-line-color@256px.png"},
        {"tree_icon", "phylogeny@256px.png"},
        {"scatter_icon", "draw-points@256px.png"},
        {"histogram_icon", "charts-filled@256px.png"},
        {"radial_plot_icon", "draw-radial-plot@256px.png"},
        {"forest_plot_icon", "chart-forest-plot@256px.png"},
        {"normal_quantile_icon", "letter-z-2@256px.png"},
        {"norm_dist_icon", "letter-z-2@256px.png"},
        {"t_dist_icon", "letter-t@256px.png"},
        {"gear_icon", "gear-filled@256px.png"},
        {"clear_filter_icon", "filter-filled-eraser@256px.png"},
        {"font_icon", "text-fonts@256px.png"},
        {"row_filter_color_icon", "table-row-color-wheel@256px.png"},
        {"col_filter_color_icon", "table-column-color-wheel@256px.png"},
        {"update_icon", "cloud-filled-download-filled@256px.png"},
        {"save_graph_icon", "save-filled-picture-filled@256px.png"},
        {"edit_graph_icon", "picture-edit-filled@256px.png"},
        {"export_graph_data_icon", "data-export@256px.png"},
        {"analysis_options_icon", "sum-gear-filled@256px.png"},
        {"language_icon", "translation@256px.png"},
        {"alpha_icon", "letter-alpha@256px.png"},
        {"show_toolbar_icon", "toolbar-position-left-add-filled@256px.png"},
        {"hide_toolbar_icon", "toolbar-position-left-cancel-filled@256px.png"},
        {"english_icon", "flag-united-states@256px.png"},
        {"spanish_icon", "flag-spain@256px.png"},
        {"color_swatch_icon", "color-swatches@256px.png"},
        {"pub_bias_icon", "waste-bin-full-filled-browse@256px.png"},
        {"vantric_icon", "vantric3toolbar_icon.png"},
        {"vantric_splash", "vantric3splash_square.png"},
    };
    return table;
}

}  // namespace

QString icon_file(const QString& name) {
    // value() gives an empty QString for an unknown name and adds nothing to the table; get_icon
    // relies on that empty text.
    return icon_table().value(name);
}

QIcon get_icon(const QString& name) {
    const QString file = icon_file(name);
    // Without this test an unknown name would lead to the path of the images folder itself, and
    // QFileInfo::exists accepts folders too.
    if (file.isEmpty()) return QIcon();
    const QString path = resource_path("resources/images/" + file);
    // QIcon reads the file lazily; checking first keeps a missing file an empty icon.
    return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

QString help_url(const QString& topic) {
    return resource_path(QString::fromStdString(help_location(topic.toStdString())), true);
}

void open_help(const QString& topic) {
    show_help_page(QUrl(help_url(topic)));
}

}  // namespace vantric
