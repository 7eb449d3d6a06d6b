// Help texts, one per command, each with an example.
#include "cli/cli_commands.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "core/analysis/analysis_descriptors.h"
#include "core/calculator/calculation.h"
#include "core/charts/draw_plots.h"
#include "core/effects/effect_measures.h"
#include "core/pubbias/pub_bias_options.h"
#include "core/settings/value_ranges.h"

namespace vantric::cli {

namespace {

// Written by hand, unlike the measure and structure lists below, so a change to data_options()
// needs a matching change here.
const char* const DATA_HELP = R"(Reading data:
  --data FILE              delimited text file (required); a pipe or FIFO is read as
                           a file, and - reads standard input
  --delimiter D            tab | space | comma | other characters (each one a delimiter);
                           repeatable; default tab
  --consecutive            runs of delimiters count as one
  --headers                the first line holds the column labels
  --row-labels             the first field of every line is the row label
  --exclude-row LABEL      switch off every row with that label (repeatable)
  --exclude-value COL=TEXT exclude TEXT within column COL ("[blanks]" = empty cells; repeatable)
  Columns are named by exact label or by 1-based position as @3.
)";

// The defaults repeat the initial values of the Settings struct (4 decimals, alpha 0.05, normal
// intervals, no seed); change both together.
const char* const SETTINGS_HELP = R"(Settings:
  --decimals N    output decimals (default 4)     --alpha A    (default 0.05)
  --ci normal|t   confidence intervals (default normal)
  --seed N        seed of the resampling generator (default: seeded from the system)
)";

// The ranges and defaults are typed into the text, not taken from constants, so they have to
// follow the checks by hand. The effect-sizes help shows this section as well, although that
// command has no chart to put into a figure.
const char* const OUTPUT_HELP = R"(Outputs:
  --report FILE       the report: .html -> HTML, .md -> Markdown, else plain text; - = stdout
  --json FILE         machine-readable results (- = stdout)
  --figure FILE       the chart: .png .svg .pdf .ps .eps .pgf (implies --graph)
  --figure-size WxH   its width and height in inches, each 1 to 200 (default 8x6; a
                      forest plot grows 0.22 inch a row so that its labels never overprint)
  --dpi N             resolution of a .png figure, 36 to 1200 dots per inch (default 300)
  --figure-data FILE  the chart's figure data
  --save-data FILE    the table after the command; --separator tab|comma|space,
                      --save-decimals N (0 to 10; default: every number at full precision,
                      so the file reads back as the same table)
Exit status: 0 ran (data problems are results, listed in the report and in "messages"),
1 an input file cannot be read or is not text, 2 usage error.
)";

// In help_text only analyze and draw append this section; effect-sizes leaves it out, as its
// option list has no chart options.
const char* const CHART_HELP = R"(Forest plots:
  --forest-layout standard|journal
                   standard (default): circles at the means, interval lines, labels at
                   the axis; journal: squares with areas proportional to the weights,
                   summary diamonds, a header, an "estimate [CI]" column (with --decimals)
                   and a weight column, the overall mean under a rule at the bottom
  --x-limits LOW,HIGH  fixed ends of the horizontal axis; intervals running past them
                   end in an arrow
)";

// The first step of every example: the bundled fictional trials give means, standard deviations
// and sizes, so the effect sizes are computed and saved before anything can be pooled or drawn.
const char* const EFFECT_SIZES_STEP =
    R"(  vantric-cli effect-sizes --data examples/fictional_trials.txt --headers --row-labels \
      --measure hedges-d --control-mean ctrl_mean --treatment-mean trt_mean \
      --control-sd ctrl_sd --treatment-sd trt_sd --control-n ctrl_n --treatment-n trt_n \
      --save-data trials_d.txt
)";

// The effect-sizes measures by kind of data, each kind with the options naming its columns: on the
// measure's line when the kind has one measure, else on a line of their own.
std::string measures_help() {
    // The first pass finds the width of the name column, counting only kinds with a single
    // measure, since only those share a line with their options. With a longest key of 10
    // characters the width is 13, which leaves three blanks after it.
    std::size_t width = 0;
    for (const EffectDataLayout& layout : effect_data_layouts())
        if (const auto measures = effect_measures_of(layout.type); measures.size() == 1)
            width = std::max(width, measures.front()->key.size() + 3);
    std::string text;
    // The second pass writes the entries in the order of the layout table, so a new measure or
    // role shows up in the help without a change here.
    for (const EffectDataLayout& layout : effect_data_layouts()) {
        const auto measures = effect_measures_of(layout.type);
        std::string names;
        for (const EffectMeasure* measure : measures) names += (names.empty() ? "" : ", ") + std::string(measure->key);
        std::string options;
        // The first option gets no leading blank, so two roles come out as "--control-mean
        // --treatment-mean".
        for (const EffectRole& role : layout.roles)
            options += (options.empty() ? "--" : " --") + std::string(role.option);
        if (measures.size() == 1) {
            // Pads and never cuts: the width is at least three more than the key of any kind that
            // reaches this branch.
            names.resize(width, ' ');
            text += "  " + names + options + "\n";
        } else {
            // Several measures share their options, so the names are joined by commas on one line
            // and the options follow once, indented, on the next.
            text += "  " + names + "\n      " + options + "\n";
        }
    }
    // Stands outside the loop because the option is accepted with every measure and belongs to no
    // single layout.
    text += "  --" + std::string(effect_polarity_role().option) +
            " COL   optional: a negative number or \"-\" in this column flips the sign\n";
    return text;
}

