#pragma once
// Edit Figure: restyle the current chart without recomputing it. The dialog is built from the chart
// itself (one panel per element that has styles) with the axis titles and limits, the text sizes,
// the figure's size and, for a forest plot, its layout. OK writes everything back into the chart;
// an entry out of range is marked and keeps the dialog open; Cancel changes nothing.

#include <QList>

#include <memory>

#include "core/charts/chart_data.h"
#include "gui/shell/buttons.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace vantric {

class FigureEditPanel;
class FigureSizeBox;
class NumberBox;

// The element's edit panel, or nullptr for kinds without one (labels, annotations) and for the
// secondary of a linked pair.
FigureEditPanel* create_edit_panel(BaseChartData& element);

class MetaAnalysisEditFigure : public HelpDialog {
    Q_OBJECT
public:
    // `decimals`: of the journal layout's estimates when the layout changes, the report's.
    MetaAnalysisEditFigure(ChartData& chart, QWidget* parent = nullptr, int decimals = 4);
    ~MetaAnalysisEditFigure() override;

    ChartData& chart;
    QLineEdit* x_title_box = nullptr;
    QLineEdit* y_title_box = nullptr;       // absent when the chart suppresses the vertical axis
    QCheckBox* automatic_limits = nullptr;  // "Automatic": the horizontal limits follow the data
    NumberBox* x_low_box = nullptr;
    NumberBox* x_high_box = nullptr;
    NumberBox* tick_font_box = nullptr;
    NumberBox* label_font_box = nullptr;
    NumberBox* title_font_box = nullptr;
    FigureSizeBox* size_box = nullptr;
    QComboBox* layout_box = nullptr;  // "Standard", "Journal"; forest plots only
    QList<FigureEditPanel*> panel_list;

    // The chart the panels edit: the chart itself, or for a forest plot a copy (laid out in the
    // chosen layout), which OK puts in the chart's place.
    ChartData& edited();

public slots:
    void accept() override;

private:
    void init_ui();
    void build_panels();
    void switch_layout(int index);
    // The limit boxes: the chart's fixed limits, or the automatic ones it is drawn with.
    void show_limits();
    // Marks every entry that cannot be read; true when there is none.
    bool validate();
    // Writes every control into `target`.
    void apply(ChartData& target);

    std::unique_ptr<ChartData> working_;
    int decimals_;
    QVBoxLayout* panel_column_ = nullptr;
};

// True when the user pressed OK (the chart was changed in place), false when cancelled. A forest
// plot laid out anew writes its estimates with `decimals`, the report's.
bool edit_figure(QWidget* sender, ChartData& chart_data, int decimals = 4);

}  // namespace vantric
