/*
 * Holds what the commands share: option lists, settings, table loading, column lookup and the
 * writing of results. A command joins the option lists for parse_args, reads its settings, checks
 * its output and chart options, loads the table, and after its analysis hands the results to
 * write_common_outputs. The checks run the same small parsers that the writing step uses later, so
 * a bad option is refused before any result file is written. Wrong options raise UsageError;
 * unreadable input and failed writes raise InputError.
 */
#include "cli/cli_common.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string_view>
#include <system_error>
#include <utility>

#include <unistd.h>

#include <QGuiApplication>

#include <clocale>

#include "core/charts/chart_data.h"
#include "core/charts/forest_plot.h"
#include "core/data/file_write.h"
#include "core/data/import.h"
#include "core/data/save.h"
#include "render/figure_file.h"
#include "render/report_export.h"

namespace vantric::cli {

// Delimiters and exclusions may be repeated, and load_data takes all their values. The entries
// with false are flags, for which only presence counts.
std::vector<OptionSpec> data_options() {
    return {{"data"},
            {"delimiter", true, true},
            {"consecutive", false},
            {"headers", false},
            {"row-labels", false},
            {"exclude-row", true, true},
            {"exclude-value", true, true}};
}

std::vector<OptionSpec> settings_options() {
    return {{"decimals"}, {"alpha"}, {"ci"}, {"seed"}};
}

std::vector<OptionSpec> output_options() {
    return {{"report"},      {"json"},      {"figure"},    {"figure-size"},  {"dpi"},
            {"figure-data"}, {"save-data"}, {"separator"}, {"save-decimals"}};
}

std::vector<OptionSpec> chart_options() {
    return {{"forest-layout"}, {"x-limits"}};
}

// Keeps the lists in the order given and does not merge entries that share a name.
std::vector<OptionSpec> join(std::initializer_list<std::vector<OptionSpec>> lists) {
    std::vector<OptionSpec> out;
    for (const auto& list : lists) out.insert(out.end(), list.begin(), list.end());
    return out;
}

// An option that was not given leaves the default of Settings in place. The two numeric checks use
// the input boxes' ranges, so a script cannot set a value the dialogs would refuse.
Settings read_settings(const ParsedArgs& args) {
    Settings s;
    if (const auto d = args.get_int("decimals", OUTPUT_DECIMALS, "the Output Decimals dialog")) s.decimals = *d;
    if (const auto a = args.get_real("alpha", SIGNIFICANCE_LEVEL, "the Significance Level dialog")) s.alpha = *a;
    if (const auto ci = args.get("ci")) {
        if (*ci == "normal")
            s.interval = IntervalDistribution::normal;
        else if (*ci == "t")
            s.interval = IntervalDistribution::student_t;
        else
            throw UsageError("--ci must be \"normal\" or \"t\", not \"" + *ci + "\"");
    }
    if (const auto seed = args.get("seed")) s.seed = parse_unsigned64(*seed, "seed");
    return s;
}

WarningSink& standard_error_warnings() {
    struct StandardErrorWarnings final : WarningSink {
        void warning(std::string_view text) override { std::cerr << "vantric-cli: " << text << "\n"; }
    };
    // Static, because the run records built below carry its address and may be used long after
    // this function has returned.
    static StandardErrorWarnings warnings;
    return warnings;
}

// Copies the settings an analysis needs, and adds the sink that puts its warnings on standard
// error.
AnalysisRun analysis_run(const Settings& settings) {
    AnalysisRun run;
    run.alpha = settings.alpha;
    run.interval = settings.interval;
    run.seed = settings.seed;
    run.language = settings.language;
    run.warnings = &standard_error_warnings();
    return run;
}

ReportSettings report_settings(const Settings& settings) {
    return {settings.decimals, settings.language, &standard_error_warnings()};
}

RunText run_text(const Settings& settings) {
    return {settings.language, &standard_error_warnings()};
}

// Reads the table and applies the exclusions to it. The order matters: malformed options are
// refused first, then the file is read, then exclusions are matched against the rows and columns
// actually found.
LoadedData load_data(const ParsedArgs& args) {
    ImportTextOptions options;
    options.filename = args.required("data");
    const std::vector<std::string>& delimiters = args.all("delimiter");
    // Naming any delimiter switches tabs off unless "tab" is among them, so "--delimiter comma"
    // alone does not split at tabs.
    if (!delimiters.empty()) options.do_tab = false;
    for (const std::string& d : delimiters) {
        if (d == "tab")
            options.do_tab = true;
        else if (d == "space")
            options.do_space = true;
        else if (d == "comma")
            options.do_comma = true;
        else if (d.empty())
            throw UsageError("--delimiter needs a value");
        else {
            // Any other text is added to the set of custom delimiters: giving ";" and then "|"
            // leaves ";|".
            options.do_other = true;
            options.other += d;
        }
    }
    options.do_consecutive = args.has("consecutive");
    options.col_headers = args.has("headers");
    options.row_labels = args.has("row-labels");

    // A malformed exclusion is a usage error whatever the file holds: found before reading it.
    for (const std::string& exclusion : args.all("exclude-value"))
        if (exclusion.find('=') == std::string::npos)
            throw UsageError("--exclude-value needs COLUMN=TEXT, not \"" + exclusion + "\"");

    // "-" is standard input, as for the outputs; a pipe, a FIFO or <(...) is read as a file is.
    const bool from_stdin = options.filename == "-";
    const std::string shown = from_stdin ? "standard input" : options.filename;
    // Both sources yield the same kind of result, so a failure from either one is reported by the
    // single check below.
    Expected<ImportResult> imported = [&]() -> Expected<ImportResult> {
        if (!from_stdin) return import_file(options.filename, options);
        Expected<TextFile> file = read_text_descriptor(STDIN_FILENO, shown);
        if (!file) return file.error();
        return import_lines(*file, options);
    }();
    if (!imported) throw InputError(imported.error().message);
    // A header-only or blank file would otherwise run every command on nothing and report it as
    // if it were data.
    if (imported->data->nrows() == 0) throw InputError(no_rows_message(shown));
    // The table moves into the returned record here; later steps must go through it and no longer
    // through the import result.
    LoadedData loaded{std::move(imported->data), std::move(imported->blocks)};
    VantricData& data = *loaded.data;

    for (const std::string& label : args.all("exclude-row")) {
        // Every row carrying the label is excluded, not just the first. A label that matches no
        // row is an error, so a typing mistake cannot leave a row in the analysis unnoticed.
        bool found = false;
        for (VantricRow* row : data.rows())
            if (row->label() == label) {
                row->include_row = false;
                found = true;
            }
        if (!found) throw UsageError("--exclude-row: no row is labelled \"" + label + "\"");
    }
    // Gathered per column first: a column's filter is one list, set once.
    std::map<VantricCol*, std::vector<std::string>> excluded;
    // Split at the first equals sign, so the text may contain one but the column name may not.
    // "arm=a" and "arm=b" collect into one list for arm, and so would "@2=b" if arm is the second
    // column, because the map is keyed by the column found and not by the name typed.
    for (const std::string& exclusion : args.all("exclude-value")) {
        const auto eq = exclusion.find('=');
        VantricCol* col = find_column(data, exclusion.substr(0, eq), "exclude-value");
        excluded[col].push_back(exclusion.substr(eq + 1));
    }
    for (auto& [col, texts] : excluded) col->set_group_filter(std::move(texts));
    return loaded;
}

// A label is tried before a position, so a column actually labelled "@2" is found by that label.
// Never returns null: a name that fits no column is a usage error naming the option.
VantricCol* find_column(const VantricData& data, const std::string& name, const std::string& option) {
    if (VantricCol* col = data.find_col(name)) {
        // Two columns with one label: taking the first would be a guess about which the script meant.
        std::string positions;
        int count = 0;
        for (VantricCol* other : data.cols())
            if (other->label() == name) {
                // Positions are stored from 0 and shown from 1, in the form the lookup below
                // accepts. Columns at positions 1 and 4 give "@2 or @5".
                positions += (count++ ? " or @" : "@") + std::to_string(other->position() + 1);
            }
        if (count > 1)
            throw UsageError("--" + option + ": " + std::to_string(count) + " columns are labelled \"" + name +
                             "\"; name the one meant by its position: " + positions);
        return col;
    }
    if (name.size() > 1 && name[0] == '@') {
        long long n = 0;
        try {
            n = parse_integer(name.substr(1), option);
        } catch (const UsageError&) {
            // Zero fails the range test below, so "@x" ends in the ordinary message about a
            // missing column rather than one about whole numbers.
            n = 0;
        }
        // The range is tested on the wide integer before it is narrowed to int, so a huge number
        // cannot wrap round to a valid position.
        if (n >= 1 && n <= static_cast<long long>(data.cols().size())) return data.col(static_cast<int>(n - 1));
    }
    throw UsageError("--" + option + ": no column \"" + name + "\"");
}

// Null means an optional column was not given. A required one that is absent, or a name without a
// column, throws instead.
VantricCol* column_option(const VantricData& data, const ParsedArgs& args, const std::string& option, bool required) {
    const std::optional<std::string> name = required ? std::optional(args.required(option)) : args.get(option);
    return name ? find_column(data, *name, option) : nullptr;
}

void write_standard_output(std::string_view content) {
    // Cleared so that a failure which sets no error number is not explained by one left over from
    // an earlier call.
    errno = 0;
    // fwrite may only fill the buffer, and a full disk or closed pipe then shows up at the flush.
    // Success therefore needs the full count, a clean flush and no error mark on the stream.
    if (std::fwrite(content.data(), 1, content.size(), stdout) == content.size() && std::fflush(stdout) == 0 &&
        !std::ferror(stdout))
        return;
    throw InputError(standard_output_failure(errno));
}

// The reason comes from the error number where there is one; zero means the failing call gave no
// cause.
std::string standard_output_failure(int error_number) {
    // Started with standard output closed, the program holds it open for reading only.
    const std::string reason = error_number == EBADF ? std::string("it is closed")
                               : error_number != 0   ? std::generic_category().message(error_number)
                                                     : std::string("the write failed");
    return "cannot write to standard output: " + reason;
}

void write_output(const std::string& target, const std::string& content) {
    if (target == "-") {
        write_standard_output(content);
        return;
    }
    // A failed write is raised as an InputError naming the target, so the command stops there and
    // its later outputs are not written.
    if (const Expected<void> written = write_file_atomically(target, content); !written)
        throw InputError("cannot write " + target + ": " + written.error().message);
}

namespace {

// The --save-data separator; the value was checked before anything ran.
DataSeparator save_separator(const ParsedArgs& args) {
    const std::optional<std::string> name = args.get("separator");
    if (!name) return DataSeparator::tab;
    if (const std::optional<DataSeparator> separator = data_separator_named(*name)) return *separator;
    throw UsageError("--separator must be tab, comma or space, not \"" + *name + "\"");
}

// Nothing without --save-decimals: every number is saved with all its digits.
std::optional<int> save_decimals(const ParsedArgs& args) {
    return args.get_int("save-decimals", 0, MAX_SAVE_DECIMALS);
}

// Two numbers joined by one of `separators`: "8x6", "-1,2.5".
std::optional<std::pair<std::string, std::string>> split_pair(const std::string& text, const std::string& separators) {
    // The separator after the first character, so that a leading "-" stays a sign.
    const std::size_t at = text.find_first_of(separators, 1);
    // Exactly one separator is allowed: "8x6" gives 8 and 6, while "8x6x4" and "86" give nothing.
    // An empty second half, as in "8x", is passed on and refused when it is read as a number.
    if (at == std::string::npos || text.find_first_of(separators, at + 1) != std::string::npos) return std::nullopt;
    return std::pair{text.substr(0, at), text.substr(at + 1)};
}

// --figure-size WxH in inches, each within the range Save Figure takes.
std::optional<FigureSize> figure_size(const ParsedArgs& args) {
    const std::optional<std::string> text = args.get("figure-size");
    if (!text) return std::nullopt;
    const auto parts = split_pair(*text, "xX");
    if (!parts) throw UsageError("--figure-size must be WIDTHxHEIGHT in inches, such as 8x6, not \"" + *text + "\"");
    // Each half goes through the option's number parser, so "8xwide" is refused for not being a
    // number before the range is looked at.
    const FigureSize size{parse_real(parts->first, "figure-size"), parse_real(parts->second, "figure-size")};
    for (double inches : {size.width, size.height})
        if (!FIGURE_INCHES.contains(inches))
            throw UsageError("--figure-size: width and height must lie from " + range_text(FIGURE_INCHES) +
                             " inches, not \"" + *text + "\"");
    return size;
}

// Without the option the renderer's own PNG resolution applies, so the caller always gets a usable
// value.
int figure_dpi(const ParsedArgs& args) {
    return args.get_int("dpi", FIGURE_DPI.min, FIGURE_DPI.max).value_or(static_cast<int>(render::PNG_DPI));
}

std::optional<ForestLayout> forest_layout(const ParsedArgs& args) {
    const std::optional<std::string> name = args.get("forest-layout");
    if (!name) return std::nullopt;
    if (*name == "standard") return ForestLayout::standard;
    if (*name == "journal") return ForestLayout::journal;
    throw UsageError("--forest-layout must be \"standard\" or \"journal\", not \"" + *name + "\"");
}

// Absent limits leave the axis to the chart. The comma is the only separator, and since the search
// for it starts after the first character, "-1,2" reads as -1 and 2.
std::optional<AxisLimits> x_limits(const ParsedArgs& args) {
    const std::optional<std::string> text = args.get("x-limits");
    if (!text) return std::nullopt;
    const auto parts = split_pair(*text, ",");
    if (!parts) throw UsageError("--x-limits must be LOW,HIGH, such as -1,2, not \"" + *text + "\"");
    const AxisLimits limits{parse_real(parts->first, "x-limits"), parse_real(parts->second, "x-limits")};
    // Written as a negated comparison so that equal limits are refused along with reversed ones;
    // an axis needs some width.
    if (!std::isfinite(limits.low) || !std::isfinite(limits.high) || !(limits.low < limits.high))
        throw UsageError("--x-limits: LOW must be a number below HIGH, not \"" + *text + "\"");
    return limits;
}

// ".png, .svg, .pdf, .ps, .eps or .pgf": the renderer's formats, in the order it lists them.
std::string figure_extensions_text() {
    // Built from the renderer's list so that the message keeps up with the formats it supports.
    const std::vector<render::FigureFormatInfo>& formats = render::figure_formats();
    std::string text;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (i > 0) text += i + 1 == formats.size() ? " or " : ", ";
        text += std::string(".") + formats[i].extension;
    }
    return text;
}

}  // namespace

