// The Output pane: the running HTML report and its start-up text.
#include "gui/shell/main_window.h"

#include "core/settings/constants.h"
#include "core/text/text.h"
#include "gui/shell/message_boxes.h"
#include "render/report_export.h"

#include <QDateTime>
#include <QLocale>
#include <QScrollBar>
#include <QTextCursor>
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
    return QString::fromStdString(get_text("Started at ")) +
           english.toString(when, QStringLiteral("MMMM dd, yyyy, hh:mm AP"));
}

void MainWindow::write_start_text() {
    output_area_->setHtml(QStringLiteral("<h1>Vantric</h1>"));
    write_output(program_citation());
    write_output_block({version_str(), started_at_text(QDateTime::currentDateTime()).toStdString()});
    workspace_.output_saved = true;
}

void MainWindow::write_output(const QString& html) {
    output_area_->setHtml(render::appended_html(*output_area_->document(), html));
    workspace_.output_saved = false;
}

void MainWindow::write_output_block(const OutputBlock& block) {
    write_output(render::block_html(block));
}

void MainWindow::write_multi_output_blocks(const std::vector<OutputBlock>& blocks) {
    QTextCursor cursor = output_area_->textCursor();
    cursor.movePosition(QTextCursor::End);
    const int start = cursor.position();
    // One write for all blocks: every write re-reads the whole report.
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
