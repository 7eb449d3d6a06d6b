/*
 * Keeps two tables, one of analyses and one of their options, and checks a user's choices against
 * them. An analysis row ties a structure to the columns it reads, the options it takes, its texts
 * and the function that runs it, while an option row holds a member pointer to the field of the
 * choices record that stores it. Both tables are built on first use and handed out by reference,
 * and the lookups return references or pointers into them. check_choices reads the record through
 * those member pointers, so most rules follow from the rows, and the multilevel model adds a few
 * of its own.
 */
#include "core/analysis/analysis_descriptors.h"

#include <algorithm>
#include <cmath>

#include "core/analysis/analysis_report.h"
#include "core/analysis/basic.h"
#include "core/analysis/cumulative.h"
#include "core/analysis/glm.h"
#include "core/analysis/grouped.h"
#include "core/analysis/jackknife.h"
#include "core/analysis/model_report.h"
#include "core/analysis/multilevel_views.h"
#include "core/analysis/nested.h"
#include "core/analysis/phylogenetic.h"
#include "core/analysis/regression.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

namespace {

using O = MetaAnalysisOptions;
using C = Choices;
using A = AnalysisOption;

// ---- the columns ----

ColumnSlot order_slot() {
    // A slot for one column sets column and label, and a slot for a list sets columns and labels
    // instead. The checks ask is_list() before they use either pointer, so a slot must fill the
    // pair that matches its kind. With min_count 1, check_choices reports missing_column while the
    // field is null.
    return {.option = "order",
            .value_name = "COL",
            .dialog_text = "Cumulative Order",
            .choices_text = "Cumulative Order",
            .help = "the column that orders the studies",
            .object_name = "order_box",
            .column = &O::cumulative_order,
            .label = &C::cumulative_order,
            .min_count = 1};
}

// Both pointers lead to single fields, so only one grouping column can be held. Unlike the
// predictor and the nesting levels, the groups column is not marked excludes_effect, so
// check_choices does not compare it with the effect column.
ColumnSlot groups_slot() {
    return {.option = "groups",
            .value_name = "COL",
            .dialog_text = "Groups",
            .choices_text = "Groups",
            .help = "the column whose values name the groups",
            .object_name = "groups_box",
            .column = &O::groups,
            .label = &C::groups,
            .min_count = 1};
}

// The list's order carries meaning: the first column is the top level. One column is too few (1 <
// 2), and check_choices gives that case its own message by comparing the option name with
// "nested", so a renamed option would fall back to the general text.
ColumnSlot nested_slot() {
    return {.option = "nested",
            .value_name = "COL",
            .dialog_text = "Nested Variables",
            .choices_text = "Nested Variables (top to bottom)",
            .help = "a grouping column; give it once per level, top level first, at least twice",
            .object_name = "nested_list",
            .columns = &O::nested_vars,
            .labels = &C::nested_vars,
            .min_count = 2,
            .excludes_effect = true,
            .list_group = "nesting",
            .list_group_title = "Independent Variables",
            .hint = "drag_nesting"};
}

// excludes_effect makes check_choices report effect_as_predictor when the same column is both the
// effect and the predictor, since the regression would then fit the effects against themselves.
ColumnSlot predictor_slot() {
    return {.option = "predictor",
            .value_name = "COL",
            .dialog_text = "Independent Variable",
            .choices_text = "Independent Variable",
            .help = "the continuous predictor",
            .object_name = "independent_variable_box",
            .column = &O::independent_variable,
            .label = &C::independent_variable,
            .min_count = 1,
            .excludes_effect = true};
}

// The GLM's lists sit in a box titled "Independent Variables"; the phylogenetic dialog's box has
// no title.
ColumnSlot categorical_slot(std::string_view title) {
    // No min_count is given here or in continuous_slot, so check_choices accepts either list
    // empty. Three analyses use this slot with different titles; the option name is the same in
    // all of them, which lets all_column_slots count them as one.
    return {.option = "categorical",
            .value_name = "COL",
            .dialog_text = "Categorical Variables",
            .choices_text = "Categorical Independent Variables(s)",
            .help =
                "categorical predictors, repeatable, kept in the order given (effect-coded, their "
                "levels sorted as text)",
            .object_name = "categorical_list",
            .columns = &O::categorical_vars,
            .labels = &C::categorical_vars,
            .excludes_effect = true,
            .list_group = "predictors",
            .list_group_title = title,
            .hint = "Drag and drop variables to indicate desired structure"};
}

// Has the same list_group as categorical_slot, so the two lists belong to one box, and a row that
// uses both passes the same title to each.
ColumnSlot continuous_slot(std::string_view title) {
    return {.option = "continuous",
            .value_name = "COL",
            .dialog_text = "Continuous Variables",
            .choices_text = "Continuous Independent Variables(s)",
            .help = "continuous predictors, repeatable, kept in the order given",
            .object_name = "continuous_list",
            .columns = &O::continuous_vars,
            .labels = &C::continuous_vars,
            .excludes_effect = true,
            .list_group = "predictors",
            .list_group_title = title,
            .hint = "Drag and drop variables to indicate desired structure"};
}

// This slot holds only the column of names. The tree reaches the engine separately, as the Node
// argument of run_phylogenetic, and the row's needs_tree makes check_choices ask for it.
ColumnSlot tips_slot() {
    return {.option = "tips",
            .value_name = "COL",
            .dialog_text = "Phylogeny Tip Names",
            .choices_text = "Phylogeny Tip Names",
            .help =
                "the column naming each study's tip in the --tree (matched as the cell reads: 12 "
                "matches a tip \"12\", 12.0 does not; rows naming no tip are invalid)",
            .object_name = "tip_names_box",
            .column = &O::tip_names,
            .label = &C::tip_names,
            .min_count = 1};
}

// The multilevel model's random terms: the independent ones and the phylogenetic one share a box
// with the unused columns, so that one column can be dragged into both.
ColumnSlot term_slot() {
    // check_multilevel_choices finds this slot by the name "term" and dereferences the result, so
    // the name here and the one there must change together.
    return {.option = "term",
            .value_name = "COL",
            .dialog_text = "Random Terms",
            .choices_text = "Random Terms",
            .help =
                "an independent random term (one level per distinct value, such as study or species); "
                "repeatable, kept in the order given",
            .object_name = "term_list",
            .columns = &O::random_terms,
            .labels = &C::random_terms,
            .excludes_effect = true,
            .list_group = "terms",
            .list_group_title = "Random Terms",
            .hint = "drag_terms"};
}

// Stored as a list although one column is the limit, so a second column can be held and then
// reported as too_many_phylo_terms. The multilevel row names this slot as its tree_slot: filling
// it is what makes a tree necessary there. The option name is therefore used in three places,
// here, in that row and in check_multilevel_choices.
ColumnSlot phylo_term_slot() {
    return {.option = "phylo-term",
            .value_name = "COL",
            .dialog_text = "Phylogenetic Term",
            .choices_text = "Phylogenetic Term",
            .help =
                "at most one: the random term whose levels are the --tree's tips, correlated as on the tree "
                "(rows naming no tip are invalid); its place among the --term options is its place among the "
                "terms",
            .object_name = "phylo_term_list",
            .columns = &O::phylo_terms,
            .labels = &C::phylo_terms,
            .excludes_effect = true,
            .list_group = "terms",
            .list_group_title = "Random Terms",
            .hint = "drag_terms"};
}

// Optional by itself, with no min_count. It becomes necessary once a sampling correlation is
// given, which check_multilevel_choices tests; a cluster column without a correlation raises no
// problem there.
ColumnSlot cluster_slot() {
    return {.option = "cluster",
            .value_name = "COL",
            .dialog_text = "Sampling Cluster",
            .choices_text = "Sampling Cluster",
            .help = "the column whose rows share a sample: their sampling errors correlate by --rho",
            .object_name = "cluster_box",
            .column = &O::cluster,
            .label = &C::cluster,
            .excludes_effect = true};
}

// ---- the engines ----

template <class Result>
AnalysisResultHolder held(Result result) {
    // The result is taken by value and moved on, so an engine's returned temporary reaches the
    // holder without a copy made here. Being a template, it lets each engine keep its own result
    // type while the adapters below all return the same one.
    return AnalysisResultHolder::hold(std::move(result));
}

// The adapters share one signature so that a row's run member can point at any of them. The tree
// parameter stays unnamed in those whose engine has no use for it.
AnalysisResultHolder run_basic(const VantricData& d, const O& o, const AnalysisRun& r, const Node*) {
    return held(simple_meta_analysis(d, o, r));
}
AnalysisResultHolder run_jackknife(const VantricData& d, const O& o, const AnalysisRun& r, const Node*) {
    return held(jackknife_meta_analysis(d, o, r));
}
AnalysisResultHolder run_cumulative(const VantricData& d, const O& o, const AnalysisRun& r, const Node*) {
    return held(cumulative_meta_analysis(d, o, r));
}
AnalysisResultHolder run_grouped(const VantricData& d, const O& o, const AnalysisRun& r, const Node*) {
    return held(grouped_meta_analysis(d, o, r));
}
AnalysisResultHolder run_nested(const VantricData& d, const O& o, const AnalysisRun& r, const Node*) {
    return held(nested_meta_analysis(d, o, r));
}
AnalysisResultHolder run_regression(const VantricData& d, const O& o, const AnalysisRun& r, const Node*) {
    return held(regression_meta_analysis(d, o, r));
}
AnalysisResultHolder run_glm(const VantricData& d, const O& o, const AnalysisRun& r, const Node*) {
    return held(complex_meta_analysis(d, o, r));
}
// Passes the tree on. The row sets needs_tree, so choices that passed check_choices were made with
// a phylogeny present.
AnalysisResultHolder run_phylogenetic(const VantricData& d, const O& o, const AnalysisRun& r, const Node* tree) {
    return held(phylogenetic_meta_analysis(d, o, tree, r));
}
// The tree matters here only with a phylogenetic term: check_choices asks for a phylogeny when the
// phylo-term slot is filled and otherwise lets the analysis go ahead without one.
AnalysisResultHolder run_multilevel(const VantricData& d, const O& o, const AnalysisRun& r, const Node* tree) {
    return held(multilevel_meta_analysis(d, o, tree, r));
}

// The random-effects model and its refinements, where the structure takes all of them.
const std::vector<A> MODEL = {A::random_effects, A::tau2_method, A::knapp_hartung, A::prediction_interval};

// The first list is a by-value copy, so appending to it leaves the shared MODEL list unchanged.
// MODEL has four options, so with(MODEL, {A::bootstrap, A::graph}) gives six, the model's own
// first.
std::vector<A> with(std::vector<A> first, std::initializer_list<A> more) {
    first.insert(first.end(), more);
    return first;
}

// The order of the rows is the order that all_structures and all_column_slots follow. Designated
// initialisers must appear in the order in which the struct declares its members, so a new field
// has to go in at its declared place, and fields left out keep their defaults.
std::vector<AnalysisDescriptor> make_rows() {
    std::vector<AnalysisDescriptor> rows;
    rows.push_back(
        {.structure = SIMPLE_MA,
         .name = "basic",
         .title = "Basic Meta-Analysis",
         .help_topic = "basic_analysis",
         .summary = "one mean of all studies, with fail-safe numbers",
         .options = with(MODEL, {A::bootstrap, A::dovrin_failsafe, A::rosenthal_failsafe, A::orwin_failsafe, A::graph}),
         .graph_text = "Graph Effect Sizes and Mean (Forest Plot)",
         .graph_help = "a forest plot",
         .structure_text = "None",
         .citations = {"Hedges_Olkin_1985"},
         .random_citations = {"Hedges_Olkin_1985"},
         .run = run_basic});
    // Lists no columns, since each study is left out in turn without any further data. The
    // fail-safe numbers are absent from the options, so choosing one with this structure is
    // reported as option_not_taken.
    rows.push_back({.structure = JACKKNIFE,
                    .name = "jackknife",
                    .title = "Jackknife Meta-Analysis",
                    .help_topic = "jackknife_analysis",
                    .summary = "the mean without each study in turn",
                    .options = with(MODEL, {A::bootstrap, A::graph}),
                    .graph_text = "Graph Jackknife Means (Forest Plot)",
                    .graph_help = "a forest plot",
                    .structure_text = "Jackknife Meta-Analysis",
                    .named = false,
                    .run = run_jackknife});
    rows.push_back({.structure = CUMULATIVE_MA,
                    .name = "cumulative",
                    .title = "Cumulative Meta-Analysis",
                    .help_topic = "cumulative_analysis",
                    .summary = "the mean as the studies are added in order",
                    .columns = {order_slot()},
                    .options = with(MODEL, {A::bootstrap, A::graph}),
                    .graph_text = "Graph Cumulative Mean Effect (Forest Plot)",
                    .graph_help = "a forest plot",
                    .structure_text = "Cumulative Meta-Analysis",
                    .named = false,
                    .citations = {"Chalmers_1991"},
                    .random_citations = {"Chalmers_1991"},
                    .run = run_cumulative});
    // Adds the randomization test to the model options, because a grouping gives a model
    // heterogeneity to test. The basic, jackknife and cumulative rows have no such test and leave
    // it out.
    rows.push_back({.structure = GROUPED_MA,
                    .name = "grouped",
                    .title = "Grouped Meta-Analysis",
                    .help_topic = "grouped_analysis",
                    .summary = "a mean per group and the test of the grouping",
                    .columns = {groups_slot()},
                    .options = with(MODEL, {A::bootstrap, A::randomize_model, A::graph}),
                    .graph_text = "Graph Mean Effect Sizes (Forest Plot)",
                    .graph_help = "a forest plot",
                    .structure_text = "Grouped",
                    .citations = {"Hedges_Olkin_1985"},
                    .random_citations = {"Hedges_Olkin_1985", "Gurevitch_Heges_1993"},
                    .random_model_text = "Random (Mixed) Effects Model",
                    .run = run_grouped});
    // Fixed effects only: its dialog offers no random-effects model.
    rows.push_back({.structure = NESTED_MA,
                    .name = "nested",
                    .title = "Nested Group Analysis",
                    .help_topic = "nested_analysis",
                    .summary = "groups nested in groups (fixed effects only)",
                    .columns = {nested_slot()},
                    .options = {A::bootstrap, A::randomize_model, A::graph},
                    .graph_text = "Graph Mean Effect Sizes (Forest Plot)",
                    .graph_help = "a forest plot",
                    .structure_text = "Nested Groups",
                    .citations = {"Dovrin_2013"},
                    .random_citations = {"Dovrin_2013"},
                    .run = run_nested});
    rows.push_back({.structure = REGRESSION_MA,
                    .name = "regression",
                    .title = "Linear Meta-Regression Analysis",
                    .help_topic = "linear_analysis",
                    .summary = "the effects against one continuous predictor",
                    .columns = {predictor_slot()},
                    .options = with(MODEL, {A::bootstrap, A::randomize_model, A::graph}),
                    .graph_text = "Graph Regression",
                    .graph_help = "the effects against the predictor with the fitted line",
                    .structure_text = "Linear Regression",
                    .citations = {"Hedges_Olkin_1985", "Greenland_1987"},
                    .random_citations = {"Hedges_Olkin_1985", "Greenland_1987", "Dovrin_et_2000"},
                    .run = run_regression});
    // Has no graph option and no graph texts, so a record with create_graph set is reported as
    // option_not_taken for this structure.
    rows.push_back({.structure = COMPLEX_MA,
                    .name = "glm",
                    .title = "Complex/GLM Meta-Analysis",
                    .help_topic = "glm_analysis",
                    .summary = "a general linear model of categorical and continuous predictors",
                    .columns = {categorical_slot("Independent Variables"), continuous_slot("Independent Variables")},
                    .options = with(MODEL, {A::bootstrap, A::randomize_model}),
                    .structure_text = "Complex/GLM",
                    .citations = {"Hedges_Olkin_1985", "Dovrin_et_2000"},
                    .random_citations = {"Hedges_Olkin_1985", "Dovrin_et_2000"},
                    .run = run_glm});
    // Takes random_effects but not the rest of MODEL. An estimator, the Knapp-Hartung adjustment
    // or a prediction interval chosen here is therefore refused as option_not_taken, whether or
    // not random effects are on. The empty titles leave the box around the predictor lists without
    // a heading.
    rows.push_back({.structure = PHYLOGENETIC_MA,
                    .name = "phylogenetic",
                    .title = "Phylogenetic GLM Meta-Analysis",
                    .help_topic = "phylogenetic_glm",
                    .summary = "the GLM with the phylogeny's correlation among species (needs a tree)",
                    .columns = {categorical_slot(""), continuous_slot(""), tips_slot()},
                    .options = {A::random_effects, A::randomize_model, A::randomize_phylogeny},
                    .needs_tree = true,
                    .side_by_side = true,
                    .structure_text = "Phylogenetic GLM Meta-Analysis",
                    .named = false,
                    .citations = {"Lajeunesse_2009", "Lajeunesse_et_2013"},
                    .random_citations = {"Lajeunesse_2009", "Lajeunesse_et_2013"},
                    .run = run_phylogenetic});
    // random_effects is not among the options, because the random terms are the model.
    // own_random_model tells check_choices so; without it the prediction interval, which is marked
    // needs_random_effects, could not be chosen here without raising a problem. tree_slot must
    // match the option name of one of the row's columns.
    rows.push_back(
        {.structure = MULTILEVEL_MA,
         .name = "multilevel",
         .title = "Multilevel Meta-Analysis",
         .help_topic = "multilevel_analysis",
         .summary = "several effects per study, species and the phylogeny as random terms (REML or ML)",
         .columns = {term_slot(), phylo_term_slot(), cluster_slot(), categorical_slot("Moderators"),
                     continuous_slot("Moderators")},
         .options = {A::observation_term, A::sampling_correlation, A::multilevel_method, A::t_tests,
                     A::prediction_interval, A::graph},
         .graph_text = "Graph Mean Effect Sizes (Forest Plot)",
         .graph_help = "a forest plot of the mean or of the moderator levels with their prediction intervals",
         .tree_slot = "phylo-term",
         .own_random_model = true,
         .custom_dialog = true,
         .structure_text = "Multilevel Meta-Analysis",
         .named = false,
         .citations = {"Nakagawa_Santos_2012", "Nakagawa_et_2017", "Cinar_et_2022", "Viechtbauer_2010"},
         .random_citations = {"Nakagawa_Santos_2012", "Nakagawa_et_2017", "Cinar_et_2022", "Viechtbauer_2010"},
         .run = run_multilevel});
    return rows;
}

// Each row sets exactly one member pointer: flag, count, number, method or estimation. The chosen,
// value and clear methods go by which pointer is set and not by kind, while check_choices uses
// kind to pick the integer or the real range, so the two must agree. A row with no pointer set
// would count as not chosen whatever the record holds.
std::vector<OptionDescriptor> make_options() {
    using K = OptionDescriptor::Kind;
    // check_choices walks the options in this order, so it is also the order in which their
    // problems are listed. The start values are text, which keeps their decimals as written, such
    // as "0.20".
    return {
        {.option = A::random_effects,
         .kind = K::flag,
         .cli_name = "random",
         .structure_dialog = true,
         .dialog_text = "Include Random Effects Variance?",
         .help = "random effects",
         .flag = &O::random_effects,
         .object_name = "random_effects"},
        {.option = A::tau2_method,
         .kind = K::method,
         .cli_name = "tau2-method",
         .value_name = "dl|he|hs|sj|ml|reml|eb|pm",
         .structure_dialog = true,
         .dialog_text = "dialog_tau2_estimator",
         .needs_random_effects = true,
         .help = "the between-study variance estimator (default dl, the moment estimator); adds tau2 "
                 "with its Q-profile limits, i2_tau, h2 and prediction to the JSON",
         .method = &O::tau2_method,
         .object_name = "tau2_method"},
        {.option = A::knapp_hartung,
         .kind = K::flag,
         .cli_name = "knapp-hartung",
         .structure_dialog = true,
         .dialog_text = "dialog_knapp_hartung",
         .needs_random_effects = true,
         .help = "intervals and tests of the mean and the coefficients from Student's t with k - p df on "
                 "rescaled variances",
         .flag = &O::knapp_hartung,
         .object_name = "knapp_hartung"},
        {.option = A::prediction_interval,
         .kind = K::flag,
         .cli_name = "prediction-interval",
         .structure_dialog = true,
         .dialog_text = "dialog_prediction_interval",
         .needs_random_effects = true,
         .help = "the prediction interval of the mean",
         .flag = &O::prediction_interval,
         .object_name = "prediction_interval"},
        {.option = A::bootstrap,
         .kind = K::integer,
         .cli_name = "bootstrap",
         .value_name = "N",
         .dialog_text = "Bootstrap Mean Effect Size(s)",
         .number_label = "Number of Iterations",
         .start = "999",
         .dialog_group = "Resampling Procedures",
         .int_range = RESAMPLING_ITERATIONS,
         .help = "bootstrap confidence limits with N iterations",
         .count = &O::bootstrap_mean,
         .object_name = "bootstrap"},
        {.option = A::randomize_model,
         .kind = K::integer,
         .cli_name = "randomize",
         .value_name = "N",
         .dialog_text = "Randomization Test for Model Structure",
         .number_label = "Number of Iterations",
         .start = "999",
         .dialog_group = "Resampling Procedures",
         .int_range = RESAMPLING_ITERATIONS,
         .help = "randomization test of the model heterogeneity with N replicates",
         .count = &O::randomize_model,
         .object_name = "randomization"},
        {.option = A::randomize_phylogeny,
         .kind = K::integer,
         .cli_name = "randomize-phylogeny",
         .value_name = "N",
         .dialog_text = "Randomization Test for Phylogenetic Structure",
         .number_label = "Number of Iterations",
         .start = "999",
         .dialog_group = "Resampling Procedures",
         .int_range = RESAMPLING_ITERATIONS,
         .help = "randomization test of the phylogenetic structure with N replicates: the species are "
                 "permuted among the tips they occupy and each arrangement refitted",
         .count = &O::randomize_phylogeny,
         .object_name = "phylogeny"},
        // The fail-safe check boxes and the two "alpha" labels are the methods' published names,
        // in English in every language.
        {.option = A::dovrin_failsafe,
         .kind = K::real,
         .cli_name = "dovrin",
         .value_name = "ALPHA",
         .dialog_text = "Dovrin Failsafe Calculation",
         .translated = false,
         .number_label = "alpha",
         .number_label_translated = false,
         .start = "0.05",
         .dialog_group = "Failsafe Tests",
         .real_range = FAILSAFE_ALPHA,
         .help = "Dovrin's weighted fail-safe number at this alpha",
         .number = &O::dovrin_failsafe,
         .object_name = "dovrin"},
        {.option = A::rosenthal_failsafe,
         .kind = K::real,
         .cli_name = "rosenthal",
         .value_name = "ALPHA",
         .dialog_text = "Rosenthal Failsafe Calculation",
         .translated = false,
         .number_label = "alpha",
         .number_label_translated = false,
         .start = "0.05",
         .dialog_group = "Failsafe Tests",
         .real_range = FAILSAFE_ALPHA,
         .help = "Rosenthal's fail-safe number at this alpha",
         .number = &O::rosenthal_failsafe,
         .object_name = "rosenthal"},
        {.option = A::orwin_failsafe,
         .kind = K::real,
         .cli_name = "orwin",
         .value_name = "MIN",
         .dialog_text = "Orwin Failsafe Calculation",
         .translated = false,
         .number_label = "minimal effect size",
         .start = "0.20",
         .dialog_group = "Failsafe Tests",
         .real_range = ORWIN_MINIMAL_EFFECT,
         .help = "Orwin's fail-safe number for this minimal effect size",
         .number = &O::orwin_failsafe,
         .object_name = "orwin"},
        {.option = A::observation_term,
         .kind = K::flag,
         .cli_name = "observation-term",
         .structure_dialog = true,
         .dialog_text = "Observation-Level Term",
         .help = "a random term with one level per row (the residual heterogeneity), always the last term",
         .flag = &O::observation_term,
         .object_name = "observation_term"},
        {.option = A::sampling_correlation,
         .kind = K::real,
         .cli_name = "rho",
         .value_name = "R",
         .structure_dialog = true,
         .dialog_text = "Sampling Correlation",
         .start = "0.5",
         .real_range = SAMPLING_CORRELATION,
         .help = "the correlation of the sampling errors of rows sharing a --cluster value (needs --cluster)",
         .number = &O::rho,
         .object_name = "rho"},
        {.option = A::multilevel_method,
         .kind = K::estimation,
         .cli_name = "method",
         .value_name = "reml|ml",
         .structure_dialog = true,
         .dialog_text = "Estimation",
         .help = "how the variance components are estimated: restricted (reml, the default) or full maximum "
                 "likelihood",
         .estimation = &O::multilevel_method,
         .object_name = "multilevel_method"},
        {.option = A::t_tests,
         .kind = K::flag,
         .cli_name = "t-tests",
         .structure_dialog = true,
         .dialog_text = "t Tests",
         .help = "tests and intervals of the coefficients from Student's t with k - p df, and F for the moderators",
         .flag = &O::t_tests,
         .object_name = "t_tests"},
        {.option = A::graph,
         .kind = K::flag,
         .cli_name = "graph",
         .help = "draw the analysis's chart",
         .flag = &O::create_graph,
         .object_name = "graph"},
    };
}

// A null column counts as not held, even if the list itself contained a null.
bool holds(const std::vector<VantricCol*>& columns, const VantricCol* column) {
    return column && std::find(columns.begin(), columns.end(), column) != columns.end();
}

// Only the member pointer that matches the slot's kind is set, so the kind must be tested before
// either is applied to the record. A list is filled by one column; the minimum count is a separate
// check.
bool slot_filled(const MetaAnalysisOptions& o, const ColumnSlot& slot) {
    return slot.is_list() ? !(o.*slot.columns).empty() : o.*slot.column != nullptr;
}

// The text that names an option in a problem message. An option without a dialog text, such as
// graph, goes by its command-line name, and the fail-safe names skip the translation lookup.
std::string dialog_text_of(const OptionDescriptor& d) {
    if (d.dialog_text.empty()) return std::string(d.cli_name);
    return d.translated ? get_text(d.dialog_text) : std::string(d.dialog_text);
}

// The random terms: at least one, each column at most once per kind, one phylogenetic term; a
// sampling correlation needs the clusters it applies within.
template <class Add>
void check_multilevel_choices(const MetaAnalysisOptions& o, const AnalysisDescriptor& row, const Add& add) {
    // Both lookups are dereferenced below without a null test, so this function may only be given
    // a row that has both slots. check_choices calls it for the multilevel row alone.
    const ColumnSlot* terms = row.slot("term");
    const ColumnSlot* phylo = row.slot("phylo-term");
    // Any one of the three is enough: a model with only the observation-level term passes.
    if (o.random_terms.empty() && o.phylo_terms.empty() && !o.observation_term)
        add("no_random_term", get_text("choice_no_random_term"), terms);
    // Each list is searched on its own, so the same column may stand once in both. That is how a
    // species column can enter as an independent term and as the phylogenetic one.
    for (const ColumnSlot* slot : {terms, phylo}) {
        const std::vector<VantricCol*>& cols = o.*slot->columns;
        // Looks for each column among those before it. With the columns study, species, study, the
        // first two find nothing, and at i = 2 the search over the first two entries stops at
        // position 0, which differs from the end of that range and marks a repeat.
        for (std::size_t i = 0; i < cols.size(); ++i)
            if (std::find(cols.begin(), cols.begin() + static_cast<std::ptrdiff_t>(i), cols[i]) !=
                cols.begin() + static_cast<std::ptrdiff_t>(i)) {
                // Names the repeated column and leaves the loop, so a list yields at most one such
                // problem however many repeats it has.
                add("repeated_term", format_text(get_text("choice_repeated_term"), {cols[i]->label()}), slot);
                break;
            }
    }
    // Counts entries, not distinct columns: the same column given twice is reported both as
    // repeated_term and here.
    if (o.phylo_terms.size() > 1) add("too_many_phylo_terms", get_text("choice_too_many_phylo_terms"), phylo);
    // Tests whether a correlation was given, not its size, so a rho of 0 also needs a cluster
    // column. The problem names the option and passes no slot, because the correlation is the
    // choice that raised it.
    if (o.rho && !o.cluster)
        add("rho_needs_cluster", get_text("choice_rho_needs_cluster"), nullptr, AnalysisOption::sampling_correlation);
}

}  // namespace

