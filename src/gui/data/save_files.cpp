/*
 * Adapts Qt paths, byte arrays and documents to the core writers and the report converter, which
 * work with standard library types. Write failures are passed back to the caller, who can word
 * them with write_failure_text().
 */
#include "gui/data/save_files.h"

#include <QFile>

#include <string_view>

#include "core/data/file_write.h"
#include "core/settings/constants.h"
#include "gui/shell/text_lookup.h"
#include "render/report_export.h"

namespace vantric {

namespace {

std::filesystem::path file_path(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

Expected<void> write_text_file(const QString& path, const QByteArray& bytes) {
    // The view borrows the array's memory for the call and carries its size, so null bytes inside
    // the data do not cut the file short.
    return write_file_atomically(file_path(path),
                                 std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

Expected<void> write_lines_to_file(const QString& path, const std::vector<std::string>& lines) {
    return write_lines_atomically(file_path(path), lines);
}

QString write_failure_text(const QString& path, const Failure& failure) {
    return ui_text("Unable to write to ") + path + QStringLiteral("\n\n") + QString::fromStdString(failure.message);
}

QByteArray output_document_text(const QTextDocument& document, render::ReportFormat format) {
    return QByteArray::fromStdString(render::document_text(document, format));
}

}  // namespace vantric
