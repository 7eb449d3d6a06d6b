#pragma once
// The one font of every figure (DejaVu Sans: it has the Greek letters, arrows and minus sign the
// labels use) and its metrics in points, the same for every back end.

#include <string>

#include <QFont>
#include <QPainterPath>

#include "render/draw_surface.h"

namespace vantric::render {

struct TextMetrics {
    double width = 0.0;    // advance width
    double ascent = 0.0;   // above the baseline
    double descent = 0.0;  // below the baseline (positive)
};

// The figure font at a fixed reference pixel size; scale by size / FONT_REFERENCE_SIZE.
inline constexpr double FONT_REFERENCE_SIZE = 100.0;
const QFont& figure_font();

TextMetrics measure_text(const std::string& text, double size);

// `text` cut at a character boundary and ended with "…" so that it is at most `max_width` points
// wide at `size`; unchanged when it fits.
std::string elide_text(const std::string& text, double size, double max_width);

// Offset from the anchor to the left end of the baseline, in the text's own (unrotated) frame.
Pt text_baseline_offset(const TextItem& item);

// Glyph outlines of `item` in figure coordinates (for back ends without font embedding).
QPainterPath text_outline(const TextItem& item);

}  // namespace vantric::render
