// Edit Figure and the Graph tab's canvas and Save Figure command, answered through the dialog seam.

#include "gui_test_app.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>

#include "core/charts/colors.h"
#include "core/charts/forest_plot.h"
#include "gui/charts/color_button.h"
#include "gui/charts/edit_figure_dialog.h"
#include "gui/charts/figure_canvas.h"
#include "gui/charts/figure_commands.h"
#include "gui/charts/figure_edit_controls.h"
#include "gui/charts/figure_size_box.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/number_box.h"

namespace vantric {
namespace {

// Builds one plotted row with an interval of 0.3 on either side of the mean: a mean of 0.4 gives
// 0.1 to 0.7, which the journal layout later prints as text.
mean_data_tuple row(std::string name, int order, double mean) {
    mean_data_tuple r;
    r.name = std::move(name);
    r.order = order;
    r.mean = mean;
    r.lower_ci = mean - 0.3;
    r.upper_ci = mean + 0.3;
    return r;
}

// Shared sample chart. Its elements come out as no-effect line, intervals, means and medians, so
// the tests reach the means as data[2] and the medians as data[3]. Setting a median on the summary
// row gives the medians something to show.
ChartData forest() {
    mean_data_tuple mean = row("Mean", 0, 0.4);
    mean.median = 0.3;
    mean.n = 2;  // a summary of two studies
    return chart_forest_plot("basic analysis", "Hedges' d", {mean, row("A", 2, 0.5), row("B", 3, 0.1)});
}

// Returns null when no title matches. Most callers use the result at once, so a renamed panel
// title crashes those tests instead of failing an expectation.
FigureEditPanel* panel_named(MetaAnalysisEditFigure& dialog, const QString& title) {
    for (FigureEditPanel* p : dialog.panel_list)
        if (p->title() == title) return p;
    return nullptr;
}

// Runs Edit Figure; `edit` works on the open dialog, then OK (true) or Cancel (false) closes it.
bool run_edit(ChartData& chart, const std::function<void(MetaAnalysisEditFigure&)>& edit, bool ok, DialogSeam seam = {},
              int decimals = 4) {
    // Replaces whatever dialog callback the caller passed, while its other callbacks, such as the
    // colour reply, stay in place. Capturing locals by reference works because edit_figure returns
    // before they go out of scope.
    seam.dialog = [&](QDialog& d) {
        // Casting to a reference throws std::bad_cast if some other dialog is opened, so the edits
        // cannot run on the wrong type.
        auto& dialog = dynamic_cast<MetaAnalysisEditFigure&>(d);
        edit(dialog);
        if (ok)
            dialog.accept();
        else
            dialog.reject();
        // Reports the dialog's own result and not `ok`, because accept() can leave the dialog open
        // when an entry does not read.
        return dialog.result();
    };
    ScopedDialogSeam installed(seam);
    return edit_figure(nullptr, chart, decimals);
}

class ChartsEditFigure : public ::testing::Test {
protected:
    // Qt widgets need an application object before the first one is constructed, so it is set up
    // ahead of each test body.
    void SetUp() override { test::gui_test_app(); }
};

TEST_F(ChartsEditFigure, forest_dialog_has_no_vertical_title_and_no_label_panel) {
    ChartData chart = forest();
    run_edit(
        chart,
        [](MetaAnalysisEditFigure& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Edit Figure");
            // The title box does not exist for this chart, so code using y_title_box has to check
            // for null; a chart with a y label does get one.
            EXPECT_EQ(dialog.y_title_box, nullptr);
            EXPECT_EQ(dialog.x_title_box->text(), "Hedges' d");
            QStringList titles;
            for (FigureEditPanel* p : dialog.panel_list) titles << p->title();
            EXPECT_EQ(titles, (QStringList{"Line of No Effect", "Confidence Intervals", "Means", "Medians"}));
            // The scatter panel: labels over controls, "No fill color" under the fill button.
            FigureEditPanel* means = panel_named(dialog, "Means");
            QStringList labels;
            // Grid row 0 holds the labels and row 2 the check box under the fill button.
            // itemAtPosition() returns null for an empty cell, so a change in the panel's layout
            // must be followed here.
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
    // The same reply serves each colour request, so clicking both buttons turns fill and edge red.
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
    // The chart stores the hex form, while the caption looks up a CSS name for it: "#ff0000" is
    // described as "red".
    EXPECT_EQ(means.color, "#ff0000");
    EXPECT_EQ(means.edgecolors, "#ff0000");
    EXPECT_FALSE(chart.data[3]->visible);
    EXPECT_NE(chart.caption_text(ColorNameSpace::css4).find("indicated by red circles"), std::string::npos);
    // Hidden medians are still described.
    EXPECT_NE(chart.caption_text(ColorNameSpace::css4).find("Medians are represented by"), std::string::npos);
}

TEST_F(ChartsEditFigure, cancel_leaves_chart_and_caption_unchanged) {
    ChartData chart = forest();
    // The caption describes the figure's styles in words, so comparing it before and after catches
    // changes that the single field checks would miss.
    const std::string caption = chart.caption_text(ColorNameSpace::css4);
    DialogSeam seam;
    seam.color = [](const QColor&) { return QColor(0, 255, 0); };
    const bool accepted = run_edit(
        chart,
        [](MetaAnalysisEditFigure& dialog) {
            dialog.x_title_box->setText("changed");
            FigureEditPanel* means = panel_named(dialog, "Means");
            // One edit of each kind is made (title, colour, visibility, marker), so Cancel has to
            // discard all four.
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
    // The words depend on shape and fill together: a circle without fill still has its border to
    // show, while an "X" without fill is described as invisible.
    for (const Case& c : cases) {
        ChartData chart = forest();
        run_edit(
            chart,
            [&](MetaAnalysisEditFigure& dialog) {
                FigureEditPanel* means = panel_named(dialog, "Means");
                auto* no_fill = qobject_cast<QCheckBox*>(means->grid()->itemAtPosition(2, 0)->widget());
                ColorButton* fill_button = means->findChildren<ColorButton*>().first();
                EXPECT_TRUE(fill_button->isEnabled());
                // The fill button must react at once, while the dialog is still open, and not only
                // after OK.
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
            // "none" is not a colour a button can show, so it borrows the edge colour, red. It
            // stays disabled, and that borrowed colour must not be written back as a fill.
            EXPECT_EQ(fill_button->color(), "red");
            EXPECT_FALSE(fill_button->isEnabled());
        },
        true);
    EXPECT_EQ(static_cast<const ScatterData&>(*chart.data[0]).color, "none");  // OK keeps it unfilled
}

TEST_F(ChartsEditFigure, picked_colour_is_lower_case_hex_even_over_a_name) {
    ChartData chart;
    // The chart owns the line and returns a reference to it. OK edits that same object, so the
    // reference can be read after the dialog has closed.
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
    // The references stay good while more elements are added, because chart.data holds pointers to
    // the elements and not the elements themselves.
    LineData& upper = chart.add_multi_line("Prediction Limits", {0.0, 1.0}, {1.0, 2.0}, "dashed");
    LineData& lower = chart.add_multi_line("", {0.0, 1.0}, {-1.0, -2.0}, "dashed");
    // Linking makes the second element take its style from the first; it has an empty name and is
    // not offered for editing by itself.
    upper.link_style(lower);
    FillDataX& left = chart.add_fill_area_x("Zone", 0.0, 1.0, {0.0, 1.0});
    FillDataX& right = chart.add_fill_area_x("", 2.0, 3.0, {0.0, 1.0});
    left.link_style(right);
    DialogSeam seam;
    seam.color = [](const QColor&) { return QColor(0, 0, 255); };
    run_edit(
        chart,
        [](MetaAnalysisEditFigure& dialog) {
            // Four elements give two panels, as each linked partner is left out. A failed ASSERT
            // here leaves just the lambda, and run_edit still goes on to close the dialog.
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
    // The checks read the linked partners, which no control edited directly, so they pass only if
    // the style was carried over.
    EXPECT_FALSE(lower.visible);
    EXPECT_EQ(lower.linewidth, 2.5);
    EXPECT_EQ(lower.linestyle, "dotted");
    EXPECT_EQ(right.color, "#0000ff");
    // Only the limits panel was switched off; the zone's panel stayed on, so its partner stays
    // visible.
    EXPECT_TRUE(right.visible);
}

TEST_F(ChartsEditFigure, reversed_map_is_stored_and_shown_again) {
    ChartData chart;
    chart.add_color_grid("Power", {}, {}, {}, "inferno", "Power");
    run_edit(
        chart,
        [](MetaAnalysisEditFigure& dialog) {
            FigureEditPanel* panel = dialog.panel_list.first();
            // The text in the list carries a "(uniform)" note that is not part of the stored map
            // name. With the reverse box checked, "viridis (uniform)" is saved as "viridis_r".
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
            // Opening again has to split the stored "viridis_r" into the plain list entry and the
            // checked box; otherwise the map would not be found in the list.
            EXPECT_EQ(panel->findChild<QComboBox*>()->currentText(), "viridis (uniform)");
            EXPECT_TRUE(panel->findChild<QCheckBox*>()->isChecked());
        },
        false);
}

// An entry that cannot be read keeps the dialog open with the box marked, instead of being
// silently replaced; the chart changes only once every entry reads.
TEST_F(ChartsEditFigure, entries_out_of_range_are_marked_and_keep_the_dialog_open) {
    struct Case {
        const char* box;  // object name, or "size" / "width" for the scatter panel's boxes
        const char* text;
        bool accepted;
        QStringList marked;
    } cases[] = {
        {"width", "25", false, {"width"}},  // the fault: an edge width of 25 was ignored without a word
        {"width", "", false, {"width"}},
        {"width", "2.1234", false, {"width"}},  // more than 3 decimals
        {"size", "1200", false, {"size"}},
        {"tick_font", "3", false, {"tick_font"}},  // 4 to 36 points
        {"title_font", "40", false, {"title_font"}},
        {"figure_width", "250", false, {"figure_width"}},  // 1 to 200 inches
        {"x_low", "3", false, {"x_high", "x_low"}},        // past the right end (2)
        {"x_high", "", false, {"x_high"}},
        {"width", "0", true, {}},
        {"size", "1000", true, {}},
        {"x_low", "1e-9", true, {}},
    };
    for (const Case& c : cases) {
        ChartData chart;
        chart.add_scatter("Points", {0.0, 1.0}, {0.0, 1.0});
        // Fixed limits give the limit boxes known values, -1 and 2. A low end of 3 then lies past
        // the high end of 2, and both boxes are marked since either could be the wrong one.
        chart.rescale_x = AxisLimits{-1.0, 2.0};
        const std::string caption = chart.caption_text();
        run_edit(
            chart,
            [&](MetaAnalysisEditFigure& dialog) {
                // The panel's boxes are found by position and then given names, so that the table
                // can address them in the same way as the dialog's named boxes.
                QList<NumberBox*> panel_boxes = dialog.panel_list.first()->findChildren<NumberBox*>();
                ASSERT_EQ(panel_boxes.size(), 2);  // size (column 2), edge width (column 4)
                panel_boxes[0]->setObjectName("size");
                panel_boxes[1]->setObjectName("width");
                dialog.findChild<QLineEdit*>(c.box)->setText(c.text);
                // Accepting inside the callback lets the test look at the dialog straight after
                // the attempt. run_edit then calls reject(), which closes a dialog that was kept
                // open.
                dialog.accept();
                EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.box << " " << c.text;
                QStringList marked;
                for (NumberBox* box : dialog.findChildren<NumberBox*>())
                    if (box->marked()) marked << box->objectName();
                // The order of findChildren() follows the widget tree, so the names are sorted;
                // the expected lists are written in alphabetical order for the same reason.
                marked.sort();
                EXPECT_EQ(marked, c.marked) << c.box << " " << c.text;
                // Editing a marked box clears its mark.
                if (!marked.isEmpty()) {
                    auto* box = dialog.findChild<NumberBox*>(marked.first());
                    box->setFocus();
                    // The key press has to change the text in either case: Backspace does nothing
                    // in an empty box, so there a "1" is typed instead. Backspace turns "25" into
                    // "2", and any such edit clears the mark, even if the new text would not read
                    // either.
                    const bool empty = box->text().isEmpty();
                    QKeyEvent press(QEvent::KeyPress, empty ? Qt::Key_1 : Qt::Key_Backspace, Qt::NoModifier,
                                    empty ? QStringLiteral("1") : QString());
                    QCoreApplication::sendEvent(box, &press);
                    EXPECT_FALSE(box->marked()) << c.box << " " << c.text << " " << box->text().toStdString();
                }
            },
            false);
        // Unchanged captions are expected just for refused entries; an accepted one was already
        // through accept() before run_edit rejected the dialog.
        if (!c.accepted) {
            EXPECT_EQ(chart.caption_text(), caption) << c.box << " " << c.text;
        }
    }
}

TEST_F(ChartsEditFigure, disabled_controls_look_disabled) {
    // How red a button's face is: 1 for pure red, 0 for grey (the style's bevel lightens any colour).
    const auto redness = [](ColorButton* button) {
        const QImage face = button->grab().toImage();
        const QColor c = face.pixelColor(face.width() / 2, face.height() / 2);
        // Red minus the larger of green and blue ignores lightening: a face of (255, 128, 128)
        // gives about 1 - 0.5 = 0.5 and still passes as red above 0.45, while any grey gives 0.
        return (c.redF() - std::max(c.greenF(), c.blueF()));
    };
    ChartData chart;
    chart.add_scatter("Points", {0.0}, {0.0}, Marker::circle, "", 0, "red", "red");
    run_edit(
        chart,
        [&](MetaAnalysisEditFigure& dialog) {
            FigureEditPanel* panel = dialog.panel_list.first();
            panel->resize(600, 120);
            const QList<ColorButton*> buttons = panel->findChildren<ColorButton*>();
            ColorButton* fill = buttons[0];
            ColorButton* edge = buttons[1];
            EXPECT_GT(redness(fill), 0.45);
            // The fault: "No fill color" disabled the fill button, which still showed its colour.
            qobject_cast<QCheckBox*>(panel->grid()->itemAtPosition(2, 0)->widget())->setChecked(true);
            EXPECT_FALSE(fill->isEnabled());
            EXPECT_LT(redness(fill), 0.25);
            EXPECT_GT(redness(edge), 0.45);
            // A panel switched off greys out every control in it, and they come back as they were.
            panel->setChecked(false);
            EXPECT_LT(redness(edge), 0.25);
            EXPECT_FALSE(panel->findChild<NumberBox*>()->isEnabled());
            // Switching the panel back on must not enable everything: the fill button has its own
            // reason to be disabled, the checked "No fill color" box, and stays so.
            panel->setChecked(true);
            EXPECT_GT(redness(edge), 0.45);
            EXPECT_FALSE(fill->isEnabled());
            // Automatic limits switch the limit boxes off.
            EXPECT_TRUE(dialog.automatic_limits->isChecked());
            EXPECT_FALSE(dialog.x_low_box->isEnabled());
            dialog.automatic_limits->setChecked(false);
            EXPECT_TRUE(dialog.x_low_box->isEnabled());
        },
        false);
}

TEST_F(ChartsEditFigure, limits_text_sizes_and_figure_size_reach_the_chart) {
    ChartData chart = forest();
    EXPECT_EQ(chart.figure_size.height, 6.0);
    run_edit(
        chart,
        [](MetaAnalysisEditFigure& dialog) {
            // The limit boxes start at the limits drawn now: the data's -0.2 .. 0.8 and 5 % margins.
            EXPECT_EQ(dialog.x_low_box->text(), "-0.25");
            EXPECT_EQ(dialog.x_high_box->text(), "0.85");
            EXPECT_EQ(dialog.tick_font_box->text(), "10");
            dialog.automatic_limits->setChecked(false);
            dialog.x_low_box->setText("-1");
            dialog.tick_font_box->setText("8");
            dialog.label_font_box->setText("12.5");
            dialog.title_font_box->setText("11");
            // The unit is switched to centimetres before the width is typed, so that 17 is taken
            // as centimetres and stored as 17 / 2.54, about 6.69 inches.
            dialog.size_box->unit_box->setCurrentIndex(1);
            dialog.size_box->width_box->setText("17");
        },
        true);
    ASSERT_TRUE(chart.rescale_x);
    EXPECT_EQ(chart.rescale_x->low, -1.0);
    // Only the low end was typed; the high end comes from the text already in its box, so leaving
    // automatic mode fixes both ends.
    EXPECT_EQ(chart.rescale_x->high, 0.85);
    EXPECT_EQ(chart.fonts.tick_labels, 8.0);
    EXPECT_EQ(chart.fonts.labels, 12.5);
    EXPECT_EQ(chart.fonts.titles, 11.0);
    EXPECT_NEAR(chart.figure_size.width, 17.0 / 2.54, 1e-12);
    EXPECT_EQ(chart.figure_size.height, 6.0);  // untouched: exactly as it was, not 15.24 cm read back

    run_edit(
        chart,
        [](MetaAnalysisEditFigure& dialog) {
            EXPECT_FALSE(dialog.automatic_limits->isChecked());
            EXPECT_EQ(dialog.x_low_box->text(), "-1");
            dialog.automatic_limits->setChecked(true);
        },
        true);
    // Going back to automatic empties the optional instead of storing the limits last shown.
    EXPECT_FALSE(chart.rescale_x);
}

TEST_F(ChartsEditFigure, the_layout_switch_rebuilds_the_panels_and_cancel_keeps_the_chart) {
    const auto titles = [](const MetaAnalysisEditFigure& dialog) {
        QStringList t;
        for (FigureEditPanel* p : dialog.panel_list) t << p->title();
        return t;
    };
    ChartData chart = forest();
    const std::string caption = chart.caption_text(ColorNameSpace::css4);
    DialogSeam seam;
    seam.color = [](const QColor&) { return QColor(255, 0, 0); };
    // Used for both the cancelled and the accepted run. It expects to start from the standard
    // layout, so the second run also relies on Cancel having left the chart alone.
    const auto to_journal = [&](MetaAnalysisEditFigure& dialog) {
        EXPECT_EQ(titles(dialog), (QStringList{"Line of No Effect", "Confidence Intervals", "Means", "Medians"}));
        // An edit made before the switch goes with the chart into the other layout.
        panel_named(dialog, "Line of No Effect")->findChild<ColorButton*>()->click();
        dialog.layout_box->setCurrentIndex(1);  // "Journal"
        EXPECT_EQ(titles(dialog).join(", ").toStdString(),
                  "Line of No Effect, Confidence Intervals, Means, Summary Means, Medians");
        // The panel is looked up again by title, because the switch builds a new set and a pointer
        // taken before it must not be used.
        EXPECT_EQ(panel_named(dialog, "Line of No Effect")->findChild<ColorButton*>()->color(), "#ff0000");
        // The summary diamonds' panel: fill with "No fill color", edge colour, edge width.
        FigureEditPanel* diamonds = panel_named(dialog, "Summary Means");
        QStringList labels;
        for (int column = 0; column < 3; ++column)
            labels << qobject_cast<QLabel*>(diamonds->grid()->itemAtPosition(0, column)->widget())->text();
        EXPECT_EQ(labels, (QStringList{"Color", "Edge Color", "Edge Width"}));
        // The first colour button is the fill. The edge is left alone, which is why the caption
        // later speaks of red diamonds with a black border.
        diamonds->findChildren<ColorButton*>().first()->click();  // red fill
        diamonds->findChild<NumberBox*>()->setText("2");
        // The height shown is the journal layout's own.
        EXPECT_EQ(dialog.size_box->size()->height, dialog.edited().figure_size.height);
    };
    // Cancel after the switch: the chart is as it was, its elements the same objects.
    const BaseChartData* first = chart.data.front().get();
    EXPECT_FALSE(run_edit(chart, to_journal, false, seam));
    EXPECT_EQ(chart.forest_style.layout, ForestLayout::standard);
    EXPECT_EQ(chart.data.front().get(), first);
    EXPECT_EQ(chart.caption_text(ColorNameSpace::css4), caption);

    // The decimals reach the journal layout's text column: a mean of 0.4 with limits 0.1 and 0.7
    // is printed as "0.40 [0.10, 0.70]".
    EXPECT_TRUE(run_edit(chart, to_journal, true, seam, 2));  // the report's 2 decimals
    EXPECT_EQ(chart.forest_style.layout, ForestLayout::journal);
    bool estimate_found = false;
    for (const auto& e : chart.data)
        if (e->name == "Estimates") {
            const auto& texts = static_cast<const LabelData&>(*e).labels;
            estimate_found = std::find(texts.begin(), texts.end(), "0.40 [0.10, 0.70]") != texts.end();
        }
    EXPECT_TRUE(estimate_found);
    // In the journal layout the diamonds take index 3, where the standard layout has the medians.
    // The dynamic_cast gives null for another element type, so a changed order stops the test
    // here.
    const auto* diamonds = dynamic_cast<const ForestDiamondData*>(chart.data[3].get());
    ASSERT_NE(diamonds, nullptr);
    EXPECT_EQ(diamonds->color, "#ff0000");
    EXPECT_EQ(diamonds->linewidth, 2.0);
    // This red was picked before the layout switch, so it shows that earlier edits survive the
    // rebuild and reach the chart on OK.
    EXPECT_EQ(static_cast<const LineData&>(*chart.data[0]).color, "#ff0000");
    EXPECT_NE(chart.caption_text(ColorNameSpace::css4).find("red diamonds with a black border"), std::string::npos)
        << chart.caption_text(ColorNameSpace::css4);

    // A layout switch waits until what was typed reads.
    run_edit(
        chart,
        [&](MetaAnalysisEditFigure& dialog) {
            dialog.tick_font_box->setText("99");
            dialog.layout_box->setCurrentIndex(0);
            // A tick size of 99 is outside 4 to 36, so the switch is refused: the layout box goes
            // back to the journal entry and the journal panels stay.
            EXPECT_EQ(dialog.layout_box->currentIndex(), 1);
            EXPECT_TRUE(dialog.tick_font_box->marked());
            EXPECT_TRUE(titles(dialog).contains("Summary Means"));
        },
        false);
}

TEST_F(ChartsEditFigure, canvas_draws_the_chart) {
    // The canvas is given a pointer to the chart. Declaring the chart first means it is destroyed
    // after the canvas.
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
                // Counts pixels close to one blue, leaving room for blended edges: red 2 to 60,
                // green 90 to 148 and blue 151 to 209. White, black and greys fall outside.
                if (std::abs(c.red() - 0x1f) < 30 && std::abs(c.green() - 0x77) < 30 && std::abs(c.blue() - 0xb4) < 30)
                    ++n;
            }
        return n;
    };
    EXPECT_EQ(blue_pixels(blank), 0);
    // A lower bound is used and not an exact count, since the number of matching pixels depends on
    // how the platform draws lines and edges. The blank canvas gives 0, so the blue must come from
    // the chart.
    EXPECT_GT(blue_pixels(drawn), 100);
}

}  // namespace
}  // namespace vantric
