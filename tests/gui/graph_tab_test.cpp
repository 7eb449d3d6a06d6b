// The Graph tab's view: the figure at the shape it is saved in, whole when it fits, scrolling when tall.

#include "gui_test_app.h"

#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/charts/forest_plot.h"
#include "gui/charts/figure_canvas.h"

namespace vantric {
namespace {

ChartData forest_of(int studies) {
    std::vector<mean_data_tuple> rows;
    for (int i = 0; i < studies; ++i) {
        mean_data_tuple r;
        r.name = "Study " + std::to_string(i + 1);
        r.order = i + 2;
        r.mean = 0.1 * (i % 7) - 0.3;
        r.lower_ci = r.mean - 0.4;
        r.upper_ci = r.mean + 0.4;
        rows.push_back(r);
    }
    mean_data_tuple mean;
    mean.name = "Mean";
    mean.mean = 0.0;
    mean.lower_ci = -0.1;
    mean.upper_ci = 0.1;
    rows.push_back(mean);
    return chart_forest_plot("forest plot", "Hedges' d", rows);
}

TEST(GraphTab, view_scale_fits_whole_figures_and_scrolls_tall_ones) {
    struct Case {
        double width_in, height_in;
        int window_width, window_height;
        double expected;  // pixels per point at 96 dpi (printed size: 96 / 72 = 1.333)
    } cases[] = {
        // hand-derived: 8 x 6 in = 576 x 432 pt; the whole figure fits at min(900/576, 600/432) = 1.389
        {8, 6, 900, 600, 600.0 / 432.0},
        // a little too tall: 500/432 = 1.157 is above 0.7 of the width fit (capped at 1.333), shown whole
        {8, 6, 900, 500, 500.0 / 432.0},
        // 200 rows: 46 in tall, the whole figure would need 600/3312 = 0.18: across the width
        // minus a 15-pixel scroll bar, capped at the printed size
        {8, 46, 900, 600, 96.0 / 72.0},
        {8, 46, 500, 600, 485.0 / 576.0},
        // a tiny window: never below 0.4 of the printed size
        {8, 6, 100, 80, 0.4 * 96.0 / 72.0},
    };
    for (const Case& c : cases) {
        const double scale = FigureView::view_scale(QSizeF(c.width_in * 72, c.height_in * 72),
                                                    QSize(c.window_width, c.window_height), 96.0, 15);
        EXPECT_NEAR(scale, c.expected, 1e-9) << c.height_in << " in, " << c.window_width << "x" << c.window_height;
    }
}

TEST(GraphTab, a_two_hundred_study_plot_keeps_its_shape_and_every_row_label_and_scrolls) {
    test::gui_test_app();
    ChartData chart = forest_of(200);
    const FigureSize size = chart.figure_size;
    ASSERT_GT(size.height, 40.0);  // 0.22 in a row
    FigureView view;
    view.resize(900, 600);
    view.show();
    view.canvas()->set_chart(&chart);
    const FigureCanvas& canvas = *view.canvas();
    EXPECT_NEAR(double(canvas.height()) / canvas.width(), size.height / size.width, 0.01);
    EXPECT_LE(canvas.width(), view.viewport()->width());
    EXPECT_GT(view.verticalScrollBar()->maximum(), 0);

    // Laid out at its own size: every label drawn whole, a row apart by more than the text's height.
    view.canvas()->grab();
    const render::FigureLayout& layout = canvas.last_layout();
    ASSERT_EQ(layout.y_tick_labels.size(), 201u);
    EXPECT_NE(std::find(layout.y_tick_labels.begin(), layout.y_tick_labels.end(), "Study 200"),
              layout.y_tick_labels.end());
    const double row_points = layout.plot.height / std::abs(layout.y_limits.high - layout.y_limits.low);
    EXPECT_GT(row_points, chart.fonts.labels * 1.2);

    // Redrawn after an edit it stays where it was scrolled to; another chart starts at its top.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    const int scrolled = view.verticalScrollBar()->value();
    view.canvas()->set_chart(&chart);
    EXPECT_EQ(view.verticalScrollBar()->value(), scrolled);
    ChartData other = forest_of(150);
    view.canvas()->set_chart(&other);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);

    // The usual 8 x 6 in figure in the same window is shown whole.
    ChartData small = forest_of(3);
    view.canvas()->set_chart(&small);
    QCoreApplication::processEvents();  // the scroll bars follow the canvas's new size
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    EXPECT_NEAR(double(canvas.height()) / canvas.width(), 6.0 / 8.0, 0.01);
    EXPECT_EQ(canvas.height(), view.viewport()->height());
}

}  // namespace
}  // namespace vantric
