#pragma once
// The small drawing interface the chart renderer speaks to. Coordinates are points (1/72 inch) on
// the figure, origin at the top left, y growing downward. Back ends: QPainter (screen, PNG, SVG,
// PDF), PostScript/EPS and PGF - one renderer, several targets.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantric::render {

struct Pt {
    double x = 0.0;
    double y = 0.0;
};

struct RectF {
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
};

struct Color {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 1.0;
};

enum class LineCap { butt, square, round };
enum class LineJoin { miter, round, bevel };

struct Stroke {
    Color color;
    double width = 1.0;
    std::vector<double> dashes;  // on/off lengths in points; empty = solid
    LineCap cap = LineCap::butt;
    LineJoin join = LineJoin::round;
};

class Path {
public:
    enum class Op : std::uint8_t { move, line, cubic, close };

    void move_to(Pt p) { add(Op::move, {p}); }
    void line_to(Pt p) { add(Op::line, {p}); }
    void cubic_to(Pt c1, Pt c2, Pt p) { add(Op::cubic, {c1, c2, p}); }
    void close() { ops_.push_back(Op::close); }
    void add_rect(const RectF& r);
    bool empty() const { return ops_.empty(); }

    const std::vector<Op>& ops() const { return ops_; }
    const std::vector<Pt>& points() const { return points_; }

private:
    void add(Op op, std::initializer_list<Pt> pts) {
        ops_.push_back(op);
        points_.insert(points_.end(), pts);
    }
    std::vector<Op> ops_;
    std::vector<Pt> points_;  // move/line: 1 point, cubic: 3 points, close: none
};

enum class HAlign { left, center, right };
enum class VAlign { baseline, center, top, bottom };

struct TextItem {
    std::string text;  // UTF-8
    Pt at;
    double size = 10.0;  // points
    HAlign h_align = HAlign::left;
    VAlign v_align = VAlign::baseline;
    double rotation = 0.0;  // degrees counter-clockwise, about `at`
    Color color;
};

struct MeshVertex {
    Pt at;
    Color color;
};

// Triangles whose colours are interpolated between their corners (Gouraud shading).
struct ShadedMesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::array<std::uint32_t, 3>> triangles;
};

class DrawSurface {
public:
    virtual ~DrawSurface() = default;
    // A new figure of `width` x `height` points; nothing drawn before survives.
    virtual void begin(double width, double height) = 0;
    virtual void end() {}
    // Later drawing is clipped to `clip` (nothing: no clipping).
    virtual void set_clip(const std::optional<RectF>& clip) = 0;
    virtual void draw_path(const Path& path, const std::optional<Color>& fill, const std::optional<Stroke>& stroke) = 0;
    // One copy of `shape` (drawn around 0,0) at each position; back ends may define the shape once.
    virtual void draw_markers(const Path& shape, const std::vector<Pt>& positions, const std::optional<Color>& fill,
                              const std::optional<Stroke>& stroke);
    virtual void draw_text(const TextItem& text) = 0;
    virtual void draw_mesh(const ShadedMesh& mesh) = 0;
};

// `path` moved by (dx, dy).
Path translated(const Path& path, double dx, double dy);

}  // namespace vantric::render
