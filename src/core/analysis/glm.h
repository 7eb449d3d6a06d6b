#pragma once
// The complex (general linear model) meta-analysis: the effects on any mix of continuous and
// categorical predictors by weighted least squares, with effect-coded categories.

#include <string>
#include <vector>

#include <Eigen/Dense>

#include "core/analysis/analysis_options.h"
#include "core/analysis/model_results.h"
#include "core/data/table.h"

namespace vantric {

// The design matrix of the valid studies and its column labels: the intercept, the continuous
// predictors in order, then for each categorical predictor one effect-coded column per level
// but the first (levels sorted as text; the first level carries -1 in all of the variable's
// columns).
struct GlmDesign {
    Eigen::MatrixXd x;
    std::vector<std::string> labels;  // "intercept" (or "mean" alone), column labels, label_1, label_2, ...
};
GlmDesign glm_design(const std::vector<std::vector<double>>& continuous,
                     const std::vector<std::string>& continuous_labels,
                     const std::vector<std::vector<std::string>>& categorical,
                     const std::vector<std::string>& categorical_labels, int n);

// False, with the first failing check recorded in `out` (too few studies, a categorical column
// with fewer than two levels, or a level with fewer than two studies), when the analysis must
// stop.
bool check_data_for_glm(AnalysisOutput& out, int n, const std::vector<std::vector<std::string>>& cat_data,
                        const std::vector<std::string>& cat_labels);

ComplexMetaAnalysisResult complex_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options,
                                                const AnalysisRun& run = {});

}  // namespace vantric
