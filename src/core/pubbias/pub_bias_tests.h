#pragma once
// One row per publication-bias test: what it is called, which columns it reads, which choices it
// takes with their ranges and presets, whether it draws a chart and what its report of choices
// cites. The test-choice dialog, the test dialogs, the command line's options and --help, the
// report of choices and the choice checks are all read off these rows.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pubbias/pub_bias_options.h"
#include "core/pubbias/pub_bias_output.h"
#include "core/report/result_holder.h"
#include "core/settings/value_ranges.h"

namespace vantric {

class VantricData;
struct AnalysisRun;

// Whichever test ran (its result derives from PubBiasOutput).
using PubBiasResultHolder = ResultHolder<PubBiasOutput>;
// Runs a test on the filled record.
using PubBiasRunner = PubBiasResultHolder (*)(const VantricData& data, const PubBiasOptions& options,
                                              const AnalysisRun& run);

// Every choice of a test beyond its columns, in the order the command line's --help and the
// choice checks go through them.
enum class PubBiasOption {
    random_effects,
    log_transformed,
    estimator,
    cor_method,
    randomize,
    funnel_axis,
    pseudo_ci,
    contour_ci,
    sunset_power,
    graph,
};

// A choice among the values of one of the tables of pub_bias_choices.h, by position in that
// table, as the record holds it.
struct PubBiasChoiceAccess {
    std::size_t count = 0;
    const ChoiceText& (*at)(std::size_t index) = nullptr;         // in the dialog's order
    std::size_t default_index = 0;                                // what a new record holds
    std::size_t (*get)(const PubBiasOptions& options) = nullptr;  // the default when the record holds none
    void (*set)(PubBiasOptions& options, std::size_t index) = nullptr;
    bool (*is_set)(const PubBiasOptions& options) = nullptr;  // holds anything but a new record's value

    std::optional<std::size_t> index_of(std::string_view name) const;
};

struct PubBiasOptionDescriptor {
    PubBiasOption option{};
    enum class Kind { flag, choice, count } kind = Kind::flag;
    // A stable identifier: problem reports name it, and the dialogs build their controls' object
    // names from it ("random_effects" -> "random_effects_box").
    std::string_view id{};
    std::string_view cli_name{};    // without "--": "random"
    std::string_view value_name{};  // in --help, for a count: "N" (a choice lists its values)
    // Text key of its control: the check box, the choice's group box or the count's label. A
    // test's row may give its own (the graph box).
    std::string_view dialog_text{};
    // Text key of its line in the report of choices: a choice's "→ {}: " with the value's report
    // text, a count's "→ {}: {} {}" block; empty: not reported.
    std::string_view choices_text{};
    bool in_panel = false;        // sits in the sunken panel with the effect choice, not below it
    bool buttons_in_row = false;  // a choice's radio buttons side by side rather than stacked
    // A count sits in the group box of this choice (the iterations under the method).
    std::optional<PubBiasOption> dialog_group{};
    // An overlay of a variance axis, which the funnel's sample-size axis does not take.
    bool not_on_sample_size_axis = false;

    bool PubBiasOptions::*flag = nullptr;                 // Kind::flag
    const PubBiasChoiceAccess* choice = nullptr;          // Kind::choice
    std::optional<int> PubBiasOptions::*count = nullptr;  // Kind::count
    IntRange range{};                                     // Kind::count
    int default_count = 0;  // Kind::count: what a record without a count means, and the box's start

