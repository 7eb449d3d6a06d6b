#pragma once
// Figures as images and files: PNG, SVG, PDF, PostScript, EPS and PGF, each drawn by the same
// renderer. Files are replaced atomically: a failed write leaves any earlier file as it was.

#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "core/charts/chart_data.h"
#include "core/data/expected.h"
#include "render/chart_renderer.h"

namespace vantric::render {

enum class FigureFormat { png, svg, pdf, ps, eps, pgf };

struct FigureFormatInfo {
    FigureFormat format;
    const char* extension;    // without the dot
    const char* description;  // for file dialogs
};

// In the order a save dialog offers them.
const std::vector<FigureFormatInfo>& figure_formats();
// The format of a file name's extension (any case), or nothing.
std::optional<FigureFormat> figure_format_for(const std::string& file_name);

// Resolution of saved PNG files, in dots per inch.
inline constexpr double PNG_DPI = 300.0;

// The most pixels a saved PNG may have (about a gigabyte while it is drawn).
inline constexpr double PNG_MAX_PIXELS = 250.0e6;

struct FigureSaveOptions {
    std::optional<FigureSize> size;  // in inches; absent: the chart's own figure_size
    double png_dpi = PNG_DPI;        // PNG only: the vector formats have no resolution
};

// Writes `chart` in `format` (by default the file name's extension) at the figure's physical size:
// every format records it (PNG through its resolution). A failure says why in a few words (the
// system's reason when the file could not be written), for the caller to put after its own.
[[nodiscard]] Expected<void> save_figure(const ChartData& chart, const std::string& file_name,
                                         std::optional<FigureFormat> format = std::nullopt,
                                         const FigureSaveOptions& options = {});

// The figure drawn into an image of `width` x `height` pixels (the figure takes the image's shape).
QImage render_figure_image(const ChartData& chart, int width, int height, FigureLayout* layout = nullptr);

}  // namespace vantric::render
