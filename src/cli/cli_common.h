#pragma once
// What every command shares: the option lists, reading the table, finding columns, the run
// settings and writing the outputs.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_args.h"
#include "core/analysis/analysis_results.h"
#include "core/data/table.h"
#include "core/report/output_block.h"
#include "core/report/report_settings.h"
#include "core/settings/config.h"
#include "core/text/text.h"

namespace vantric {
class ChartData;
}

namespace vantric::cli {

// --data and the import options.
std::vector<OptionSpec> data_options();
// --decimals, --alpha, --ci, --seed.
std::vector<OptionSpec> settings_options();
// --report, --json, --figure with --figure-size and --dpi, --figure-data, --save-data with its
// separator and decimals.
std::vector<OptionSpec> output_options();
// --forest-layout and --x-limits: the chart's own choices, for the commands that draw forest plots.
std::vector<OptionSpec> chart_options();
std::vector<OptionSpec> join(std::initializer_list<std::vector<OptionSpec>> lists);

struct Settings {
    int decimals = 4;
    double alpha = 0.05;
    IntervalDistribution interval = IntervalDistribution::normal;
    std::optional<std::uint64_t> seed;
    // No option chooses another: English is the one text table.
    std::string language = "English";
};
Settings read_settings(const ParsedArgs& args);

// Where the engine's warnings go: standard error, since standard output may be the JSON.
WarningSink& standard_error_warnings();

// The run contexts of the settings, their warnings to standard error. A command holds a
// ScopedRunText of its run for its whole length, so that the texts written outside the engine's
// entry points (captions in the JSON and figures, import messages) are in the run's language too.
AnalysisRun analysis_run(const Settings& settings);        // alpha, interval, seed, language, warnings
ReportSettings report_settings(const Settings& settings);  // decimals, language, warnings
RunText run_text(const Settings& settings);                // language, warnings

struct LoadedData {
    std::unique_ptr<VantricData> data;
    std::vector<OutputBlock> import_blocks;
};
// Reads --data with the import options and applies the row and value exclusions.
LoadedData load_data(const ParsedArgs& args);

// A column by exact label, or by 1-based position as "@3"; unknown: usage error naming `option`.
VantricCol* find_column(const VantricData& data, const std::string& name, const std::string& option);
VantricCol* column_option(const VantricData& data, const ParsedArgs& args, const std::string& option, bool required);

// Writes `content` to `target` ("-" = standard output); a file or standard output that cannot be
// written is an error with exit status 1.
void write_output(const std::string& target, const std::string& content);
// Writes to standard output and flushes it; a failure (a full disk, a closed stream, a reader that
// has gone) is an InputError saying why.
void write_standard_output(std::string_view content);
// "cannot write to standard output: REASON" for a failure's error number.
std::string standard_output_failure(int error_number);

// --report, --figure, --figure-data and --save-data (not --json, which each command builds).
// `chart` may be null: a figure option then leaves a note on standard error, unless the caller
// has already said why there is no chart (`note_missing_chart` false).
void write_common_outputs(const ParsedArgs& args, const std::vector<OutputBlock>& report, const ChartData* chart,
                          const VantricData* data, bool note_missing_chart = true);

// Refuses two outputs that name one file (through links, hard links or standard output redirected
// into it): a usage error before anything is written.
void check_distinct_outputs(const ParsedArgs& args);

// Refuses output options that cannot work (two outputs on one file, figure format, save separator
// and decimals) before anything runs, so a usage error never leaves some outputs written.
void check_output_options(const ParsedArgs& args);

// True when --figure or --figure-data asks for a chart (so the analysis must draw one).
bool wants_chart(const ParsedArgs& args);

// Refuses bad --forest-layout and --x-limits values before anything runs.
void check_chart_options(const ParsedArgs& args);

// Applies --forest-layout (the journal layout's estimates with `decimals`) and --x-limits to the
// chart, before its caption, figure and figure data are written.
void apply_chart_options(const ParsedArgs& args, ChartData& chart, int decimals);

}  // namespace vantric::cli