// "basic, jackknife, cumulative": the structures that take a choice.
std::string structures_taking(const std::function<bool(const AnalysisDescriptor&)>& takes) {
    // Collects the names in table order and counts them, so that the count can tell "all
    // structures" from "some".
    std::string names;
    std::size_t count = 0;
    for (const AnalysisDescriptor& d : analysis_descriptors())
        if (takes(d)) {
            names += (names.empty() ? "" : ", ") + std::string(d.name);
            ++count;
        }
    // An option that every structure takes yields an empty string, because a list of all the names
    // would tell the reader nothing. An option that none takes gives an empty string too, so
    // callers cannot tell the two cases apart.
    return count == analysis_descriptors().size() ? std::string() : names;
}

// The analyze command's options, from the structure rows.
std::string analyze_help() {
    // Usage line, structures, column options, --tree and choices follow in this order. Apart from
    // a few fixed entries the text is built from the descriptor tables, so a new structure or
    // option appears here once it has its row.
    std::string text = "Usage: vantric-cli analyze --data FILE --structure S --effect COL --variance COL [options]\n\n";
    text += "  --structure S\n";
    for (const AnalysisDescriptor& d : analysis_descriptors())
        text += help_entry("      " + std::string(d.name), d.summary, 20);
    text += help_entry("  --effect COL --variance COL", "effect sizes and their variances", 32);
    text += help_entry("  --log", "the effects are log-transformed (back-transformed means in the report)", 32);
    text += "\nThe columns a structure reads:\n";
    // Goes through the column slots of all structures together and asks each structure whether it
    // has a slot of that option; the names found open the description.
    for (const ColumnSlot* slot : all_column_slots()) {
        const std::string takers =
            structures_taking([&](const AnalysisDescriptor& d) { return d.slot(slot->option) != nullptr; });
        text += help_entry("  --" + std::string(slot->option) + " " + std::string(slot->value_name),
                           takers + ": " + std::string(slot->help), 32);
    }
    // A structure is named if it cannot do without a tree or if it has a slot that brings one in,
    // so both required and optional uses are covered.
    text += help_entry("  --tree FILE", structures_taking([](const AnalysisDescriptor& d) {
                                            return d.needs_tree || !d.tree_slot.empty();
                                        }) + ": the Newick tree whose tips the --tips (or --phylo-term) column names",
                       32);
    text += "\nChoices (a structure refuses one it does not take):\n";
    // Each entry is put together from a lead (option and value name), a prefix saying when it
    // applies, the help text and, for numbers, the range.
    for (const OptionDescriptor& o : analysis_option_descriptors()) {
        std::string lead = "  --" + std::string(o.cli_name);
        if (!o.value_name.empty()) lead += " " + std::string(o.value_name);
        std::string what = structures_taking([&](const AnalysisDescriptor& d) { return d.takes(o.option); });
        // The need for --random goes first and the structures move into parentheses, as in "with
        // --random (basic, nested)". If the list is empty, "with --random" stands alone, without
        // empty parentheses.
        if (o.needs_random_effects) what = "with --random" + (what.empty() ? std::string() : " (" + what + ")");
        std::string help(o.help);
        // --graph draws something different for each structure, so its help goes on with one "name
        // description;" piece for each structure that takes it.
        if (o.option == AnalysisOption::graph) {
            help += ":";
            for (const AnalysisDescriptor& d : analysis_descriptors())
                if (d.takes(o.option)) help += " " + std::string(d.name) + " " + std::string(d.graph_help) + ";";
            // Drops the semicolon after the last piece; if no structure took the option, it drops
            // the colon added above instead. The string is never empty here, so pop_back is valid.
            help.pop_back();
        }
        // The range is read from the descriptor rather than typed into the help, so the two cannot
        // drift apart. Options of other kinds get no range.
        if (o.kind == OptionDescriptor::Kind::integer) help += " (" + range_text(o.int_range) + ")";
        if (o.kind == OptionDescriptor::Kind::real) help += " (" + range_text(o.real_range) + ")";
        // With an empty prefix the colon is left out as well, so the entry starts directly with
        // its help text.
        text += help_entry(lead, (what.empty() ? std::string() : what + ": ") + help, 32);
    }
    // Added by hand after the loop, so changes to this option or to the columns of its table have
    // to be made in this text.
    text += help_entry("  --blups FILE",
                       "multilevel: the best linear unbiased predictions of every term's levels, a tab-separated "
                       "table (term, kind, level, blup, se; a header line; - = stdout)",
                       32);
    return text;
}

