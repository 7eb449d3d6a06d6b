#include "gui/data/save_files.h"

#include "core/data/table.h"
#include "core/settings/constants.h"

#include <QSaveFile>
#include <QTextDocument>

namespace vantric {

bool write_text_file(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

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
    switch (format) {
    case SAVE_HTML:
        return document.toHtml().toUtf8();
    case SAVE_MD:
        return document.toMarkdown().toUtf8();
    default:
        return document.toPlainText().toUtf8();
    }
}

bool separator_in_table(const VantricData& table, const std::string& separator) {
    const auto holds = [&separator](const std::string& text) {
        return text.find(separator) != std::string::npos;
    };
    for (const VantricCol* col : table.cols())
        if (holds(col->label())) return true;
    for (const VantricRow* row : table.rows()) {
        if (holds(row->label())) return true;
        for (const VantricValue* cell : row->values()) {
            if (const auto* text = std::get_if<std::string>(&cell->value); text && holds(*text))
                return true;
        }
    }
    return false;
}

}  // namespace vantric
