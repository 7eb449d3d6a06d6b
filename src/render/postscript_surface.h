#pragma once
// PostScript (PS and EPS) back end: plain Level 3 PostScript text. Text is written as glyph outlines
// so that the file needs no fonts; colour grids use the language's own smooth triangle shading.
// PostScript has no transparency, so a translucent fill is mixed with the white background.

#include <sstream>
#include <string>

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
    bool encapsulated_;
    bool clipped_ = false;
    std::ostringstream out_;
    int marker_count_ = 0;
};

}  // namespace vantric::render