// The last literal uses the delimiter `ex` because its example contains `)"`, in "Var(Hedges' d)",
// which would end a plain raw string early. Examples elsewhere that name this column need the same
// delimiter. The list of commands is typed in by hand and has to follow the branches of help_text.
std::string overview() {
    return R"(Usage: vantric-cli COMMAND [OPTIONS]
       vantric-cli --help | --version
       vantric-cli COMMAND --help

Commands:
  effect-sizes   compute an effect-size measure for every row
  analyze        meta-analysis (basic, jackknife, cumulative, grouped, nested,
                 regression, GLM, phylogenetic GLM, multilevel)
  pubbias        publication bias (funnel plot, Egger regression, trim and fill,
                 rank correlation)
  draw           figures of the data (scatter, histogram, forest, normal quantile,
                 radial plot)
  calc           one conversion of the statistical calculator

Example (run from the repository root): Hedges' d for every study, saved with the
table, then a random-effects analysis of the saved table:
)" + std::string(EFFECT_SIZES_STEP) +
           R"ex(  vantric-cli analyze --data trials_d.txt --headers --row-labels --structure basic \
      --effect "Hedges' d" --variance "Var(Hedges' d)" --random --json -
)ex";
}

}  // namespace

// Lays out one option: the lead, then the description wrapped at blanks, with each further line
// starting at `indent`. Lengths are counted in bytes, so columns line up only for text with one
// byte per character. An empty description leaves the padded lead and a line end.
std::string help_entry(const std::string& lead, std::string_view text, std::size_t indent, std::size_t width) {
    std::string out = lead;
    // At least two blanks between the option and its description.
    if (out.size() + 2 > indent) {
        // The lead is too long to share its line, so the description starts on the next one. With
        // an indent of 32, a lead of 30 characters still fits with exactly two blanks, while one
        // of 31 breaks.
        out += "\n";
        out += std::string(indent, ' ');
    } else {
        // Pads the lead to the description's column: "  --effect COL --variance COL" has 29
        // characters and gets three blanks for an indent of 32.
        out.resize(indent, ' ');
    }
    // `column` is the position reached on the current line. Both branches above leave the output
    // at `indent`, so counting starts there.
    std::size_t column = indent;
    std::size_t start = 0;
    // True while the current line has no word of the description yet; it holds back both the
    // separating blank and the line break.
    bool first = true;
    while (start < text.size()) {
        // Only blanks separate words. A second blank in a row gives an empty word and so stays in
        // the text as an extra blank.
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        // The 1 is the blank before the word. With indent 32 and width 40, a first word of 5
        // letters reaches 37; a word of 2 then fits exactly at 40, while one of 3 would reach 41
        // and moves to the next line. The test on `first` lets a word longer than the whole line
        // run over instead of adding empty lines.
        if (!first && column + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            first = true;
        }
        if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        first = false;
        // Steps over the blank. After the last word `start` is one past the text's size, which
        // ends the loop before substr could be called with it.
        start = end + 1;
    }
    return out + "\n";
}

// Joins the sections that apply to any command reading a table, without the chart section. The
// std::string around the first one is needed, because two character pointers cannot be added.
std::string shared_help_sections() {
    return std::string(DATA_HELP) + "\n" + SETTINGS_HELP + "\n" + OUTPUT_HELP;
}

// Hands out the example step, which is otherwise visible only inside this source file, so that
// other help texts can open with the same command.
std::string effect_sizes_example_step() {
    return EFFECT_SIZES_STEP;
}

// Picks the text by the exact command name; an empty name gives the general overview. Each
// command's own part comes first, then the shared sections, then an example whose first step saves
// the trials_d.txt that the next command reads.
std::string help_text(const std::string& command) {
    if (command.empty()) return overview();
    if (command == "effect-sizes")
        return std::string(R"(Usage: vantric-cli effect-sizes --data FILE --measure M [role options] [options]

Measures and their role options (each names a column):
)") + measures_help() +
               "\n" + DATA_HELP + "\n" + SETTINGS_HELP + "\n" + OUTPUT_HELP +
               R"(
Example (run from the repository root; the table with the two new columns goes to
trials_d.txt):
)" + EFFECT_SIZES_STEP;
    // The chart section comes before the shared ones because analyze can draw forest plots. The
    // example repeats the overview's analysis and adds --bootstrap, --seed and file outputs.
    if (command == "analyze")
        return analyze_help() + "\n" + CHART_HELP + "\n" + DATA_HELP + "\n" + SETTINGS_HELP + "\n" + OUTPUT_HELP +
               R"(