// The method and estimation pointers have to be tested here, because value() knows only counts and
// numbers and would report such an option as not chosen. For a number, being chosen means that a
// value is present, so 0 counts as chosen.
bool OptionDescriptor::chosen(const MetaAnalysisOptions& o) const {
    if (method) return (o.*method).has_value();
    if (estimation) return (o.*estimation).has_value();
    if (flag) return o.*flag;
    return value(o).has_value();
}

// Gives counts and real numbers as one type, so check_choices can handle both along one path: 999
// iterations come back as 999.0. Flags, methods and estimations have no number and give nullopt,
// as does a number that was not given.
std::optional<double> OptionDescriptor::value(const MetaAnalysisOptions& o) const {
    if (count && o.*count) return static_cast<double>(*(o.*count));
    if (number) return o.*number;
    return std::nullopt;
}

// Puts the option's field back to the state in which chosen() is false. The tests need no else,
// since an option row sets a single pointer and the others are null.
void OptionDescriptor::clear(MetaAnalysisOptions& o) const {
    if (flag) o.*flag = false;
    if (count) (o.*count).reset();
    if (number) (o.*number).reset();
    if (method) (o.*method).reset();
    if (estimation) (o.*estimation).reset();
}

bool AnalysisDescriptor::takes(AnalysisOption option) const {
    return std::find(options.begin(), options.end(), option) != options.end();
}

