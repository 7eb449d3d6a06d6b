#pragma once
// The funnel plot and its caption: studies' effects against a measure of precision or size, with
// optional pseudo-confidence limits around the mean, significance contours around zero and a
// background coloured by power.

#include <memory>
#include <string>
#include <vector>

#include "core/charts/chart_caption.h"
#include "core/charts/chart_data.h"
#include "core/pubbias/pub_bias_choices.h"

namespace vantric {

class FunnelPlotCaption final : public ChartCaption {
public:
    std::string text(ColorNameSpace space) const override;

    std::string x_label;
    std::string y_label;
    const LineData* mean_effect = nullptr;
    const LineData* pseudo_ci = nullptr;  // the lower pseudo-confidence line
    const FillDataX* zone99 = nullptr;    // the left shaded zones
    const FillDataX* zone95 = nullptr;
    const FillDataX* zone90 = nullptr;
    const ColorGrid* colorgrid = nullptr;
};

// The standard error that belongs to height `y` of a funnel with vertical axis `axis`; NaN for the
// sample-size axis.
double funnel_standard_error(FunnelAxis axis, double y);

// The vertical axis is titled with the axis's report text ("standard error"); overlays are drawn
// on every axis but the sample sizes. At least two studies.
std::unique_ptr<ChartData> chart_funnel_plot(const std::vector<double>& x_data, const std::vector<double>& y_data,
                                             double mean_e, const std::string& x_label = "x",
                                             FunnelAxis axis = FunnelAxis::sample_size, bool do_pseudo = false,
                                             bool do_contour = false, bool do_power = false);

}  // namespace vantric
