/*
 * Writes a figure as PostScript text into a string stream. begin() emits the header, resets the
 * state and flips the y axis, so the drawing calls can write figure coordinates unchanged; end()
 * undoes its gsave and shows the page. Path drawing has two halves: write_path() leaves a current
 * path in the interpreter, and paint() fills and strokes it. Meshes go out through write_shading()
 * and are also kept in meshes_, because a later translucent fill redraws them in mixed colours
 * inside its own outline.
 */
#include "render/postscript_surface.h"

#include <QPainterPath>
#include <cmath>
#include <cstdio>

#include "render/figure_font.h"

#include "render/text_number.h"

namespace vantric::render {
namespace {

std::string num(double v) {
    return compact_number(v);
}

// PostScript cannot blend: mix a translucent colour with the white paper under it.
Color opaque(const Color& c) {
    // Red at alpha 0.25 gives 1 * 0.25 + 0.75 = 1 for r and 0 + 0.75 = 0.75 for g and b, a light
    // pink.
    return {c.r * c.a + (1.0 - c.a), c.g * c.a + (1.0 - c.a), c.b * c.a + (1.0 - c.a), 1.0};
}

std::string rgb(const Color& c) {
    const Color o = opaque(c);
    return num(o.r) + " " + num(o.g) + " " + num(o.b) + " setrgbcolor";
}

}  // namespace

void PostScriptSurface::begin(double width, double height) {
    out_.str({});
    // %%BoundingBox takes whole numbers, so the sides are rounded up to keep the figure's edge
    // inside: 200.4 becomes 201. The exact size goes into %%HiResBoundingBox.
    const std::string w = num(std::ceil(width)), h = num(std::ceil(height));
    if (encapsulated_)
        out_ << "%!PS-Adobe-3.0 EPSF-3.0\n";
    else
        out_ << "%!PS-Adobe-3.0\n";
    out_ << "%%Creator: Vantric\n%%LanguageLevel: 3\n%%BoundingBox: 0 0 " << w << " " << h << "\n"
         << "%%HiResBoundingBox: 0 0 " << num(width) << " " << num(height) << "\n";
    if (!encapsulated_) out_ << "%%DocumentMedia: Figure " << w << " " << h << " 0 () ()\n%%Pages: 1\n";
    out_ << "%%EndComments\n%%BeginProlog\n"
         << "/m {moveto} bind def /l {lineto} bind def /c {curveto} bind def /cp {closepath} bind def\n"
         << "%%EndProlog\n";
    // An EPS file is placed on another document's page and must not call setpagedevice, so this
    // setup is for stand-alone PS.
    if (!encapsulated_)
        out_ << "%%BeginSetup\n<< /PageSize [" << w << " " << h << "] >> setpagedevice\n%%EndSetup\n%%Page: 1 1\n";
    // The renderer works downward from the top left; flip once so every coordinate is written as given.
    out_ << "gsave\n0 " << num(height) << " translate 1 -1 scale\n";
    clipped_ = false;
    marker_count_ = 0;
    meshes_.clear();
}

// The clip's grestore comes first, then the one that matches the gsave in begin().
void PostScriptSurface::end() {
    if (clipped_) out_ << "grestore\n";
    clipped_ = false;
    out_ << "grestore\nshowpage\n%%Trailer\n%%EOF\n";
}

// PostScript's clip operators can only shrink the region, so the previous clip is dropped with
// grestore before another is set. Thanks to the flipped axis, the rectangle can start at its top
// edge.
void PostScriptSurface::set_clip(const std::optional<RectF>& clip) {
    if (clipped_) out_ << "grestore\n";
    clipped_ = false;
    if (!clip) return;
    out_ << "gsave newpath " << num(clip->left) << " " << num(clip->top) << " " << num(clip->width) << " "
         << num(clip->height) << " rectclip\n";
    clipped_ = true;
}

// k is the index of the next unused point: move and line advance it by one, cubic by three, close
// not at all. The path is left unpainted for the caller.
void PostScriptSurface::write_path(const Path& path) {
    out_ << "newpath";
    std::size_t k = 0;
    const auto& p = path.points();
    int on_line = 0;
    for (Path::Op op : path.ops()) {
        switch (op) {
            case Path::Op::move:
                out_ << " " << num(p[k].x) << " " << num(p[k].y) << " m";
                ++k;
                break;
            case Path::Op::line:
                out_ << " " << num(p[k].x) << " " << num(p[k].y) << " l";
                ++k;
                break;
            case Path::Op::cubic:
                out_ << " " << num(p[k].x) << " " << num(p[k].y) << " " << num(p[k + 1].x) << " " << num(p[k + 1].y)
                     << " " << num(p[k + 2].x) << " " << num(p[k + 2].y) << " c";
                k += 3;
                break;
            case Path::Op::close: out_ << " cp"; break;
        }
        if (++on_line == 8) {  // keep lines short for DSC readers
            out_ << "\n";
            on_line = 0;
        }
    }
    out_ << "\n";
}

// Expects a current path. PostScript's fill consumes the path, so it runs between gsave and
// grestore, which brings the path back for the stroke or for a clip in draw_path().
void PostScriptSurface::paint(const std::optional<Color>& fill, const std::optional<Stroke>& stroke) {
    if (fill) out_ << "gsave " << rgb(*fill) << " fill grestore\n";
    if (stroke) {
        out_ << rgb(stroke->color) << " " << num(stroke->width) << " setlinewidth "
             << (stroke->cap == LineCap::butt    ? 0
                 : stroke->cap == LineCap::round ? 1
                                                 : 2)
             << " setlinecap "
             << (stroke->join == LineJoin::miter   ? 0
                 : stroke->join == LineJoin::round ? 1
                                                   : 2)
             << " setlinejoin [";
        // With no dashes this writes an empty array, which PostScript draws as a solid line.
        for (double d : stroke->dashes) out_ << " " << num(d);
        out_ << " ] 0 setdash stroke\n";
    }
}

void PostScriptSurface::draw_path(const Path& path, const std::optional<Color>& fill,
                                  const std::optional<Stroke>& stroke) {
    if (path.empty()) return;
    write_path(path);
    if (!fill || fill->a >= 1.0 || meshes_.empty()) {
        paint(fill, stroke);
        return;
    }
    // Blending by hand: the fill as over white paper, then, clipped to the fill, every colour grid
    // below redrawn in its colours seen through the fill. Gouraud shading is linear in the corner
    // colours, and so is the blend, so the result is exact.
    paint(fill, std::nullopt);
    // clip leaves the current path in place, and grestore returns both it and the old clip region,
    // so the stroke can still follow the same outline. The stroke comes last to stay on top of the
    // redrawn meshes.
    out_ << "gsave clip\n";
    for (const ShadedMesh& mesh : meshes_) write_shading(mesh, fill);
    out_ << "grestore\n";
    paint(std::nullopt, stroke);
}

// The counter gives each marker set its own procedure name, mk0, mk1 and so on. The gsave and
// grestore around a call keep the translations from adding up from one point to the next.
void PostScriptSurface::draw_markers(const Path& shape, const std::vector<Pt>& positions,
                                     const std::optional<Color>& fill, const std::optional<Stroke>& stroke) {
    if (shape.empty() || positions.empty()) return;
    // The shape and its paint are defined once; each point is a translate and a call.
    const std::string name = "mk" + std::to_string(marker_count_++);
    out_ << "/" << name << " {\n";
    write_path(shape);
    paint(fill, stroke);
    out_ << "} bind def\n";
    for (const Pt& p : positions)
        out_ << "gsave " << num(p.x) << " " << num(p.y) << " translate " << name << " grestore\n";
}

void PostScriptSurface::draw_text(const TextItem& text) {
    const QPainterPath glyphs = text_outline(text);
    if (glyphs.isEmpty()) return;
    out_ << "newpath";
    int on_line = 0;
    for (int i = 0; i < glyphs.elementCount(); ++i) {
        const QPainterPath::Element e = glyphs.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            // A new contour closes the one before it; the last contour is closed after the loop.
            if (i > 0) out_ << " cp";
            out_ << " " << num(e.x) << " " << num(e.y) << " m";
        } else if (e.type == QPainterPath::LineToElement) {
            out_ << " " << num(e.x) << " " << num(e.y) << " l";
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < glyphs.elementCount()) {
            // Qt stores a cubic as three consecutive elements: this one holds the first control
            // point, the next two the second control point and the end point. Both are skipped
            // afterwards.
            const auto c2 = glyphs.elementAt(i + 1), p = glyphs.elementAt(i + 2);
            out_ << " " << num(e.x) << " " << num(e.y) << " " << num(c2.x) << " " << num(c2.y) << " " << num(p.x) << " "
                 << num(p.y) << " c";
            i += 2;
        }
        if (++on_line == 8) {
            out_ << "\n";
            on_line = 0;
        }
    }
    // Glyph outlines use the non-zero winding rule.
    out_ << " cp\n" << rgb(text.color) << " fill\n";
}

