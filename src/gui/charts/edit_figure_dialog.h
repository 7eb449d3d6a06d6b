#pragma once
// Edit Figure: restyle the current chart without recomputing it. The dialog is built from the chart
// itself (one panel per element that has styles); OK writes the titles, visibility and styles back
// into the chart, Cancel changes nothing.

#include <QList>

#include "core/charts/chart_data.h"
#include "gui/shell/buttons.h"

class QLineEdit;

namespace vantric {

class FigureEditPanel;

// The element's edit panel, or nullptr for kinds without one (labels, annotations) and for the
// secondary of a linked pair.
FigureEditPanel* create_edit_panel(BaseChartData& element);

class MetaAnalysisEditFigure : public HelpDialog {
    Q_OBJECT
public:
    MetaAnalysisEditFigure(ChartData& chart, QWidget* parent = nullptr);

    ChartData& chart;
    QLineEdit* x_title_box = nullptr;
    QLineEdit* y_title_box = nullptr;  // absent when the chart suppresses the vertical axis
    QList<FigureEditPanel*> panel_list;

public slots:
    void accept() override;

private:
    void init_ui();
};

// True when the user pressed OK (the chart was changed in place), false when cancelled.
bool edit_figure(QWidget* sender, ChartData& chart_data);

}  // namespace vantric
