#pragma once
// The plain scatter plot of two columns (Draw menu).

#include <memory>
#include <string>
#include <vector>

#include "core/charts/chart_caption.h"
#include "core/charts/chart_data.h"

namespace vantric {

class ScatterCaption final : public ChartCaption {
public:
    std::string text(ColorNameSpace space) const override;

    std::string x_label;
    std::string y_label;
};

// One "Point Data" scatter in the default style; the labels title the axes.
std::unique_ptr<ChartData> chart_scatter(const std::vector<double>& x_data, const std::vector<double>& y_data,
                                         const std::string& x_label = "x", const std::string& y_label = "y");

}  // namespace vantric
