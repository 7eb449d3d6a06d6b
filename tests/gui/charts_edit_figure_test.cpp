// Edit Figure and the Graph tab's canvas and Save Figure command, answered through the dialog seam.

#include "gui_test_app.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

#include "core/charts/colors.h"
#include "core/charts/forest_plot.h"
#include "gui/charts/color_button.h"
#include "gui/charts/edit_figure_dialog.h"
#include "gui/charts/figure_canvas.h"
#include "gui/charts/figure_commands.h"
#include "gui/charts/figure_edit_controls.h"
#include "gui/shell/message_boxes.h"

namespace vantric {
namespace {

mean_data_tuple row(std::string name, int order, double mean) {
    mean_data_tuple r;
    r.name = std::move(name);
    r.order = order;
    r.mean = mean;
    r.lower_ci = mean - 0.3;
    r.upper_ci = mean + 0.3;
    return r;
}

ChartData forest() {
    mean_data_tuple mean = row("Mean", 0, 0.4);
    mean.median = 0.3;
    return chart_forest_plot("basic analysis", "Hedges' d", {mean, row("A", 2, 0.5), row("B", 3, 0.1)});
}

FigureEditPanel* panel_named(MetaAnalysisEditFigure& dialog, const QString& title) {
    for (FigureEditPanel* p : dialog.panel_list)
        if (p->title() == title) return p;
    return nullptr;
}

// Runs Edit Figure; `edit` works on the open dialog, then OK (true) or Cancel (false) closes it.
bool run_edit(ChartData& chart, const std::function<void(MetaAnalysisEditFigure&)>& edit, bool ok,
              DialogSeam seam = {}) {
    seam.dialog = [&](QDialog& d) {
        auto& dialog = dynamic_cast<MetaAnalysisEditFigure&>(d);
        edit(dialog);
        if (ok)
            dialog.accept();
        else
            dialog.reject();
        return dialog.result();
    };
    ScopedDialogSeam installed(seam);
    return edit_figure(nullptr, chart);
}

class ChartsEditFigure : public ::testing::Test {
protected:
    void SetUp() override { test::gui_test_app(); }
};

TEST_F(ChartsEditFigure, forest_dialog_has_no_vertical_title_and_no_label_panel) {
    ChartData chart = forest();
    run_edit(
        chart,
        [](MetaAnalysisEditFigure& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Edit Figure");
            EXPECT_EQ(dialog.y_title_box, nullptr);
            EXPECT_EQ(dialog.x_title_box->text(), "Hedges' d");
            QStringList titles;
            for (FigureEditPanel* p : dialog.panel_list) titles << p->title();
            EXPECT_EQ(titles, (QStringList{"Line of No Effect", "Confidence Intervals", "Means", "Medians"}));
            // The scatter panel: labels over controls, "No fill color" under the fill button.
            FigureEditPanel* means = panel_named(dialog, "Means");
            QStringList labels;
            for (int column = 0; column < 6; ++column)
                labels << qobject_cast<QLabel*>(means->grid()->itemAtPosition(0, column)->widget())->text();
            EXPECT_EQ(labels, (QStringList{"Color", "Shape", "Size", "Edge Color", "Edge Width", "Edge Style"}));
            EXPECT_EQ(qobject_cast<QCheckBox*>(means->grid()->itemAtPosition(2, 0)->widget())->text(), "No fill color");
            EXPECT_EQ(means->findChild<QComboBox*>()->currentText(), "circle");
        },
        false);
}

TEST_F(ChartsEditFigure, ok_writes_colour_visibility_and_titles_and_caption_follows) {
    ChartData chart = forest();
    EXPECT_NE(chart.caption_text(ColorNameSpace::css4).find("indicated by steelblue circles"), std::string::npos);
    DialogSeam seam;
    seam.color = [](const QColor&) { return QColor(255, 0, 0); };
    const bool accepted = run_edit(
        chart,
        [](MetaAnalysisEditFigure& dialog) {
            dialog.x_title_box->setText("ln RR");
            FigureEditPanel* means = panel_named(dialog, "Means");
            for (ColorButton* button : means->findChildren<ColorButton*>()) button->click();  // fill and edge
            panel_named(dialog, "Medians")->setChecked(false);
        },
        true, seam);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(chart.x_label, "ln RR");
    const auto& means = static_cast<const ScatterData&>(*chart.data[2]);
    EXPECT_EQ(means.color, "#ff0000");
    EXPECT_EQ(means.edgecolors, "#ff0000");
    EXPECT_FALSE(chart.data[3]->visible);
    EXPECT_NE(chart.caption_text(ColorNameSpace::css4).find("indicated by red circles"), std::string::npos);
    // Hidden medians are still described.
    EXPECT_NE(chart.caption_text(ColorNameSpace::css4).find("Medians are represented by"), std::string::npos);
}

TEST_F(ChartsEditFigure, cancel_leaves_chart_and_caption_unchanged) {
    ChartData chart = forest();
    const std::string caption = chart.caption_text(ColorNameSpace::css4);
    DialogSeam seam;
    seam.color = [](const QColor&) { return QColor(0, 255, 0); };
    const bool accepted = run_edit(
        chart,
        [](MetaAnalysisEditFigure& dialog) {
            dialog.x_title_box->setText("changed");
            FigureEditPanel* means = panel_named(dialog, "Means");
            means->findChildren<ColorButton*>().first()->click();
            means->setChecked(false);
            means->findChild<QComboBox*>()->setCurrentText("star");
        },
        false, seam);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(chart.x_label, "Hedges' d");
    EXPECT_TRUE(chart.data[2]->visible);
    EXPECT_EQ(static_cast<const ScatterData&>(*chart.data[2]).marker, Marker::circle);
    EXPECT_EQ(chart.caption_text(ColorNameSpace::css4), caption);
}

TEST_F(ChartsEditFigure, no_fill_colour_gives_open_or_invisible_markers) {
    struct Case {
        const char* shape;
        const char* words;
    } cases[] = {{"circle", "open circles with a steelblue border"}, {"X", "nothing (marker is invisible)"}};
    for (const Case& c : cases) {
        ChartData chart = forest();
        run_edit(
            chart,
            [&](MetaAnalysisEditFigure& dialog) {
                FigureEditPanel* means = panel_named(dialog, "Means");
                auto* no_fill = qobject_cast<QCheckBox*>(means->grid()->itemAtPosition(2, 0)->widget());
                ColorButton* fill_button = means->findChildren<ColorButton*>().first();
                EXPECT_TRUE(fill_button->isEnabled());
                no_fill->setChecked(true);
                EXPECT_FALSE(fill_button->isEnabled());
                means->findChild<QComboBox*>()->setCurrentText(c.shape);
            },
            true);
        EXPECT_EQ(static_cast<const ScatterData&>(*chart.data[2]).color, "none");
        EXPECT_NE(chart.caption_text(ColorNameSpace::css4).find(c.words), std::string::npos) << c.shape;
    }
}

TEST_F(ChartsEditFigure, reopening_shows_no_fill_with_edge_colour_on_disabled_button) {
    ChartData chart;
    chart.add_scatter("Points", {0.0}, {0.0}, Marker::circle, "", 0, "none", "red");
    run_edit(
        chart,
        [](MetaAnalysisEditFigure& dialog) {
            FigureEditPanel* panel = dialog.panel_list.first();
            ColorButton* fill_button = panel->findChildren<ColorButton*>().first();
            EXPECT_EQ(fill_button->color(), "red");
            EXPECT_FALSE(fill_button->isEnabled());
        },
        true);
    EXPECT_EQ(static_cast<const ScatterData&>(*chart.data[0]).color, "none");  // OK keeps it unfilled
}

TEST_F(ChartsEditFigure, picked_colour_is_lower_case_hex_even_over_a_name) {
    ChartData chart;
    LineData& line = chart.add_line("Regression Line", 0.0, 0.0, 1.0, 1.0);  // "silver"
    DialogSeam seam;
    seam.color = [](const QColor& initial) {
        EXPECT_EQ(initial, QColor(192, 192, 192));  // the dialog opens on the current colour
        return QColor(0xAB, 0xCD, 0xEF);
    };
    run_edit(
        chart, [](MetaAnalysisEditFigure& dialog) { dialog.panel_list.first()->findChild<ColorButton*>()->click(); },
        true, seam);
    EXPECT_EQ(line.color, "#abcdef");
}

TEST_F(ChartsEditFigure, linked_secondary_has_no_panel_and_follows_primary) {
    ChartData chart;
    chart.y_label = "Effect";
    LineData& upper = chart.add_multi_line("Prediction Limits", {0.0, 1.0}, {1.0, 2.0}, "dashed");
    LineData& lower = chart.add_multi_line("", {0.0, 1.0}, {-1.0, -2.0}, "dashed");
    upper.link_style(lower);
    FillDataX& left = chart.add_fill_area_x("Zone", 0.0, 1.0, {0.0, 1.0});
    FillDataX& right = chart.add_fill_area_x("", 2.0, 3.0, {0.0, 1.0});
    left.link_style(right);
    DialogSeam seam;
    seam.color = [](const QColor&) { return QColor(0, 0, 255); };
    run_edit(
        chart,
        [](MetaAnalysisEditFigure& dialog) {
            ASSERT_EQ(dialog.panel_list.size(), 2);
            ASSERT_NE(dialog.y_title_box, nullptr);
            dialog.y_title_box->setText("Precision");
            FigureEditPanel* limits = dialog.panel_list[0];
            limits->setChecked(false);
            limits->findChild<QLineEdit*>()->setText("2.5");
            limits->findChild<QComboBox*>()->setCurrentText("dotted");
            dialog.panel_list[1]->findChild<ColorButton*>()->click();
        },
        true, seam);
    EXPECT_EQ(chart.y_label, "Precision");
    EXPECT_FALSE(lower.visible);
    EXPECT_EQ(lower.linewidth, 2.5);
    EXPECT_EQ(lower.linestyle, "dotted");
    EXPECT_EQ(right.color, "#0000ff");
    EXPECT_TRUE(right.visible);
}

TEST_F(ChartsEditFigure, reversed_map_is_stored_and_shown_again) {
    ChartData chart;
    chart.add_color_grid("Power", {}, {}, {}, "inferno", "Power");
    run_edit(
        chart,
        [](MetaAnalysisEditFigure& dialog) {
            FigureEditPanel* panel = dialog.panel_list.first();
            panel->findChild<QComboBox*>()->setCurrentText("viridis (uniform)");
            panel->findChild<QCheckBox*>()->setChecked(true);
            panel->findChild<QLineEdit*>()->setText("Study power");
        },
        true);
    const auto& grid = static_cast<const ColorGrid&>(*chart.data[0]);
    EXPECT_EQ(grid.colormap, "viridis_r");
    EXPECT_EQ(grid.label_name, "Study power");
    run_edit(
        chart,
        [](MetaAnalysisEditFigure& dialog) {
            FigureEditPanel* panel = dialog.panel_list.first();
            EXPECT_EQ(panel->findChild<QComboBox*>()->currentText(), "viridis (uniform)");
            EXPECT_TRUE(panel->findChild<QCheckBox*>()->isChecked());
        },
        false);
}

TEST_F(ChartsEditFigure, width_or_size_outside_range_keeps_previous_value) {
    struct Case {
        const char* width;
        const char* size;
        double expected_width;
        double expected_size;
    } cases[] = {{"", "1200", 1.5, 36.0},
                 {"25", "", 1.5, 36.0},
                 {"0", "0", 0.0, 0.0},
                 {"20", "1000", 20.0, 1000.0},
                 {"2.1234", "5.", 1.5, 5.0}};
    for (const Case& c : cases) {
        ChartData chart;
        chart.add_scatter("Points", {0.0}, {0.0});
        run_edit(
            chart,
            [&](MetaAnalysisEditFigure& dialog) {
                const QList<QLineEdit*> boxes = dialog.panel_list.first()->findChildren<QLineEdit*>();
                ASSERT_EQ(boxes.size(), 2);  // size (column 2), edge width (column 4)
                boxes[0]->setText(c.size);
                boxes[1]->setText(c.width);
            },
            true);
        const auto& s = static_cast<const ScatterData&>(*chart.data[0]);
        EXPECT_EQ(s.linewidths, c.expected_width) << c.width;
        EXPECT_EQ(s.size, c.expected_size) << c.size;
    }
}

TEST_F(ChartsEditFigure, canvas_draws_the_chart) {
    ChartData chart = forest();
    FigureCanvas canvas;
    canvas.resize(640, 480);
    QImage blank = canvas.grab().toImage();
    canvas.set_chart(&chart);
    const QImage drawn = canvas.grab().toImage();
    auto blue_pixels = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - 0x1f) < 30 && std::abs(c.green() - 0x77) < 30 && std::abs(c.blue() - 0xb4) < 30)
                    ++n;
            }
        return n;
    };
    EXPECT_EQ(blue_pixels(blank), 0);
    EXPECT_GT(blue_pixels(drawn), 100);
}

}  // namespace
}  // namespace vantric
