#pragma once
// The normal quantile plot of the Draw menu: sorted standardized effects against the normal
// scores, their least-squares line and a prediction envelope around it (Wang and Bushman 1998).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/charts/chart_caption.h"
#include "core/charts/chart_data.h"
#include "core/charts/meta_regression_chart.h"

namespace vantric {

class NormalQuantileCaption final : public ChartCaption {
public:
    std::string text(ColorNameSpace space) const override;

    const LineData* prediction_limit = nullptr;  // the lower envelope line
    const LineData* means = nullptr;             // the axes' means (vertical line)
    const LineData* regression = nullptr;
    const ScatterData* regression_scatter = nullptr;
};

// The envelope lines and the axes' means. With fewer than three points the envelope has no
// degrees of freedom: only the means are added, spanning the points' heights.
void add_quantile_axes_to_chart(ChartData& chart, const std::vector<double>& x_data, const std::vector<double>& y_data,
                                const std::optional<RegressionLine>& line, double alpha = 0.05);

// Envelope, points and the regression line from the smallest to the largest x. Without a line (a
// single point has none) only the point and the means are drawn. At least one point.
std::unique_ptr<ChartData> chart_normal_quantile(const std::string& x_name, const std::string& y_name,
                                                 const std::vector<double>& x_data, const std::vector<double>& y_data,
                                                 const std::optional<RegressionLine>& line, double alpha = 0.05);

}  // namespace vantric
