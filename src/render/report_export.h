#pragma once
// The report as the Output pane holds it, and its conversion to the three "Save Output" formats.
// The desktop program and the command line both convert through QTextDocument here, so a saved
// report reads the same whichever front end wrote it; Markdown goes through our own writer.

#include <string>
#include <vector>

#include <QString>

#include "core/report/markdown.h"
#include "core/report/output_block.h"

class QTextDocument;

namespace vantric::render {

enum class ReportFormat { plain_text, html, markdown };

// The format "Save Output" uses for a file name: ".html"/".htm" -> HTML, ".md" -> Markdown,
// anything else plain text (extension in any case).
ReportFormat report_format_for(const std::string& file_name);

// The name "Save Output" writes to: as typed when it has an extension, else with the format's
// own (".txt", ".html" or ".md") added.
std::string report_file_name(const std::string& file_name, ReportFormat format);

// One block as the Output pane appends it: its lines joined by line breaks in one paragraph.
QString block_html(const OutputBlock& block);

// The document's paragraphs as the Markdown writer takes them: headings, paragraphs of lines
// (a line break in the document starts a line) and fixed-width tables.
std::vector<MarkdownParagraph> markdown_paragraphs(const QTextDocument& document);

// The document's text in `format`, UTF-8. Markdown keeps every line and every table; plain
// text sets a blank line between paragraphs (the blocks of the report), as the pane shows them.
std::string document_text(const QTextDocument& document, ReportFormat format);

// Blocks laid into a fresh document (as the Output pane would hold them) and converted.
std::string export_report(const std::vector<OutputBlock>& blocks, ReportFormat format);

}  // namespace vantric::render
