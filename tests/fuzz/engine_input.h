#pragma once
// Shared by the engine harnesses (analysis, pubbias, chart_render): the input's header bytes, the
// table text read as the command line reads a file, and the chart drawn as the command line draws a
// figure, into an image and into one vector format, from the same chart model.
//
// An input is a fixed number of header bytes (each harness says what they choose), then the table:
// tab-delimited text with column labels on the first line, as in tests/data. Text after a NUL byte
// is a Newick tree, for the phylogenetic structure.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/charts/chart_data.h"
#include "core/charts/forest_plot.h"
#include "core/data/import.h"
#include "core/data/table.h"
#include "core/report/output_block.h"
#include "render/chart_renderer.h"
#include "render/figure_file.h"
#include "render/painter_surface.h"
#include "render/pgf_surface.h"
#include "render/postscript_surface.h"
#include "render/report_export.h"

namespace vantric::fuzz {

// The most lines of table text read: the engines' costs grow with the studies, and a few dozen
// rows reach every branch a thousand would.
inline constexpr std::size_t MAX_LINES = 60;

// Fonts need an application object; the offscreen platform needs no display.
inline void ensure_gui_application() {
    if (QGuiApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vantric-fuzz";
    static char* argv[] = {name, nullptr};
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    new QGuiApplication(argc, argv);  // lives for the whole run
    std::setlocale(LC_NUMERIC, "C");
}

// The input taken apart: header bytes first (zero once the input runs out), then the table text
// and the optional tree text.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size, std::size_t header) {
        const std::size_t n = std::min(size, header);
        header_.assign(data, data + n);
        header_.resize(header, 0);
        const std::string_view rest(reinterpret_cast<const char*>(data + n), size - n);
        const std::size_t nul = rest.find('\0');
        table_ = rest.substr(0, nul);
        if (nul != std::string_view::npos) tree_ = rest.substr(nul + 1);
    }
    std::uint8_t byte(std::size_t i) const { return header_[i]; }
    bool bit(std::size_t i, int b) const { return (header_[i] >> b) & 1; }
    std::string_view table() const { return table_; }
    std::string_view tree() const { return tree_; }

private:
    std::vector<std::uint8_t> header_;
    std::string_view table_, tree_;
};

// The table as `--data` reads it with `--headers` (and `--delimiter comma` too when `comma`).
inline std::unique_ptr<VantricData> read_table(std::string_view text, bool comma, bool row_labels) {
    std::vector<std::string> lines = split_into_lines(text);
    if (lines.size() > MAX_LINES) lines.resize(MAX_LINES);
    ImportTextOptions options;
    options.filename = "fuzz.txt";
    options.do_comma = comma;
    options.col_headers = true;
    options.row_labels = row_labels;
    ImportResult imported = import_lines(lines, options);
    if (!imported.data || imported.data->nrows() == 0) return nullptr;  // the command line refuses it
    return std::move(imported.data);
}

// The column a header byte names (by position, wrapping), or none for 255.
inline VantricCol* column_at(const VantricData& data, std::uint8_t index) {
    if (index == 255 || data.ncols() == 0) return nullptr;
    return data.col(index % data.ncols());
}

// Horizontal axis limits as --x-limits gives them: ordinary ones and the extremes a user may type.
inline AxisLimits x_limits_choice(std::uint8_t code) {
    static constexpr AxisLimits limits[] = {
        {-1.0, 1.0},      {0.0, 10.0},     {-100.0, -99.0}, {1e-300, 2e-300}, {-1e308, 1e308}, {-1e-5, 1e-5},
        {0.5, 0.5000001}, {-1e300, 1e300}, {3.0, 1e12},     {-1e12, -1e11},   {0.0, 1e-310},   {-2.0, 2.0},
    };
    return limits[code % std::size(limits)];
}

// The command line's chart options: --forest-layout and --x-limits.
inline void apply_chart_options(ChartData& chart, std::uint8_t code, int decimals) {
    if (code & 1) {
        ForestPlotStyle style = chart.forest_style;
        style.layout = (code & 2) ? ForestLayout::journal : ForestLayout::standard;
        style.decimals = decimals;
        set_forest_style(chart, style);
    }
    if (code & 4) chart.rescale_x = x_limits_choice(code >> 3);
}

// What the command line writes of a chart: --figure-data, and the figure drawn into a small image
// (the PNG path without the file) and into one vector format chosen by `format`. Sizes are kept
// small: the layout does not depend on the pixel count, only the painting's cost does.
inline void draw_chart(const ChartData& chart, std::uint8_t format) {
    for (const std::string& line : chart.export_to_list())
        if (line.empty()) std::abort();
    (void)chart.caption_text();
    const QImage image = render::render_figure_image(chart, 192, 144);
    if (image.isNull()) std::abort();
    const double width = render::FIGURE_WIDTH, height = render::FIGURE_HEIGHT;
    switch (format % 4) {
        case 0: {
            render::PostScriptSurface surface(false);
            render::create_figure(chart, surface, width, height);
            if (surface.result().empty()) std::abort();
            break;
        }
        case 1: {
            render::PostScriptSurface surface(true);
            render::create_figure(chart, surface, width, height);
            if (surface.result().empty()) std::abort();
            break;
        }
        case 2: {
            render::PgfSurface surface([](const QImage&, int index) { return "img" + std::to_string(index) + ".png"; });
            render::create_figure(chart, surface, width, height);
            if (surface.result().empty()) std::abort();
            break;
        }
        default: {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QSvgGenerator generator;
            generator.setOutputDevice(&buffer);
            generator.setSize(QSize(static_cast<int>(width), static_cast<int>(height)));
            generator.setViewBox(QRectF(0, 0, width, height));
            QPainter painter(&generator);
            render::PainterSurface surface(painter, 1.0);
            render::create_figure(chart, surface, width, height);
            break;
        }
    }
}

// The report as --report writes it, in the format `format` chooses.
inline void write_report(const std::vector<OutputBlock>& blocks, std::uint8_t format) {
    static constexpr render::ReportFormat formats[] = {render::ReportFormat::plain_text, render::ReportFormat::html,
                                                       render::ReportFormat::markdown};
    (void)render::export_report(blocks, formats[format % std::size(formats)]);
}

// The command line turns an exception from the engine into "internal error" (exit 3): a fault,
// unless it is memory running out.
template <class F>
void run_engine(F&& f) {
    try {
        f();
    } catch (const std::bad_alloc&) {
    } catch (const std::exception&) {
        std::abort();
    }
}

}  // namespace vantric::fuzz