void check_distinct_outputs(const ParsedArgs& args) {
    std::vector<std::pair<std::string, std::string>> named;  // option, target
    // Not every command accepts all of these. An option a command does not know cannot have been
    // parsed, so get returns nothing and the same list serves them all.
    for (const char* option : {"report", "json", "figure", "figure-data", "save-data", "blups"})
        if (const auto target = args.get(option)) named.emplace_back(option, *target);
    // Standard output redirected into a file is that file: "-" is compared as /dev/stdout.
    const auto file_of = [](const std::string& target) {
        return std::filesystem::path(target == "-" ? "/dev/stdout" : target);
    };
    // Compares each pair once. Paths are compared as files rather than as text, so two spellings
    // of one file can be caught.
    for (std::size_t i = 0; i < named.size(); ++i)
        for (std::size_t j = i + 1; j < named.size(); ++j) {
            const auto& [first_option, first] = named[i];
            const auto& [second_option, second] = named[j];
            if (first == "-" && second == "-") continue;  // one stream, written in turn
            // When one side is standard output, the message shows the other target, which is the
            // file name the user typed.
            if (names_same_file(file_of(first), file_of(second)))
                throw UsageError("--" + first_option + " and --" + second_option + " name the same file (" +
                                 (first == "-" ? second : first) + "): one would overwrite the other");
        }
}

