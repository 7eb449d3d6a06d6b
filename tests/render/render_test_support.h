#pragma once
// Shared by the render tests: a GUI application for fonts, pixel probes and hand-made forest rows.

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QRect>

#include <cstdlib>
#include <string>

namespace vantric::render_test {

inline void ensure_gui_application() {
    if (QCoreApplication::instance() != nullptr) return;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vantric_render_tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives for the whole test run
}

// Pixels within `tolerance` (per channel) of `color` inside `area`.
inline int count_color(const QImage& image, const QRect& area, QColor color, int tolerance = 40) {
    int count = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) <= tolerance && std::abs(c.green() - color.green()) <= tolerance &&
                std::abs(c.blue() - color.blue()) <= tolerance)
                ++count;
        }
    return count;
}

// Pixels clearly darker than the white background inside `area`.
inline int count_ink(const QImage& image, const QRect& area, int threshold = 160) {
    int count = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < threshold) ++count;
    return count;
}

// Where figures go for a human to look at, when VANTRIC_FIGURE_DIR is set.
inline std::string figure_dir() {
    const char* dir = std::getenv("VANTRIC_FIGURE_DIR");
    return dir ? dir : "";
}

}  // namespace vantric::render_test
