/*
 * Fits an image to the mesh's bounding box, then fills it triangle by triangle, testing pixel
 * centres and mixing the corner colours by barycentric weights. Where triangles overlap, the later
 * one replaces the pixel without blending. A mesh with no extent yields a null image, which
 * callers have to check for.
 */
#include "render/mesh_raster.h"

#include <algorithm>
#include <cmath>

namespace vantric::render {

MeshImage rasterize_mesh(const ShadedMesh& mesh, double pixels_per_point, int max_side) {
    MeshImage out;
    if (mesh.vertices.empty() || mesh.triangles.empty()) return out;
    double x0 = mesh.vertices[0].at.x, x1 = x0, y0 = mesh.vertices[0].at.y, y1 = y0;
    for (const MeshVertex& v : mesh.vertices) {
        x0 = std::min(x0, v.at.x);
        x1 = std::max(x1, v.at.x);
        y0 = std::min(y0, v.at.y);
        y1 = std::max(y1, v.at.y);
    }
    out.bounds = {x0, y0, x1 - x0, y1 - y0};
    // Written as a negation so that a NaN extent is rejected too, before the divisions below.
    if (!(out.bounds.width > 0.0) || !(out.bounds.height > 0.0)) return out;
    double scale = std::max(pixels_per_point, 0.1);
    // One factor for both axes keeps the proportions: 1000 points wide with max_side 4000 allows
    // at most 4 pixels per point.
    scale = std::min({scale, max_side / out.bounds.width, max_side / out.bounds.height});
    const int w = std::max(1, static_cast<int>(std::ceil(out.bounds.width * scale)));
    const int h = std::max(1, static_cast<int>(std::ceil(out.bounds.height * scale)));
    // Rounding up to whole pixels changes the scale slightly, so it is recomputed for each axis:
    // 10.3 points at 2 give 21 pixels and sx of about 2.04. The mesh then fills the image exactly
    // to its edges.
    const double sx = w / out.bounds.width, sy = h / out.bounds.height;
    out.image = QImage(w, h, QImage::Format_ARGB32);
    out.image.fill(Qt::transparent);
    for (const auto& t : mesh.triangles) {
        const MeshVertex& a = mesh.vertices[t[0]];
        const MeshVertex& b = mesh.vertices[t[1]];
        const MeshVertex& c = mesh.vertices[t[2]];
        const double ax = (a.at.x - x0) * sx, ay = (a.at.y - y0) * sy;
        const double bx = (b.at.x - x0) * sx, by = (b.at.y - y0) * sy;
        const double cx = (c.at.x - x0) * sx, cy = (c.at.y - y0) * sy;
        const double area = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
        // The area is signed and divides the weights, so either winding works, but a degenerate
        // triangle must be skipped.
        if (std::fabs(area) < 1e-12) continue;
        const int px0 = std::max(0, static_cast<int>(std::floor(std::min({ax, bx, cx}))));
        const int px1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({ax, bx, cx}))));
        const int py0 = std::max(0, static_cast<int>(std::floor(std::min({ay, by, cy}))));
        const int py1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({ay, by, cy}))));
        // A small tolerance closes hairline gaps between neighbouring triangles.
        constexpr double eps = -1e-6;
        for (int py = py0; py <= py1; ++py) {
            auto* line = reinterpret_cast<QRgb*>(out.image.scanLine(py));
            const double y = py + 0.5;
            for (int px = px0; px <= px1; ++px) {
                const double x = px + 0.5;
                const double wa = ((bx - x) * (cy - y) - (cx - x) * (by - y)) / area;
                const double wb = ((cx - x) * (ay - y) - (ax - x) * (cy - y)) / area;
                const double wc = 1.0 - wa - wb;
                if (wa < eps || wb < eps || wc < eps) continue;
                auto mix = [&](double ca, double cb, double cc) {
                    // Weights just below zero pass the tolerance, so a channel could leave 0 to
                    // 255 without the clamp.
                    return std::clamp(static_cast<int>(std::lround((wa * ca + wb * cb + wc * cc) * 255.0)), 0, 255);
                };
                line[px] = qRgba(mix(a.color.r, b.color.r, c.color.r), mix(a.color.g, b.color.g, c.color.g),
                                 mix(a.color.b, b.color.b, c.color.b), mix(a.color.a, b.color.a, c.color.a));
            }
        }
    }
    return out;
}

}  // namespace vantric::render
