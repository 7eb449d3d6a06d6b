#pragma once
// The multilevel meta-analysis: the effects' linear mixed model with random terms of the table's
// columns (independent, phylogenetic on the loaded tree, one level per row), a sampling
// correlation within clusters, and the GLM's moderators, fitted by REML or ML.

#include <optional>
#include <string>
#include <vector>

#include "core/analysis/analysis_options.h"
#include "core/analysis/analysis_results.h"
#include "core/analysis/glm_fit.h"
#include "core/data/table.h"

namespace vantric {

class Node;

enum class MultilevelTermKind { independent, phylogenetic, observation };

// One random term's variance component and the predictions of its levels.
struct MultilevelComponent {
    std::string term;  // the column's label; "observation" for the observation term
    MultilevelTermKind kind = MultilevelTermKind::independent;
    int levels = 0;
    double sigma2 = 0.0;
    std::optional<double> lower, upper;  // profile-likelihood limits, where found
    std::optional<double> lrt, lrt_p;    // against the model without this term
    bool on_boundary = false;            // estimated at 0
    double i2 = 0.0;                     // percent of the total variance
    // The best linear unbiased predictions: the levels sorted as text (the observation term: the
    // rows' labels in table order; the phylogenetic term: the tips' names as the cells give them).
    std::vector<std::string> level_names;
    std::vector<double> blup, blup_se;
};

// A test of the model: chi-square with `df`, or F with (`df`, `df2`) under t tests.
struct MultilevelTest {
    double statistic = 0.0;
    int df = 0;
    std::optional<int> df2;
    double p = 1.0;
};

// The mean's (or a moderator level's) prediction interval, every variance component included.
struct MultilevelPrediction {
    std::string label;  // "Mean", or "label = level" of a categorical moderator
    double estimate = 0.0;
    double se = 0.0;
    double lower = 0.0, upper = 0.0;
};

struct MultilevelMetaAnalysisResult : AnalysisOutput {
    // The choices, as the report names them.
    MultilevelMethod method = MultilevelMethod::reml;
    bool t_tests = false;
    std::string cluster;
    std::optional<double> rho;
    bool prediction_asked = false;

    ModelFailure failure = ModelFailure::none;
    bool fitted = false;  // the model was fitted (every number below is set)
    bool converged = false;
    int p = 0;                                    // coefficients, the intercept included
    std::vector<MultilevelComponent> components;  // in the order the terms were given
    std::vector<predictor_test_tuple> predictors;
    std::optional<MultilevelTest> qm;  // absent without moderators
    MultilevelTest qe;
    double typical_variance = 0.0;      // s² of Higgins and Thompson
    double i2_total = 0.0;              // percent
    std::optional<double> r2_marginal;  // a fraction; absent without moderators
    double loglik = 0.0, deviance = 0.0, aic = 0.0, bic = 0.0, aicc = 0.0;
    std::vector<MultilevelPrediction> predictions;  // when asked for
};

// Rows without a usable effect, variance, term, cluster or moderator cell, and rows whose
// phylogenetic cell names no tip of `tree`, are invalid.
MultilevelMetaAnalysisResult multilevel_meta_analysis(const VantricData& data, const MetaAnalysisOptions& options,
                                                      const Node* tree, const AnalysisRun& run = {});

}  // namespace vantric
