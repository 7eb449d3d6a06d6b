#pragma once
// The Graph tab's canvas: draws the current chart through the renderer at the widget's size, with
// 10-point text whatever the size. It does not own the chart.

#include <QWidget>

namespace vantric {

class ChartData;

class FigureCanvas : public QWidget {
    Q_OBJECT
public:
    explicit FigureCanvas(QWidget* parent = nullptr);

    // Shows `chart` (nothing: a blank canvas) and repaints. The chart must outlive its display;
    // pass it again after it was replaced or edited.
    void set_chart(const ChartData* chart);
    const ChartData* chart() const { return chart_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ChartData* chart_ = nullptr;
};

}  // namespace vantric