// The copy is kept for the rest of the figure; begin() empties the list.
void PostScriptSurface::draw_mesh(const ShadedMesh& mesh) {
    write_shading(mesh, std::nullopt);
    meshes_.push_back(mesh);
}

void PostScriptSurface::write_shading(const ShadedMesh& mesh, const std::optional<Color>& over) {
    // Free-form Gouraud triangle shading, in chunks so no interpreter meets an oversized array.
    constexpr std::size_t chunk = 400;
    // A mesh of 1000 triangles is written as shadings of 400, 400 and 200. A full chunk holds 400
    // * 3 * 6 = 7200 numbers.
    for (std::size_t start = 0; start < mesh.triangles.size(); start += chunk) {
        out_ << "<< /ShadingType 4 /ColorSpace /DeviceRGB /DataSource [\n";
        const std::size_t stop = std::min(mesh.triangles.size(), start + chunk);
        for (std::size_t t = start; t < stop; ++t) {
            for (std::uint32_t index : mesh.triangles[t]) {
                const MeshVertex& v = mesh.vertices[index];
                Color c = opaque(v.color);
                // The corner has already been mixed with white paper, so the blend treats it as
                // solid. Black at alpha 0.5 over a channel of 0.8 gives 0.5 * 0 + 0.5 * 0.8 = 0.4.
                if (over) {
                    const double a = over->a;
                    c = {a * over->r + (1.0 - a) * c.r, a * over->g + (1.0 - a) * c.g, a * over->b + (1.0 - a) * c.b,
                         1.0};
                }
                // The leading 0 is the edge flag that starts a new triangle, so triangles share no
                // corners in the data and need no particular order.
                out_ << "0 " << num(v.at.x) << " " << num(v.at.y) << " " << num(c.r) << " " << num(c.g) << " "
                     << num(c.b) << " ";
            }
            out_ << "\n";
        }
        out_ << "] >> shfill\n";
    }
}

}  // namespace vantric::render