// Meant to run before the data is read. It refuses outputs that collide, a figure name with an
// unknown ending, and options that only modify an output that was not requested.
void check_output_options(const ParsedArgs& args) {
    check_distinct_outputs(args);
    if (const auto target = args.get("figure"); target && !render::figure_format_for(*target))
        throw UsageError("--figure: the file name must end in " + figure_extensions_text());
    if (!args.has("save-data") && (args.has("separator") || args.has("save-decimals")))
        throw UsageError("--separator and --save-decimals go with --save-data");
    if (!args.has("figure") && (args.has("figure-size") || args.has("dpi")))
        throw UsageError("--figure-size and --dpi go with --figure");
    // The results are dropped: these calls are here for the errors they throw. The writing step
    // parses the same texts again.
    figure_size(args);
    figure_dpi(args);
    // Found here, not when the table is saved: by then the JSON, report and figure are on disk.
    save_separator(args);
    save_decimals(args);
}

// Either option needs a chart: one draws it, the other lists its data.
bool wants_chart(const ParsedArgs& args) {
    return args.has("figure") || args.has("figure-data");
}

// Checks form only. Whether the chart is a forest plot is not known until one exists, so
// apply_chart_options tests that.
void check_chart_options(const ParsedArgs& args) {
    forest_layout(args);
    x_limits(args);
}

