#include "gui/charts/figure_commands.h"

#include <QFileInfo>
#include <QStringList>

#include "core/charts/chart_data.h"
#include "core/text/text.h"
#include "gui/data/save_files.h"
#include "gui/shell/message_boxes.h"
#include "render/figure_file.h"

namespace vantric {

QString figure_file_filter() {
    QStringList filters;
    for (const render::FigureFormatInfo& f : render::figure_formats())
        filters
            << QStringLiteral("%1 (*.%2)").arg(QString::fromLatin1(f.description), QString::fromLatin1(f.extension));
    return filters.join(QStringLiteral(";;"));
}

QString save_figure_dialog(QWidget* sender, const ChartData& chart) {
    QString name = get_save_file_name(sender, QString::fromStdString(get_text("Save Figure")), figure_file_filter());
    if (name.isEmpty()) return {};
    if (!render::figure_format_for(name.toStdString())) name += QStringLiteral(".png");
    if (const Expected<void> saved = render::save_figure(chart, name.toStdString()); !saved) {
        report_critical(sender, QString::fromStdString(get_text("Error writing to file")),
                        write_failure_text(name, saved.error()));
        return {};
    }
    return name;
}

}  // namespace vantric
