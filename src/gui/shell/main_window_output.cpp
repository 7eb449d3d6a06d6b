// The Output pane: the running HTML report and its start-up text.
#include "gui/shell/main_window.h"

#include "core/settings/constants.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/text_lookup.h"
#include "render/report_export.h"

#include <QDateTime>
#include <QLocale>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace vantric {

QString program_citation() {
    const QString url = QStringLiteral(VANTRIC_WEBSITE_URL).toHtmlEscaped();
    return QStringLiteral(
               "<p>%1. <em>Vantric: software for meta-analysis</em>, %2. "
               "<a href=\"%3\">%3</a></p>")
        .arg(QStringLiteral(VANTRIC_AUTHOR_CREDIT).toHtmlEscaped(),
             QString::fromStdString(version_str()).toHtmlEscaped(), url);
}

QString started_at_text(const QDateTime& when) {
    // The month name is English whatever the system locale says.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return ui_text("Started at ") + english.toString(when, QStringLiteral("MMMM dd, yyyy, hh:mm AP"));
}

void MainWindow::write_start_text() {
    output_area_->setHtml(QStringLiteral("<h1>Vantric</h1>"));
    write_output(program_citation());
    write_output_block({version_str(), started_at_text(QDateTime::currentDateTime()).toStdString()});
    workspace_.output_saved = true;
    update_window_state();
}

void MainWindow::write_output(const QString& html) {
    // Appended where the report ends, so a write costs what the new text costs, however long
    // the report has grown. The fragment opens a paragraph of its own: inserted into the last
    // block, its first line would take on that block's format (a heading's or a table's).
    QTextDocument* document = output_area_->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    if (!document->isEmpty()) {
        // The fragment's first paragraph merges into the block it lands in and keeps that block's
        // format, so the new block takes the format that paragraph has on its own (a heading's,
        // a table's). Reading it costs what the new text costs, not the report.
        QTextDocument alone;
        alone.setHtml(html);
        const QTextBlock first = alone.begin();
        cursor.insertBlock(first.blockFormat(), first.charFormat());
    }
    cursor.insertHtml(html);
    cursor.endEditBlock();
    // What the program writes is not the user's edit to undo, and an undo record per write would
    // hold a copy of the whole report's text over a long session.
    document->clearUndoRedoStacks();
    workspace_.output_saved = false;
    update_window_state();
}

void MainWindow::write_output_block(const OutputBlock& block) {
    write_output(render::block_html(block));
}

void MainWindow::write_multi_output_blocks(const std::vector<OutputBlock>& blocks) {
    QTextCursor cursor = output_area_->textCursor();
    cursor.movePosition(QTextCursor::End);
    const int start = cursor.position();
    QString html;
    for (const OutputBlock& block : blocks) html += render::block_html(block);
    if (!blocks.empty()) write_output(html);
    cursor = output_area_->textCursor();
    cursor.movePosition(QTextCursor::End);
    // Show the first new line: the new text begins one past the old end (its paragraph break).
    cursor.setPosition(std::min(start + 1, cursor.position()));
    output_area_->setTextCursor(cursor);
    // Scroll from the end back to the cursor, so the first new line lands at the top of the pane
    // rather than at its bottom edge.
    output_area_->verticalScrollBar()->setValue(output_area_->verticalScrollBar()->maximum());
    output_area_->ensureCursorVisible();
}

}  // namespace vantric
