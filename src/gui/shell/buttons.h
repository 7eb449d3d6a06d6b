#pragma once
// OK, Cancel and Help buttons and the button rows that every dialog uses.

#include <QDialog>
#include <QString>

class QBoxLayout;
class QPushButton;

namespace vantric {

// A dialog with a help topic: carries the program icon and opens its topic from the Help button.
// Dialogs with their own help behaviour override show_help.
class HelpDialog : public QDialog {
    Q_OBJECT
public:
    explicit HelpDialog(QWidget* parent = nullptr, QString help_topic = {});

    const QString& help_topic() const { return help_topic_; }
    void set_help_topic(const QString& topic) { help_topic_ = topic; }

public slots:
    virtual void show_help();

private:
    QString help_topic_;
};

// "Ok": accepts `sender` when clicked.
QPushButton* add_ok_button(QDialog* sender);
// "Cancel": rejects `sender` when clicked.
QPushButton* add_cancel_button(QDialog* sender);
// "Help": calls `sender->show_help()` when clicked.
QPushButton* add_help_button(HelpDialog* sender);

struct OkCancelHelpButtons {
    QBoxLayout* layout = nullptr;
    // Already connected to accept(); a caller that wants its own check first disconnects it
    // (`ok_button->disconnect()`) and connects its own slot.
    QPushButton* ok_button = nullptr;
};

// OK, Cancel and Help in a row, or a column when `vertical`.
OkCancelHelpButtons add_ok_cancel_help_button_layout(HelpDialog* sender, bool vertical = false);
// Cancel and Help, for dialogs in which other buttons accept.
QBoxLayout* add_cancel_help_button_layout(HelpDialog* sender, bool vertical = false);

}  // namespace vantric
