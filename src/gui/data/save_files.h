#pragma once
// Writing the files the desktop program saves. Each file is replaced atomically: a failed write
// leaves the previous file as it was.

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

class QTextDocument;

namespace vantric {

bool write_text_file(const QString& path, const QByteArray& bytes);
// Lines that already carry their line ends, written one after another.
bool write_lines_to_file(const QString& path, const std::vector<std::string>& lines);

// The report in one of the save formats (SAVE_TEXT, SAVE_HTML, SAVE_MD), as UTF-8: the same
// conversion the command line's --report uses.
QByteArray output_document_text(const QTextDocument& document, int format);

}  // namespace vantric