// The pointer leads into this row's own column vector, so it lasts as long as the row does, and a
// copy of the row has different slots. Null means that the analysis does not read such a column,
// which check_choices uses to find columns that belong to other structures.
const ColumnSlot* AnalysisDescriptor::slot(std::string_view option) const {
    for (const ColumnSlot& s : columns)
        if (s.option == option) return &s;
    return nullptr;
}

// A function-local static is built once, on the first call, even with several threads. The table
// is const and lives until the program ends, so pointers to its rows and slots may be kept. The
// first call must come after MODEL has been initialised, since make_rows copies it.
const std::vector<AnalysisDescriptor>& analysis_descriptors() {
    static const std::vector<AnalysisDescriptor> rows = make_rows();
    return rows;
}

// The search result is dereferenced directly, so a structure passed here must have a row in
// make_rows. A new Structure value needs its row before it can reach this function.
const AnalysisDescriptor& analysis_descriptor(Structure structure) {
    const auto& rows = analysis_descriptors();
    return *std::find_if(rows.begin(), rows.end(),
                         [&](const AnalysisDescriptor& d) { return d.structure == structure; });
}

// The comparison is exact, including case. An unknown name gives null, so unlike the lookup by
// structure this one suits text typed by a user.
const AnalysisDescriptor* analysis_descriptor(std::string_view name) {
    for (const AnalysisDescriptor& d : analysis_descriptors())
        if (d.name == name) return &d;
    return nullptr;
}

