#pragma once
// The record of one analysis run's choices, filled by the structure dialogs and read by the
// engine, and its report: the blocks that open every analysis report.

#include <optional>
#include <string>
#include <vector>

#include "core/report/output_block.h"
#include "core/settings/config.h"
#include "core/stats/tau2_records.h"

namespace vantric {

class VantricCol;

// Analysis structures. The codes are those of the structure dialogs' buttons; 7 belongs to none.
enum class Structure {
    SIMPLE_MA = 0,
    GROUPED_MA = 1,
    NESTED_MA = 2,
    REGRESSION_MA = 3,
    COMPLEX_MA = 4,
    CUMULATIVE_MA = 5,
    PHYLOGENETIC_MA = 6,
    JACKKNIFE = 8,
    MULTILEVEL_MA = 9,
};
inline constexpr Structure SIMPLE_MA = Structure::SIMPLE_MA;
inline constexpr Structure GROUPED_MA = Structure::GROUPED_MA;
inline constexpr Structure NESTED_MA = Structure::NESTED_MA;
inline constexpr Structure REGRESSION_MA = Structure::REGRESSION_MA;
inline constexpr Structure COMPLEX_MA = Structure::COMPLEX_MA;
inline constexpr Structure CUMULATIVE_MA = Structure::CUMULATIVE_MA;
inline constexpr Structure PHYLOGENETIC_MA = Structure::PHYLOGENETIC_MA;
inline constexpr Structure JACKKNIFE = Structure::JACKKNIFE;
inline constexpr Structure MULTILEVEL_MA = Structure::MULTILEVEL_MA;

// How the multilevel model's variance components are estimated.
enum class MultilevelMethod { reml, ml };

// Columns are the table's own (non-owning, compared by identity).
struct MetaAnalysisOptions {
    std::optional<Structure> structure;
    VantricCol* effect_data = nullptr;
    VantricCol* effect_vars = nullptr;
    VantricCol* groups = nullptr;
    VantricCol* cumulative_order = nullptr;
    VantricCol* independent_variable = nullptr;
    VantricCol* tip_names = nullptr;
    std::vector<VantricCol*> nested_vars;       // top level first
    std::vector<VantricCol*> categorical_vars;  // in the order the user arranged them
    std::vector<VantricCol*> continuous_vars;
    bool random_effects = false;
    // Random effects only. Absent: the moment estimator, and the report and JSON stay as they were
    // before the other estimators existed (no tau² interval, no I² from tau²).
    std::optional<Tau2Method> tau2_method;
    bool knapp_hartung = false;        // t intervals and tests with k - p df on rescaled variances
    bool prediction_interval = false;  // the interval for the effect in a new study
    bool log_transformed = false;
    std::optional<int> bootstrap_mean;         // bootstrap iterations; absent: no bootstrap
    std::optional<int> randomize_model;        // randomization iterations for the model
    std::optional<int> randomize_phylogeny;    // randomization iterations for the phylogenetic structure
    std::optional<double> dovrin_failsafe;     // alpha of the weighted fail-safe test
    std::optional<double> rosenthal_failsafe;  // alpha of the unweighted fail-safe test
    std::optional<double> orwin_failsafe;      // the minimal meaningful effect size
    bool create_graph = false;

    // The multilevel model. Its random terms in the order given: `random_terms` are the independent
    // ones (one level per distinct value), `phylo_terms` (at most one) the term whose levels are the
    // loaded tree's tips, standing before independent term number `phylo_term_position` (absent:
    // after all of them). A column may be in both lists.
    std::vector<VantricCol*> random_terms;
    std::vector<VantricCol*> phylo_terms;
    std::optional<std::size_t> phylo_term_position;
    bool observation_term = false;  // one level per row, always the last term
    VantricCol* cluster = nullptr;  // rows sharing a value share sampling correlation `rho`
    std::optional<double> rho;
    std::optional<MultilevelMethod> multilevel_method;  // absent: REML
    bool t_tests = false;                               // t tests and intervals with k - p df, F for the moderators
};

// What the report of choices names: the structure, the columns by label and the run's choices.
// Labels, not columns, so the record can outlive the table it was made from.
struct Choices {
    std::optional<Structure> structure;
    std::string effect_data, effect_vars, groups, cumulative_order, independent_variable, tip_names;
    std::vector<std::string> nested_vars, categorical_vars, continuous_vars;
    bool random_effects = false;
    std::optional<Tau2Method> tau2_method;
    bool knapp_hartung = false;
    bool prediction_interval = false;
    IntervalDistribution interval = IntervalDistribution::normal;
    std::optional<int> bootstrap_mean;
    std::optional<int> randomize_model;
    std::optional<int> randomize_phylogeny;
    std::vector<std::string> random_terms, phylo_terms;
    std::optional<std::size_t> phylo_term_position;
    bool observation_term = false;
    std::string cluster;
    std::optional<double> rho;
    std::optional<MultilevelMethod> multilevel_method;
    bool t_tests = false;
};
// The estimator in use: the chosen one under random effects, otherwise the moment estimator.
Tau2Method tau2_method_of(const MetaAnalysisOptions& options);
// Whether any of the choices beyond the moment estimator were made for a random-effects run:
// then the report and JSON carry the tau² interval, I² and H² from tau² and the prediction lines.
bool heterogeneity_extras(const MetaAnalysisOptions& options);

// The estimator as the report names it ("restricted maximum likelihood (REML)") and the key of
// the work that defines it.
std::string tau2_method_name(Tau2Method method);
std::string tau2_citation_key(Tau2Method method);

struct ChoicesReport {
    std::vector<OutputBlock> blocks;
    // May hold a key twice; the reference list removes duplicates.
    std::vector<std::string> citations;
};

}  // namespace vantric
