#include "core/analysis/forest_chart.h"

#include "core/charts/forest_plot.h"

namespace vantric {

std::unique_ptr<ChartData> analysis_forest_chart(std::string_view analysis_type, const std::string& effect_label,
                                                 const std::vector<mean_data_tuple>& records, double alpha,
                                                 std::optional<int> bootstrap_n, bool norm_ci,
                                                 const std::string& order_label) {
    std::optional<long long> boot;
    if (bootstrap_n) boot = *bootstrap_n;
    std::optional<std::string> extra;
    if (!order_label.empty()) extra = order_label;
    return std::make_unique<ChartData>(
        chart_forest_plot(analysis_type, effect_label, records, alpha, boot, extra, norm_ci));
}

}  // namespace vantric
