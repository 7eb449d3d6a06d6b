#pragma once
// The format dialogs of "Save Output" and "Save Data".

#include "gui/shell/buttons.h"
#include "render/report_export.h"

#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vantric {

// Three buttons, "Plain Text", "HTML" and "Markdown": pressing one records its format and accepts.
class SaveOutputDialog : public HelpDialog {
    Q_OBJECT
public:
    explicit SaveOutputDialog(QWidget* parent = nullptr);
    // The format of the button pressed, once one was.
    std::optional<render::ReportFormat> format() const { return format_; }

    QPushButton* text_button = nullptr;
    QPushButton* html_button = nullptr;
    QPushButton* markdown_button = nullptr;

private:
    void choose(render::ReportFormat format);
    std::optional<render::ReportFormat> format_;
};

// Field separator (tabs, commas, spaces) and decimal places (0 to 10) for the data file.
class SaveDataDialog : public HelpDialog {
    Q_OBJECT
public:
    explicit SaveDataDialog(QWidget* parent = nullptr);
    // "\t", "," or " ".
    QString separator() const;
    // The number in the decimals box (4 when it holds none).
    int decimals() const;

    QRadioButton* tab_button = nullptr;
    QRadioButton* comma_button = nullptr;
    QRadioButton* space_button = nullptr;
    QLineEdit* decimals_box = nullptr;
    QPushButton* ok_button = nullptr;
};

// Asks the output format; nothing on Cancel.
std::optional<render::ReportFormat> save_output(QWidget* sender);

struct DataFileFormat {
    std::optional<QString> separator;  // nothing on Cancel
    int decimals = 4;
};
// Asks separator and decimals; (nothing, 4) on Cancel.
DataFileFormat save_data(QWidget* sender);

}  // namespace vantric
