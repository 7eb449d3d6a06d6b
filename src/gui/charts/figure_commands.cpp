/*
 * Takes a chart from a typed file name to a written figure file, and gives callers the name
 * written or an empty string. The name and the chosen filter text are first settled into one final
 * name and format, and that format decides whether the size dialog asks for a resolution. Size and
 * resolution travel to the renderer as save options, so the chart itself is not changed.
 * Cancelling at any step ends the run before anything is written.
 */
#include "gui/charts/figure_commands.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include "core/text/format.h"
#include "core/text/text.h"
#include "gui/charts/figure_size_box.h"
#include "gui/data/save_files.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/text_lookup.h"

namespace vantric {
namespace {

// A format missing from the table falls back to the first entry, so the table must not be empty.
const render::FigureFormatInfo& info_of(render::FigureFormat format) {
    for (const render::FigureFormatInfo& f : render::figure_formats())
        if (f.format == format) return f;
    return render::figure_formats().front();
}

}  // namespace

// figure_file_choice recognises the chosen type by comparing with this exact text, so the dialog's
// filters must be built here too.
QString figure_filter_of(render::FigureFormat format) {
    const render::FigureFormatInfo& f = info_of(format);
    return QStringLiteral("%1 (*.%2)").arg(QString::fromLatin1(f.description), QString::fromLatin1(f.extension));
}

QString figure_file_filter() {
    QStringList filters;
    for (const render::FigureFormatInfo& f : render::figure_formats()) filters << figure_filter_of(f.format);
    return filters.join(QStringLiteral(";;"));
}

FigureFileChoice figure_file_choice(const QString& typed, const QString& selected_filter) {
    if (const auto typed_format = render::figure_format_for(typed.toStdString())) return {typed, *typed_format};
    render::FigureFormat format = render::FigureFormat::png;
    for (const render::FigureFormatInfo& f : render::figure_formats())
        if (selected_filter == figure_filter_of(f.format)) format = f.format;
    // With the PNG filter, "plot" and "plot." both become "plot.png": a dot already typed at the
    // end is not doubled.
    QString name = typed;
    if (!name.endsWith(QLatin1Char('.'))) name += QLatin1Char('.');
    return {name + QString::fromLatin1(info_of(format).extension), format};
}

SaveFigureDialog::SaveFigureDialog(const QString& file_name, const FigureSize& size, bool png, QWidget* parent)
    : HelpDialog(parent, QStringLiteral("graph_edit")) {
    auto* layout = new QVBoxLayout(this);
    // The name as it will be written, with the extension the file type added.
    auto* name = new QLabel(QFileInfo(file_name).fileName(), this);
    name->setObjectName(QStringLiteral("figure_file_name"));
    // As plain text, a file name that contains markup characters is shown literally.
    name->setTextFormat(Qt::PlainText);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    layout->addWidget(name);
    // Without a resolution the size box leaves out its dpi and pixel rows.
    size_box = new FigureSizeBox(size, png ? std::optional<double>(render::PNG_DPI) : std::nullopt, this);
    layout->addWidget(size_box);
    layout->addLayout(add_ok_cancel_help_button_layout(this).layout);
    setWindowTitle(ui_text("Save Figure"));
}

render::FigureSaveOptions SaveFigureDialog::options() const {
    render::FigureSaveOptions options;
    options.size = size_box->size();
    // For formats without a resolution, png_dpi keeps the default of the options.
    if (const std::optional<double> dpi = size_box->dpi()) options.png_dpi = *dpi;
    return options;
}

// A refused entry leaves the dialog open, so options() is read after OK with entries that passed
// validation.
void SaveFigureDialog::accept() {
    if (!size_box->validate()) return;
    HelpDialog::accept();
}

QString save_figure_dialog(QWidget* sender, const ChartData& chart) {
    // Preselects PNG; the same variable is read again below as the filter chosen.
    QString selected = figure_filter_of(render::FigureFormat::png);
    const QString typed = get_save_file_name(sender, ui_text("Save Figure"), figure_file_filter(), selected);
    if (typed.isEmpty()) return {};
    const FigureFileChoice choice = figure_file_choice(typed, selected);
    // The file dialog asked about replacing the name as typed, not the one with its extension.
    if (choice.name != typed && QFileInfo::exists(choice.name) &&
        query_yes_no(sender, ui_text("Save Figure"),
                     QString::fromStdString(
                         format_text(get_text("figure_replace_file"), {choice.name.toStdString()}))) != VANTRIC_YES)
        return {};
    SaveFigureDialog size_dialog(choice.name, chart.figure_size, choice.format == render::FigureFormat::png, sender);
    if (exec_dialog(size_dialog) != QDialog::Accepted) return {};
    // The path goes to the renderer as bytes in the file system's encoding, as Qt itself would
    // name the file.
    const Expected<void> saved =
        render::save_figure(chart, QFile::encodeName(choice.name).toStdString(), choice.format, size_dialog.options());
    if (!saved) {
        report_critical(sender, ui_text("Error writing to file"), write_failure_text(choice.name, saved.error()));
        return {};
    }
    return choice.name;
}

}  // namespace vantric
