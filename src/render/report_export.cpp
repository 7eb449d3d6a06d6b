#include "render/report_export.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <QStringList>
#include <QTextDocument>

namespace vantric::render {

ReportFormat report_format_for(const std::string& file_name) {
    std::string ext = std::filesystem::path(file_name).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".html" || ext == ".htm") return ReportFormat::html;
    if (ext == ".md") return ReportFormat::markdown;
    return ReportFormat::plain_text;
}

QString block_html(const OutputBlock& block) {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(block.size()));
    for (const std::string& line : block) lines.append(QString::fromStdString(line));
    return QStringLiteral("<p>") + lines.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
}

std::string document_text(const QTextDocument& document, ReportFormat format) {
    switch (format) {
    case ReportFormat::html:
        return document.toHtml().toStdString();
    case ReportFormat::markdown:
        return document.toMarkdown().toStdString();
    case ReportFormat::plain_text:
        break;
    }
    return document.toPlainText().toStdString();
}

std::string export_report(const std::vector<OutputBlock>& blocks, ReportFormat format) {
    QString html;
    for (const OutputBlock& block : blocks) html += block_html(block);
    QTextDocument document;
    document.setHtml(html);
    return document_text(document, format);
}

}  // namespace vantric::render