    // The record holds anything but a new record's value.
    bool is_set(const PubBiasOptions& options) const;
};

// In the order of PubBiasOption.
const std::vector<PubBiasOptionDescriptor>& pub_bias_option_descriptors();
const PubBiasOptionDescriptor& pub_bias_option(PubBiasOption option);

enum class PubBiasColumn { effect, variance, sample_size };

struct PubBiasColumnSlot {
    PubBiasColumn column{};
    std::string_view option{};  // the command line's, without "--": "sample-size"
    VantricCol* PubBiasOptions::*field = nullptr;
    bool required = false;           // the test cannot run without it
    std::string_view dialog_text{};  // text key of its label or radio button: "Sample Size"
    // The rank correlation's second variable: the column is the alternative to the variances,
    // chosen in a group box (this title key) by radio buttons `alternative_text` and `dialog_text`.
    // Empty: a list in the panel.
    std::string_view dialog_group{};
    std::string_view alternative_text{};
    std::string_view choices_text{};              // text key of its line in the report of choices; empty: none
    std::string PubBiasLabels::*label = nullptr;  // the column's label, as the report names it
    std::string_view help{};                      // --help's description
};

// A choice as one test takes it.
struct PubBiasTestOption {
    PubBiasOption option{};
    std::string_view help{};         // --help's description, for this test
    std::string_view dialog_text{};  // the control's text key when it is the test's own
};

struct PubBiasDescriptor {
    PubBiasTest test{};
    std::string_view name{};                   // the command line's --test and the JSON's "test": "trim-fill"
    std::string_view title{};                  // text key of its choice button, its dialog's title and its report
    std::string_view help_topic{};             // its dialog's help topic
    std::vector<PubBiasColumnSlot> columns{};  // in the order the report of choices names them
    std::vector<PubBiasTestOption> options{};  // in the order its dialog and --help show them
    bool draws_chart = false;
    // The funnel: the sample-size column is the sample-size axis's heights, needed by that axis
    // and read by no other.
    bool sample_size_is_axis = false;
    // The report of choices says which distribution the means' intervals come from.
    bool reports_interval = false;
    std::vector<std::string_view> citations{};  // the report of choices' first block
    PubBiasRunner run = nullptr;                // the test itself

    bool takes(PubBiasOption option) const;
    const PubBiasTestOption* option(PubBiasOption option) const;
    const PubBiasColumnSlot* column(PubBiasColumn column) const;
    // The text key of an option's control in this test's dialog.
    std::string_view dialog_text(PubBiasOption option) const;
};

// In the test-choice dialog's order: funnel, egger, trim-fill, rank-correlation.
const std::vector<PubBiasDescriptor>& pub_bias_descriptors();
const PubBiasDescriptor& pub_bias_descriptor(PubBiasTest test);
const PubBiasDescriptor* pub_bias_descriptor(std::string_view name);

// Every test, in the test-choice dialog's order.
std::vector<PubBiasTest> all_pub_bias_tests();
// "funnel", "egger", "trim-fill", "rank-correlation".
std::string_view pub_bias_test_name(PubBiasTest test);
std::optional<PubBiasTest> pub_bias_test_from_name(std::string_view name);

// The text a value's radio button shows.
std::string button_text(const ChoiceText& value);

// Every column slot the tests read, each command-line option once, in first-use order.
std::vector<const PubBiasColumnSlot*> all_pub_bias_column_slots();

// A problem with a run's choices. `code` is stable ("option_not_taken"); `text` is what a dialog
// shows under "Invalid Choices"; `option` or `column` names what it concerns, so that the command
// line can name its own option.
struct PubBiasChoiceProblem {
    std::string code;
    std::string text;
    std::optional<PubBiasOption> option;
    std::optional<PubBiasColumn> column;
};

// What the choices are checked with beyond the record. The command line checks its options before
// it reads the table: it names the options it was given, whatever their values, and the columns
// it was given, which it has not looked up yet.
struct PubBiasChoiceContext {
    std::vector<PubBiasOption> given;
    std::vector<PubBiasColumn> named_columns;
};

// Every problem with the choices, the one to report first first: an option or column the test
// does not take, a chart asked of a test that draws none, a count out of range, the funnel's
// sample-size column without the sample-size axis or the reverse, an overlay of the sample-size
// axis. Empty: the record can be run (also when it names no test).
std::vector<PubBiasChoiceProblem> check_choices(const PubBiasOptions& options,
                                                const PubBiasChoiceContext& context = {});

}  // namespace vantric
