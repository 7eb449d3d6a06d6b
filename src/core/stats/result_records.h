#pragma once
// The summary records every analysis hands back beside its report. The report tables are built
// from these same values, so what is printed and what is returned can never disagree.

#include <optional>
#include <string>
#include <vector>

#include "core/stats/distributions.h"
#include "core/stats/tau2_records.h"

namespace vantric {

// One mean effect, or one study, as a table row or a forest-plot row.
struct mean_data_tuple {
    std::string name;  // "Mean", "Global", a group name, a study label; empty for no label
    int order = 0;     // forest plots draw the row at height minus order; gaps leave blank rows
    int n = 0;         // studies summarised; 0 for a single-study row
    double mean = 0.0;
    std::optional<double> median;   // absent for study rows
    double variance = 0.0;          // 1 / sum of weights; 0 for study rows
    std::optional<double> avg_var;  // mean of the study variances; absent where not computed (group rows)
    double lower_ci = 0.0;
    double upper_ci = 0.0;
    std::optional<double> lower_bs_ci;  // percentile bootstrap limits, absent without bootstrap
    std::optional<double> upper_bs_ci;
    std::optional<double> lower_bias_ci;  // bias-corrected bootstrap limits
    std::optional<double> upper_bias_ci;
};

// The outcome of a randomization test: how many of the R permuted arrangements, plus the observed
// one, reached the observed statistic.
struct RandomizationP {
    long long count = 1;  // the observed arrangement counts as one
    long long replicates = 0;
    double p() const { return static_cast<double>(count) / (static_cast<double>(replicates) + 1.0); }
};

// One row of a heterogeneity table.
struct heterogeneity_test_tuple {
    std::string source;
    double q = 0.0;
    int df = 0;
    double p_chi = 0.0;  // upper-tail chi-square probability of q
    // The randomization test of this row; absent for a row without one (whether the table shows
    // the randomization column at all is the analysis's choice).
    std::optional<RandomizationP> p_rand;
    // A row of a randomization test alone: no Q, df or chi-square probability (empty in the
    // table, null in the JSON), set apart from the rows above by a rule.
    bool randomization_only = false;
};

// One row of a predictor table.
struct predictor_test_tuple {
    std::string predictor;
    double value = 0.0;
    double se = 0.0;
    double p_norm = 0.0;  // two-tailed standard-normal probability of value / se
    // Knapp-Hartung: `se` is rescaled and `p_norm` is the two-tailed probability of Student's t
    // with this many degrees of freedom, as are the row's confidence limits.
    std::optional<int> t_df;
};

// One row of an I² table; percentages 0 to 100.
struct i2_values {
    std::string source;
    double i2 = 0.0;
    double i2_lower = 0.0;
    double i2_upper = 0.0;
};

// Under random effects the heterogeneity tables weigh the studies by 1 / (v + tau²); beside such a
// table stands each row's Q with the weights 1 / v alone (Cochran's Q, or for a model with
// moderators the residual Q_E), with I² from it (Higgins and Thompson 2002). A row that tests the
// model (between groups) has no I².
struct FixedWeightsRow {
    heterogeneity_test_tuple q;
    std::optional<i2_values> i2;
};
using FixedWeightsTable = std::vector<FixedWeightsRow>;

// What a random-effects run reports about the between-study variance beyond the moment estimate,
// when another estimator, the Knapp-Hartung adjustment or a prediction interval was asked for.
struct Tau2Summary {
    Tau2Method method = Tau2Method::DL;   // the estimator asked for
    bool converged = true;                // false: it failed, and `estimate` is the moment estimate
    double estimate = 0.0;                // the tau² in use
    Tau2Interval interval;                // Q-profile limits of tau²
    HeterogeneityFromTau2 heterogeneity;  // I² (percent) and H² from tau², with limits
    bool knapp_hartung = false;
    std::optional<Interval> prediction;  // of the global mean, when asked for
    // Degrees of freedom of its t quantile, the mean's own (Student's t or Knapp-Hartung); 0: normal.
    int prediction_df = 0;
};

// The F test of a model's moderators under Knapp-Hartung: (Q_M / m) / (Q_E / (k - p)), both Qs with
// the random-effects weights, on m and k - p degrees of freedom.
struct model_f_values {
    double statistic = 0.0;
    int df1 = 0;
    int df2 = 0;
    double p = 0.0;
};

// What an analysis of all studies returns; analyses hand back std::nullopt instead when fewer
// than two valid studies were found.
struct simple_ma_values {
    mean_data_tuple mean_data;
    double pooled_var = 0.0;
    double qt = 0.0;
    int df = 0;  // n - 1
    double p = 0.0;
    double i2 = 0.0;
};

// Grouped and nested analyses; returned as std::nullopt when the data checks fail.
struct group_ma_values {
    simple_ma_values global_values;
    std::vector<mean_data_tuple> group_mean_values;          // one per group, in report order
    std::vector<heterogeneity_test_tuple> group_het_values;  // within-group rows
    // Between-groups row: one row in the grouped analysis, one per nesting level when nested.
    std::vector<heterogeneity_test_tuple> model_het_values;
    heterogeneity_test_tuple error_het_values;  // within / error row
    std::optional<model_f_values> model_f;      // the between-groups F test, under Knapp-Hartung
};

// Regression and GLM analyses; parts not reached before an early stop stay absent.
struct reg_ma_values {
    std::optional<simple_ma_values> global_values;
    std::optional<heterogeneity_test_tuple> model_het_values;
    std::optional<heterogeneity_test_tuple> error_het_values;
    std::optional<model_f_values> model_f;  // the model's F test, under Knapp-Hartung
    std::vector<predictor_test_tuple> predictors;
};

}  // namespace vantric
