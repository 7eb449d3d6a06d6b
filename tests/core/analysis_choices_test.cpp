// The one check of an analysis's choices that the dialogs and the command line share.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/analysis/analysis_descriptors.h"
#include "core/analysis/analysis_result_holder.h"
#include "core/data/table.h"
#include "core/report/json_writer.h"
#include "core/settings/constants.h"
#include "core/text/text.h"

namespace vantric {
namespace {

// Columns: e, v, a, b.
struct Table {
    // data has to stay the first member: members are initialized in declaration order, and the
    // column pointers below are obtained by calling add_col on it.
    VantricData data;
    VantricCol* e = data.add_col("e");
    VantricCol* v = data.add_col("v");
    VantricCol* a = data.add_col("a");
    VantricCol* b = data.add_col("b");

    // Returns choices that already have their effect and variance columns, so that a case adds
    // only what it is about and its expected codes contain no unrelated column problems.
    MetaAnalysisOptions options(Structure structure) const {
        MetaAnalysisOptions o;
        o.structure = structure;
        o.effect_data = e;
        o.effect_vars = v;
        return o;
    }
};

// Keeps order and repetitions, so two problems with the same code remain two entries and a rule
// that fires once too often is noticed.
std::vector<std::string> codes(const std::vector<ChoiceProblem>& problems) {
    std::vector<std::string> out;
    for (const ChoiceProblem& p : problems) out.push_back(p.code);
    return out;
}

// One row of the rule table: choose changes the prepared options, and expected is the complete
// list of codes that must result. An empty list means that the choices are accepted.
struct Case {
    const char* name;
    Structure structure;
    std::function<void(MetaAnalysisOptions&, const Table&)> choose;
    std::vector<std::string> expected;  // the codes, in order
    // Cases that leave this out get the default context, under which a tree is available but was
    // not explicitly chosen. The tree rules are tested by overriding one of those two flags.
    ChoiceContext context{};
};

// Each case is meant to break just the rules it lists. Other requirements of the structure are
// therefore met, as otherwise their codes would appear in the result and fail the exact
// comparison.
TEST(AnalysisChoices, every_rule_of_the_dialogs_and_the_command_line) {
    const Table t;
    using O = MetaAnalysisOptions;
    const Case cases[] = {
        {"basic_defaults", SIMPLE_MA, [](O&, const Table&) {}, {}},
        {"cumulative_needs_order", CUMULATIVE_MA, [](O&, const Table&) {}, {"missing_column"}},
        {"grouped_needs_groups", GROUPED_MA, [](O&, const Table&) {}, {"missing_column"}},
        {"grouped_ok", GROUPED_MA, [](O& o, const Table& t) { o.groups = t.a; }, {}},
        // A single nesting level is a nesting problem even when it is the effect column.
        {"nested_one_level_is_counted_first",
         NESTED_MA,
         [](O& o, const Table& t) { o.nested_vars = {t.e}; },
         {"too_few_columns", "effect_as_predictor"}},
        {"nested_effect_among_levels",
         NESTED_MA,
         [](O& o, const Table& t) {
             // Two levels satisfy the count, so only the use of the effect column is left to
             // report.
             o.nested_vars = {t.a, t.e};
         },
         {"effect_as_predictor"}},
        {"nested_two_levels",
         NESTED_MA,
         [](O& o, const Table& t) {
             o.nested_vars = {t.a, t.b};
         },
         {}},
        {"nested_has_no_random_effects",
         NESTED_MA,
         [](O& o, const Table& t) {
             // The levels are valid here, which leaves the random-effects flag as the only
             // problem.
             o.nested_vars = {t.a, t.b};
             o.random_effects = true;
         },
         {"option_not_taken"}},
        {"glm_effect_as_continuous",
         COMPLEX_MA,
         [](O& o, const Table& t) {
             // A proper categorical column beside the wrong continuous one shows that the effect
             // column is looked for in both lists, not just in the first.
             o.categorical_vars = {t.a};
             o.continuous_vars = {t.e};
         },
         {"effect_as_predictor"}},
        {"glm_draws_no_chart", COMPLEX_MA, [](O& o, const Table&) { o.create_graph = true; }, {"option_not_taken"}},
        {"regression_effect_as_predictor",
         REGRESSION_MA,
         [](O& o, const Table& t) { o.independent_variable = t.e; },
         {"effect_as_predictor"}},
        {"regression_with_glm_lists",
         REGRESSION_MA,
         [](O& o, const Table& t) {
             // The regression has its own single predictor, which is set, so the complaint
             // concerns only the extra list that belongs to the GLM.
             o.independent_variable = t.a;
             o.continuous_vars = {t.b};
         },
         {"column_not_taken"}},
        {"tau2_choices_need_random_effects",
         SIMPLE_MA,
         [](O& o, const Table&) {
             // Random effects stay off. Each of the two dependent choices gets its own problem, so
             // the same code is expected twice.
             o.tau2_method = Tau2Method::REML;
             o.knapp_hartung = true;
         },
         {"needs_random_effects", "needs_random_effects"}},
        {"phylogenetic_takes_no_estimator",
         PHYLOGENETIC_MA,
         [](O& o, const Table& t) {
             // Random effects are switched on so that the estimator cannot be rejected for lacking
             // them; what remains is that this structure takes no estimator at all.
             o.tip_names = t.a;
             o.random_effects = true;
             o.tau2_method = Tau2Method::REML;
         },
         {"option_not_taken"}},
        {"failsafe_is_basic_only", JACKKNIFE, [](O& o, const Table&) { o.orwin_failsafe = 0.2; }, {"option_not_taken"}},
        // The iteration boxes take 99 to 999999; fail-safe alphas 0.001 to 1 with 3 decimals.
        {"bootstrap_range", SIMPLE_MA, [](O& o, const Table&) { o.bootstrap_mean = 98; }, {"out_of_range"}},
        {"bootstrap_top", SIMPLE_MA, [](O& o, const Table&) { o.bootstrap_mean = 999999; }, {}},
        {"alpha_decimals", SIMPLE_MA, [](O& o, const Table&) { o.dovrin_failsafe = 0.0125; }, {"too_many_decimals"}},
        {"orwin_range", SIMPLE_MA, [](O& o, const Table&) { o.orwin_failsafe = -10.001; }, {"out_of_range"}},
        {"phylogenetic_needs_a_tree",
         PHYLOGENETIC_MA,
         [](O& o, const Table& t) { o.tip_names = t.a; },
         {"no_phylogeny"},
         {.has_phylogeny = false}},
        {"a_tree_for_a_structure_without_one",
         SIMPLE_MA,
         [](O&, const Table&) {},
         {"phylogeny_not_taken"},
         {.phylogeny_chosen = true}},
        // The multilevel model: at least one random term, each column once per kind, one
        // phylogenetic term (needing a tree, and a tree only with it), rho with its clusters.
        {"multilevel_needs_a_term", MULTILEVEL_MA, [](O&, const Table&) {}, {"no_random_term"}},
        {"multilevel_observation_term_alone", MULTILEVEL_MA, [](O& o, const Table&) { o.observation_term = true; }, {}},
        {"multilevel_species_and_phylogeny",
         MULTILEVEL_MA,
         [](O& o, const Table& t) {
             // The same column may serve both as a plain term and as the phylogenetic term,
             // because repetition is judged within each kind.
             o.random_terms = {t.a};
             o.phylo_terms = {t.a};
         },
         {}},
        {"multilevel_term_twice",
         MULTILEVEL_MA,
         [](O& o, const Table& t) {
             // The repeated column is separated by another one, so comparing neighbours alone
             // would miss it. The pair gives one problem, not one per occurrence.
             o.random_terms = {t.a, t.b, t.a};
         },
         {"repeated_term"}},
        {"multilevel_two_phylogenetic_terms",
         MULTILEVEL_MA,
         [](O& o, const Table& t) {
             // Different columns, and a tree is available by default, so neither repetition nor a
             // missing tree can account for the result.
             o.phylo_terms = {t.a, t.b};
         },
         {"too_many_phylo_terms"}},
        {"multilevel_phylogenetic_term_needs_a_tree",
         MULTILEVEL_MA,
         [](O& o, const Table& t) { o.phylo_terms = {t.a}; },
         {"slot_needs_phylogeny"},
         {.has_phylogeny = false}},
        {"multilevel_tree_without_a_phylogenetic_term",
         MULTILEVEL_MA,
         [](O& o, const Table& t) { o.random_terms = {t.a}; },
         {"phylogeny_not_taken"},
         {.phylogeny_chosen = true}},
        {"multilevel_effect_as_term",
         MULTILEVEL_MA,
         [](O& o, const Table& t) { o.random_terms = {t.e}; },
         {"effect_as_predictor"}},
        {"multilevel_rho_needs_cluster",
         MULTILEVEL_MA,
         [](O& o, const Table& t) {
             // The random term is present so that the missing cluster is the only thing wrong with
             // rho.
             o.random_terms = {t.a};
             o.rho = 0.5;
         },
         {"rho_needs_cluster"}},
        // rho takes -0.99 to 0.99 with 3 decimals; the prediction interval needs no --random here.
        {"multilevel_rho_range",
         MULTILEVEL_MA,
         [](O& o, const Table& t) {
             // -0.995 has three decimals, which is permitted, and a cluster is given, so only the
             // lower limit of -0.99 is broken.
             o.random_terms = {t.a};
             o.cluster = t.b;
             o.rho = -0.995;
         },
         {"out_of_range"}},
        {"multilevel_full_choice",
         MULTILEVEL_MA,
         [](O& o, const Table& t) {
             // Everything the structure takes is chosen at once. rho sits exactly on its lower
             // limit, which is inclusive, and the prediction interval is accepted although
             // random_effects is off.
             o.random_terms = {t.a};
             o.observation_term = true;
             o.cluster = t.b;
             o.rho = -0.99;
             o.multilevel_method = MultilevelMethod::ml;
             o.t_tests = true;
             o.prediction_interval = true;
             o.create_graph = true;
         },
         {}},
        {"multilevel_has_no_random_effects_box",
         MULTILEVEL_MA,
         [](O& o, const Table& t) {
             // The model has random terms by nature, so the separate random-effects flag is
             // refused even beside a valid term.
             o.random_terms = {t.a};
             o.random_effects = true;
         },
         {"option_not_taken"}},
        {"multilevel_choices_elsewhere",
         SIMPLE_MA,
         [](O& o, const Table& t) {
             // Columns are reported before options, and each misplaced option counts separately,
             // which gives one column code followed by two option codes.
             o.random_terms = {t.a};
             o.t_tests = true;
             o.multilevel_method = MultilevelMethod::reml;
         },
         {"column_not_taken", "option_not_taken", "option_not_taken"}},
        {"no_columns",
         SIMPLE_MA,
         [](O& o, const Table&) {
             // Undoes what options() prepared; both missing columns are reported, rather than just
             // the first one found.
             o.effect_data = nullptr;
             o.effect_vars = nullptr;
         },
         {"no_effect_column", "no_variance_column"}},
    };
    for (const Case& c : cases) {
        // Options are built afresh for each case, so nothing chosen in one case can leak into the
        // next, and the table itself is shared as const.
        MetaAnalysisOptions o = t.options(c.structure);
        c.choose(o, t);
        EXPECT_EQ(codes(check_choices(o, c.context)), c.expected) << c.name;
    }
}

TEST(AnalysisChoices, problems_carry_the_dialogs_texts_and_name_their_subject) {
    const Table t;
    MetaAnalysisOptions nested = t.options(NESTED_MA);
    // A single level, with the effect column not involved, triggers the count rule alone.
    nested.nested_vars = {t.a};
    const std::vector<ChoiceProblem> count = check_choices(nested);
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(count[0].text, "You must choose at least two variable to indicate nesting structure.");
    // The slot is what ties a problem to a column choice. It is asserted before use because a
    // problem may concern an option instead, as in the last part of this test.
    ASSERT_TRUE(count[0].slot);
    EXPECT_EQ(count[0].slot->option, "nested");

    MetaAnalysisOptions glm = t.options(COMPLEX_MA);
    glm.categorical_vars = {t.e};
    // at(0) throws if no problem was found, so an empty list ends as a failed test and not as
    // undefined behaviour.
    EXPECT_EQ(check_choices(glm).at(0).text, "The effect size cannot also be designated as an independent variable.");

    MetaAnalysisOptions basic = t.options(SIMPLE_MA);
    // In the basic structure the interval depends on random effects, which are off here, and the
    // problem names the option instead of a column slot. The multilevel structure has no such
    // dependency.
    basic.prediction_interval = true;
    const std::vector<ChoiceProblem> random = check_choices(basic);
    ASSERT_EQ(random.size(), 1u);
    EXPECT_EQ(random[0].option, AnalysisOption::prediction_interval);
}

TEST(AnalysisDescriptors, rows_follow_the_choice_dialogs_order_and_name_each_option_once) {
    std::vector<std::string> names;
    for (const AnalysisDescriptor& d : analysis_descriptors()) names.emplace_back(d.name);
    // The comparison covers order as well as content, so a new structure has to be added here at
    // its place in the dialog.
    EXPECT_EQ(names, (std::vector<std::string>{"basic", "jackknife", "cumulative", "grouped", "nested", "regression",
                                               "glm", "phylogenetic", "multilevel"}));
    for (const AnalysisDescriptor& d : analysis_descriptors()) {
        // Looking a descriptor's name up must lead back to its own structure; a copied row with a
        // stale name or structure breaks this round trip.
        EXPECT_EQ(structure_from_name(d.name), d.structure);
        EXPECT_TRUE(d.run) << d.name;
        // Its Help buttons open a section of the help page.
        EXPECT_TRUE(help_index().contains(d.help_topic)) << d.name;
        // A graph box names its chart; the nested dialog has no random-effects box.
        EXPECT_EQ(d.takes(AnalysisOption::graph), !d.graph_text.empty()) << d.name;
    }
    EXPECT_FALSE(analysis_descriptor(NESTED_MA).takes(AnalysisOption::random_effects));
    // An unknown name gives an empty result and does not fall back to some default structure.
    EXPECT_FALSE(structure_from_name("mixed"));
    // Options and columns share the command line's one namespace.
    std::vector<std::string> cli;
    // Both kinds of name go into one list. After sorting, equal names are neighbours, so
    // adjacent_find reaching the end proves that none is used twice, not even once as a column and
    // once as an option.
    for (const ColumnSlot* s : all_column_slots()) cli.emplace_back(s->option);
    for (const OptionDescriptor& o : analysis_option_descriptors()) cli.emplace_back(o.cli_name);
    std::vector<std::string> sorted = cli;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

// A result of an analysis the holder has never heard of, as a new structure would add one.
struct NewResult : AnalysisOutput {
    // 0.25 is exact in binary, so the expected JSON text does not depend on how digits are
    // rounded.
    double sigma2 = 0.25;
};
// A free function in the namespace of its argument, so a template in a header included earlier can
// still find it through argument-dependent lookup. Moving it to another namespace than NewResult
// would break that.
std::vector<OutputBlock> report(const NewResult& r, const ReportSettings&) {
    return {{"sigma2 " + std::to_string(r.n)}};
}
AnalysisTables json_tables(const NewResult&) {
    return {};
}
// Writes only a key and its value; the caller must have opened the object.
void write_json_extras(JsonWriter& json, const NewResult& r) {
    json.key("sigma2").value(r.sigma2);
}

// The counterpart without write_json_extras, showing that the extra keys are optional for a result
// type while this one still supplies a report and tables.
struct PlainResult : AnalysisOutput {};
std::vector<OutputBlock> report(const PlainResult&, const ReportSettings&) {
    return {};
}
AnalysisTables json_tables(const PlainResult&) {
    return {};
}

TEST(AnalysisResultHolder, reaches_the_views_declared_beside_a_result_type) {
    NewResult fresh;
    fresh.n = 7;
    const AnalysisResultHolder held = AnalysisResultHolder::hold(std::move(fresh));
    // Access is by exact type: the held type is returned and any other request yields nothing,
    // although both derive from AnalysisOutput.
    ASSERT_TRUE(held.get<NewResult>());
    EXPECT_FALSE(held.get<PlainResult>());
    // output() reaches the shared base part without naming the held type; n was set before the
    // move and must have survived it.
    EXPECT_EQ(held.output()->n, 7);
    EXPECT_EQ(held.report_blocks({}), (std::vector<OutputBlock>{{"sigma2 7"}}));
    JsonWriter extras;
    // The holder adds keys to an object that is already open, so begin and end are the caller's
    // task.
    extras.begin_object();
    held.write_extra_keys(extras);
    extras.end_object();
    EXPECT_EQ(extras.str(), "{\"sigma2\": 0.25}\n");

    // Without keys of its own a result adds none; an empty holder is no analysis at all.
    JsonWriter none;
    none.begin_object();
    // Both calls use the same writer, so the empty object at the end shows that neither the plain
    // result nor the empty holder wrote anything.
    AnalysisResultHolder::hold(PlainResult{}).write_extra_keys(none);
    AnalysisResultHolder().write_extra_keys(none);
    none.end_object();
    EXPECT_EQ(none.str(), "{}\n");
    EXPECT_FALSE(AnalysisResultHolder().output());
}

}  // namespace
}  // namespace vantric