Example (run from the repository root): Hedges' d for every study, saved with the
table, then a random-effects analysis with bootstrap limits, a report, JSON and a forest plot:
)" + EFFECT_SIZES_STEP +
               R"ex(  vantric-cli analyze --data trials_d.txt --headers --row-labels --structure basic \
      --effect "Hedges' d" --variance "Var(Hedges' d)" --random --bootstrap 999 --seed 42 \
      --report report.html --json result.json --figure forest.svg
)ex";
    // The text for this command is built elsewhere; only the choice is made here.
    if (command == "pubbias") return pubbias_help_text();
    // The bin range is inserted from HISTOGRAM_BINS, the constant that run_draw_plot checks
    // against, but the default of 10 is typed in and has to follow the value there. The same holds
    // for the fixed 95% envelope, which run_draw_plot sets with 0.05. The parenthesis opened just
    // before the range is closed in the next literal.
    if (command == "draw")
        return std::string(R"(Usage: vantric-cli draw --data FILE --plot PLOT COLUMNS [options]

  --plot scatter --x COL --y COL
        one column against another: rows where both cells are numbers
  --plot histogram --effect COL [--weighting none|inverse-variance|sample-size]
                   [--weight COL] [--bins N]
        effects in N bins of equal width ()" +
                           range_text(HISTOGRAM_BINS) + R"(, default 10); each study counts once
        (none, the default), with 1/w (inverse-variance: --weight is the variance
        column, w > 0) or with w (sample-size: --weight is e.g. the sample sizes)
  --plot forest --effect COL --variance COL
        one row per study: its effect and 1 - alpha confidence interval (--alpha)
  --plot normal-quantile --effect COL --variance COL
        standardized effects e/sqrt(v), sorted, against normal quantiles, with the
        least-squares line and a 95% prediction envelope (always 95%)
  --plot radial --effect COL --variance COL [--log]
        Galbraith plot of e/sqrt(v) against 1/sqrt(v) with the effect-size arc;
        --log labels the arc with ratios for log effect sizes (ln ratios)
  Rows that are filtered out, or whose cells are not numbers (or whose variance is not
  above 0, where one is used), are left out. No usable row: one line on standard error,
  exit status 0, the message under "messages" in the JSON and no figure.

)") + CHART_HELP +
               "\n" + DATA_HELP + "\n" + SETTINGS_HELP + "\n" + OUTPUT_HELP +
               R"(
Example (run from the repository root): Hedges' d for every study, saved with the
table, then its forest and radial plots, a weighted histogram and a scatter plot:
)" + EFFECT_SIZES_STEP +
               R"ex(  vantric-cli draw --data trials_d.txt --headers --row-labels --plot forest \
      --effect "Hedges' d" --variance "Var(Hedges' d)" --figure forest.png --json -
and the same in the journal layout, as a 6.5 x 5 inch PDF:
  vantric-cli draw --data trials_d.txt --headers --row-labels --plot forest \
      --effect "Hedges' d" --variance "Var(Hedges' d)" --forest-layout journal \
      --figure forest.pdf --figure-size 6.5x5
and its radial plot, a weighted histogram and a scatter plot:
  vantric-cli draw --data trials_d.txt --headers --row-labels --plot radial \
      --effect "Hedges' d" --variance "Var(Hedges' d)" --figure radial.pdf
  vantric-cli draw --data trials_d.txt --headers --row-labels --plot histogram \
      --effect "Hedges' d" --weighting inverse-variance --weight "Var(Hedges' d)" --bins 6 --json -
  vantric-cli draw --data trials_d.txt --headers --row-labels --plot scatter \
      --x trt_n --y "Hedges' d" --figure scatter.svg
)ex";
    // calc takes its inputs from the command line and reads no table, so the shared sections are
    // left out and its few options are described here. The range of --decimals comes from
    // CALCULATOR_DECIMALS.
    if (command == "calc")
        return std::string(R"(Usage: vantric-cli calc --conversion N|NAME VALUE... [options]

  --conversion N|NAME   the calculator's conversion, by 1-based number or exact name
  VALUE...              the inputs in field order, as typed (may begin with "-")
  --decimals N          decimals of the report line ()" +
                           range_text(CALCULATOR_DECIMALS) +
                           R"(, default 4)
  --report FILE, --json FILE (- = stdout)
Invalid input: exit status 2, the calculator's message on standard error and
{"error": TEXT} on the --json target.

Example:
  vantric-cli calc --conversion 1 0.5 --json -
)");
    // An unknown command gives an empty string rather than an error, so the caller has to test for
    // it.
    return {};
}

}  // namespace vantric::cli
