/*
 * Turns report blocks, or a QTextDocument that already holds a report, into the text of a saved
 * file. Blocks become HTML paragraphs and are parsed into a QTextDocument, from which every format
 * is produced. HTML comes from Qt's own serialiser, plain text from a walk over the text blocks,
 * and Markdown from a walk over blocks and fragments that keeps their formatting for the Markdown
 * writer. No state is kept between calls.
 */
#include "render/report_export.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

#include "core/report/markdown.h"

namespace vantric::render {

ReportFormat report_format_for(const std::string& file_name) {
    std::string ext = std::filesystem::path(file_name).extension().string();
    // The unsigned char parameter matters: tolower is undefined for a negative char, which a
    // non-ASCII byte can be.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".html" || ext == ".htm") return ReportFormat::html;
    if (ext == ".md") return ReportFormat::markdown;
    return ReportFormat::plain_text;
}

std::string report_file_name(const std::string& file_name, ReportFormat format) {
    // Whatever follows the last dot counts as an extension, known or not: "report.v2" stays as
    // typed even when the format is HTML.
    if (!std::filesystem::path(file_name).extension().empty()) return file_name;
    switch (format) {
        case ReportFormat::html: return file_name + ".html";
        case ReportFormat::markdown: return file_name + ".md";
        case ReportFormat::plain_text: break;
    }
    return file_name + ".txt";
}

QString block_html(const OutputBlock& block) {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(block.size()));
    for (const std::string& line : block) lines.append(QString::fromStdString(line));
    // Lines go in as HTML, so tags in them take effect; a literal "<" or "&" must already be
    // escaped by the caller.
    return QStringLiteral("<p>") + lines.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
}

namespace {

// The pitch flag alone is not enough, since text may be marked only by its font family; "Courier
// New" and "DejaVu Sans Mono" both match by name.
bool is_fixed_width(const QTextCharFormat& format) {
    if (format.fontFixedPitch()) return true;
    for (const QString& family : format.fontFamilies().toStringList()) {
        const QString name = family.toLower();
        if (name.contains(QStringLiteral("courier")) || name.contains(QStringLiteral("mono"))) return true;
    }
    return false;
}

// Qt's plain text with the paragraphs apart: line breaks and non-breaking spaces become line
// feeds and blanks as there, and a paragraph holding nothing adds no empty lines of its own.
std::string plain_text(const QTextDocument& document) {
    QString out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString text = block.text();
        if (text.isEmpty()) continue;
        text.replace(QChar::LineSeparator, QLatin1Char('\n')).replace(QChar::Nbsp, QLatin1Char(' '));
        // Added before a paragraph and only after earlier text, so the result neither starts nor
        // ends with a separator.
        if (!out.isEmpty()) out += QStringLiteral("\n\n");
        out += text;
    }
    return out.toStdString();
}

}  // namespace

std::vector<MarkdownParagraph> markdown_paragraphs(const QTextDocument& document) {
    std::vector<MarkdownParagraph> paragraphs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        MarkdownParagraph paragraph;
        paragraph.heading_level = block.blockFormat().headingLevel();
        // One line exists from the start, so lines.back() below is valid.
        paragraph.lines.emplace_back();
        bool all_fixed = true;
        bool any_text = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat format = fragment.charFormat();
            MarkdownSpan span;
            span.italic = format.fontItalic();
            // Bold is dropped in headings, where the level already carries the emphasis.
            span.bold = format.fontWeight() >= QFont::DemiBold && paragraph.heading_level == 0;
            if (format.isAnchor()) span.href = format.anchorHref().toStdString();
            const QString text = fragment.text();
            // Blank fragments don't vote: a proportional space between two fixed-width pieces
            // leaves the paragraph fixed-width.
            if (!text.trimmed().isEmpty()) {
                any_text = true;
                all_fixed = all_fixed && is_fixed_width(format);
            }
            // A line break inside a paragraph is a line separator in the document.
            const QStringList pieces = text.split(QChar::LineSeparator);
            // The first piece continues the current line and each later one opens a new line. "a",
            // separator, separator, "b" gives three lines, the middle one without spans.
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                if (i > 0) paragraph.lines.emplace_back();
                if (pieces[i].isEmpty()) continue;
                span.text = QString(pieces[i]).replace(QChar::Nbsp, QLatin1Char(' ')).toStdString();
                paragraph.lines.back().push_back(span);
            }
        }
        if (!any_text) continue;
        paragraph.fixed_width = block.blockFormat().nonBreakableLines() || all_fixed;
        paragraphs.push_back(std::move(paragraph));
    }
    return paragraphs;
}

std::string document_text(const QTextDocument& document, ReportFormat format) {
    switch (format) {
        case ReportFormat::html: return document.toHtml().toStdString();
        case ReportFormat::markdown: return markdown_text(markdown_paragraphs(document));
        case ReportFormat::plain_text: break;
    }
    return plain_text(document);
}

std::string export_report(const std::vector<OutputBlock>& blocks, ReportFormat format) {
    QString html;
    for (const OutputBlock& block : blocks) html += block_html(block);
    QTextDocument document;
    document.setHtml(html);
    return document_text(document, format);
}

}  // namespace vantric::render