void apply_chart_options(const ParsedArgs& args, ChartData& chart, int decimals) {
    if (const std::optional<ForestLayout> layout = forest_layout(args)) {
        // Works on a copy of the chart's style, so everything but the layout and decimals stays as
        // the analysis set it. The decimals are changed only when a layout was asked for.
        ForestPlotStyle style = chart.forest_style;
        style.layout = *layout;
        style.decimals = decimals;
        if (!set_forest_style(chart, style)) throw UsageError("--forest-layout applies to forest plots only");
    }
    // Unlike the layout, limits are set on a chart of any kind.
    if (const std::optional<AxisLimits> limits = x_limits(args)) chart.rescale_x = limits;
}

namespace {

// The renderer measures text with Qt's fonts, which need an application object; the offscreen
// platform needs no display.
void ensure_gui_application() {
    // Both the report and the figure call this, and a process may hold only one application
    // object, so later calls return at once.
    if (QGuiApplication::instance()) return;
    // Must be set before the application is constructed, which is when Qt picks its platform. A
    // platform chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps references to the argument count and array for as long as the application lives, so
    // they must be static like the application itself.
    static int argc = 1;
    static char name[] = "vantric-cli";
    static char* argv[] = {name, nullptr};
    // Qt's own notices (a missing runtime folder, font fallbacks) are not this program's errors;
    // standard error carries only the one-line messages scripts read.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        // Critical and fatal messages still get through, since they may be the only explanation of
        // a failure. The handler is installed before the application is built so that start-up
        // notices are filtered too.
        if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << message.toStdString() << "\n";
    });
    static QGuiApplication app(argc, argv);
    // The toolkit adopts the desktop's locale; numbers in our files keep a decimal point.
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace

