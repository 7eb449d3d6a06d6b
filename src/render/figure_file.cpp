/*
 * Draws a chart through create_figure onto a surface for the wanted format and writes the finished
 * bytes to disk. save_figure settles the format, checks the size and turns inches into points,
 * then hands over to the function for that format. PNG, SVG and PDF share PainterSurface and
 * differ in the device under the QPainter and in the scale from points to device units; PostScript
 * and PGF use surfaces that hand back their own text. render_figure_image draws the same way but
 * returns the image instead of writing it.
 */
#include "render/figure_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <cmath>
#include <filesystem>
#include <string_view>

#include "core/data/file_write.h"
#include "render/painter_surface.h"
#include "render/pgf_surface.h"
#include "render/postscript_surface.h"

namespace vantric::render {
namespace {

// Every format is drawn into memory first and then written in one piece, so a file is never left
// half-drawn.
Expected<void> write_bytes(const std::filesystem::path& path, const QByteArray& bytes) {
    return write_file_atomically(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// The figure's size in points.
struct Points {
    double width;
    double height;
};

Expected<void> save_png(const ChartData& chart, const std::filesystem::path& path, Points size, double dpi) {
    const double scale = dpi / POINTS_PER_INCH;
    // With 72 points to the inch, a figure of 432 x 288 points at 300 dpi has scale 4.1667 and
    // becomes 1800 x 1200 pixels.
    const double columns = std::round(size.width * scale), rows = std::round(size.height * scale);
    // Checked while the sizes are still doubles, so a huge or infinite resolution is refused
    // before the casts to int could overflow. The negated comparison also refuses a NaN
    // resolution.
    if (!(dpi > 0.0) || columns * rows > PNG_MAX_PIXELS || columns < 1.0 || rows < 1.0)
        return Failure{"the image would be too large at this resolution"};
    QImage image(static_cast<int>(columns), static_cast<int>(rows), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return Failure{"not enough memory for the image"};
    // PNG stores its resolution in dots per metre: 300 dpi gives 11811. This is how the file
    // carries the figure's physical size.
    image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is encoded.
        QPainter painter(&image);
        PainterSurface surface(painter, scale);
        create_figure(chart, surface, size.width, size.height);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return Failure{"PNG encoding failed"};
    return write_bytes(path, buffer.data());
}

Expected<void> save_svg(const ChartData& chart, const std::filesystem::path& path, Points size) {
    // The generator writes the physical size in whole units of its resolution: hundredths of a
    // point keep any size exact enough; drawing stays in points through the view box.
    constexpr int units_per_point = 100;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        // One unit is a hundredth of a point, so a width of 432 points is written as 43200 units.
        // The view box below maps those units back to points, which is why the surface's scale is
        // 1.
        generator.setResolution(static_cast<int>(POINTS_PER_INCH) * units_per_point);
        generator.setSize(QSize(static_cast<int>(std::lround(size.width * units_per_point)),
                                static_cast<int>(std::lround(size.height * units_per_point))));
        generator.setViewBox(QRectF(0, 0, size.width, size.height));
        generator.setTitle(QStringLiteral("Vantric figure"));
        // Declared after the generator and so destroyed before it: ending the painter completes
        // the SVG, and only then is the buffer read.
        QPainter painter(&generator);
        PainterSurface surface(painter, 1.0);
        create_figure(chart, surface, size.width, size.height);
    }
    return write_bytes(path, buffer.data());
}

Expected<void> save_pdf(const ChartData& chart, const std::filesystem::path& path, Points size) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Vantric"));
        writer.setResolution(1200);
        // ExactMatch keeps the page at the figure's own size instead of snapping it to a standard
        // paper size of nearly the same dimensions.
        writer.setPageSize(
            QPageSize(QSizeF(size.width, size.height), QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        // The painter begins the document in its constructor, which cannot return an error; an
        // inactive painter is the only sign that it failed.
        if (!painter.isActive()) return Failure{"PDF output could not start"};
        // The scale must match the resolution set above: 1200 dpi over 72 points to the inch is
        // 16.67 device units per point.
        PainterSurface surface(painter, 1200.0 / POINTS_PER_INCH);
        create_figure(chart, surface, size.width, size.height);
    }
    return write_bytes(path, buffer.data());
}

Expected<void> save_postscript(const ChartData& chart, const std::filesystem::path& path, Points size,
                               bool encapsulated) {
    PostScriptSurface surface(encapsulated);
    create_figure(chart, surface, size.width, size.height);
    return write_file_atomically(path, surface.result());
}

Expected<void> save_pgf(const ChartData& chart, const std::filesystem::path& path, Points size) {
    // The pictures of shaded grids go beside the PGF file, named after it.
    const QFileInfo info(QFile::decodeName(path.c_str()));
    std::vector<std::pair<QString, QByteArray>> images;
    // The surface calls this with a picture and its index and gets back the name to use for it.
    // The bytes are only collected here, because a callback that returns a name has no way to
    // report a failed write.
    PgfSurface surface([&](const QImage& image, int index) {
        // For "out/fig.v2.pgf" and index 1 this is "fig.v2-img1.png": only the last extension is
        // dropped. The bare name is returned to the surface, while the path with the directory is
        // kept for writing.
        const QString image_name = info.completeBaseName() + QStringLiteral("-img%1.png").arg(index);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        images.emplace_back(info.dir().filePath(image_name), buffer.data());
        return image_name.toStdString();
    });
    create_figure(chart, surface, size.width, size.height);
    // Pictures go first and the PGF file last, so a failed picture write returns before the PGF
    // file that refers to them is replaced.
    for (const auto& [image_name, bytes] : images) {
        if (Expected<void> written = write_bytes(QFile::encodeName(image_name).toStdString(), bytes); !written)
            return written;
    }
    return write_file_atomically(path, surface.result());
}

}  // namespace

const std::vector<FigureFormatInfo>& figure_formats() {
    static const std::vector<FigureFormatInfo> formats = {
        {FigureFormat::png, "png", "Portable Network Graphics"}, {FigureFormat::svg, "svg", "Scalable Vector Graphics"},
        {FigureFormat::pdf, "pdf", "Portable Document Format"},  {FigureFormat::ps, "ps", "PostScript"},
        {FigureFormat::eps, "eps", "Encapsulated PostScript"},   {FigureFormat::pgf, "pgf", "PGF code for LaTeX"},
    };
    return formats;
}

std::optional<FigureFormat> figure_format_for(const std::string& file_name) {
    // Only the part after the last dot counts, so "a.b.PDF" gives "pdf". A name without a dot
    // gives an empty suffix, which matches no format.
    const QString suffix = QFileInfo(QString::fromStdString(file_name)).suffix().toLower();
    for (const FigureFormatInfo& f : figure_formats())
        if (suffix == QLatin1String(f.extension)) return f.format;
    return std::nullopt;
}

Expected<void> save_figure(const ChartData& chart, const std::string& file_name, std::optional<FigureFormat> format,
                           const FigureSaveOptions& options) {
    // A format given by the caller wins over the file name's extension.
    if (!format) format = figure_format_for(file_name);
    if (!format) return Failure{"unknown figure format"};
    const FigureSize inches = options.size.value_or(chart.figure_size);
    // Written as negated comparisons so that NaN fails along with zero and negative sizes;
    // infinity needs its own test.
    if (!(inches.width > 0.0) || !(inches.height > 0.0) || !std::isfinite(inches.width) ||
        !std::isfinite(inches.height))
        return Failure{"the figure has no size"};
    const Points size{inches.width * POINTS_PER_INCH, inches.height * POINTS_PER_INCH};
    const std::filesystem::path path(file_name);
    switch (*format) {
        case FigureFormat::png: return save_png(chart, path, size, options.png_dpi);
        case FigureFormat::svg: return save_svg(chart, path, size);
        case FigureFormat::pdf: return save_pdf(chart, path, size);
        case FigureFormat::ps: return save_postscript(chart, path, size, false);
        case FigureFormat::eps: return save_postscript(chart, path, size, true);
        case FigureFormat::pgf: return save_pgf(chart, path, size);
    }
    // Reached only if the enum holds a value outside its named ones.
    return Failure{"unknown figure format"};
}

QImage render_figure_image(const ChartData& chart, int width, int height, FigureLayout* layout) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Figure points follow the image's shape at 100 pixels per inch, the Graph tab's scale.
    const double scale = 100.0 / 72.0;
    QPainter painter(&image);
    PainterSurface surface(painter, scale);
    // An image of 800 x 600 pixels is laid out as a figure of 576 x 432 points. The layout handed
    // back is therefore in points, not pixels.
    const FigureLayout l = create_figure(chart, surface, width / scale, height / scale);
    if (layout != nullptr) *layout = l;
    return image;
}

}  // namespace vantric::render
