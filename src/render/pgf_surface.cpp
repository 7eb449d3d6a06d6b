/*
 * Writes a figure as PGF commands into one string stream. begin() must come first, since it clears
 * the stream and stores the height that point() uses to turn downward figure coordinates into
 * PGF's upward ones; end() closes what begin() opened, and result() then holds the whole picture.
 * Paths, texts and mesh images sit in pgfscopes of their own, so their colours and line settings
 * do not reach the next item. A clip scope stays open across calls, and clipped_ records whether
 * one has to be closed.
 */
#include "render/pgf_surface.h"

#include <cmath>
#include <cstdio>
#include <map>

#include <QString>

#include "render/mesh_raster.h"

#include "render/text_number.h"

namespace vantric::render {
namespace {

std::string num(double v) {
    return compact_number(v);
}

// TeX's bp is 1/72 inch, the same unit as the figure's points; its plain pt is 1/72.27 inch and
// would shrink the figure slightly.
std::string bp(double v) {
    return num(v) + "bp";
}

// Alpha has no place in the rgb model, so draw_path() writes a fill's opacity as a separate
// command. The closing % keeps TeX from reading the line break as a space.
std::string color_def(const char* name, const Color& c) {
    return std::string("\\definecolor{") + name + "}{rgb}{" + num(c.r) + "," + num(c.g) + "," + num(c.b) + "}%\n";
}

// The values are bare math commands; latex_text() adds the \ensuremath wrapper, without which
// \alpha or ^{2} would fail in running text.
const std::map<char32_t, std::string>& math_symbols() {
    static const std::map<char32_t, std::string> table = {
        {U'α', "\\alpha"},      {U'β', "\\beta"},
        {U'γ', "\\gamma"},      {U'δ', "\\delta"},
        {U'ε', "\\epsilon"},    {U'ζ', "\\zeta"},
        {U'η', "\\eta"},        {U'θ', "\\theta"},
        {U'ι', "\\iota"},       {U'κ', "\\kappa"},
        {U'λ', "\\lambda"},     {U'μ', "\\mu"},
        {U'ν', "\\nu"},         {U'ξ', "\\xi"},
        {U'π', "\\pi"},         {U'ρ', "\\rho"},
        {U'σ', "\\sigma"},      {U'τ', "\\tau"},
        {U'υ', "\\upsilon"},    {U'φ', "\\phi"},
        {U'χ', "\\chi"},        {U'ψ', "\\psi"},
        {U'ω', "\\omega"},      {U'Γ', "\\Gamma"},
        {U'Δ', "\\Delta"},      {U'Θ', "\\Theta"},
        {U'Λ', "\\Lambda"},     {U'Ξ', "\\Xi"},
        {U'Π', "\\Pi"},         {U'Σ', "\\Sigma"},
        {U'Φ', "\\Phi"},        {U'Ψ', "\\Psi"},
        {U'Ω', "\\Omega"},      {U'→', "\\rightarrow"},
        {U'←', "\\leftarrow"},  {U'↑', "\\uparrow"},
        {U'↓', "\\downarrow"},  {U'↔', "\\leftrightarrow"},
        {U'⇒', "\\Rightarrow"}, {U'−', "-"},
        {U'±', "\\pm"},         {U'×', "\\times"},
        {U'≤', "\\leq"},        {U'≥', "\\geq"},
        {U'≠', "\\neq"},        {U'≈', "\\approx"},
        {U'∞', "\\infty"},      {U'²', "^{2}"},
        {U'³', "^{3}"},         {U'°', "^{\\circ}"},
        {U'√', "\\surd"},       {U'·', "\\cdot"},
    };
    return table;
}

}  // namespace

// Works on UTF-32 so that one loop step is one code point. A character takes the first route that
// fits: an escape from the switch, a math command from the table, or itself unchanged. The text
// a_β thus becomes a\_\ensuremath{\beta}.
std::string latex_text(const std::string& text) {
    std::string out;
    const std::u32string wide = QString::fromStdString(text).toStdU32String();
    for (char32_t c : wide) {
        switch (c) {
            case U'\\': out += "\\textbackslash{}"; continue;
            case U'{': out += "\\{"; continue;
            case U'}': out += "\\}"; continue;
            case U'$': out += "\\$"; continue;
            case U'&': out += "\\&"; continue;
            case U'#': out += "\\#"; continue;
            case U'%': out += "\\%"; continue;
            case U'_': out += "\\_"; continue;
            // The empty group gives the accent nothing to sit on; a bare \^ would put a circumflex
            // over the next character.
            case U'^': out += "\\^{}"; continue;
            case U'~': out += "\\~{}"; continue;
            case U'<': out += "\\textless{}"; continue;
            case U'>': out += "\\textgreater{}"; continue;
            default: break;
        }
        const auto found = math_symbols().find(c);
        if (found != math_symbols().end()) {
            out += "\\ensuremath{" + found->second + "}";
            continue;
        }
        out += QString::fromStdU32String(std::u32string(1, c)).toStdString();
    }
    return out;
}

// With a height of 100, a figure y of 30 becomes 70.
std::string PgfSurface::point(const Pt& p) const {
    return "\\pgfqpoint{" + bp(p.x) + "}{" + bp(height_ - p.y) + "}";
}

void PgfSurface::begin(double width, double height) {
    out_.str({});
    height_ = height;
    clipped_ = false;
    image_count_ = 0;
    out_ << "%% Figure written by Vantric. Include it in a LaTeX document with\n"
            "%%   \\usepackage{pgf}\n"
            "%% in the preamble and \\input{<this file>} where the figure goes.\n"
            "\\begingroup%\n\\makeatletter%\n\\begin{pgfpicture}%\n"
         << "\\pgfpathrectangle{\\pgfpointorigin}{\\pgfqpoint{" << bp(width) << "}{" << bp(height) << "}}%\n"
         << "\\pgfusepath{use as bounding box, clip}%\n";
}

// An open clip scope has to end before the picture does, or the LaTeX environments would be
// wrongly nested.
void PgfSurface::end() {
    if (clipped_) out_ << "\\end{pgfscope}%\n";
    clipped_ = false;
    out_ << "\\end{pgfpicture}%\n\\makeatother%\n\\endgroup%\n";
}

// A new clip replaces the old one instead of intersecting with it: PGF clips only accumulate
// within a scope, so the old scope is closed first. An empty optional just ends the current clip.
void PgfSurface::set_clip(const std::optional<RectF>& clip) {
    if (clipped_) out_ << "\\end{pgfscope}%\n";
    clipped_ = false;
    if (!clip) return;
    // PGF measures the rectangle's height upward from its start, hence the lower left corner.
    out_ << "\\begin{pgfscope}%\n\\pgfpathrectangle{" << point({clip->left, clip->bottom()}) << "}{\\pgfqpoint{"
         << bp(clip->width) << "}{" << bp(clip->height) << "}}%\n\\pgfusepath{clip}%\n";
    clipped_ = true;
}

void PgfSurface::draw_path(const Path& path, const std::optional<Color>& fill, const std::optional<Stroke>& stroke) {
    // With neither fill nor stroke, the choice at the end would fall through to "stroke" and draw
    // a line nobody asked for.
    if (path.empty() || (!fill && !stroke)) return;
    out_ << "\\begin{pgfscope}%\n";
    if (fill) {
        out_ << color_def("currentfill", *fill) << "\\pgfsetfillcolor{currentfill}%\n";
        if (fill->a < 1.0) out_ << "\\pgfsetfillopacity{" << num(fill->a) << "}%\n";
    }
    if (stroke) {
        out_ << color_def("currentstroke", stroke->color) << "\\pgfsetstrokecolor{currentstroke}%\n"
             << "\\pgfsetlinewidth{" << bp(stroke->width) << "}%\n"
             << (stroke->cap == LineCap::butt    ? "\\pgfsetbuttcap"
                 : stroke->cap == LineCap::round ? "\\pgfsetroundcap"
                                                 : "\\pgfsetrectcap")
             << "%\n"
             << (stroke->join == LineJoin::miter   ? "\\pgfsetmiterjoin"
                 : stroke->join == LineJoin::round ? "\\pgfsetroundjoin"
                                                   : "\\pgfsetbeveljoin")
             << "%\n";
        // An empty pattern means a solid line. Dashes of 3 and 2 become {3bp}{2bp}, each length in
        // its own braces.
        if (stroke->dashes.empty()) {
            out_ << "\\pgfsetdash{}{0pt}%\n";
        } else {
            out_ << "\\pgfsetdash{";
            for (double d : stroke->dashes) out_ << "{" << bp(d) << "}";
            out_ << "}{0pt}%\n";
        }
    }
    // k runs through the points while the loop runs through the operations: move and line use one
    // point, cubic three, close none. The order move, line, cubic, close therefore needs five
    // points.
    std::size_t k = 0;
    const auto& p = path.points();
    for (Path::Op op : path.ops()) {
        switch (op) {
            case Path::Op::move: out_ << "\\pgfpathmoveto{" << point(p[k++]) << "}%\n"; break;
            case Path::Op::line: out_ << "\\pgfpathlineto{" << point(p[k++]) << "}%\n"; break;
            case Path::Op::cubic:
                out_ << "\\pgfpathcurveto{" << point(p[k]) << "}{" << point(p[k + 1]) << "}{" << point(p[k + 2])
                     << "}%\n";
                k += 3;
                break;
            case Path::Op::close: out_ << "\\pgfpathclose%\n"; break;
        }
    }
    out_ << "\\pgfusepath{" << (fill && stroke ? "fill,stroke" : fill ? "fill" : "stroke") << "}%\n\\end{pgfscope}%\n";
}

void PgfSurface::draw_text(const TextItem& text) {
    if (text.text.empty()) return;
    // \pgftext centres on both axes by default, so centred alignment adds no key. Left with
    // baseline gives "left,base," ahead of the position.
    std::string anchor = text.h_align == HAlign::left ? "left," : text.h_align == HAlign::right ? "right," : "";
    switch (text.v_align) {
        case VAlign::baseline: anchor += "base,"; break;
        case VAlign::top: anchor += "top,"; break;
        case VAlign::bottom: anchor += "bottom,"; break;
        case VAlign::center: break;
    }
    const double size = text.size;
    out_ << "\\begin{pgfscope}%\n"
         << color_def("textcolor", text.color) << "\\pgftext[" << anchor << "x=" << bp(text.at.x)
         << ",y=" << bp(height_ - text.at.y);
    if (text.rotation != 0.0) out_ << ",rotate=" << num(text.rotation);
    // The second number is the line spacing, 1.2 times the size: a 10-point text gets
    // \fontsize{10}{12}.
    out_ << "]{\\color{textcolor}\\fontsize{" << num(size) << "}{" << num(size * 1.2) << "}\\selectfont "
         << latex_text(text.text) << "}%\n\\end{pgfscope}%\n";
}

void PgfSurface::draw_mesh(const ShadedMesh& mesh) {
    // 150 pixels per inch is plenty for a smooth shade.
    const MeshImage raster = rasterize_mesh(mesh, 150.0 / 72.0);
    if (raster.image.isNull() || !write_image_) return;
    // The index advances even if the writer returns an empty name, so a failed image leaves a gap
    // in the numbering and the mesh is left out of the picture.
    const std::string name = write_image_(raster.image, image_count_++);
    if (name.empty()) return;
    out_ << "\\begin{pgfscope}%\n\\pgftext[left,bottom,at=" << point({raster.bounds.left, raster.bounds.bottom()})
         << "]{\\pgfimage[interpolate=true,width=" << bp(raster.bounds.width) << ",height=" << bp(raster.bounds.height)
         << "]{" << name << "}}%\n\\end{pgfscope}%\n";
}

}  // namespace vantric::render
