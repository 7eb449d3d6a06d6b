#pragma once
// "Import Text Options": delimiters and header choices with a live preview of the split file.

#include "core/data/import.h"
#include "gui/shell/buttons.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace vantric {

class DialogMemory;
class PreviewGridModel;

class ImportTextDialog : public HelpDialog {
    Q_OBJECT
public:
    // The boxes start as `initial` has them (its file name aside). Until the header box is set,
    // a change of delimiters guesses it again (guess_col_headers) where the first lines tell.
    ImportTextDialog(QString filename, std::vector<std::string> lines, QWidget* parent = nullptr,
                     TextEncoding encoding = TextEncoding::utf8, const ImportTextOptions& initial = {});
    ~ImportTextDialog() override;

    // The user's choices.
    ImportTextOptions return_options() const;
    // The table the preview shows (cell texts, no number conversion): the first PREVIEW_LINES
    // lines of the file, so that a change of option re-splits a large file at once.
    const VantricData* preview_data() const { return preview_.get(); }
    // The preview's lines whose number of fields differs from the first line's; their rows are
    // highlighted.
    const std::vector<RaggedLine>& preview_ragged() const { return preview_split_.ragged; }
    // The preview's split without its table (which preview_data() shows).
    const SplitResult& preview_split() const { return preview_split_; }
    const std::vector<std::string>& lines() const { return lines_; }
    TextEncoding encoding() const { return encoding_; }
    // Hands over the table the preview shows when the preview holds the whole file (it is rebuilt
    // on every change of the choices, so it is exactly the split the final import needs); null
    // for a file longer than the preview.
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
    QLabel* preview_note = nullptr;  // how much of the file the preview shows, and its ragged lines

public slots:
    // Splits the file again with the current choices and shows the result.
    void refresh_data();

private:
    QString filename_;
    std::vector<std::string> lines_;
    TextEncoding encoding_;
    std::unique_ptr<VantricData> preview_;
    SplitResult preview_split_;
    PreviewGridModel* preview_model_ = nullptr;
    bool headers_set_by_user_ = false;
};

// Reads the file, runs the options dialog and imports; a file longer than the preview is split
// on OK under a progress dialog. Nothing when the file cannot be read (a critical box says why),
// when it holds no rows of data (a warning says so, before the dialog when the file has no line
// with text) or when the user cancels.
// The dialog opens with opening_import_options(); an import that gives a table remembers its
// options in `memory` for the next file of the same type.
std::optional<ImportResult> import_data(QWidget* sender, const QString& filename, DialogMemory* memory = nullptr);

}  // namespace vantric
