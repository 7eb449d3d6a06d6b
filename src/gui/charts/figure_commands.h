#pragma once
// The Graph tab's file commands that need more than the main window has: saving the figure.

#include <QString>

#include <optional>

#include "core/charts/chart_data.h"
#include "gui/shell/buttons.h"
#include "render/figure_file.h"

class QWidget;

namespace vantric {

class FigureSizeBox;

// The save dialog's filter list: PNG, SVG, PDF, PS, EPS and PGF, and the filter of one format.
QString figure_file_filter();
QString figure_filter_of(render::FigureFormat format);

struct FigureFileChoice {
    QString name;
    render::FigureFormat format = render::FigureFormat::png;
};
// The file Save Figure writes for the name the user typed and the file type chosen beside it. A
// name that ends in a figure extension (any case) keeps it, and its format wins over the chosen
// type; any other name gets the chosen type's extension (PNG's when the type names no format).
FigureFileChoice figure_file_choice(const QString& typed, const QString& selected_filter);

// "Save Figure"'s size: under the name of the file to be written, width and height in inches or
// centimetres, starting at the chart's size, and for PNG the resolution. OK refuses and marks
// entries out of range.
class SaveFigureDialog : public HelpDialog {
    Q_OBJECT
public:
    SaveFigureDialog(const QString& file_name, const FigureSize& size, bool png, QWidget* parent = nullptr);

    FigureSizeBox* size_box = nullptr;

    // What the user chose, after OK.
    render::FigureSaveOptions options() const;

public slots:
    void accept() override;
};

// "Save Figure": asks for a file name and type, then the size, and writes the figure. When the
// added extension names a file that exists, asks before replacing it. A failure is reported in a
// critical box "Error writing to file" with "Unable to write to ", the file name and why. Returns
// the file written, or empty.
QString save_figure_dialog(QWidget* sender, const ChartData& chart);

}  // namespace vantric
