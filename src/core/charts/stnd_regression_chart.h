#pragma once
// The standardized-regression chart of Egger's test: standardized effects against precision with
// the fitted line, which always reaches the vertical axis, where its intercept is read.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/charts/chart_caption.h"
#include "core/charts/chart_data.h"

namespace vantric {

class StndRegressionCaption final : public ChartCaption {
public:
    std::string text(ColorNameSpace space) const override;

    std::string x_label;
    std::string y_label;
    std::string model;  // "fixed effects" / "random effects"
};

// The line runs from min(0, smallest x) to max(0, largest x); with `y_marker`, a dotted "Line of
// No Effect" at that height spans the same range. At least one point.
std::unique_ptr<ChartData> chart_stnd_regression(const std::string& x_name, const std::string& y_name,
                                                 const std::vector<double>& x_data, const std::vector<double>& y_data,
                                                 double slope, double intercept, const std::string& model,
                                                 std::optional<double> y_marker = std::nullopt);

}  // namespace vantric
