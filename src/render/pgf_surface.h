#pragma once
// PGF back end: a pgfpicture for inclusion in a LaTeX document (\usepackage{pgf}, then \input the
// file). Texts are typeset by LaTeX, so they take the document's font; Greek letters and arrows are
// written as math commands. Colour grids go into PNG files beside the picture, named after it.

#include <functional>
#include <sstream>
#include <string>

#include <QImage>

#include "render/draw_surface.h"

namespace vantric::render {

class PgfSurface final : public DrawSurface {
public:
    // `write_image(index)` stores an image and returns the file name the picture refers to.
    using ImageWriter = std::function<std::string(const QImage& image, int index)>;
    explicit PgfSurface(ImageWriter write_image) : write_image_(std::move(write_image)) {}

    void begin(double width, double height) override;
    void end() override;
    void set_clip(const std::optional<RectF>& clip) override;
    void draw_path(const Path& path, const std::optional<Color>& fill, const std::optional<Stroke>& stroke) override;
    void draw_text(const TextItem& text) override;
    void draw_mesh(const ShadedMesh& mesh) override;

    std::string result() const { return out_.str(); }

private:
    std::string point(const Pt& p) const;
    ImageWriter write_image_;
    std::ostringstream out_;
    double height_ = 0.0;
    bool clipped_ = false;
    int image_count_ = 0;
};

// A UTF-8 text as LaTeX source: special characters escaped, Greek letters and arrows as math.
std::string latex_text(const std::string& text);

}  // namespace vantric::render
