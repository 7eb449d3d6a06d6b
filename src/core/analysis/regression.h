#pragma once
// Linear meta-regression: the effects on one continuous predictor by weighted least squares, with
// model and error heterogeneity, the global results and an optional meta-regression chart.

#include <span>

#include "core/analysis/analysis_options.h"
#include "core/analysis/model_results.h"
#include "core/data/table.h"

namespace vantric {

struct RegressionMaValues {
    double qm = 0.0;  // b1^2 / Var(b1)
    double qe = 0.0;  // Q_T - Q_M
    double b1 = 0.0;
    double b0 = 0.0;
    double var_b1 = 0.0;
    double var_b0 = 0.0;
    double sum_wx = 0.0;
    double sum_wx2 = 0.0;
};

// The weighted regression of `e` on `x` with weights `w`, given their sum, the sum of w·e and the
// total Q (Hedges and Olkin 1985). The predictor must vary; a randomization replicate passes the
// observed `sum_w`, `sum_we` and `qt` with permuted effects.
RegressionMaValues calculate_regression_ma_values(std::span<const double> e, std::span<const double> w,
                                                  std::span<const double> x, double sum_w, double sum_we, double qt);

RegressionMetaAnalysisResult regression_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options,
                                                      const AnalysisRun& run = {});

}  // namespace vantric
