#pragma once
// One-call message boxes and standard input dialogs. Every call goes through a process-wide seam so
// that tests can answer a box or a file dialog without a window waiting for a click.

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace vantric {

inline constexpr int VANTRIC_YES = 0;
inline constexpr int VANTRIC_NO = 1;
inline constexpr int VANTRIC_CANCEL = 2;

enum class MessageKind { critical, warning, information, yes_no_cancel, yes_no };
enum class FileDialogKind { open, save };

void report_critical(QWidget* sender, const QString& title, const QString& message);
void report_warning(QWidget* sender, const QString& title, const QString& message);
void report_information(QWidget* sender, const QString& title, const QString& message);
// VANTRIC_YES, VANTRIC_NO, or VANTRIC_CANCEL for Cancel, Escape or the close button.
int query_yes_no_cancel(QWidget* sender, const QString& title, const QString& message);
// VANTRIC_YES for Yes, VANTRIC_NO for anything else.
int query_yes_no(QWidget* sender, const QString& title, const QString& message);

// Empty text when the user cancels.
QString get_open_file_name(QWidget* parent, const QString& caption, const QString& filter = {});
QString get_save_file_name(QWidget* parent, const QString& caption, const QString& filter = {});
// A save dialog offering file types (filters separated by ";;"): `selected_filter` names the type
// offered first and, after the dialog, the one the user chose.
QString get_save_file_name(QWidget* parent, const QString& caption, const QString& filter, QString& selected_filter);
// Nothing when the user cancels.
std::optional<int> get_int(QWidget* parent, const QString& title, const QString& label, int value, int minimum,
                           int maximum, int step = 1);
std::optional<double> get_double(QWidget* parent, const QString& title, const QString& label, double value,
                                 double minimum, double maximum, int decimals, double step);
// An invalid colour when the user cancels.
QColor get_color(QWidget* parent, const QColor& initial);
std::optional<QFont> get_font(QWidget* parent, const QFont& initial);
// Runs a modal dialog (QDialog::exec) and returns its result code.
int exec_dialog(QDialog& dialog);

// Test seam: while installed, no box or standard dialog is shown; each call goes to the matching
// handler instead. A handler left empty answers as the user who cancels (VANTRIC_CANCEL, empty
// file name, nothing, invalid colour, Rejected).
struct DialogSeam {
    std::function<int(MessageKind kind, const QString& title, const QString& text)> message;
    std::function<QString(FileDialogKind kind, const QString& caption)> file;
    // Save dialogs with file types; may change `selected_filter` as the user would. When empty,
    // `file` answers and the type offered first stays chosen.
    std::function<QString(const QString& caption, const QString& filter, QString& selected_filter)> save_file;
    // Both number inputs; `get_int` rounds the answer.
    std::function<std::optional<double>(const QString& title, const QString& label, double value)> number;
    std::function<QColor(const QColor& initial)> color;
    std::function<std::optional<QFont>(const QFont& initial)> font;
    // Receives the built dialog; may set its widgets and must return a result code (typically
    // after calling accept() or reject() on it).
    std::function<int(QDialog& dialog)> dialog;
};

// Installs a seam for its own lifetime; the previous seam (if any) comes back on destruction.
class ScopedDialogSeam {
public:
    explicit ScopedDialogSeam(DialogSeam seam);
    ~ScopedDialogSeam();
    ScopedDialogSeam(const ScopedDialogSeam&) = delete;
    ScopedDialogSeam& operator=(const ScopedDialogSeam&) = delete;

private:
    DialogSeam seam_;
    const DialogSeam* previous_;
};

}  // namespace vantric
