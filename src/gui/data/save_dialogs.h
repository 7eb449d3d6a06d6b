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

// Field separator (tabs, commas, spaces) and how numbers are written: at full precision (the
// default, so that the file reads back as the same table) or rounded to 0 to 10 decimal places.
class SaveDataDialog : public HelpDialog {
    Q_OBJECT
public:
    explicit SaveDataDialog(QWidget* parent = nullptr);
    // "\t", "," or " ".
    QString separator() const;
    // Nothing at full precision; else the number in the decimals box (4 when it holds none).
    std::optional<int> decimals() const;

    QRadioButton* tab_button = nullptr;
    QRadioButton* comma_button = nullptr;
    QRadioButton* space_button = nullptr;
    QRadioButton* full_precision_button = nullptr;
    QRadioButton* rounded_button = nullptr;
    QLineEdit* decimals_box = nullptr;
    QPushButton* ok_button = nullptr;

private:
    void update_controls();
};

// Asks the output format; nothing on Cancel.
std::optional<render::ReportFormat> save_output(QWidget* sender);

struct DataFileFormat {
    std::optional<QString> separator;  // nothing on Cancel
    std::optional<int> decimals;       // nothing: full precision
};
// Asks separator and decimals; no separator on Cancel.
DataFileFormat save_data(QWidget* sender);

}  // namespace vantric
