/*
 * Builds two constant tables, one of options and one of tests, and answers lookups and choice
 * checks from them. Entries reach into a PubBiasOptions record through member pointers and small
 * function pointers, so the checks can read a record without knowing which field an option lives
 * in. Both tables are built on first use and stay unchanged afterwards, which is why the lookups
 * can hand out references and pointers into them. The option table is indexed by enum value, so
 * its order has to match PubBiasOption. Running a test is separate from checking it: a row merely
 * stores its runner, and check_choices does not call it.
 */
#include "core/pubbias/pub_bias_tests.h"

#include "core/pubbias/pub_bias_views.h"

#include <algorithm>

#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

namespace {

// Chosen for a plain field. An optional field cannot match this template, because its two
// arguments would deduce different types for Value, so the overload below takes it.
template <class Value>
constexpr Value value_of(Value value, Value /*fallback*/) {
    return value;
}
template <class Value>
constexpr Value value_of(const std::optional<Value>& value, Value fallback) {
    return value.value_or(fallback);
}
template <class Value>
constexpr bool differs(Value value, Value preset) {
    return value != preset;
}
// For an optional field, presence alone counts: a value equal to the preset still differs from a
// new record, which holds none. A plain field cannot make that distinction, so the overload above
// compares values.
template <class Value>
constexpr bool differs(const std::optional<Value>& value, Value /*preset*/) {
    return value.has_value();
}

// `Field` holds a value of `Table` (or an optional one, absent in a new record).
template <auto Field, const auto& Table>
constexpr PubBiasChoiceAccess choice_access() {
    // Field and Table are template arguments, so the lambdas capture nothing and convert to the
    // plain function pointers that PubBiasChoiceAccess holds. Each Field and Table pair gets its
    // own set of functions.
    PubBiasChoiceAccess access;
    access.count = Table.size();
    // Returns a reference into the table itself, so it stays valid as long as the table does. The
    // index is not checked here and must be below count.
    access.at = [](std::size_t i) -> const ChoiceText& { return Table.values[i]; };
    access.default_index = Table.index(Table.default_value);
    // An absent optional is read as the table's default, so get yields a position even for a new
    // record. Use is_set to tell an absent value from a chosen default.
    access.get = [](const PubBiasOptions& o) { return Table.index(value_of(o.*Field, Table.default_value)); };
    access.set = [](PubBiasOptions& o, std::size_t i) { o.*Field = Table.values[i].value; };
    access.is_set = [](const PubBiasOptions& o) { return differs(o.*Field, Table.default_value); };
    return access;
}

// These need static storage, because the option descriptors keep their addresses rather than
// copies.
constexpr PubBiasChoiceAccess ESTIMATOR = choice_access<&PubBiasOptions::k_estimator, TRIM_FILL_ESTIMATORS>();
constexpr PubBiasChoiceAccess COR_METHOD = choice_access<&PubBiasOptions::cor_test, RANK_CORRELATION_METHODS>();
constexpr PubBiasChoiceAccess FUNNEL_AXIS = choice_access<&PubBiasOptions::funnel_y, FUNNEL_AXES>();

using Kind = PubBiasOptionDescriptor::Kind;

// Sets the kind together with its accessor. PubBiasOptionDescriptor::is_set picks the accessor by
// kind, and the accessors of the other two kinds stay null.
PubBiasOptionDescriptor flag(PubBiasOption option, std::string_view id, std::string_view cli_name,
                             std::string_view dialog_text, bool PubBiasOptions::*field) {
    PubBiasOptionDescriptor d;
    d.option = option;
    d.kind = Kind::flag;
    d.id = id;
    d.cli_name = cli_name;
    d.dialog_text = dialog_text;
    d.flag = field;
    return d;
}

// Keeps the address of access, so the argument must outlive the descriptor. Passing a temporary
// would leave a dangling pointer.
PubBiasOptionDescriptor choice(PubBiasOption option, std::string_view id, std::string_view cli_name,
                               std::string_view dialog_text, const PubBiasChoiceAccess& access) {
    PubBiasOptionDescriptor d;
    d.option = option;
    d.kind = Kind::choice;
    d.id = id;
    d.cli_name = cli_name;
    d.dialog_text = dialog_text;
    d.choice = &access;
    return d;
}

// The push order must be the order of the PubBiasOption enumerators, since pub_bias_option uses
// the enum value as an index. A new option has to be inserted at the same position in both places,
// or lookups return a neighbour's descriptor.
std::vector<PubBiasOptionDescriptor> make_option_descriptors() {
    std::vector<PubBiasOptionDescriptor> list;
    list.push_back(flag(PubBiasOption::random_effects, "random_effects", "random", "Include Random Effects Variance?",
                        &PubBiasOptions::random_effects));
    list.back().in_panel = true;
    list.push_back(flag(PubBiasOption::log_transformed, "log_transformed", "log", "Log Transformed Measure",
                        &PubBiasOptions::log_transformed));
    list.back().in_panel = true;

    list.push_back(
        choice(PubBiasOption::estimator, "estimator", "estimator", "Estimator of Missing Studies", ESTIMATOR));
    list.back().choices_text = "Estimator of Missing Studies";
    list.back().buttons_in_row = true;
    list.push_back(choice(PubBiasOption::cor_method, "method", "method", "Rank Correlation Method", COR_METHOD));
    list.back().choices_text = "Rank Correlation Method";
    list.back().buttons_in_row = true;

    // Filled in by hand because it is the one option of kind count, for which there is no helper.
    // Its id and its command-line name differ: "iterations" names the controls, "randomize" the
    // option.
    PubBiasOptionDescriptor iterations;
    iterations.option = PubBiasOption::randomize;
    iterations.kind = Kind::count;
    iterations.id = "iterations";
    iterations.cli_name = "randomize";
    iterations.value_name = "N";
    iterations.dialog_text = "Number of Iterations";
    iterations.choices_text = "Randomization to test correlation";
    iterations.dialog_group = PubBiasOption::cor_method;
    iterations.count = &PubBiasOptions::randomize_model;
    iterations.range = RESAMPLING_ITERATIONS;
    // The same constant that rank_correlation_analysis falls back to when the record holds no
    // count, so what the descriptor announces and what the test runs agree.
    iterations.default_count = DEFAULT_RANK_CORRELATION_ITERATIONS;
    list.push_back(iterations);

    // The funnel dialog's group box carries this title over its axes.
    list.push_back(
        choice(PubBiasOption::funnel_axis, "axis", "funnel-axis", "Correlate Effect Size with", FUNNEL_AXIS));
    list.push_back(flag(PubBiasOption::pseudo_ci, "pseudo_ci", "pseudo-ci", "Include Pseudo-Confidence Limits",
                        &PubBiasOptions::pseudo_ci));
    list.push_back(flag(PubBiasOption::contour_ci, "contour", "contour", "Include Contour Confidence Limits",
                        &PubBiasOptions::contour_ci));
    list.push_back(flag(PubBiasOption::sunset_power, "sunset", "power", "Include Power/Sunset Coloration",
                        &PubBiasOptions::sunset_power));
    // Marks the last three entries pushed so far. The list holds nine here, so i runs over 6, 7
    // and 8: pseudo_ci, contour_ci and sunset_power. The graph flag must therefore be pushed after
    // this loop, and an overlay added above changes the 3.
    for (std::size_t i = list.size() - 3; i < list.size(); ++i) list[i].not_on_sample_size_axis = true;

    list.push_back(flag(PubBiasOption::graph, "graph", "graph", "Graph", &PubBiasOptions::create_graph));
    return list;
}

// The slot helpers return by value, so a row can adjust its own copy without changing another
// row's.
PubBiasColumnSlot effect_slot() {
    PubBiasColumnSlot s;
    s.column = PubBiasColumn::effect;
    s.option = "effect";
    s.field = &PubBiasOptions::effect_data;
    s.required = true;
    s.dialog_text = "Effect Size";
    s.choices_text = "Effect Sizes";
    s.label = &PubBiasLabels::effect_data;
    s.help = "the effect sizes";
    return s;
}

PubBiasColumnSlot variance_slot() {
    PubBiasColumnSlot s;
    s.column = PubBiasColumn::variance;
    s.option = "variance";
    s.field = &PubBiasOptions::effect_vars;
    s.required = true;
    s.dialog_text = "Effect Size Variance";
    s.choices_text = "Effect Size Variances";
    s.label = &PubBiasLabels::effect_vars;
    s.help = "their variances";
    return s;
}

// Leaves required false and sets no report text or help, because the two tests that read this
// column use it differently and complete the slot themselves.
PubBiasColumnSlot sample_size_slot() {
    PubBiasColumnSlot s;
    s.column = PubBiasColumn::sample_size;
    s.option = "sample-size";
    s.field = &PubBiasOptions::sample_size;
    s.dialog_text = "Sample Size";
    s.label = &PubBiasLabels::sample_size;
    return s;
}

// Result is deduced as the test's concrete type, so the holder is made from the full result while
// the runners share one return type.
template <class Result>
PubBiasResultHolder held(Result result) {
    return PubBiasResultHolder::hold(std::move(result));
}

// The funnel setup needs no run settings. The unnamed parameter stays so that the signature
// matches PubBiasRunner.
PubBiasResultHolder run_funnel(const VantricData& d, const PubBiasOptions& o, const AnalysisRun&) {
    return held(funnel_plot_setup(d, o));
}
PubBiasResultHolder run_egger(const VantricData& d, const PubBiasOptions& o, const AnalysisRun& r) {
    return held(egger_regression(d, o, r));
}
PubBiasResultHolder run_trim_fill(const VantricData& d, const PubBiasOptions& o, const AnalysisRun& r) {
    return held(trim_and_fill_analysis(d, o, r));
}
PubBiasResultHolder run_rank_correlation(const VantricData& d, const PubBiasOptions& o, const AnalysisRun& r) {
    return held(rank_correlation_analysis(d, o, r));
}

// The row order is visible to callers: it is the order of all_pub_bias_tests and decides which
// slot all_pub_bias_column_slots keeps for a shared column.
std::vector<PubBiasDescriptor> make_descriptors() {
    std::vector<PubBiasDescriptor> rows;

    PubBiasDescriptor funnel;
    funnel.test = FUNNEL;
    funnel.name = "funnel";
    funnel.title = "Funnel Plot";
    funnel.help_topic = "funnel_plot";
    PubBiasColumnSlot heights = sample_size_slot();
    heights.choices_text = "Sample Sizes";
    heights.help = "the sample sizes";
    funnel.columns = {effect_slot(), variance_slot(), heights};
    // None of these gives a control text of its own, so dialog_text falls back to the one in the
    // shared option descriptor.
    funnel.options = {
        {PubBiasOption::funnel_axis, "the vertical axis"},
        {PubBiasOption::pseudo_ci, "95% pseudo-confidence limits around the mean"},
        {PubBiasOption::contour_ci, "contours of significance at 1, 5 and 10% around zero"},
        {PubBiasOption::sunset_power, "background coloured by the power to detect the mean"},
    };
    // The funnel does not list the graph option, yet with this flag set check_choices accepts a
    // request for a graph without reporting a problem.
    funnel.draws_chart = true;
    funnel.sample_size_is_axis = true;
    funnel.citations = {"Light_Pillemer_1984"};
    funnel.run = run_funnel;
    rows.push_back(funnel);

    PubBiasDescriptor egger;
    egger.test = EGGER;
    egger.name = "egger";
    egger.title = "Egger Regression";
    egger.help_topic = "egger_regression";
    egger.columns = {effect_slot(), variance_slot()};
    // The third string of the graph entry replaces the shared text "Graph" in this test's dialog.
    egger.options = {
        {PubBiasOption::random_effects, "random effects (the between-study variance joins each variance)"},
        {PubBiasOption::graph, "draw the standardized effects against precision with the fitted line",
         "Graph Regression"},
    };
    egger.draws_chart = true;
    egger.citations = {"Egger_et_1997"};
    egger.run = run_egger;
    rows.push_back(egger);

    PubBiasDescriptor trim;
    trim.test = TRIM_FILL;
    trim.name = "trim-fill";
    trim.title = "Trim and Fill Analysis";
    trim.help_topic = "trim_fill";
    trim.columns = {effect_slot(), variance_slot()};
    trim.options = {
        {PubBiasOption::estimator, "estimator of the missing studies"},
        {PubBiasOption::random_effects, "random effects"},
        {PubBiasOption::log_transformed, "the effects are log-transformed (back-transformed means in the report)"},
        {PubBiasOption::graph, "draw the funnel with the filled studies", "Graph Trim and Fill Funnel Plot"},
    };
    trim.draws_chart = true;
    trim.reports_interval = true;
    trim.citations = {"Duval_Tweedie_2000a", "Duval_Tweedie_2000b"};
    trim.run = run_trim_fill;
    rows.push_back(trim);

    PubBiasDescriptor rank;
    rank.test = RANKCOR;
    rank.name = "rank-correlation";
    rank.title = "Rank Correlation Analysis";
    rank.help_topic = "rank_correlation";
    // choices_text stays empty here, unlike in the funnel's row, so this column has no line of its
    // own in the report of choices.
    PubBiasColumnSlot second = sample_size_slot();
    second.dialog_group = "Correlate Effect Size with";
    second.alternative_text = "Variance";
    second.help = "correlate with the sample sizes instead of the variances";
    rank.columns = {effect_slot(), variance_slot(), second};
    rank.options = {
        {PubBiasOption::cor_method, "Kendall's tau or Spearman's rho"},
        {PubBiasOption::randomize, "randomization iterations"},
    };
    // draws_chart keeps its default of false in this row, so asking this test for a graph yields
    // the "no_chart" problem.
    rank.citations = {"Begg_1994", "Begg_Mazumdar_1994"};
    rank.run = run_rank_correlation;
    rows.push_back(rank);
    return rows;
}

bool contains(const auto& list, const auto& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

// The match is exact and case-sensitive, and an unknown name gives nullopt. On a
// default-constructed access count is 0, so the null function pointer at is not called.
std::optional<std::size_t> PubBiasChoiceAccess::index_of(std::string_view name) const {
    for (std::size_t i = 0; i < count; ++i)
        if (at(i).name == name) return i;
    return std::nullopt;
}

// A flag counts as set when it is true, so one explicitly given as false looks untouched here. A
// count is set as soon as it is present, even when it equals default_count. The accessor belonging
// to kind must be non-null.
bool PubBiasOptionDescriptor::is_set(const PubBiasOptions& options) const {
    switch (kind) {
        case Kind::flag: return options.*flag;
        case Kind::choice: return choice->is_set(options);
        case Kind::count: return (options.*count).has_value();
    }
    return false;
}

// The function-local static is built once, on the first call, and lives until the program ends, so
// references and pointers into it can be kept.
const std::vector<PubBiasOptionDescriptor>& pub_bias_option_descriptors() {
    static const std::vector<PubBiasOptionDescriptor> list = make_option_descriptors();
    return list;
}

// Indexes directly by enum value without a search: estimator has the value 2 and gets the third
// entry. This holds only while make_option_descriptors follows the enum's order.
const PubBiasOptionDescriptor& pub_bias_option(PubBiasOption option) {
    return pub_bias_option_descriptors()[static_cast<std::size_t>(option)];
}

bool PubBiasDescriptor::takes(PubBiasOption o) const {
    return option(o) != nullptr;
}

// Null means that the test does not take the option. Otherwise the pointer leads into this
// descriptor's own vector and lives no longer than it does.
const PubBiasTestOption* PubBiasDescriptor::option(PubBiasOption o) const {
    for (const PubBiasTestOption& use : options)
        if (use.option == o) return &use;
    return nullptr;
}

const PubBiasColumnSlot* PubBiasDescriptor::column(PubBiasColumn c) const {
    for (const PubBiasColumnSlot& slot : columns)
        if (slot.column == c) return &slot;
    return nullptr;
}

// Falls back to the shared text both when the test gives none and when it does not take the
// option. For graph, the Egger row gives "Graph Regression" and the rank correlation row gives
// "Graph".
std::string_view PubBiasDescriptor::dialog_text(PubBiasOption o) const {
    const PubBiasTestOption* use = option(o);
    return use && !use->dialog_text.empty() ? use->dialog_text : pub_bias_option(o).dialog_text;
}

const std::vector<PubBiasDescriptor>& pub_bias_descriptors() {
    static const std::vector<PubBiasDescriptor> rows = make_descriptors();
    return rows;
}

// Dereferences the search result directly, so each PubBiasTest value passed in needs a row in
// make_descriptors. Add the row together with a new enumerator.
const PubBiasDescriptor& pub_bias_descriptor(PubBiasTest test) {
    const auto& rows = pub_bias_descriptors();
    return *std::find_if(rows.begin(), rows.end(), [&](const PubBiasDescriptor& row) { return row.test == test; });
}

const PubBiasDescriptor* pub_bias_descriptor(std::string_view name) {
    for (const PubBiasDescriptor& row : pub_bias_descriptors())
        if (row.name == name) return &row;
    return nullptr;
}

std::vector<PubBiasTest> all_pub_bias_tests() {
    std::vector<PubBiasTest> tests;
    for (const PubBiasDescriptor& row : pub_bias_descriptors()) tests.push_back(row.test);
    return tests;
}

std::string_view pub_bias_test_name(PubBiasTest test) {
    return pub_bias_descriptor(test).name;
}

std::optional<PubBiasTest> pub_bias_test_from_name(std::string_view name) {
    const PubBiasDescriptor* row = pub_bias_descriptor(name);
    return row ? std::optional(row->test) : std::nullopt;
}

// button_looked_up decides how the button member is read: as a text key to look up, or as the
// literal text to show.
std::string button_text(const ChoiceText& value) {
    return value.button_looked_up ? get_text(value.button) : std::string(value.button);
}

// The first row to use a column supplies its slot. The sample-size slot returned is thus the
// funnel's, with the funnel's help text, not the rank correlation's. The pointers lead into the
// static rows, so they stay valid.
std::vector<const PubBiasColumnSlot*> all_pub_bias_column_slots() {
    std::vector<const PubBiasColumnSlot*> slots;
    for (const PubBiasDescriptor& row : pub_bias_descriptors())
        for (const PubBiasColumnSlot& slot : row.columns)
            if (std::none_of(slots.begin(), slots.end(),
                             [&](const PubBiasColumnSlot* s) { return s->column == slot.column; }))
                slots.push_back(&slot);
    return slots;
}

// Problems are appended in order of priority, so moving a block changes which one a caller reports
// first. Checking goes on after a problem is found, and one record can yield several.
std::vector<PubBiasChoiceProblem> check_choices(const PubBiasOptions& o, const PubBiasChoiceContext& context) {
    std::vector<PubBiasChoiceProblem> problems;
    if (!o.pub_bias_test) return problems;
    const PubBiasDescriptor& row = pub_bias_descriptor(*o.pub_bias_test);
    const std::string title = get_text(row.title);
    // An option named by the caller counts as chosen even if its value equals the preset, which
    // the record alone may not show.
    const auto chosen = [&](const PubBiasOptionDescriptor& d) {
        return d.is_set(o) || contains(context.given, d.option);
    };
    // The field is null until the column has been looked up, so a column that has only been named
    // must be found through the context.
    const auto column_chosen = [&](const PubBiasColumnSlot& slot) {
        return o.*slot.field != nullptr || contains(context.named_columns, slot.column);
    };

    // What the test does not take at all. A graph is a chart asked for, below.
    for (const PubBiasOptionDescriptor& d : pub_bias_option_descriptors())
        if (d.option != PubBiasOption::graph && !row.takes(d.option) && chosen(d))
            problems.push_back({"option_not_taken",
                                format_text(get_text("pubbias_option_not_taken"), {get_text(d.dialog_text), title}),
                                d.option, std::nullopt});
    // Each row has effect and variance slots, so what can be reported here is a sample-size column
    // given to the Egger or trim-and-fill test. The message key is shared with the options above;
    // the code tells the two apart.
    for (const PubBiasColumnSlot* slot : all_pub_bias_column_slots())
        if (!row.column(slot->column) && column_chosen(*slot))
            problems.push_back({"column_not_taken",
                                format_text(get_text("pubbias_option_not_taken"), {get_text(slot->dialog_text), title}),
                                std::nullopt, slot->column});
    // The loop over untaken options skips graph, so a test without a chart gets this one specific
    // message instead of two.
    if (!row.draws_chart && chosen(pub_bias_option(PubBiasOption::graph)))
        problems.push_back(
            {"no_chart", format_text(get_text("pubbias_no_chart"), {title}), PubBiasOption::graph, std::nullopt});

    // Goes through the test's own options only. A count that the test does not take has already
    // been reported above, and its range no longer matters.
    for (const PubBiasTestOption& use : row.options) {
        const PubBiasOptionDescriptor& d = pub_bias_option(use.option);
        if (d.kind != PubBiasOptionDescriptor::Kind::count) continue;
        const std::optional<int> n = o.*d.count;
        // An absent count is no problem, since the test then uses its default.
        if (n && !d.range.contains(*n))
            problems.push_back({"count_out_of_range",
                                format_text(get_text("pubbias_count_out_of_range"),
                                            {get_text(row.dialog_text(use.option)), d.range.min, d.range.max}),
                                use.option, std::nullopt});
    }

    // The funnel's sample sizes are the heights of its sample-size axis and of no other; the
    // overlays belong to the variance axes.
    const PubBiasColumnSlot* sizes = row.column(PubBiasColumn::sample_size);
    if (row.sample_size_is_axis && sizes) {
        // A record without an axis is judged by the table's default axis, the one the dialog would
        // show as selected.
        const bool by_size = o.funnel_y.value_or(FUNNEL_AXES.default_value) == FunnelAxis::sample_size;
        const std::string axis = button_text(FUNNEL_AXES[FunnelAxis::sample_size]);
        // This check and the next exclude each other: the sample-size axis without its column is
        // one problem, the column with another axis is the other. Both name the option and the
        // column, so a caller can point at either.
        if (by_size && !column_chosen(*sizes))
            problems.push_back({"axis_needs_sample_size",
                                format_text(get_text("pubbias_axis_needs_sample_size"), {axis}),
                                PubBiasOption::funnel_axis, PubBiasColumn::sample_size});
        if (!by_size && column_chosen(*sizes))
            problems.push_back({"sample_size_needs_axis",
                                format_text(get_text("pubbias_sample_size_needs_axis"), {axis}),
                                PubBiasOption::funnel_axis, PubBiasColumn::sample_size});
        // Adds one problem per chosen overlay, in the row's order. With the sample-size axis and
        // both pseudo_ci and contour_ci set, two entries follow, pseudo_ci first.
        if (by_size)
            for (const PubBiasTestOption& use : row.options)
                if (pub_bias_option(use.option).not_on_sample_size_axis && chosen(pub_bias_option(use.option)))
                    problems.push_back({"overlay_on_sample_size_axis",
                                        format_text(get_text("pubbias_overlay_on_sample_size_axis"),
                                                    {get_text(row.dialog_text(use.option)), axis}),
                                        use.option, std::nullopt});
    }
    return problems;
}

}  // namespace vantric
