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
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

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
    // 300 names need 300 rows of 12 points to read at their full size.
    EXPECT_GE(canvas->legible_height() * canvas->points_per_pixel(), 300 * TREE_ROW_HEIGHT);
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
        {missing, "Input/Output Error", "Error reading file " + missing + ": no such file"},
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
    EXPECT_EQ(panel().info_text(), "No phylogeny has been loaded");
}

// A random tree of `tips` tips: pairs of subtrees joined at random, lengths from the generator's
// raw output (the same on every standard library).
std::string random_newick(int tips, unsigned seed) {
    std::mt19937 gen(seed);
    const auto length = [&] { return std::to_string(0.01 + static_cast<double>(gen() % 1000) / 2000.0); };
    std::vector<std::string> parts;
    for (int i = 0; i < tips; ++i) parts.push_back("t" + std::to_string(i + 1) + ":" + length());
    while (parts.size() > 1) {
        const std::size_t a = gen() % parts.size();
        std::string first = std::move(parts[a]);
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(a));
        const std::size_t b = gen() % parts.size();
        parts[b] = "(" + first + "," + parts[b] + "):" + length();
    }
    return parts.front() + ";";
}

int dark_pixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y).lightness() < 128;
    return n;
}

TEST(TreeView, a_five_thousand_tip_tree_fits_whole_and_zooms_in_to_read_its_names) {
    test::gui_test_app();
    auto tree = read_newick_tree(random_newick(5000, 7));
    ASSERT_TRUE(tree);
    ASSERT_EQ((*tree)->n_tips(), 5000u);
    TreeView view(layout_phylogeny(**tree));
    view.resize(800, 600);
    view.show();
    QCoreApplication::processEvents();
    TreeCanvas& canvas = *view.canvas();
    QScrollArea& scroll = *view.scroll_area();

    // Fitted: the whole tree in the window, lines thinned, no names (they would be a smear).
    EXPECT_EQ(view.zoom(), 1.0);
    EXPECT_EQ(canvas.height(), scroll.viewport()->height());
    EXPECT_EQ(scroll.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(canvas.look().name_size, 0.0);
    EXPECT_LT(canvas.look().line_width, TREE_LINE_WIDTH);
    EXPECT_GT(dark_pixels(canvas.grab().toImage()), 10000);

    // The scale bar under the tree: its line spans its length in the tree's horizontal scale.
    ASSERT_TRUE(view.scale_bar());
    ASSERT_NE(view.scale_strip(), nullptr);
    EXPECT_TRUE(view.scale_strip()->isVisible());
    const QImage strip = view.scale_strip()->grab().toImage();
    const double ppp = canvas.points_per_pixel();
    const TreeFigureFrame frame = canvas.frame();
    const double left = frame.to_figure(0, 0).x / ppp;
    const double right = frame.to_figure(view.scale_bar()->length * canvas.drawing().branch_scale, 0).x / ppp;
    const int line_y = static_cast<int>(std::lround(8.0 / ppp));
    EXPECT_LT(strip.pixelColor(static_cast<int>((left + right) / 2), line_y).lightness(), 128);
    EXPECT_GT(strip.pixelColor(static_cast<int>(right + 12), line_y).lightness(), 200);
    EXPECT_GT(right - left, 20.0);

    // Zoomed in as far as it goes: every tip has a row for its name at full size.
    while (view.zoom() < view.max_zoom()) view.zoom_in();
    EXPECT_GE(canvas.height() * ppp, 5000 * TREE_ROW_HEIGHT);
    EXPECT_EQ(canvas.look().name_size, TREE_FONT_SIZE);
    EXPECT_EQ(canvas.look().line_width, TREE_LINE_WIDTH);
    EXPECT_GT(scroll.verticalScrollBar()->maximum(), 0);
    // Zooming out keeps the middle of the window on the same part of the tree.
    QScrollBar& vertical = *scroll.verticalScrollBar();
    vertical.setValue(vertical.maximum() / 3);
    const double middle = (vertical.value() + scroll.viewport()->height() / 2.0) / canvas.height();
    view.zoom_out();
    EXPECT_NEAR((vertical.value() + scroll.viewport()->height() / 2.0) / canvas.height(), middle, 0.001);
    view.fit();
    EXPECT_EQ(view.zoom(), 1.0);
    EXPECT_EQ(canvas.height(), scroll.viewport()->height());

    // Ctrl and the wheel zoom in half a step a notch; the wheel alone scrolls.
    const auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(100, 300), scroll.viewport()->mapToGlobal(QPointF(100, 300)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(scroll.viewport(), &event);
    };
    wheel(Qt::ControlModifier);
    EXPECT_NEAR(view.zoom(), std::sqrt(2.0), 1e-9);
    wheel(Qt::NoModifier);
    EXPECT_NEAR(view.zoom(), std::sqrt(2.0), 1e-9);
}

TEST_F(PhylogenyTab, zoom_buttons_work_on_the_tree_shown_and_a_tree_without_lengths_has_no_scale_bar) {
    auto& zoom_in = test::part<QToolButton>(*window, "tree_zoom_in");
    EXPECT_FALSE(zoom_in.isEnabled());
    load(fixtures + "/random_300_tips.nwk");
    auto* view = qobject_cast<TreeView*>(panel().drawing());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(zoom_in.isEnabled());
    EXPECT_NE(view->scale_strip(), nullptr);
    view->resize(800, 600);
    zoom_in.click();
    EXPECT_GT(view->zoom(), 1.0);
    test::part<QToolButton>(*window, "tree_fit").click();
    EXPECT_EQ(view->zoom(), 1.0);

    load(write_file("plain.nwk", "((A,B),(C,D));"));
    view = qobject_cast<TreeView*>(panel().drawing());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->scale_strip(), nullptr);
    EXPECT_FALSE(view->scale_bar());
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
    const QImage image = render_tree("((A:1,B:1):2,D:3):1;", frame, ppp);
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

TEST(TreeCanvasDrawing, no_root_stem_unless_the_file_gives_the_root_a_length) {
    TreeFigureFrame frame;
    double ppp = 1.0;
    const QImage image = render_tree("((A:1,B:1):2,D:3);", frame, ppp);
    // Scale 300: the root's joining line at x = 0, AB's branch 0..600, D's 0..900; left of the
    // root's line at its own height nothing is drawn.
    const double ab = 1000.0 / 3, d = 5000.0 / 6, top = 3500.0 / 6;
    EXPECT_TRUE(dark_at(image, frame, ppp, 300.0, ab));
    EXPECT_TRUE(dark_at(image, frame, ppp, 450.0, d));
    EXPECT_FALSE(dark_at(image, frame, ppp, 112.5, top));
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
