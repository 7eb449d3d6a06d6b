#include "render/report_export.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <QStringList>
#include <QTextDocument>

namespace vantric::render {

ReportFormat report_format_for(const std::string& file_name) {
    std::string ext = std::filesystem::path(file_name).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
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

QString appended_html(const QTextDocument& document, const QString& html) {
    QString report = document.toHtml();
    // Qt marks its own HTML as "qrichtext", and in that mode its reader drops the no-wrap property
    // of <pre> blocks: every fixed-width table would turn into a wrapping paragraph as soon as the
    // next block arrived. Without the mark the report reads back exactly as it was written.
    report.remove(QStringLiteral("<meta name=\"qrichtext\" content=\"1\" />"));
    const qsizetype body_end = report.lastIndexOf(QStringLiteral("</body>"));
    if (body_end < 0) return report + html;
    return report.insert(body_end, html);
}

std::string document_text(const QTextDocument& document, ReportFormat format) {
    switch (format) {
        case ReportFormat::html: return document.toHtml().toStdString();
        case ReportFormat::markdown: return document.toMarkdown().toStdString();
        case ReportFormat::plain_text: break;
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
