#pragma once
// The Graph tab's file commands that need more than the main window has: saving the figure.

#include <QString>

class QWidget;

namespace vantric {

class ChartData;

// The save dialog's filter list: PNG, SVG, PDF, PS, EPS and PGF.
QString figure_file_filter();

// "Save Figure": asks for a file name and writes the figure in the format of its extension (a name
// without a known extension gets ".png"). A write failure is reported in a critical box "Error
// writing to file" with "Unable to write to " and the file name. Returns the file written, or empty.
QString save_figure_dialog(QWidget* sender, const ChartData& chart);

}  // namespace vantric