// Writes what was asked for in a fixed order: report, figure, figure data, saved table. A failure
// throws at once, so outputs already written stay and the later ones are not attempted. Chart and
// data may be null.
void write_common_outputs(const ParsedArgs& args, const std::vector<OutputBlock>& report, const ChartData* chart,
                          const VantricData* data, bool note_missing_chart) {
    if (const auto target = args.get("report")) {
        ensure_gui_application();
        // Standard output has no file extension to choose a format by, so it gets plain text.
        const render::ReportFormat format =
            *target == "-" ? render::ReportFormat::plain_text : render::report_format_for(*target);
        std::string text = render::export_report(report, format);
        // A terminal or a pipe expects a final line end; files get exactly what "Save Output" writes.
        if (*target == "-" && !text.empty() && text.back() != '\n') text += '\n';
        write_output(*target, text);
    }
    // A missing chart is not an error here: the note goes to standard error and the remaining
    // outputs are still written.
    if (note_missing_chart && wants_chart(args) && !chart)
        std::cerr << "vantric-cli: no figure was drawn (see the report); --figure/--figure-data not written\n";
    if (chart) {
        if (const auto target = args.get("figure")) {
            ensure_gui_application();
            // The size stays empty when none was given, leaving it to the renderer, while the
            // resolution always has a value.
            render::FigureSaveOptions options;
            options.size = figure_size(args);
            options.png_dpi = figure_dpi(args);
            if (const Expected<void> saved = render::save_figure(*chart, *target, std::nullopt, options); !saved)
                throw InputError("cannot write figure " + *target + ": " + saved.error().message);
        }
        if (const auto target = args.get("figure-data")) {
            // The pieces are joined exactly as exported, with nothing added between them.
            std::string text;
            for (const std::string& line : chart->export_to_list()) text += line;
            write_output(*target, text);
        }
    }
    if (const auto target = args.get("save-data")) {
        // Reached only when saving was requested, so a caller without a table may pass null as
        // long as its command does not offer this option.
        if (!data) throw UsageError("--save-data needs a table");
        const DataSeparator separator = save_separator(args);
        // An empty result means no rounding, which differs from 0, a request for whole numbers.
        const std::optional<int> decimals = save_decimals(args);
        std::string text;
        for (const std::string& line : data->export_to_list(separator_text(separator), decimals)) text += line;
        write_output(*target, text);
    }
}

}  // namespace vantric::cli
