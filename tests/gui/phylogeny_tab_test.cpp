#include "gui_test_app.h"

#include "core/phylogeny/newick.h"
#include "core/phylogeny/node.h"
#include "core/settings/config.h"
#include "gui/phylogeny/tree_canvas.h"
#include "gui/phylogeny/tree_panel.h"
#include "gui/shell/main_window.h"
#include "gui/shell/message_boxes.h"

#include <QFile>
#include <QImage>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace vantric {
namespace {

const QString fixtures = QStringLiteral(VANTRIC_TEST_DATA_DIR);

// Answers the file dialog with `file` and records every message box.
struct User {
    QString file;
    QStringList titles;
    QStringList texts;

    DialogSeam seam() {
        DialogSeam s;
        s.file = [this](FileDialogKind, const QString&) { return file; };
        s.message = [this](MessageKind, const QString& title, const QString& text) {
            titles.append(title);
            texts.append(text);
            return VANTRIC_CANCEL;
        };
        return s;
    }
};

class PhylogenyTab : public ::testing::Test {
protected:
    void SetUp() override {
        test::gui_test_app();
        window = std::make_unique<MainWindow>(test::offline_config());
    }

    void load(const QString& file) {
        user.file = file;
        ScopedDialogSeam seam(user.seam());
        window->load_phylogeny();
    }

    const Node* tree() const { return window->workspace().phylogeny(); }
    const TreePanel& panel() const { return test::part<TreePanel>(*window, "tree_panel"); }
    QTabWidget& tabs() const { return test::part<QTabWidget>(*window, "main_area"); }
    QString report() const { return test::part<QTextEdit>(*window, "output_area").toPlainText(); }

