#pragma once
// Results of the analyses that fit a weighted linear model: the linear meta-regression on one
// predictor and the general linear model (GLM) of continuous and categorical predictors.

#include <optional>
#include <string>
#include <vector>

#include "core/analysis/analysis_results.h"
#include "core/analysis/glm_fit.h"

namespace vantric {

struct LinearModelResult : AnalysisOutput {
    // Global record, model and error rows and the predictor rows; parts an early stop left
    // uncomputed stay absent (empty).
    reg_ma_values values;
    std::optional<heterogeneity_test_tuple> total;  // Q_T with n - 1 degrees of freedom
    std::optional<i2_values> i2;                    // global I², from Q_T
    // The between-study variance once estimated; the random-effects report prints it even when a
    // later step failed.
    std::optional<double> pooled_var;
    std::optional<int> randomize_model;  // the replicate count, when a randomization test was asked for
    ModelFailure failure = ModelFailure::none;
    // Random effects only, with weights 1 / v (for the phylogenetic model, the sampling covariance
    // alone): the error (Q_E) and total rows beside the model table, the total beside the global one.
    FixedWeightsTable fixed_weights_model;
    FixedWeightsTable fixed_weights_global;
};

struct RegressionMetaAnalysisResult : LinearModelResult {
    std::string predictor_label;
    // False when every valid study has the same predictor value: the slope, its variance and the
    // model row are undefined, and only the global results are reported.
    bool slope_defined = true;
};

struct ComplexMetaAnalysisResult : LinearModelResult {
    // True when the design has columns besides the intercept (the heterogeneity table is shown).
    bool has_predictors = false;
};

// The phylogenetic GLM: the GLM's tables without median or bootstrap. Its global results (without
// predictors only) are the model's own mean, not a weighted mean of the studies.
struct PhylogeneticMetaAnalysisResult : LinearModelResult {
    bool has_predictors = false;
    std::optional<int> randomize_phylogeny;  // the replicate count of the phylogenetic-structure test
    // That test's row of the heterogeneity table (only a randomization probability), once run.
    std::optional<heterogeneity_test_tuple> phylogeny_het;
};

}  // namespace vantric
