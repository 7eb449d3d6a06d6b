#include "gui/data/save_files.h"

#include "core/settings/constants.h"
#include "render/file_output.h"
#include "render/report_export.h"


namespace vantric {

bool write_text_file(const QString& path, const QByteArray& bytes) { return render::write_file_bytes(path, bytes).ok; }

bool write_lines_to_file(const QString& path, const std::vector<std::string>& lines) {
    QByteArray bytes;
    qsizetype total = 0;
    for (const std::string& line : lines) total += static_cast<qsizetype>(line.size());
    bytes.reserve(total);
    for (const std::string& line : lines)
        bytes.append(line.data(), static_cast<qsizetype>(line.size()));
    return write_text_file(path, bytes);
}

QByteArray output_document_text(const QTextDocument& document, int format) {
    render::ReportFormat as = render::ReportFormat::plain_text;
    if (format == SAVE_HTML) as = render::ReportFormat::html;
    else if (format == SAVE_MD) as = render::ReportFormat::markdown;
    return QByteArray::fromStdString(render::document_text(document, as));
}

}  // namespace vantric
