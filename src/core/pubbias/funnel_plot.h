#pragma once
// The funnel plot: each study's effect against a measure of its precision or size, with optional
// pseudo-confidence limits, contour zones and power colouring. The picture is the result.

#include <optional>
#include <string>

#include "core/pubbias/pub_bias_options.h"
#include "core/pubbias/pub_bias_output.h"

namespace vantric {

struct FunnelPlotResult : PubBiasOutput {
    FunnelAxis funnel_y = FUNNEL_AXES.default_value;  // the vertical axis
    std::optional<double> mean;                       // fixed-effects mean; absent with too few studies
};

// The chart is drawn whenever two or more studies are valid.
FunnelPlotResult funnel_plot_setup(const VantricData& data, const PubBiasOptions& options);

}  // namespace vantric
