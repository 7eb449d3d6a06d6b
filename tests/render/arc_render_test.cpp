// Arcs (the radial chart's scale) are drawn as true curves: cubic pieces that lie on the ellipse,
// written as curve operators by every vector format, not as a polyline of chords.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

#include "core/charts/chart_data.h"
#include "core/charts/radial_chart.h"
#include "render/chart_renderer.h"
#include "render/figure_file.h"
#include "render_test_support.h"

namespace vantric {
namespace {

using render::Path;
using render::Pt;

// Keeps every path drawn.
class RecordingSurface final : public render::DrawSurface {
public:
    void begin(double, double) override { paths.clear(); }
    void set_clip(const std::optional<render::RectF>&) override {}
    void draw_path(const Path& path, const std::optional<render::Color>&,
                   const std::optional<render::Stroke>&) override {
        paths.push_back(path);
    }
    void draw_text(const render::TextItem&) override {}
    void draw_mesh(const render::ShadedMesh&) override {}
    std::vector<Path> paths;
};

Pt bezier(Pt a, Pt b, Pt c, Pt d, double t) {
    const double s = 1.0 - t;
    return {s * s * s * a.x + 3 * s * s * t * b.x + 3 * s * t * t * c.x + t * t * t * d.x,
            s * s * s * a.y + 3 * s * s * t * b.y + 3 * s * t * t * c.y + t * t * t * d.y};
}

class ArcRender : public ::testing::Test {
protected:
    void SetUp() override { render_test::ensure_gui_application(); }
};

TEST_F(ArcRender, arc_is_cubic_pieces_on_the_ellipse_from_start_to_end_angle) {
    // An ellipse 8 wide and 4 high about (1, -1), from -60 to 200 degrees: 260 degrees in 3 pieces.
    ChartData chart;
    chart.add_arc("arc", 1.0, -1.0, 4.0, 8.0, -60.0, 200.0, 0, "black", "solid", 1.5);
    RecordingSurface surface;
    const render::FigureLayout layout =
        render::create_figure(chart, surface, render::FIGURE_WIDTH, render::FIGURE_HEIGHT);
    const auto to_data = [&layout](Pt p) {
        const render::RectF& plot = layout.plot;
        return Pt{
            layout.x_limits.low + (p.x - plot.left) / plot.width * (layout.x_limits.high - layout.x_limits.low),
            layout.y_limits.low + (plot.bottom() - p.y) / plot.height * (layout.y_limits.high - layout.y_limits.low)};
    };
    const auto radius = [&](Pt page) {  // 1 on the ellipse
        const Pt d = to_data(page);
        return std::hypot((d.x - 1.0) / 4.0, (d.y + 1.0) / 2.0);
    };
    const Path* arc = nullptr;
    for (const Path& p : surface.paths)
        if (std::find(p.ops().begin(), p.ops().end(), Path::Op::cubic) != p.ops().end()) arc = &p;
    ASSERT_NE(arc, nullptr) << "no curve drawn";
    ASSERT_EQ(arc->ops().size(), 4u);  // a move and three pieces of at most 90 degrees
    EXPECT_EQ(arc->ops()[0], Path::Op::move);
    const std::vector<Pt>& pts = arc->points();
    ASSERT_EQ(pts.size(), 10u);
    const Pt first = to_data(pts.front()), last = to_data(pts.back());
    const double rad = std::numbers::pi / 180.0;
    EXPECT_NEAR(first.x, 1.0 + 4.0 * std::cos(-60.0 * rad), 1e-9);
    EXPECT_NEAR(first.y, -1.0 + 2.0 * std::sin(-60.0 * rad), 1e-9);
    EXPECT_NEAR(last.x, 1.0 + 4.0 * std::cos(200.0 * rad), 1e-9);
    EXPECT_NEAR(last.y, -1.0 + 2.0 * std::sin(200.0 * rad), 1e-9);
    // Each piece stays on the ellipse: the cubic's known error for 90 degrees is 2.7e-4 of the radius.
    for (std::size_t k = 0; k + 3 < pts.size(); k += 3)
        for (double t = 0.0; t <= 1.0; t += 0.125)
            EXPECT_NEAR(radius(bezier(pts[k], pts[k + 1], pts[k + 2], pts[k + 3], t)), 1.0, 3e-4) << k << " " << t;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::size_t count_matches(const std::string& text, const std::regex& pattern) {
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

TEST_F(ArcRender, vector_formats_write_the_radial_arc_as_curves) {
    QTemporaryDir dir;
    // A radial chart without its points (circles are curves too), with and without its arc drawn.
    const auto chart = chart_radial("ln RR", {2.0, 5.0}, {1.0, -1.0}, -3.0 / 29.0, -0.2, 0.5, true);
    ArcData* arc = nullptr;
    for (const auto& e : chart->data) {
        if (e->kind() == ChartElementKind::arc) arc = static_cast<ArcData*>(e.get());
        if (e->kind() == ChartElementKind::scatter) e->visible = false;
    }
    ASSERT_NE(arc, nullptr);
    struct Format {
        const char* extension;
        std::regex curve;
    };
    const Format formats[] = {
        {"svg", std::regex(R"(<path[^>]* d="[^"]*C)")},
        {"ps", std::regex(R"((-?[0-9.]+ ){6}c\b)")},
        {"eps", std::regex(R"((-?[0-9.]+ ){6}c\b)")},
        {"pgf", std::regex(R"(\\pgfpathcurveto)")},
    };
    for (const Format& f : formats) {
        std::size_t curves[2] = {0, 0};
        for (const bool shown : {true, false}) {
            // Without a colour the arc still sets the limits, so the axes and their glyphs stay the same.
            arc->color = shown ? "silver" : "none";
            const std::string file =
                QDir(dir.path()).filePath(QStringLiteral("radial.%1").arg(f.extension)).toStdString();
            ASSERT_TRUE(render::save_figure(*chart, file)) << file;
            curves[shown ? 0 : 1] = count_matches(read_file(file), f.curve);
        }
        // A polyline arc would add no curve; PostScript also writes the text's glyphs as curves.
        EXPECT_GT(curves[0], curves[1]) << f.extension;
    }
}

}  // namespace
}  // namespace vantric
