// Fuzzes the Analysis command end to end, as `vantric-cli analyze` runs it: the table text read as
// a data file, the choices checked, the structure's engine, the report in a saved format, the JSON,
// and the chart with the command line's chart options, drawn into an image and a vector format.
// The input's first 10 bytes choose (see engine_input.h for the table and tree that follow):
//   0  the structure, by position among the structure rows
//   1  bits: random effects, Knapp-Hartung, prediction interval, log, bootstrap, randomized model,
//      randomized phylogeny, the three fail-safe numbers
//   2  low nibble: the tau² estimator (0: none chosen, else its position + 1); bits: graph,
//      interval from the t distribution, comma delimiter too, row labels
//   3  the chart options (apply_chart_options); 4  the vector format and the report format
//   5  effect column, 6  variance column (positions; 255: none)
//   7-9  the structure's other column slots in order: a single column's position, or for a list
//      the first position (low 5 bits) and one to four columns (top 2 bits, consecutive)
// The multilevel model reads byte 1's bits its own way: observation term, ML, t tests, prediction
// interval, the first term's column also as a categorical moderator, the phylogenetic term kept,
// standing first, the variances as a continuous moderator; with a cluster, rho from byte 4.
// Resampling runs 19 iterations with a fixed seed: the count the dialogs allow is checked, then
// lowered, so that an input costs milliseconds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/analysis/dispatch.h"
#include "core/phylogeny/phylogeny_import.h"
#include "core/report/json_writer.h"
#include "core/stats/tau2_records.h"
#include "core/text/text.h"
#include "engine_input.h"

namespace {

using namespace vantric;

constexpr std::size_t HEADER = 10;
constexpr int FEW_ITERATIONS = 19;

MetaAnalysisOptions choose(const fuzz::Input& in, const VantricData& data, const AnalysisDescriptor& row) {
    MetaAnalysisOptions options;
    options.structure = row.structure;
    options.effect_data = fuzz::column_at(data, in.byte(5));
    options.effect_vars = fuzz::column_at(data, in.byte(6));
    std::size_t next = 7;
    for (const ColumnSlot& slot : row.columns) {
        if (next >= HEADER) break;
        const std::uint8_t code = in.byte(next++);
        if (slot.is_list()) {
            const int count = 1 + (code >> 6);
            for (int i = 0; i < count; ++i)
                if (VantricCol* col = fuzz::column_at(data, static_cast<std::uint8_t>((code & 31) + i)))
                    (options.*slot.columns).push_back(col);
        } else {
            options.*slot.column = fuzz::column_at(data, code);
        }
    }
    // Only what the structure takes, as a script that passed the command line's checks gives.
    const auto take = [&](AnalysisOption option, bool wanted) { return wanted && row.takes(option); };
    options.random_effects = take(AnalysisOption::random_effects, in.bit(1, 0));
    const bool random = options.random_effects;
    options.knapp_hartung = random && take(AnalysisOption::knapp_hartung, in.bit(1, 1));
    options.prediction_interval = random && take(AnalysisOption::prediction_interval, in.bit(1, 2));
    options.log_transformed = in.bit(1, 3);
    if (take(AnalysisOption::bootstrap, in.bit(1, 4))) options.bootstrap_mean = RESAMPLING_ITERATIONS.min;
    if (take(AnalysisOption::randomize_model, in.bit(1, 5))) options.randomize_model = RESAMPLING_ITERATIONS.min;
    if (take(AnalysisOption::randomize_phylogeny, in.bit(1, 6)))
        options.randomize_phylogeny = RESAMPLING_ITERATIONS.min;
    if (in.bit(1, 7)) {
        if (row.takes(AnalysisOption::dovrin_failsafe)) options.dovrin_failsafe = 0.05;
        if (row.takes(AnalysisOption::rosenthal_failsafe)) options.rosenthal_failsafe = 0.05;
        if (row.takes(AnalysisOption::orwin_failsafe)) options.orwin_failsafe = (in.byte(4) >> 4) / 4.0 - 2.0;
    }
    const std::size_t method = in.byte(2) & 15;
    if (random && method > 0 && row.takes(AnalysisOption::tau2_method))
        options.tau2_method = TAU2_METHODS[(method - 1) % TAU2_METHODS.size()];
    options.create_graph = take(AnalysisOption::graph, in.bit(2, 4) || (in.byte(3) & 5));
    if (row.structure == MULTILEVEL_MA) {
        options.random_effects = options.knapp_hartung = false;
        options.bootstrap_mean.reset();
        options.randomize_model.reset();
        options.observation_term = in.bit(1, 0);
        if (in.bit(1, 1)) options.multilevel_method = MultilevelMethod::ml;
        options.t_tests = in.bit(1, 2);
        options.prediction_interval = in.bit(1, 3);
        if (in.bit(1, 4) && !options.random_terms.empty()) options.categorical_vars = {options.random_terms.front()};
        if (!in.bit(1, 5)) options.phylo_terms.clear();
        if (in.bit(1, 6) && !options.phylo_terms.empty()) options.phylo_term_position = 0;
        if (in.bit(1, 7) && options.effect_vars) options.continuous_vars = {options.effect_vars};
        if (options.cluster) options.rho = (in.byte(4) % 199) / 100.0 - 0.99;
    }
    return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzz::ensure_gui_application();
    const fuzz::Input in(bytes, size, HEADER);
    const std::vector<AnalysisDescriptor>& rows = analysis_descriptors();
    const AnalysisDescriptor& row = rows[in.byte(0) % rows.size()];
    const ScopedRunText text("English", nullptr);

    const std::unique_ptr<VantricData> data = fuzz::read_table(in.table(), in.bit(2, 6), in.bit(2, 7));
    if (!data) return 0;
    MetaAnalysisOptions options = choose(in, *data, row);

    std::unique_ptr<Node> tree;
    if ((row.needs_tree || !options.phylo_terms.empty()) && !in.tree().empty()) {
        Expected<PhylogenyImport> imported = import_phylogeny_text(in.tree(), "fuzz.nwk");
        if (imported) tree = std::move(imported->root);
    }
    const ChoiceContext context{.has_phylogeny = tree != nullptr, .phylogeny_chosen = tree != nullptr};
    if (!check_choices(options, context).empty()) return 0;  // a usage error
    for (std::optional<int>* count : {&options.bootstrap_mean, &options.randomize_model, &options.randomize_phylogeny})
        if (*count) *count = FEW_ITERATIONS;

    AnalysisRun run;
    run.seed = 20240611;
    run.interval = in.bit(2, 5) ? IntervalDistribution::student_t : IntervalDistribution::normal;
    fuzz::run_engine([&] {
        MetaAnalysisResult result = do_meta_analysis(*data, options, run, tree.get());
        if (!result.output()) std::abort();
        if (ChartData* chart = result.chart()) fuzz::apply_chart_options(*chart, in.byte(3), 4);
        JsonWriter json;
        to_json(json, result);
        if (json.str().empty()) std::abort();
        const std::vector<OutputBlock> blocks = report(result, ReportSettings{});
        if (blocks.empty()) std::abort();
        fuzz::write_report(blocks, in.byte(4) >> 2);
        if (const ChartData* chart = result.chart()) fuzz::draw_chart(*chart, in.byte(4));
    });
    return 0;
}