const std::vector<OptionDescriptor>& analysis_option_descriptors() {
    static const std::vector<OptionDescriptor> options = make_options();
    return options;
}

// As with the lookup by structure, the option must have a row in make_options, because the result
// is dereferenced without a test for the end of the table.
const OptionDescriptor& option_descriptor(AnalysisOption option) {
    const auto& all = analysis_option_descriptors();
    return *std::find_if(all.begin(), all.end(), [&](const OptionDescriptor& d) { return d.option == option; });
}

std::vector<Structure> all_structures() {
    std::vector<Structure> out;
    for (const AnalysisDescriptor& d : analysis_descriptors()) out.push_back(d.structure);
    return out;
}

std::string_view structure_name(Structure structure) {
    return analysis_descriptor(structure).name;
}

// The inverse of structure_name, with nullopt for a name that has no row.
std::optional<Structure> structure_from_name(std::string_view name) {
    if (const AnalysisDescriptor* d = analysis_descriptor(name)) return d->structure;
    return std::nullopt;
}

// Gives one slot per option name, taken from the first row that uses it. The rows hold 14 slots,
// but categorical and continuous occur in three rows each, so 10 remain. For those two the GLM's
// slot is returned, with its box title; the record fields are the same in all three rows.
std::vector<const ColumnSlot*> all_column_slots() {
    std::vector<const ColumnSlot*> out;
    for (const AnalysisDescriptor& d : analysis_descriptors())
        for (const ColumnSlot& s : d.columns)
            if (std::none_of(out.begin(), out.end(), [&](const ColumnSlot* o) { return o->option == s.option; }))
                out.push_back(&s);
    return out;
}

