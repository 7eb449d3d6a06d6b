#pragma once
// The radial (Galbraith) chart: standardized effects against precision, the regression line
// through the origin and an arc on which a line from the origin meets the effect size.

#include <memory>
#include <string>
#include <vector>

#include "core/charts/chart_caption.h"
#include "core/charts/chart_data.h"

namespace vantric {

class RadialCaption final : public ChartCaption {
public:
    std::string text(ColorNameSpace space) const override;

    std::string e_label;
};

// The dotted arc of radius r from effect min_e to max_e, its labels ("Radial Arc Labels") and the
// dotted zero line from the origin to r + 1. Log effects are labelled with the ratios: whole
// numbers 1 to 9, their reciprocals 1/2 to 1/9, 2/3 and 3/2, each where it falls inside the range.
void add_radial_curve_to_chart(ChartData& chart, const std::string& e_label, double r, double min_e, double max_e,
                               bool is_log = false);

// Points (precision, standardized effect), `slope` the fit through the origin; the horizontal axis
// runs from 0 to two units beyond the arc. At least one point.
std::unique_ptr<ChartData> chart_radial(const std::string& e_name, const std::vector<double>& x_data,
                                        const std::vector<double>& y_data, double slope, double min_e, double max_e,
                                        bool is_log = false);

}  // namespace vantric
