/*
 * Shows message boxes, standard pickers and modal dialogs, or passes the request to an installed
 * handler instead. Message boxes go through one helper and the plain file pickers through another;
 * the other functions test the shared seam pointer themselves before turning to Qt. While a seam
 * is installed no call falls through to a Qt dialog, even if the seam has no handler for it. Only
 * the scoped installer changes that pointer, and its objects nest like a stack.
 */
#include "gui/shell/message_boxes.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>

#include <cmath>
#include <utility>

namespace vantric {

namespace {

// Null means real dialogs. Otherwise it points into a living ScopedDialogSeam, which owns the
// handlers. There is no lock, so install seams on the thread that opens the dialogs.
const DialogSeam* current_seam = nullptr;

int ask(QWidget* sender, MessageKind kind, const QString& title, const QString& message) {
    if (current_seam) {
        // The handler's number is returned as it is; the query functions below narrow it to the
        // answers they promise.
        return current_seam->message ? current_seam->message(kind, title, message) : VANTRIC_CANCEL;
    }
    // These defaults let each case set only what differs: the two questions keep the Question
    // icon, the three reports keep the single Ok button.
    QMessageBox::Icon icon = QMessageBox::Question;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
        case MessageKind::critical: icon = QMessageBox::Critical; break;
        case MessageKind::warning: icon = QMessageBox::Warning; break;
        case MessageKind::information: icon = QMessageBox::Information; break;
        case MessageKind::yes_no_cancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
        case MessageKind::yes_no: buttons = QMessageBox::Yes | QMessageBox::No; break;
    }
    QMessageBox box(icon, title, message, buttons, sender);
    // Messages quote file names and labels from the user's files: never read them as mark-up.
    box.setTextFormat(Qt::PlainText);
    const int answer = box.exec();
    if (answer == QMessageBox::Yes) return VANTRIC_YES;
    if (answer == QMessageBox::No) return VANTRIC_NO;
    // Ok and Cancel both end here; the report functions drop the result. A yes_no question has no
    // cancel answer, so it gives No.
    return kind == MessageKind::yes_no ? VANTRIC_NO : VANTRIC_CANCEL;
}

QString ask_file(QWidget* parent, FileDialogKind kind, const QString& caption, const QString& filter) {
    if (current_seam) {
        return current_seam->file ? current_seam->file(kind, caption) : QString();
    }
    return kind == FileDialogKind::open ? QFileDialog::getOpenFileName(parent, caption, QString(), filter)
                                        : QFileDialog::getSaveFileName(parent, caption, QString(), filter);
}

}  // namespace

void report_critical(QWidget* sender, const QString& title, const QString& message) {
    ask(sender, MessageKind::critical, title, message);
}

void report_warning(QWidget* sender, const QString& title, const QString& message) {
    ask(sender, MessageKind::warning, title, message);
}

void report_information(QWidget* sender, const QString& title, const QString& message) {
    ask(sender, MessageKind::information, title, message);
}

int query_yes_no_cancel(QWidget* sender, const QString& title, const QString& message) {
    const int answer = ask(sender, MessageKind::yes_no_cancel, title, message);
    // A handler may return any int: 7, for example, becomes VANTRIC_CANCEL.
    return answer == VANTRIC_YES || answer == VANTRIC_NO ? answer : VANTRIC_CANCEL;
}

int query_yes_no(QWidget* sender, const QString& title, const QString& message) {
    // A seam without a message handler answers VANTRIC_CANCEL (2), which comes out here as
    // VANTRIC_NO (1).
    return ask(sender, MessageKind::yes_no, title, message) == VANTRIC_YES ? VANTRIC_YES : VANTRIC_NO;
}

QString get_open_file_name(QWidget* parent, const QString& caption, const QString& filter) {
    return ask_file(parent, FileDialogKind::open, caption, filter);
}

QString get_save_file_name(QWidget* parent, const QString& caption, const QString& filter) {
    return ask_file(parent, FileDialogKind::save, caption, filter);
}

QString get_save_file_name(QWidget* parent, const QString& caption, const QString& filter, QString& selected_filter) {
    if (current_seam) {
        // The more specific handler wins; the fallback to `file` leaves `selected_filter`
        // untouched.
        if (current_seam->save_file) return current_seam->save_file(caption, filter, selected_filter);
        return current_seam->file ? current_seam->file(FileDialogKind::save, caption) : QString();
    }
    return QFileDialog::getSaveFileName(parent, caption, QString(), filter, &selected_filter);
}

std::optional<int> get_int(QWidget* parent, const QString& title, const QString& label, int value, int minimum,
                           int maximum, int step) {
    if (current_seam) {
        if (!current_seam->number) return std::nullopt;
        // The limits and step govern only the Qt dialog; the handler is not told of them and its
        // answer is not clamped.
        const auto answer = current_seam->number(title, label, value);
        if (!answer) return std::nullopt;
        // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3; a bare cast would turn
        // 2.9 into 2.
        return static_cast<int>(std::lround(*answer));
    }
    bool ok = false;
    const int result = QInputDialog::getInt(parent, title, label, value, minimum, maximum, step, &ok);
    // getInt returns a number even after a cancel, so only `ok` tells the two apart.
    if (!ok) return std::nullopt;
    return result;
}

std::optional<double> get_double(QWidget* parent, const QString& title, const QString& label, double value,
                                 double minimum, double maximum, int decimals, double step) {
    if (current_seam) {
        return current_seam->number ? current_seam->number(title, label, value) : std::nullopt;
    }
    bool ok = false;
    const double result =
        QInputDialog::getDouble(parent, title, label, value, minimum, maximum, decimals, &ok, Qt::WindowFlags(), step);
    if (!ok) return std::nullopt;
    return result;
}

QColor get_color(QWidget* parent, const QColor& initial) {
    if (current_seam) return current_seam->color ? current_seam->color(initial) : QColor();
    return QColorDialog::getColor(initial, parent);
}

std::optional<QFont> get_font(QWidget* parent, const QFont& initial) {
    if (current_seam) return current_seam->font ? current_seam->font(initial) : std::nullopt;
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    // A cancelled font dialog returns the initial font, which looks like a real choice unless `ok`
    // is checked.
    if (!ok) return std::nullopt;
    return font;
}

int exec_dialog(QDialog& dialog) {
    if (current_seam) {
        return current_seam->dialog ? current_seam->dialog(dialog) : int(QDialog::Rejected);
    }
    return dialog.exec();
}

// The old pointer is saved before the body replaces it. The new one points at this object's own
// member, so the object must stay in place while installed.
ScopedDialogSeam::ScopedDialogSeam(DialogSeam seam) : seam_(std::move(seam)), previous_(current_seam) {
    current_seam = &seam_;
}

ScopedDialogSeam::~ScopedDialogSeam() {
    // Restores without checking who is current, so destroy in reverse order: with B installed
    // after A, ending B brings back A. Ending A first would leave B to restore a pointer to a dead
    // object.
    current_seam = previous_;
}

}  // namespace vantric
