#pragma once
// One row per analysis structure: what it is called, which columns it reads, which choices it
// takes with their ranges and start values, what the report of choices cites, and the engine that
// runs it. The structure dialogs, the command line's options and --help, the report of choices and
// the choice checks are all read off these rows, so a structure is described in one place.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/analysis_options.h"
#include "core/analysis/analysis_result_holder.h"
#include "core/settings/value_ranges.h"

namespace vantric {

class Node;
class VantricData;
struct AnalysisRun;

// A column a structure reads beyond the effect sizes and their variances: one column (a drop-down
// list in the dialog) or an ordered list of them (a drag-and-drop list).
struct ColumnSlot {
    std::string_view option{};        // the command line's option, without "--": "groups"
    std::string_view value_name{};    // in --help: "COL"
    std::string_view dialog_text{};   // text key of the dialog's label or list heading: "Groups"
    std::string_view choices_text{};  // text key of its line in the report of choices
    std::string_view help{};          // --help's description
    // The dialog's control ("groups" names "groups_box"; a list, "nested_list").
    std::string_view object_name{};
    VantricCol* MetaAnalysisOptions::*column = nullptr;                // a single column, or
    std::vector<VantricCol*> MetaAnalysisOptions::*columns = nullptr;  // an ordered list
    std::string Choices::*label = nullptr;                             // the same, as labels
    std::vector<std::string> Choices::*labels = nullptr;
    // Single columns: 1 when the structure cannot run without it. Lists: the fewest columns.
    std::size_t min_count = 0;
    // The effect column may not also be in this slot ("effect_size_ind_error").
    bool excludes_effect = false;
    // Lists shown side by side in one group box, with an "Unused" list first, share this key; it
    // is also the box's title key (empty text: an untitled box) and `hint` the text under it.
    std::string_view list_group{};
    std::string_view list_group_title{};
    std::string_view hint{};

    bool is_list() const { return columns != nullptr; }
};

// Every choice of an analysis beyond its columns, as the record holds it.
enum class AnalysisOption {
    random_effects,
    tau2_method,
    knapp_hartung,
    prediction_interval,
    bootstrap,
    randomize_model,
    randomize_phylogeny,
    dovrin_failsafe,
    rosenthal_failsafe,
    orwin_failsafe,
    observation_term,
    sampling_correlation,
    multilevel_method,
    t_tests,
    graph,
};

struct OptionDescriptor {
    AnalysisOption option{};
    // `method`: the between-study variance estimator; `estimation`: the multilevel model's REML or ML.
    enum class Kind { flag, integer, real, method, estimation } kind = Kind::flag;
    std::string_view cli_name{};    // without "--": "bootstrap"
    std::string_view value_name{};  // in --help: "N"; empty for a flag
    // Which dialog shows it: the structure dialog (the model) or the extra dialog.
    bool structure_dialog = false;
    // The check box's text key; `translated` false: a fixed English text, not looked up.
    std::string_view dialog_text{};
    bool translated = true;
    std::string_view number_label{};  // the number box's label key ("Number of Iterations")
    bool number_label_translated = true;
    std::string_view start{};         // the number box's start text ("999")
    std::string_view dialog_group{};  // text key of the group box it sits in, if any
    IntRange int_range{};
    RealRange real_range{};
    bool needs_random_effects = false;  // refines the random-effects model
    std::string_view help{};            // --help's description
    // Where the record holds it, by kind (the estimator, of kind method, has its own field).
    bool MetaAnalysisOptions::*flag = nullptr;
    std::optional<int> MetaAnalysisOptions::*count = nullptr;
    std::optional<double> MetaAnalysisOptions::*number = nullptr;
    std::optional<Tau2Method> MetaAnalysisOptions::*method = nullptr;
    std::optional<MultilevelMethod> MetaAnalysisOptions::*estimation = nullptr;
    // The stem of its controls' names in the dialogs ("bootstrap": "bootstrap_check", ...).
    std::string_view object_name{};

