#pragma once
// Writing the files the desktop program saves. Each file is replaced atomically: a failed write
// leaves the previous file as it was.

#include <QByteArray>
#include <QString>
#include "render/report_export.h"

#include <string>
#include <vector>

#include "core/data/expected.h"

class QTextDocument;

namespace vantric {

// Both write through the one atomic writer; a failure carries the system's reason.
[[nodiscard]] Expected<void> write_text_file(const QString& path, const QByteArray& bytes);
// Lines that already carry their line ends, written one after another.
[[nodiscard]] Expected<void> write_lines_to_file(const QString& path, const std::vector<std::string>& lines);

// The text of the "Error writing to file" box: "Unable to write to " and the file name, then the
// reason the write failed as a paragraph of its own.
QString write_failure_text(const QString& path, const Failure& failure);

// The report in one of the save formats, as UTF-8: the same
// conversion the command line's --report uses.
QByteArray output_document_text(const QTextDocument& document, render::ReportFormat format);

}  // namespace vantric