// Collects the problems instead of stopping at the first, so a dialog can show them all, while a
// caller that wants one can take the front. The order therefore matters: effect and variance, the
// tree, the structure's columns, foreign columns, options, then the multilevel rules. An empty
// result means that no rule was broken.
std::vector<ChoiceProblem> check_choices(const MetaAnalysisOptions& o, const ChoiceContext& context) {
    std::vector<ChoiceProblem> problems;
    // The slot and the option default to none, so a problem about neither needs only a code and a
    // text. check_multilevel_choices takes this lambda as a template parameter, which keeps the
    // default arguments usable there; a std::function would lose them.
    const auto add = [&](std::string code, std::string text, const ColumnSlot* slot = nullptr,
                         std::optional<AnalysisOption> option = std::nullopt) {
        problems.push_back({std::move(code), std::move(text), slot, option});
    };
    // Without a structure there is no row to check against, so this problem is returned alone.
    if (!o.structure) {
        add("no_structure", get_text("choice_no_structure"));
        return problems;
    }
    const AnalysisDescriptor& row = analysis_descriptor(*o.structure);
    const std::string title = get_text(row.title);

    if (!o.effect_data) add("no_effect_column", get_text("choice_no_effect_column"));
    if (!o.effect_vars) add("no_variance_column", get_text("choice_no_variance_column"));
    if (row.needs_tree && !context.has_phylogeny)
        add("no_phylogeny", format_text(get_text("choice_no_phylogeny"), {title}));
    // A row with a tree slot reads a tree for that slot only.
    const ColumnSlot* tree_slot = row.tree_slot.empty() ? nullptr : row.slot(row.tree_slot);
    // Stays false for a row without a tree slot, which lets the next two tests serve every
    // structure.
    const bool tree_slot_filled = tree_slot && slot_filled(o, *tree_slot);
    if (tree_slot_filled && !context.has_phylogeny)
        add("slot_needs_phylogeny",
            format_text(get_text("choice_slot_needs_phylogeny"), {get_text(tree_slot->dialog_text)}), tree_slot);
    // Goes by phylogeny_chosen and not by has_phylogeny, so a tree that is merely present raises
    // nothing. For the multilevel model, a chosen tree with an empty phylo-term slot is refused as
    // well, since nothing would read it.
    if (!row.needs_tree && !tree_slot_filled && context.phylogeny_chosen)
        add("phylogeny_not_taken", format_text(get_text("choice_phylogeny_not_taken"), {title}));

    // The columns the structure needs: the counts first, so a single nesting level is a nesting
    // problem even when it is the effect column.
    for (const ColumnSlot& slot : row.columns) {
        if (slot.is_list()) {
            // One nesting column gives 1 < 2 and is reported; a slot with no minimum passes with
            // an empty list.
            if ((o.*slot.columns).size() < slot.min_count)
                add("too_few_columns",
                    slot.option == "nested"
                        ? get_text("nest_structure_error")
                        : format_text(get_text("choice_too_few_columns"),
                                      {get_text(slot.dialog_text), static_cast<int>(slot.min_count)}),
                    &slot);
        } else if (slot.min_count > 0 && !(o.*slot.column)) {
            add("missing_column", format_text(get_text("choice_missing_column"), {get_text(slot.dialog_text)}), &slot);
        }
    }
    // The effect column cannot also be a predictor or a nesting level: one warning for all.
    for (const ColumnSlot& slot : row.columns) {
        // The test for a null effect column is needed as well as the flag: with no effect chosen,
        // an optional single column left empty, such as the cluster, would compare equal to it,
        // null with null, and be reported as a clash.
        if (!slot.excludes_effect || !o.effect_data) continue;
        const bool used = slot.is_list() ? holds(o.*slot.columns, o.effect_data) : o.*slot.column == o.effect_data;
        if (used) {
            // Stops at the first slot that clashes, so an effect column used in several lists
            // gives one problem, attached to the first of them in the row's order.
            add("effect_as_predictor", get_text("effect_size_ind_error"), &slot);
            break;
        }
    }
    // Columns of other structures.
    for (const ColumnSlot* slot : all_column_slots())
        if (!row.slot(slot->option) && slot_filled(o, *slot))
            add("column_not_taken", format_text(get_text("choice_not_taken"), {get_text(slot->dialog_text), title}),
                slot);

    for (const OptionDescriptor& d : analysis_option_descriptors()) {
        if (!d.chosen(o)) continue;
        if (!row.takes(d.option)) {
            add("option_not_taken", format_text(get_text("choice_not_taken"), {dialog_text_of(d), title}), nullptr,
                d.option);
            // An option that the analysis does not take is reported once and not examined further,
            // so its value is not also called out of range or short of random effects.
            continue;
        }
        // Only options marked as dependent are tested, such as the estimator of the between-study
        // variance. With random effects off, each one chosen gives its own problem, except for a
        // row that has its own random model.
        if (d.needs_random_effects && !o.random_effects && !row.own_random_model)
            add("needs_random_effects", format_text(get_text("choice_needs_random_effects"), {dialog_text_of(d)}),
                nullptr, d.option);
        const std::optional<double> value = d.value(o);
        if (!value) continue;
        // The value arrives as a double in both cases. For a count, the cast back to an integer
        // loses nothing, as a double holds whole numbers exactly up to 2^53.
        const bool integer = d.kind == OptionDescriptor::Kind::integer;
        const bool inside =
            integer ? d.int_range.contains(static_cast<long long>(*value)) : d.real_range.contains(*value);
        const std::string range = integer ? range_text(d.int_range) : range_text(d.real_range);
        if (!inside) {
            add("out_of_range", format_text(get_text("choice_out_of_range"), {dialog_text_of(d), range}), nullptr,
                d.option);
        } else if (!integer) {
            // The box takes no more decimals than this; a finer value is one the window cannot enter.
            const double scaled = *value * std::pow(10.0, d.real_range.decimals);
            // Scaling turns the allowed decimals into a whole number. With two decimals, 0.29
            // becomes 28.999999999999996, close enough to 29 to pass, while 0.055 becomes about
            // 5.5, half a unit from the nearest whole number, and is reported. The tolerance grows
            // with the scaled value, because the rounding error of a double does too. Values out
            // of range do not get this far, so a number gives one problem and not two.
            if (std::fabs(scaled - std::nearbyint(scaled)) > 1e-6 * std::max(1.0, std::fabs(scaled)))
                add("too_many_decimals",
                    format_text(get_text("choice_too_many_decimals"), {dialog_text_of(d), d.real_range.decimals}),
                    nullptr, d.option);
        }
    }
    // These rules relate several fields to each other, which the tables cannot express. They come
    // last, so their problems follow the general ones.
    if (row.structure == MULTILEVEL_MA) check_multilevel_choices(o, row, add);
    return problems;
}

}  // namespace vantric
