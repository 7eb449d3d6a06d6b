/*
 * Finds the caption object for a chart type by asking one maker function per caption family until
 * one returns an object. A type that no maker claims gives a null pointer, so the caller has to
 * test the result before using it.
 */
#include "core/charts/chart_caption.h"

namespace vantric {

// Defined with the forest captions; other caption families register their types there as well.
std::unique_ptr<ChartCaption> make_forest_caption(std::string_view caption_type);
// These makers are declared here and not through a header, so a definition whose parameter list
// drifts from its declaration fails at link time, not when compiling.
std::unique_ptr<ChartCaption> make_regression_caption(std::string_view caption_type);
std::unique_ptr<ChartCaption> make_stnd_regression_caption(std::string_view caption_type);
std::unique_ptr<ChartCaption> make_funnel_caption(std::string_view caption_type);
std::unique_ptr<ChartCaption> make_trim_fill_caption(std::string_view caption_type);
std::unique_ptr<ChartCaption> make_normal_quantile_caption(std::string_view caption_type);
std::unique_ptr<ChartCaption> make_radial_caption(std::string_view caption_type);
std::unique_ptr<ChartCaption> make_histogram_caption(std::string_view caption_type);
std::unique_ptr<ChartCaption> make_scatter_caption(std::string_view caption_type);

std::unique_ptr<ChartCaption> make_caption(std::string_view caption_type) {
    // The first non-null caption wins, so if two families claimed the same type, the order of
    // these lines would decide.
    if (auto caption = make_forest_caption(caption_type)) return caption;
    if (auto caption = make_regression_caption(caption_type)) return caption;
    if (auto caption = make_stnd_regression_caption(caption_type)) return caption;
    if (auto caption = make_funnel_caption(caption_type)) return caption;
    if (auto caption = make_trim_fill_caption(caption_type)) return caption;
    if (auto caption = make_normal_quantile_caption(caption_type)) return caption;
    if (auto caption = make_radial_caption(caption_type)) return caption;
    if (auto caption = make_histogram_caption(caption_type)) return caption;
    if (auto caption = make_scatter_caption(caption_type)) return caption;
    return nullptr;
}

}  // namespace vantric
