// The publication-bias tests' rows and the checks of their choices: what each test takes, the
// values of its choices, and every problem check_choices finds.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/pubbias/pub_bias_tests.h"
#include "core/settings/constants.h"
#include "pubbias_test_data.h"

namespace vantric {
namespace {

using testing::pub_bias_options;
using testing::pub_bias_table;

// Checks the tables that describe the publication-bias tests and the rules check_choices applies
// to a filled-in record. The first two tests read the rows: choice values by position, value and
// name, then what each test takes, draws and requires. The last two build a record from a small
// table, change it, and compare the problems returned, first by code, option and column, then by
// wording. The helper below serves the choice tables: it looks up each row by value and by name
// and expects to land on the same row.
template <class Value, std::size_t N>
void expect_names_round_trip(const ChoiceTable<Value, N>& table) {
    // Equal names collapse in the set, so a repeated name leaves it smaller than N.
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < N; ++i) {
        const ChoiceValue<Value>& v = table.values[i];
        // Two rows with one value would get the same index back, so at least one of them would
        // fail here.
        EXPECT_EQ(table.index(v.value), i) << v.name << ": one row per value";
        EXPECT_EQ(table.from_name(v.name), v.value) << v.name;
        names.insert(v.name);
    }
    EXPECT_EQ(names.size(), N);
    // An unknown name has to give an empty result, not the table's default value.
    EXPECT_FALSE(table.from_name("X0"));
}

TEST(PubBiasRows, ChoiceValuesAreNamedOnceEach) {
    expect_names_round_trip(TRIM_FILL_ESTIMATORS);
    expect_names_round_trip(RANK_CORRELATION_METHODS);
    expect_names_round_trip(FUNNEL_AXES);
    // A new record: L0, Kendall's tau and no axis, which the funnel reads as the standard error.
    const PubBiasOptions o;
    EXPECT_EQ(o.k_estimator, TrimFillEstimator::L0);
    EXPECT_EQ(o.cor_test, RankCorrelationMethod::kendall_tau);
    // The unset axis is a state of its own: the record holds no value, while the default lives in
    // the table. Storing standard_error here would make an untouched record look as if the axis
    // had been chosen.
    EXPECT_FALSE(o.funnel_y);
    EXPECT_EQ(FUNNEL_AXES.default_value, FunnelAxis::standard_error);
    // The choice access reads and writes the record's own field.
    PubBiasOptions r;
    const PubBiasChoiceAccess& axis = *pub_bias_option(PubBiasOption::funnel_axis).choice;
    // On an unset field is_set is false, yet get still yields the default's position, so a reader
    // that needs to tell the two apart has to ask is_set.
    EXPECT_FALSE(axis.is_set(r));
    EXPECT_EQ(axis.at(axis.get(r)).name, "standard-error");
    // The access works in positions, so the name is first turned into an index; the write must
    // then show up in funnel_y itself.
    axis.set(r, *axis.index_of("precision"));
    EXPECT_EQ(r.funnel_y, FunnelAxis::precision);
    EXPECT_TRUE(axis.is_set(r));
}

TEST(PubBiasRows, EachTestTakesWhatItsDialogOffers) {
    using O = PubBiasOption;
    struct Case {
        PubBiasTest test;
        const char* name;
        // The full set of options the test takes; one left out here is expected to be refused.
        std::set<O> options;
        bool sample_size;
        bool chart;
    };
    const Case cases[] = {
        {FUNNEL, "funnel", {O::funnel_axis, O::pseudo_ci, O::contour_ci, O::sunset_power}, true, true},
        {EGGER, "egger", {O::random_effects, O::graph}, false, true},
        {TRIM_FILL, "trim-fill", {O::random_effects, O::log_transformed, O::estimator, O::graph}, false, true},
        {RANKCOR, "rank-correlation", {O::cor_method, O::randomize}, true, false},
    };
    // Compared as vectors, so the order of the tests counts as well as their presence.
    ASSERT_EQ(all_pub_bias_tests(), (std::vector<PubBiasTest>{FUNNEL, EGGER, TRIM_FILL, RANKCOR}));
    for (const Case& c : cases) {
        const PubBiasDescriptor& row = pub_bias_descriptor(c.test);
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(pub_bias_test_from_name(c.name), c.test);
        // Going through all option descriptors, not just the listed ones, also catches a row that
        // takes an option too many.
        for (const PubBiasOptionDescriptor& d : pub_bias_option_descriptors())
            EXPECT_EQ(row.takes(d.option), c.options.contains(d.option)) << c.name << " " << d.cli_name;
        // A null column means the test has no use for sample sizes; effect and variance are
        // required of all four.
        EXPECT_EQ(row.column(PubBiasColumn::sample_size) != nullptr, c.sample_size) << c.name;
        EXPECT_TRUE(row.column(PubBiasColumn::effect)->required);
        EXPECT_TRUE(row.column(PubBiasColumn::variance)->required);
        EXPECT_EQ(row.draws_chart, c.chart) << c.name;
        EXPECT_TRUE(row.run) << c.name;
        EXPECT_TRUE(help_index().contains(row.help_topic)) << c.name;
    }
    EXPECT_FALSE(pub_bias_test_from_name("galbraith"));
    const PubBiasOptionDescriptor& iterations = pub_bias_option(PubBiasOption::randomize);
    // Both ends belong to the range: the cases further down accept 99 and 999999 and report 98 and
    // 1000000.
    EXPECT_EQ(iterations.range.min, 99);
    EXPECT_EQ(iterations.range.max, 999999);
    EXPECT_EQ(iterations.default_count, 999);
}

TEST(PubBiasChecks, EveryProblemOfTheChoicesInOrder) {
    const auto data = pub_bias_table({0.1, 0.2}, {0.1, 0.1}, {10, 20});
    // Points into the table that data owns, so data has to outlive the cases that capture it.
    VantricCol* sizes = data->col(2);
    using O = PubBiasOption;
    using C = PubBiasColumn;
    // The part of a reported problem that is compared. The defaulted equality lets whole lists be
    // matched at once, order included; the text is left out.
    struct Problem {
        std::string code;
        std::optional<O> option;
        std::optional<C> column;
        bool operator==(const Problem&) const = default;
    };
    struct Case {
        const char* what;
        PubBiasTest test;
        // Receives the context as well as the record, because a choice can be refused for being
        // given or named there even when the record's own field is unchanged.
        std::function<void(PubBiasOptions&, PubBiasChoiceContext&)> change;
        std::vector<Problem> expected;
    };
    // Leaves the record as the helper made it. These cases also show that the helper does not fill
    // in sample_size, although the table has such a column: Egger would otherwise report
    // column_not_taken.
    const auto none = [](PubBiasOptions&, PubBiasChoiceContext&) {};
    const std::vector<Case> cases{
        {"funnel as new", FUNNEL, none, {}},
        {"egger as new", EGGER, none, {}},
        {"trim and fill as new", TRIM_FILL, none, {}},
        {"rank correlation as new", RANKCOR, none, {}},
        {"log on egger",
         EGGER,
         [](auto& o, auto&) { o.log_transformed = true; },
         {{"option_not_taken", O::log_transformed, {}}}},
        {"random on the funnel",
         FUNNEL,
         [](auto& o, auto&) { o.random_effects = true; },
         {{"option_not_taken", O::random_effects, {}}}},
        {"axis on trim and fill",
         TRIM_FILL,
         [](auto& o, auto&) { o.funnel_y = FunnelAxis::variance; },
         {{"option_not_taken", O::funnel_axis, {}}}},
        // Given, even at the value a new record holds.
        {"estimator given to egger",
         EGGER,
         [](auto&, auto& c) { c.given = {O::estimator}; },
         {{"option_not_taken", O::estimator, {}}}},
        {"sample sizes for egger",
         EGGER,
         [&](auto& o, auto&) { o.sample_size = sizes; },
         {{"column_not_taken", {}, C::sample_size}}},
        {"sample sizes named for trim and fill",
         TRIM_FILL,
         [](auto&, auto& c) { c.named_columns = {C::sample_size}; },
         {{"column_not_taken", {}, C::sample_size}}},
        {"rank correlation by sample size", RANKCOR, [&](auto& o, auto&) { o.sample_size = sizes; }, {}},
        {"graph of the rank correlation",
         RANKCOR,
         [](auto& o, auto&) { o.create_graph = true; },
         {{"no_chart", O::graph, {}}}},
        {"graph of the funnel, always drawn", FUNNEL, [](auto& o, auto&) { o.create_graph = true; }, {}},
        {"98 iterations",
         RANKCOR,
         [](auto& o, auto&) { o.randomize_model = 98; },
         {{"count_out_of_range", O::randomize, {}}}},
        {"99 iterations", RANKCOR, [](auto& o, auto&) { o.randomize_model = 99; }, {}},
        {"999999 iterations", RANKCOR, [](auto& o, auto&) { o.randomize_model = 999999; }, {}},
        {"1000000 iterations",
         RANKCOR,
         [](auto& o, auto&) { o.randomize_model = 1000000; },
         {{"count_out_of_range", O::randomize, {}}}},
        {"sample-size axis without sizes",
         FUNNEL,
         [](auto& o, auto&) { o.funnel_y = FunnelAxis::sample_size; },
         {{"axis_needs_sample_size", O::funnel_axis, C::sample_size}}},
        {"sample-size axis with sizes",
         FUNNEL,
         [&](auto& o, auto&) {
             o.funnel_y = FunnelAxis::sample_size;
             o.sample_size = sizes;
         },
         {}},
        {"sample-size axis with sizes named",
         FUNNEL,
         [](auto& o, auto& c) {
             // A column named in the context satisfies the axis just as a set one does;
             // o.sample_size stays unset here.
             o.funnel_y = FunnelAxis::sample_size;
             c.named_columns = {C::sample_size};
         },
         {}},
        // No axis is the standard error.
        {"sizes on the default axis",
         FUNNEL,
         [&](auto& o, auto&) { o.sample_size = sizes; },
         {{"sample_size_needs_axis", O::funnel_axis, C::sample_size}}},
        {"overlays on the sample-size axis",
         FUNNEL,
         [&](auto& o, auto&) {
             o.funnel_y = FunnelAxis::sample_size;
             o.sample_size = sizes;
             // Each overlay gets its own problem, so two flags give two entries with the same
             // code, told apart by the option.
             o.contour_ci = o.sunset_power = true;
         },
         {{"overlay_on_sample_size_axis", O::contour_ci, {}}, {"overlay_on_sample_size_axis", O::sunset_power, {}}}},
        {"overlays on the variance axis",
         FUNNEL,
         [](auto& o, auto&) {
             o.funnel_y = FunnelAxis::variance;
             // All three overlays pass on this axis; the sample-size axis is what rules them out.
             o.pseudo_ci = o.contour_ci = o.sunset_power = true;
         },
         {}},
        // What the test cannot take comes first, then the chart, then the rules between choices.
        {"several at once",
         RANKCOR,
         [](auto& o, auto& c) {
             // The fields are set in the reverse of the expected order, which follows the kinds of
             // rule and not the assignments. The named sample sizes add no problem, since rank
             // correlation takes that column.
             o.randomize_model = 5;
             o.create_graph = true;
             o.random_effects = true;
             c.named_columns = {C::sample_size};
         },
         {{"option_not_taken", O::random_effects, {}},
          {"no_chart", O::graph, {}},
          {"count_out_of_range", O::randomize, {}}}},
    };
    for (const Case& c : cases) {
        // A fresh record and context per case keep one case's changes out of the next; the change
        // has to be made before check_choices reads them.
        PubBiasOptions o = pub_bias_options(*data, c.test);
        PubBiasChoiceContext context;
        c.change(o, context);
        std::vector<Problem> found;
        for (const PubBiasChoiceProblem& p : check_choices(o, context)) {
            found.push_back({p.code, p.option, p.column});
            // Here a text just has to exist; its wording is checked in the next test.
            EXPECT_FALSE(p.text.empty()) << c.what;
        }
        EXPECT_EQ(found, c.expected) << c.what;
    }
    // A default record names no test, so there is no row to hold its choices against and the list
    // is empty.
    EXPECT_TRUE(check_choices(PubBiasOptions{}).empty()) << "no test, nothing to check";
}

TEST(PubBiasChecks, ProblemTextsNameTheDialogsControls) {
    const auto data = pub_bias_table({0.1, 0.2}, {0.1, 0.1});
    PubBiasOptions egger = pub_bias_options(*data, EGGER);
    egger.log_transformed = true;
    // at() throws on an empty list, so a missing problem fails the test instead of reading past
    // the end.
    EXPECT_EQ(check_choices(egger).at(0).text,
              "The choice \u201cLog Transformed Measure\u201d does not apply to Egger Regression.");
    PubBiasOptions rank = pub_bias_options(*data, RANKCOR);
    rank.randomize_model = 5;
    rank.create_graph = true;
    const std::vector<PubBiasChoiceProblem> problems = check_choices(rank);
    // Stops the test on a wrong count, since the lines below index the list unchecked.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].text, "Rank Correlation Analysis draws no chart.");
    EXPECT_EQ(problems[1].text, "\u201cNumber of Iterations\u201d must be a whole number from 99 to 999999.");
    PubBiasOptions funnel = pub_bias_options(*data, FUNNEL);
    funnel.funnel_y = FunnelAxis::sample_size;
    // Gives a second problem beside the missing column: the axis problem comes first, then the
    // overlay that does not fit the axis.
    funnel.pseudo_ci = true;
    EXPECT_EQ(check_choices(funnel).at(0).text, "The \u201cSample Size\u201d axis needs a column of sample sizes.");
    EXPECT_EQ(check_choices(funnel).at(1).text,
              "\u201cInclude Pseudo-Confidence Limits\u201d does not apply to the \u201cSample Size\u201d axis.");
}

}  // namespace
}  // namespace vantric
