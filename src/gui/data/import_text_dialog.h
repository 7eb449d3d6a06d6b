#pragma once
// "Import Text Options": delimiters and header choices with a live preview of the split file.

#include "core/data/import.h"
#include "gui/shell/buttons.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QTableView;

namespace vantric {

class DataGridModel;

class ImportTextDialog : public HelpDialog {
    Q_OBJECT
public:
    ImportTextDialog(QString filename, std::vector<std::string> lines, QWidget* parent = nullptr);
    ~ImportTextDialog() override;

    // The user's choices.
    ImportTextOptions return_options() const;
    // The table the preview shows (cell texts, no number conversion).
    const VantricData* preview_data() const { return preview_.get(); }
    const std::vector<std::string>& lines() const { return lines_; }
    // Hands over the table the preview shows; the preview is rebuilt on every change of the
    // choices, so it is exactly the split the final import needs.
    std::unique_ptr<VantricData> take_preview_data();

    QCheckBox* tab_box = nullptr;
    QCheckBox* space_box = nullptr;
    QCheckBox* comma_box = nullptr;
    QCheckBox* other_box = nullptr;
    QCheckBox* consecutive_box = nullptr;
    QLineEdit* other_text = nullptr;
    QCheckBox* col_header_box = nullptr;
    QCheckBox* row_label_box = nullptr;
    QTableView* preview_grid = nullptr;

public slots:
    // Splits the file again with the current choices and shows the result.
    void refresh_data();

private:
    QString filename_;
    std::vector<std::string> lines_;
    std::unique_ptr<VantricData> preview_;
    DataGridModel* preview_model_ = nullptr;
};

// Reads the file, runs the options dialog and imports. Nothing when the file cannot be read (a
// critical box says why) or the user cancels.
std::optional<ImportResult> import_data(QWidget* sender, const QString& filename);

}  // namespace vantric
