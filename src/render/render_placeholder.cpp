// The figure renderer lands here; this file keeps the library buildable until then.
namespace vantric::render_detail {
int render_library_anchor() { return 0; }
}  // namespace vantric::render_detail
