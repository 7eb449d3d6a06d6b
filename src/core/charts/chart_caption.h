#pragma once
// Caption objects write a chart's caption on request, from the current styles of the elements they
// refer to, so that a caption shown after Edit Figure describes the new colours and shapes.

#include <memory>
#include <string>
#include <string_view>

#include "core/charts/colors.h"

namespace vantric {

class ChartCaption {
public:
    virtual ~ChartCaption() = default;
    // The caption text, colours named in `space`; it may hold HTML mark-up (a references heading
    // and list).
    virtual std::string text(ColorNameSpace space) const = 0;
};

// The caption object for a chart of `caption_type` ("basic analysis", "forest plot", ...), or
// nothing when the type has no caption class (the chart's caption is then empty text).
std::unique_ptr<ChartCaption> make_caption(std::string_view caption_type);

}  // namespace vantric