    // Whether the record carries this choice (a ticked box, a number, a method).
    bool chosen(const MetaAnalysisOptions& options) const;
    // The number it holds, for the integer and real kinds.
    std::optional<double> value(const MetaAnalysisOptions& options) const;
    // Sets it back to "not chosen".
    void clear(MetaAnalysisOptions& options) const;
};

// The options every structure may take, in the order the dialogs and --help show them.
const std::vector<OptionDescriptor>& analysis_option_descriptors();
const OptionDescriptor& option_descriptor(AnalysisOption option);

// Runs the structure's analysis. `phylogeny` is for the structures that read a tree.
using AnalysisRunner = AnalysisResultHolder (*)(const VantricData& data, const MetaAnalysisOptions& options,
                                                const AnalysisRun& run, const Node* phylogeny);

struct AnalysisDescriptor {
    Structure structure{};
    std::string_view name{};                // the command line's --structure: "basic"
    std::string_view title{};               // text key of its choice button and of both dialogs' window title
    std::string_view help_topic{};          // both dialogs' help topic
    std::string_view summary{};             // --help's one-line description
    std::vector<ColumnSlot> columns{};      // in the order the report of choices names them
    std::vector<AnalysisOption> options{};  // the choices it takes
    std::string_view graph_text{};          // text key of the extra dialog's graph box; empty: none
    std::string_view graph_help{};          // what --graph draws
    bool needs_tree = false;                // only with a loaded phylogeny
    // A tree is read only when this slot is filled, and then needed (needs_tree stays false).
    std::string_view tree_slot{};
    // Its random effects are its own (the random terms): the refinements of the random-effects
    // model, such as the prediction interval, need no --random.
    bool own_random_model = false;
    // Its window is code of its own (gui/analysis): the generic structure and extra dialogs are
    // not built from this row, though the command line, --help and the checks still are.
    bool custom_dialog = false;
    // Its dialog puts the effect choice and the single columns side by side above the lists.
    bool side_by_side = false;

    // The report of choices' first block: "Structure: {}" with `structure_text`, or the text alone
    // when `named` is false; citations under fixed and under random effects.
    std::string_view structure_text{};
    bool named = true;
    std::vector<std::string_view> citations{};
    std::vector<std::string_view> random_citations{};
    std::string_view random_model_text = "Random Effects Model";

    AnalysisRunner run = nullptr;

    bool takes(AnalysisOption option) const;
    const ColumnSlot* slot(std::string_view option) const;
};

// In the structure-choice dialog's button order, which is also --help's.
const std::vector<AnalysisDescriptor>& analysis_descriptors();
const AnalysisDescriptor& analysis_descriptor(Structure structure);
const AnalysisDescriptor* analysis_descriptor(std::string_view name);

// Every structure, in button order.
std::vector<Structure> all_structures();
// "basic", "grouped", "nested", "regression", "glm", "cumulative", "phylogenetic", "jackknife",
// "multilevel".
std::string_view structure_name(Structure structure);
std::optional<Structure> structure_from_name(std::string_view name);

// Every column slot of every structure, each command-line option once, in first-use order.
std::vector<const ColumnSlot*> all_column_slots();

// A problem with a run's choices. `code` is stable ("effect_as_predictor"); `text` is what the
// dialogs show (under "Invalid Choices"); `slot` or `option` names what it is about, so that the
// command line can name its own option.
struct ChoiceProblem {
    std::string code;
    std::string text;
    const ColumnSlot* slot = nullptr;
    std::optional<AnalysisOption> option;
};

// What the choices are checked against beyond the record.
struct ChoiceContext {
    bool has_phylogeny = true;      // a tree is loaded (or given)
    bool phylogeny_chosen = false;  // the run names a tree of its own (the command line's --tree)
};

// Every problem with the choices, in the order a dialog should show them (the first one is the
// one it warns about). Empty: the record can be run.
std::vector<ChoiceProblem> check_choices(const MetaAnalysisOptions& options, const ChoiceContext& context = {});

}  // namespace vantric
