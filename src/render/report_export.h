#pragma once
// The report as the Output pane holds it, and its conversion to the three "Save Output" formats.
// The desktop program and the command line both convert through QTextDocument here, so a saved
// report reads the same whichever front end wrote it.

#include <string>
#include <vector>

#include <QString>

#include "core/report/output_block.h"

class QTextDocument;

namespace vantric::render {

enum class ReportFormat { plain_text, html, markdown };

// The format "Save Output" uses for a file name: ".html"/".htm" -> HTML, ".md" -> Markdown,
// anything else plain text (extension in any case).
ReportFormat report_format_for(const std::string& file_name);

// One block as the Output pane appends it: its lines joined by line breaks in one paragraph.
QString block_html(const OutputBlock& block);

// The document's HTML with `html` (whole paragraphs) added at the end of its body, for setHtml:
// how the Output pane appends a command's blocks. Re-parsing the whole report keeps every earlier
// paragraph, table and anything the user typed, whatever the report ended with.
QString appended_html(const QTextDocument& document, const QString& html);

// The document's text in `format`, UTF-8.
std::string document_text(const QTextDocument& document, ReportFormat format);

// Blocks laid into a fresh document (as the Output pane would hold them) and converted.
std::string export_report(const std::vector<OutputBlock>& blocks, ReportFormat format);

}  // namespace vantric::render
