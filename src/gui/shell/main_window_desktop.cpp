// What users expect of any desktop program: the title names the data file and shows unsaved
// changes, recent files, files dropped on the window, copying grid cells.
#include "gui/shell/main_window.h"

#include "gui/data/data_grid_model.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/text_lookup.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QUrl>

#include <algorithm>

namespace vantric {

namespace {

// The one local file of a drag, or nothing: several files or a web address are not data files
// the import could take.
QString dropped_file(const QMimeData* mime) {
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1) return {};
    const QUrl url = mime->urls().front();
    if (!url.isLocalFile()) return {};
    const QString path = url.toLocalFile();
    return QFileInfo(path).isFile() ? path : QString();
}

}  // namespace

void MainWindow::update_window_state() {
    // "[*]" is where Qt puts the unsaved-changes mark.
    const QString name = QFileInfo(data_file_).fileName();
    setWindowTitle(name.isEmpty() ? QStringLiteral("Vantric[*]") : name + QStringLiteral("[*] \u2014 Vantric"));
    setWindowModified(!workspace_.output_saved || !workspace_.data_saved);
}

void MainWindow::rebuild_recent_menu() {
    if (!recent_menu_) return;
    recent_menu_->clear();
    int number = 0;
    for (const std::string& path : recent_files_) {
        const QString file = QString::fromStdString(path);
        // Numbers are the mnemonics, as the desktop's other programs number their recent files.
        auto* action = recent_menu_->addAction(
            QStringLiteral("&%1 %2").arg(++number).arg(QString(file).replace(QLatin1Char('&'), QStringLiteral("&&"))));
        action->setData(file);
        connect(action, &QAction::triggered, this, [this, file] {
            if (!QFileInfo(file).isFile()) {
                recent_files_ = existing_files(recent_files_);
                rebuild_recent_menu();
                report_warning(this, ui_text("Warning"), ui_text("recent_file_missing") + QStringLiteral("\n") + file);
                return;
            }
            load_data_file(file);
        });
    }
    recent_menu_->setEnabled(!recent_files_.empty());
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!dropped_file(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QMainWindow::dragEnterEvent(event);
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString file = dropped_file(event->mimeData());
    if (file.isEmpty()) {
        QMainWindow::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    // The import dialog is modal: opened from inside the drop, it would hold the dragging
    // program's pointer until closed.
    QMetaObject::invokeMethod(
        this, [this, file] { load_data_file(file); }, Qt::QueuedConnection);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!dropped_file(drop->mimeData()).isEmpty()) {
            if (type == QEvent::Drop)
                dropEvent(drop);
            else
                drop->acceptProposedAction();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::copy_selection() {
    const QString cells = selection_text(*data_model_, data_area_->selectionModel()->selection());
    if (!cells.isEmpty()) QApplication::clipboard()->setText(cells);
}

}  // namespace vantric
