#pragma once
// The meta-regression chart: the studies' effects against a predictor with the fitted line, and
// the shared step that draws points and a regression line on any chart.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/charts/chart_caption.h"
#include "core/charts/chart_data.h"

namespace vantric {

class MetaRegressionCaption final : public ChartCaption {
public:
    std::string text(ColorNameSpace space) const override;

    std::string e_label;   // effect name
    std::string i_label;   // independent variable's name
    std::string model;     // "fixed effects" / "random effects"
    std::string ref_list;  // short citations of the methods, already joined
    std::vector<std::string> citations;
};

struct RegressionLine {
    double slope = 0.0;
    double intercept = 0.0;
};

// The two elements add_regression_to_chart appends, for captions that describe them.
struct RegressionElements {
    ScatterData* points = nullptr;
    LineData* line = nullptr;
};

// Axis titles from the names, "Point Data" (default markers, z-order 10) and "Regression Line"
// from x_min to x_max (silver, solid, width 1.5, z-order 8).
RegressionElements add_regression_to_chart(ChartData& chart, const std::string& x_name, const std::string& y_name,
                                           const std::vector<double>& x_data, const std::vector<double>& y_data,
                                           double slope, double intercept, double x_min, double x_max);

// The chart of a linear meta-regression; the line spans the smallest to the largest x. Without a
// line (a predictor without spread has no slope) only the points are drawn. At least one point.
std::unique_ptr<ChartData> chart_meta_regression(const std::string& x_name, const std::string& y_name,
                                                 const std::vector<double>& x_data, const std::vector<double>& y_data,
                                                 std::optional<RegressionLine> line, const std::string& model,
                                                 const std::string& ref_list,
                                                 const std::vector<std::string>& citations);

}  // namespace vantric