    QString write_file(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QTemporaryDir dir;
    User user;
    std::unique_ptr<MainWindow> window;
};

TEST_F(PhylogenyTab, loading_replaces_tree_label_and_drawing_and_reports_without_switching_tab) {
    tabs().setCurrentIndex(MainWindow::data_tab);
    load(fixtures + "/two_trees.nwk");
    ASSERT_TRUE(tree());
    EXPECT_EQ(tree()->n_tips(), 3u);  // only the first of the file's two trees
    EXPECT_EQ(panel().info_text(), "Phylogeny contains 3 tips");
    EXPECT_EQ(panel().drawing_count(), 1);
    EXPECT_EQ(tabs().currentIndex(), MainWindow::data_tab);
    const QString text = report();
    EXPECT_TRUE(text.contains("Load Phylogeny")) << text.toStdString();
    EXPECT_TRUE(text.contains("Imported phylogeny from " + fixtures + "/two_trees.nwk"));
    EXPECT_TRUE(text.contains("Imported phylogeny contains 3 tips"));
    EXPECT_FALSE(window->workspace().output_saved);
    EXPECT_TRUE(user.titles.isEmpty());

    // A second tree replaces the first drawing instead of stacking under it.
    load(fixtures + "/random_300_tips.nwk");
    EXPECT_EQ(tree()->n_tips(), 300u);
    EXPECT_EQ(panel().info_text(), "Phylogeny contains 300 tips");
    EXPECT_EQ(panel().drawing_count(), 1);
    TreeCanvas* canvas = tree_canvas_of(panel().drawing());
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->drawing().labels.size(), 300u);
    // 300 names need 300 rows of 12 points: the canvas grows and scrolls rather than overprint.
    EXPECT_GE(canvas->minimumHeight() * canvas->points_per_pixel(), 300 * TREE_ROW_HEIGHT);
}

TEST_F(PhylogenyTab, failures_show_one_box_and_keep_everything_as_it_was) {
    load(fixtures + "/two_trees.nwk");
    const Node* before = tree();
    QWidget* drawing = panel().drawing();
    const QString text = report();

    struct Case {
        QString file;
        QString title;
        QString text;
    };
    const QString not_newick = write_file("flat.nwk", "A,B;");
    const QString no_end = write_file("open.nwk", "(A,B)");
    const QString missing = dir.filePath("missing.nwk");
    const Case cases[] = {
        {not_newick, "Import Error",
         not_newick +
             " does not appear to contain a phylogeny in Newick format. A \",\" outside all parentheses at line 1, "
             "column 2."},
        {no_end, "Import Error",
         no_end + " does not appear to contain a phylogeny in Newick format. No \";\" ends the tree."},
        {missing, "Input/Output Error", "Error reading file " + missing},
    };
    for (const Case& c : cases) {
        user.titles.clear();
        user.texts.clear();
        load(c.file);
        EXPECT_EQ(user.titles, QStringList{c.title});
        EXPECT_EQ(user.texts, QStringList{c.text});
        EXPECT_EQ(tree(), before);
        EXPECT_EQ(panel().info_text(), "Phylogeny contains 3 tips");
        EXPECT_EQ(panel().drawing(), drawing);
        EXPECT_EQ(report(), text);
    }

    user.titles.clear();
    load(QString());  // the file dialog cancelled
    EXPECT_TRUE(user.titles.isEmpty());
    EXPECT_EQ(tree(), before);
}

TEST_F(PhylogenyTab, without_a_tree_the_panel_draws_nothing) {
    EXPECT_EQ(tree(), nullptr);
    EXPECT_EQ(panel().drawing_count(), 0);
    EXPECT_EQ(panel().drawing(), nullptr);
    EXPECT_EQ(panel().info_text(), "No phylogney has been loaded");
}

// Draws `text` on a canvas of 600 x 450 pixels and returns the image with the canvas' frame.
QImage render_tree(const char* text, TreeFigureFrame& frame, double& points_per_pixel) {
    test::gui_test_app();
    auto tree = read_newick_tree(text);
    EXPECT_TRUE(tree);
    TreeCanvas canvas(layout_phylogeny(**tree));
    canvas.resize(600, 450);
    frame = canvas.frame();
    points_per_pixel = canvas.points_per_pixel();
    return canvas.grab().toImage();
}

bool dark_at(const QImage& image, const TreeFigureFrame& frame, double ppp, double x, double y) {
    const render::Pt p = frame.to_figure(x, y);
    const QColor c =
        image.pixelColor(static_cast<int>(std::lround(p.x / ppp)), static_cast<int>(std::lround(p.y / ppp)));
    return c.lightness() < 100;
}

TEST(TreeCanvasDrawing, branches_to_scale_first_tip_lowest) {
    TreeFigureFrame frame;
    double ppp = 1.0;
    const QImage image = render_tree("((A:1,B:1):2,D:3);", frame, ppp);
    // hand-derived (scale 225): tips at 1000/6 (A), 500 (B), 5000/6 (D); the AB node at 1000/3,
    // the root at 3500/6. Midpoints of the root stub (0..225), AB's branch (225..675), A's branch
    // (675..900) and D's branch (225..900).
    const double a = 1000.0 / 6, d = 5000.0 / 6, ab = 1000.0 / 3, top = 3500.0 / 6;
    EXPECT_TRUE(dark_at(image, frame, ppp, 112.5, top));
    EXPECT_TRUE(dark_at(image, frame, ppp, 450.0, ab));
    EXPECT_TRUE(dark_at(image, frame, ppp, 787.5, a));
    EXPECT_TRUE(dark_at(image, frame, ppp, 562.5, d));
    // Nothing where no branch runs: left of the AB node at A's height, right of D's end.
    EXPECT_FALSE(dark_at(image, frame, ppp, 450.0, a));
    EXPECT_FALSE(dark_at(image, frame, ppp, 450.0, top + 80.0));
    // Not inverted: A (first in Newick order) is drawn below D.
    EXPECT_GT(frame.to_figure(0, a).y, frame.to_figure(0, d).y);
    // The horizontal space runs 0..1100 with room for the names (short names: the full width).
    EXPECT_DOUBLE_EQ(frame.x_high, 1100.0);
    EXPECT_NEAR(frame.plot.width, 600 * ppp - 2 * TREE_FIGURE_MARGIN, 1e-9);
}

TEST(TreeCanvasDrawing, tree_without_length_is_drawn_with_equal_branches) {
    TreeFigureFrame frame;
    double ppp = 1.0;
    const QImage image = render_tree("(A:0,B:0):0;", frame, ppp);
    // Unit lengths, two branches deep: 450 units each; tips at 250 and 750, the root at 500.
    EXPECT_TRUE(std::isfinite(frame.y_low) && std::isfinite(frame.y_high));
    EXPECT_TRUE(dark_at(image, frame, ppp, 225.0, 500.0));
    EXPECT_TRUE(dark_at(image, frame, ppp, 675.0, 250.0));
    EXPECT_TRUE(dark_at(image, frame, ppp, 675.0, 750.0));
}

TEST(TreeCanvasDrawing, long_names_narrow_the_tree_to_fit) {
    TreeDrawing drawing;
    drawing.lines.push_back({0, 100, 900, 100});
    const TreeFigureFrame short_names = tree_figure_frame(drawing, 576, 432, 20.0);
    const TreeFigureFrame long_names = tree_figure_frame(drawing, 576, 432, 200.0);
    EXPECT_DOUBLE_EQ(short_names.plot.width, 560.0);
    // A name starts at 905 of 1100 units and needs 200 points: 905/1100 * w + 200 = 560.
    EXPECT_NEAR(long_names.to_figure(905, 0).x + 200.0, 568.0, 1e-9);
    const TreeFigureFrame absurd = tree_figure_frame(drawing, 576, 432, 5000.0);
    EXPECT_NEAR(absurd.plot.width, 560.0 / 3.0, 1e-9);
}

}  // namespace
}  // namespace vantric
