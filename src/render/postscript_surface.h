#pragma once
// PostScript (PS and EPS) back end: plain Level 3 PostScript text. Text is written as glyph outlines
// so that the file needs no fonts; colour grids use the language's own smooth triangle shading.
// PostScript has no transparency, so a translucent fill is mixed with the white background, and
// with the colour grids drawn before it where it covers them (a contour zone over a power funnel).

#include <sstream>
#include <string>
#include <vector>

#include "render/draw_surface.h"

namespace vantric::render {

class PostScriptSurface final : public DrawSurface {
public:
    explicit PostScriptSurface(bool encapsulated) : encapsulated_(encapsulated) {}
    void begin(double width, double height) override;
    void end() override;
    void set_clip(const std::optional<RectF>& clip) override;
    void draw_path(const Path& path, const std::optional<Color>& fill, const std::optional<Stroke>& stroke) override;
    void draw_markers(const Path& shape, const std::vector<Pt>& positions, const std::optional<Color>& fill,
                      const std::optional<Stroke>& stroke) override;
    void draw_text(const TextItem& text) override;
    void draw_mesh(const ShadedMesh& mesh) override;

    std::string result() const { return out_.str(); }

private:
    void write_path(const Path& path);
    void paint(const std::optional<Color>& fill, const std::optional<Stroke>& stroke);
    // The mesh's smooth shading; with `over`, each corner's colour as seen through that translucent colour.
    void write_shading(const ShadedMesh& mesh, const std::optional<Color>& over);
    bool encapsulated_;
    bool clipped_ = false;
    std::ostringstream out_;
    int marker_count_ = 0;
    std::vector<ShadedMesh> meshes_;  // drawn so far, for the translucent fills that follow
};

}  // namespace vantric::render
