#include "gui/shell/widgets.h"

#include <QDropEvent>

#include <algorithm>

namespace vantric {

CustomListItem::CustomListItem(VantricCol* column_, const QString& text)
    : QListWidgetItem(text), column(column_) {}

DragDropList::DragDropList(QWidget* parent) : QListWidget(parent) {
    setAcceptDrops(true);
    setDragEnabled(true);
    setDragDropOverwriteMode(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDefaultDropAction(Qt::MoveAction);
    setDragDropMode(QAbstractItemView::DragDrop);
}

void move_selected_items(QListWidget* source, QListWidget* target) {
    if (!source || !target) return;
    const QList<QListWidgetItem*> selected = source->selectedItems();
    for (QListWidgetItem* item : selected) {
        const int row = source->row(item);
        if (row < 0) continue;
        QListWidgetItem* taken = source->takeItem(row);
        target->addItem(taken);
        taken->setSelected(false);
    }
}

void DragDropList::dragEnterEvent(QDragEnterEvent* event) {
    if (qobject_cast<DragDropList*>(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DragDropList::dragMoveEvent(QDragMoveEvent* event) {
    if (qobject_cast<DragDropList*>(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DragDropList::dropEvent(QDropEvent* event) {
    auto* source = qobject_cast<DragDropList*>(event->source());
    if (!source) {
        event->ignore();
        return;
    }
    move_selected_items(source, this);
    // Report the drop as a copy so the source does not also delete the (already moved) items.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

DragDropList* add_drag_drop_list(QWidget* parent) { return new DragDropList(parent); }

ProgressBar::ProgressBar(QWidget* sender, const QString& title, const QString& text, int max_val)
    : QProgressDialog(text, QString(), 0, std::max(0, max_val), sender) {
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setCancelButton(nullptr);
    // A fresh dialog would pop up after the minimum duration even if the loop never starts.
    reset();
    setValue(0);
}

void ProgressBar::start(const std::string& title, const std::string& label, int maximum) {
    reset();
    setWindowTitle(QString::fromStdString(title));
    setLabelText(QString::fromStdString(label));
    setRange(0, std::max(0, maximum));
    setValue(0);
}

void ProgressBar::advance(int value) { setValue(value); }

void ProgressBar::finish() { reset(); }

std::unique_ptr<ProgressBar> progress_bar(QWidget* sender, const QString& title,
                                          const QString& text, int max_val) {
    return std::make_unique<ProgressBar>(sender, title, text, max_val);
}

}  // namespace vantric
