#pragma once
// The Graph tab's canvas: draws the current chart through the renderer at the chart's own figure
// size, scaled to the widget. The figure keeps its shape and its layout whatever the window's
// size, so the tab shows what Save Figure writes: a long forest plot is not squeezed into the
// window (its rows would overprint and its labels thin out), it scrolls. It does not own the chart.

#include <QScrollArea>
#include <QWidget>

#include "render/chart_renderer.h"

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
    // The figure's size in points: the chart's, or the usual 8 x 6 inches without a chart.
    QSizeF figure_points() const;
    // Device pixels per figure point: the largest scale at which the figure fits the widget.
    double pixels_per_point() const;
    // Where the latest paint put things (axis limits, row labels as drawn).
    const render::FigureLayout& last_layout() const { return layout_; }
    QSize sizeHint() const override;

signals:
    // A chart was set: its size may have changed. `replaced`: another chart than before (not the
    // same one edited).
    void figure_changed(bool replaced);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ChartData* chart_ = nullptr;
    render::FigureLayout layout_;
};

// The canvas in a scroll area. A figure that fits the window at a readable scale is shown whole;
// a taller one is shown across the window's width, at most at its printed size, and scrolls.
class FigureView : public QScrollArea {
    Q_OBJECT
public:
    explicit FigureView(QWidget* parent = nullptr);

    FigureCanvas* canvas() const { return canvas_; }

    // Screen pixels per figure point for a figure of `figure` points in a window of `window`
    // pixels whose screen has `dpi` dots per inch; `scroll_bar` is the width a vertical scroll
    // bar takes. Below 70 % of the printed size a figure stops shrinking to fit and scrolls.
    static double view_scale(QSizeF figure, QSize window, double dpi, int scroll_bar);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit_canvas();
    void show_figure(bool replaced);

    FigureCanvas* canvas_;
};

}  // namespace vantric
