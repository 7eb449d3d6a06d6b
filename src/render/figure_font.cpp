/*
 * Supplies the figure font and turns its metrics, taken once at a fixed reference size, into
 * points for any text size by plain scaling. Alignment, elision and glyph outlines all build on
 * measure_text, so they agree with one another on a text's width and height.
 */
#include "render/figure_font.h"

#include <QFontMetricsF>
#include <QString>
#include <QTransform>

#include <vector>

namespace vantric::render {

const QFont& figure_font() {
    // Built on first use and then shared, so the QFont is created after the program has had time
    // to start Qt.
    static const QFont font = [] {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(static_cast<int>(FONT_REFERENCE_SIZE));
        // Metrics must not depend on the device: unhinted outlines scale exactly.
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setStyleStrategy(QFont::PreferAntialias);
        return f;
    }();
    return font;
}

TextMetrics measure_text(const std::string& text, double size) {
    static const QFontMetricsF metrics(figure_font());
    // At size 9 the factor is 0.09, so an advance of 250 reference pixels is 22.5 points.
    const double scale = size / FONT_REFERENCE_SIZE;
    return {metrics.horizontalAdvance(QString::fromStdString(text)) * scale, metrics.ascent() * scale,
            metrics.descent() * scale};
}

std::string elide_text(const std::string& text, double size, double max_width) {
    if (measure_text(text, size).width <= max_width) return text;
    static const std::string ellipsis = "\u2026";
    // Character starts, so a cut never splits a UTF-8 sequence.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    // The longest prefix that fits with the ellipsis: widths grow with the prefix.
    std::size_t lo = 0, hi = starts.size();
    // Invariant: a prefix of lo characters is the longest known to fit, and more than hi do not.
    // If not even one character fits beside the ellipsis, lo stays 0 and the ellipsis stands
    // alone.
    while (lo < hi) {
        // Rounded up, so that lo = mid makes progress when hi is lo + 1; rounding down would loop
        // forever.
        const std::size_t mid = (lo + hi + 1) / 2;
        const std::size_t end = mid < starts.size() ? starts[mid] : text.size();
        if (measure_text(text.substr(0, end) + ellipsis, size).width <= max_width)
            lo = mid;
        else
            hi = mid - 1;
    }
    std::string kept = text.substr(0, lo < starts.size() ? starts[lo] : text.size());
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();  // "Smith …" reads as a word cut
    return kept + ellipsis;
}

Pt text_baseline_offset(const TextItem& item) {
    const TextMetrics m = measure_text(item.text, item.size);
    Pt offset;
    switch (item.h_align) {
        case HAlign::left: offset.x = 0.0; break;
        case HAlign::center: offset.x = -m.width / 2.0; break;
        case HAlign::right: offset.x = -m.width; break;
    }
    // Font-wide ascent and descent, so that labels of one row share a baseline.
    switch (item.v_align) {
        case VAlign::baseline: offset.y = 0.0; break;
        // y grows downward. With ascent 8 and descent 2 the baseline drops by 3, and the text
        // reaches 5 above and 5 below the anchor.
        case VAlign::center: offset.y = (m.ascent - m.descent) / 2.0; break;
        case VAlign::top: offset.y = m.ascent; break;
        case VAlign::bottom: offset.y = -m.descent; break;
    }
    return offset;
}

QPainterPath text_outline(const TextItem& item) {
    QPainterPath glyphs;
    glyphs.addText(QPointF(0.0, 0.0), figure_font(), QString::fromStdString(item.text));
    const Pt offset = text_baseline_offset(item);
    const double scale = item.size / FONT_REFERENCE_SIZE;
    QTransform transform;
    // QTransform applies the last call first: glyphs are scaled to points, shifted by the
    // alignment, turned about the anchor and then moved to it. The angle is negated because Qt
    // turns clockwise for positive angles where y grows downward.
    transform.translate(item.at.x, item.at.y);
    transform.rotate(-item.rotation);
    transform.translate(offset.x, offset.y);
    transform.scale(scale, scale);
    return transform.map(glyphs);
}

}  // namespace vantric::render
