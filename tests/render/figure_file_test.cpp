// Saved figures opened by independent readers: ImageMagick for PNG, librsvg for SVG, poppler for
// PDF, Ghostscript for PS and EPS, pdflatex with pgf for PGF. A reader that is not installed skips
// its case.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/charts/chart_data.h"
#include "core/charts/forest_plot.h"
#include "core/charts/funnel_chart.h"
#include "render/figure_file.h"
#include "render/pgf_surface.h"
#include "render_test_support.h"

namespace vantric {
namespace {

struct ToolRun {
    int exit_code = -1;
    QString output;
};

ToolRun run(const QString& program, const QStringList& arguments, const QString& dir = {}) {
    QProcess process;
    if (!dir.isEmpty()) process.setWorkingDirectory(dir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

bool have(const char* program) {
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

// A chart with every kind of element: strokes, dashes, markers, texts with Greek letters and
// arrows, a translucent band and a shaded grid with its colour bar.
ChartData sample_chart() {
    mean_data_tuple a;
    a.name = "→ Birds (α = 0.05)";
    a.order = 0;
    a.mean = 0.4;
    a.lower_ci = 0.1;
    a.upper_ci = 0.7;
    a.lower_bs_ci = 0.15;
    a.upper_bs_ci = 0.65;
    a.lower_bias_ci = 0.12;
    a.upper_bias_ci = 0.72;
    a.median = 0.35;
    mean_data_tuple b = a;
    b.name = "Fish & 50% {x_1}";
    b.order = 1;
    ChartData chart = chart_forest_plot("nested analysis", "ln RR (μ ± σ)", {a, b}, 0.05, 999);
    chart.add_fill_area_x("band", -0.2, {-0.1, 0.0}, {-2.0, 0.0}, 0, "red", 0.3);
    Grid x{2, 2, {-0.3, 0.9, -0.3, 0.9}}, y{2, 2, {-2.5, -2.5, 0.5, 0.5}}, z{2, 2, {0.0, 50.0, 50.0, 100.0}};
    chart.add_color_grid("grid", x, y, z, "RdBu_r", "Power");
    chart.add_arc("arc", 0, 0, 1.0, 1.0, 0, 180, 2, "black", "dashdot");
    chart.add_annotations("notes", {"β → 1"}, {0.5}, {-1.5});
    return chart;
}

class FigureFile : public ::testing::Test {
protected:
    void SetUp() override {
        render_test::ensure_gui_application();
        ASSERT_TRUE(dir_.isValid());
    }
    // With VANTRIC_FIGURE_DIR set the files stay there for a person to look at.
    QString path(const QString& name) const {
        const std::string keep = render_test::figure_dir();
        return keep.empty() ? dir_.filePath(name) : QDir(QString::fromStdString(keep)).filePath(name);
    }
    QTemporaryDir dir_;
};

TEST_F(FigureFile, formats_follow_extension) {
    EXPECT_EQ(render::figure_format_for("a/b/figure.PNG"), render::FigureFormat::png);
    EXPECT_EQ(render::figure_format_for("figure.eps"), render::FigureFormat::eps);
    EXPECT_EQ(render::figure_format_for("figure.pgf"), render::FigureFormat::pgf);
    EXPECT_FALSE(render::figure_format_for("figure.bmpx"));
    EXPECT_FALSE(render::save_figure(sample_chart(), path("figure.unknown").toStdString()));
}

TEST_F(FigureFile, png_opens_in_imagemagick_at_eight_by_six_inches) {
    const QString file = path("figure.png");
    ASSERT_TRUE(render::save_figure(sample_chart(), file.toStdString(), std::nullopt, {std::nullopt, 100.0}));
    if (!have("identify")) GTEST_SKIP() << "ImageMagick not installed";
    const ToolRun r = run("identify", {"-format", "%m %w %h", file});
    EXPECT_EQ(r.exit_code, 0) << r.output.toStdString();
    EXPECT_EQ(r.output.trimmed().toStdString(), "PNG 800 600");  // 8 x 6 inches at 100 dpi
}

TEST_F(FigureFile, svg_renders_in_librsvg) {
    const QString file = path("figure.svg");
    ASSERT_TRUE(render::save_figure(sample_chart(), file.toStdString()));
    if (!have("rsvg-convert")) GTEST_SKIP() << "rsvg-convert not installed";
    const ToolRun r = run("rsvg-convert", {"-o", path("from_svg.png"), file});
    EXPECT_EQ(r.exit_code, 0) << r.output.toStdString();
    QImage image(path("from_svg.png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 768);  // 8 inches at librsvg's 96 pixels per inch
    EXPECT_GT(render_test::count_ink(image, image.rect()), 1000);
}

TEST_F(FigureFile, pdf_has_one_page_of_figure_size) {
    const QString file = path("figure.pdf");
    ASSERT_TRUE(render::save_figure(sample_chart(), file.toStdString()));
    if (!have("pdfinfo") || !have("pdftoppm")) GTEST_SKIP() << "poppler tools not installed";
    const ToolRun info = run("pdfinfo", {file});
    EXPECT_EQ(info.exit_code, 0) << info.output.toStdString();
    EXPECT_TRUE(info.output.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.output.toStdString();
    EXPECT_TRUE(info.output.contains("576 x 432 pts")) << info.output.toStdString();
    const ToolRun raster = run("pdftoppm", {"-png", "-r", "72", "-singlefile", file, path("from_pdf")});
    EXPECT_EQ(raster.exit_code, 0) << raster.output.toStdString();
    QImage image(path("from_pdf.png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(render_test::count_ink(image, image.rect()), 1000);
    // The grid's low corner keeps its full dark blue (RdBu_r at 0 is #053061) although a translucent
    // band was drawn just before it; the colour bar, which also shows it, lies in the right half.
    EXPECT_GT(
        render_test::count_color(image, QRect(0, 0, image.width() / 2, image.height()), QColor(0x05, 0x30, 0x61), 25),
        30);
}

TEST_F(FigureFile, postscript_and_eps_run_in_ghostscript) {
    if (!have("gs")) GTEST_SKIP() << "Ghostscript not installed";
    for (const char* name : {"figure.ps", "figure.eps"}) {
        const QString file = path(name);
        ASSERT_TRUE(render::save_figure(sample_chart(), file.toStdString()));
        const QString out = path(QString::fromLatin1(name) + ".png");
        QStringList args = {"-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72", "-sOutputFile=" + out};
        if (QString::fromLatin1(name).endsWith("eps")) args << "-dEPSCrop";
        args << file;
        const ToolRun r = run("gs", args);
        EXPECT_EQ(r.exit_code, 0) << name << ": " << r.output.toStdString();
        EXPECT_FALSE(r.output.contains("Error")) << r.output.toStdString();
        QImage image(out);
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.width(), 576) << name;
        EXPECT_EQ(image.height(), 432) << name;
        EXPECT_GT(render_test::count_ink(image, image.rect()), 1000) << name;
    }
}

// PostScript cannot blend, so a translucent contour zone over the power colouring is drawn by
// hand: the grid beneath is redrawn in its colours seen through the zone. The PostScript figure
// must then look like the one QPainter blends (before, the zones covered the grid in light grey).
TEST_F(FigureFile, translucent_zones_over_a_colour_grid_blend_in_postscript) {
    if (!have("gs")) GTEST_SKIP() << "Ghostscript not installed";
    const auto funnel = chart_funnel_plot({0.2, 0.5, 0.9, -0.1, 0.4}, {0.1, 0.3, 0.5, 0.2, 0.25}, 0.35, "d",
                                          FunnelAxis::standard_error, true, true, true);
    const QString png = path("funnel.png"), eps = path("funnel.eps"), from_eps = path("funnel_eps.png");
    ASSERT_TRUE(render::save_figure(*funnel, png.toStdString(), std::nullopt, {.size = std::nullopt, .png_dpi = 72.0}));
    ASSERT_TRUE(render::save_figure(*funnel, eps.toStdString()));
    const ToolRun r = run("gs", {"-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72", "-dEPSCrop",
                                 "-sOutputFile=" + from_eps, eps});
    ASSERT_EQ(r.exit_code, 0) << r.output.toStdString();
    const QImage a = QImage(png).convertToFormat(QImage::Format_RGB32);
    const QImage b = QImage(from_eps).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(a.size(), b.size());
    double difference = 0.0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            difference += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
        }
    // Mean difference per channel: edges and text rasterise differently; covered zones differ by ~100.
    EXPECT_LT(difference / (3.0 * a.width() * a.height()), 6.0);
}

TEST_F(FigureFile, pgf_compiles_with_pdflatex) {
    const QString file = path("figure.pgf");
    ASSERT_TRUE(render::save_figure(sample_chart(), file.toStdString()));
    EXPECT_TRUE(QFileInfo::exists(path("figure-img0.png")));  // the shaded grid beside the picture
    if (!have("pdflatex") || !have("kpsewhich") || run("kpsewhich", {"pgf.sty"}).exit_code != 0)
        GTEST_SKIP() << "pdflatex with pgf not installed";
    QFile tex(path("doc.tex"));
    ASSERT_TRUE(tex.open(QIODevice::WriteOnly));
    tex.write(
        "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\usepackage{pgf}\n"
        "\\begin{document}\n\\input{figure.pgf}\n\\end{document}\n");
    tex.close();
    const ToolRun r =
        run("pdflatex", {"-interaction=nonstopmode", "-halt-on-error", "doc.tex"}, QFileInfo(file).path());
    EXPECT_EQ(r.exit_code, 0) << r.output.right(3000).toStdString();
    EXPECT_TRUE(QFileInfo::exists(path("doc.pdf")));
}

// A chosen size reaches every format, each read back by its own reader: 5 x 7.5 inches is 360 x 540
// points, 600 x 900 pixels at 120 dpi, 480 x 720 at librsvg's 96 dpi and 361.35 x 542.025 TeX points.
TEST_F(FigureFile, every_format_records_the_chosen_size) {
    const render::FigureSaveOptions options{FigureSize{5.0, 7.5}, 120.0};
    const ChartData chart = sample_chart();
    auto save = [&](const QString& name) {
        const QString file = path(name);
        EXPECT_TRUE(render::save_figure(chart, file.toStdString(), std::nullopt, options)) << name.toStdString();
        return file;
    };
    const QString png = save("sized.png"), svg = save("sized.svg"), pdf = save("sized.pdf"), ps = save("sized.ps"),
                  eps = save("sized.eps"), pgf = save("sized.pgf");
    if (have("identify")) {
        const ToolRun r = run("identify", {"-units", "PixelsPerInch", "-format", "%w %h %x", png});
        const QStringList fields = r.output.trimmed().split(' ');
        ASSERT_EQ(fields.size(), 3) << r.output.toStdString();
        EXPECT_EQ(fields[0] + " " + fields[1], "600 900");
        EXPECT_NEAR(fields[2].toDouble(), 120.0, 0.02);  // PNG stores whole dots per metre: 4724
    }
    if (have("rsvg-convert")) {
        EXPECT_EQ(run("rsvg-convert", {"-o", path("sized_svg.png"), svg}).exit_code, 0);
        const QImage image(path("sized_svg.png"));
        EXPECT_EQ(image.size(), QSize(480, 720));
    }
    if (have("pdfinfo")) {
        const ToolRun r = run("pdfinfo", {pdf});
        EXPECT_TRUE(r.output.contains("360 x 540 pts")) << r.output.toStdString();
    }
    if (have("gs")) {
        for (const QString& file : {ps, eps}) {
            const QString out = file + ".png";
            QStringList args = {"-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72", "-sOutputFile=" + out};
            if (file.endsWith("eps")) args << "-dEPSCrop";
            EXPECT_EQ(run("gs", args << file).exit_code, 0);
            EXPECT_EQ(QImage(out).size(), QSize(360, 540)) << file.toStdString();
        }
    }
    if (have("pdflatex") && have("kpsewhich") && run("kpsewhich", {"pgf.sty"}).exit_code == 0) {
        QFile tex(path("measure.tex"));
        ASSERT_TRUE(tex.open(QIODevice::WriteOnly));
        tex.write(
            "\\documentclass{article}\n\\usepackage{pgf}\n\\newsavebox\\fig\n\\begin{document}\n"
            "\\sbox\\fig{\\input{sized.pgf}}\\typeout{FIGSIZE \\the\\wd\\fig\\space\\the\\ht\\fig}\n"
            "\\end{document}\n");
        tex.close();
        const ToolRun r = run("pdflatex", {"-interaction=nonstopmode", "measure.tex"}, QFileInfo(pgf).path());
        const QRegularExpressionMatch m = QRegularExpression("FIGSIZE ([0-9.]+)pt ([0-9.]+)pt").match(r.output);
        ASSERT_TRUE(m.hasMatch()) << r.output.right(2000).toStdString();
        EXPECT_NEAR(m.captured(1).toDouble(), 361.35, 0.01);
        EXPECT_NEAR(m.captured(2).toDouble(), 542.025, 0.01);
    }
}

// Without a size the chart's own is written: a forest plot of many rows is taller than 6 inches.
TEST_F(FigureFile, chart_size_is_the_default_and_a_huge_png_is_refused) {
    ChartData chart = sample_chart();
    chart.figure_size = {4.0, 9.0};
    const QString file = path("own_size.png");
    ASSERT_TRUE(render::save_figure(chart, file.toStdString(), std::nullopt, {std::nullopt, 50.0}));
    EXPECT_EQ(QImage(file).size(), QSize(200, 450));
    // 200 x 200 inches at 1200 dpi would be 57.6 gigapixels: refused before any memory is taken.
    const Expected<void> huge =
        render::save_figure(chart, path("huge.png").toStdString(), std::nullopt, {FigureSize{200.0, 200.0}, 1200.0});
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().message, "the image would be too large at this resolution");
    EXPECT_FALSE(QFileInfo::exists(path("huge.png")));
}

TEST_F(FigureFile, latex_text_escapes_specials_and_maps_symbols) {
    EXPECT_EQ(render::latex_text("a_b & 50% {x} #1 $"), "a\\_b \\& 50\\% \\{x\\} \\#1 \\$");
    EXPECT_EQ(render::latex_text("α→β"), "\\ensuremath{\\alpha}\\ensuremath{\\rightarrow}\\ensuremath{\\beta}");
    EXPECT_EQ(render::latex_text("Côté"), "Côté");
}

TEST_F(FigureFile, failed_write_reports_and_keeps_no_partial_file) {
    for (const char* name : {"no such folder/figure.png", "no such folder/figure.pgf"}) {
        const QString missing = path(name);
        const Expected<void> r = render::save_figure(sample_chart(), missing.toStdString());
        ASSERT_FALSE(r) << name;
        EXPECT_EQ(r.error().message, "No such file or directory") << name;
        EXPECT_FALSE(QFileInfo::exists(missing)) << name;
    }
}

}  // namespace
}  // namespace vantric
