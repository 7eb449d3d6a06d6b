// Help texts, one per command, each with an example.
#include "cli/cli_commands.h"

#include <algorithm>

#include "core/calculator/calculation.h"
#include "core/charts/draw_plots.h"
#include "core/effects/effect_measures.h"
#include "core/pubbias/pub_bias_options.h"
#include "core/settings/value_ranges.h"

namespace vantric::cli {

namespace {

// Shared by the four commands that read a table; calc leaves it out. Like the other shared
// sections it ends with a line break, so the "\n" that help_text puts between two sections shows
// as one blank line.
const char* const DATA_HELP = R"(Reading data:
  --data FILE              delimited text file (required)
  --delimiter D            tab | space | comma | other characters (each one a delimiter);
                           repeatable; default tab
  --consecutive            runs of delimiters count as one
  --headers                the first line holds the column labels
  --row-labels             the first field of every line is the row label
  --exclude-row LABEL      switch off every row with that label (repeatable)
  --exclude-value COL=TEXT exclude TEXT within column COL ("[blanks]" = empty cells; repeatable)
  Columns are named by exact label or by 1-based position as @3.
)";

// The defaults are typed here as text and repeat those of the Settings struct: 4 decimals, alpha
// 0.05, normal intervals and no seed. Change both together, because nothing links them.
const char* const SETTINGS_HELP = R"(Settings:
  --decimals N    output decimals (default 4)     --alpha A    (default 0.05)
  --ci normal|t   confidence intervals (default normal)
  --seed N        seed of the resampling generator (default: seeded from the system)
)";

// The limits for --figure-size and --dpi are plain text here, unlike the ranges that help_text
// inserts with range_text, so they do not follow a change in the option checks. The exit status
// lines hold for draw as well: it returns 0 when there is nothing to plot and reports the reason
// as a message.
const char* const OUTPUT_HELP = R"(Outputs:
  --report FILE       the report: .html -> HTML, .md -> Markdown, else plain text; - = stdout
  --json FILE         machine-readable results (- = stdout)
  --figure FILE       the chart: .png .svg .pdf .ps .eps .pgf (implies --graph)
  --figure-size WxH   its width and height in inches, each 1 to 200 (default 8x6; a
                      forest plot grows 0.22 inch a row so that its labels never overprint)
  --dpi N             resolution of a .png figure, 36 to 1200 dots per inch (default 300)
  --figure-data FILE  the chart's figure data
  --save-data FILE    the table after the command; --separator tab|comma|space,
                      --save-decimals N (default 4)
Exit status: 0 ran (data problems are results, listed in the report and in "messages"),
1 an input file cannot be read or is not text, 2 usage error.
)";

// Only the help of analyze and draw includes this section. The effect-sizes command does not
// accept these options, since its option list leaves out chart_options.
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
    // The first pass only measures: width becomes the longest key among the kinds that have a
    // single measure, plus 3, so that even the longest one keeps three spaces before its options.
    // If no kind has a single measure, width stays 0 and is never used.
    std::size_t width = 0;
    // Kinds with several measures are left out because their options go on a separate line;
    // counting their joined names would push the option column far to the right for no gain.
    for (const EffectDataLayout& layout : effect_data_layouts())
        if (const auto measures = effect_measures_of(layout.type); measures.size() == 1)
            width = std::max(width, measures.front()->key.size() + 3);
    std::string text;
    // The second pass writes the kinds in the order of effect_data_layouts. Measures and roles
    // come from the same tables that the command uses for its checks, so a new one shows up here
    // without an edit to this text.
    for (const EffectDataLayout& layout : effect_data_layouts()) {
        const auto measures = effect_measures_of(layout.type);
        std::string names;
        // The separator is chosen while names is still without the new key, so the first key gets
        // none: two keys a and b give "a, b".
        for (const EffectMeasure* measure : measures) names += (names.empty() ? "" : ", ") + std::string(measure->key);
        std::string options;
        // Role options are stored without their dashes, so these are added here. The first gets
        // "--" and the later ones " --", as in "--control-mean --treatment-mean".
        for (const EffectRole& role : layout.roles)
            options += (options.empty() ? "--" : " --") + std::string(role.option);
        if (measures.size() == 1) {
            // Padding lines up the options of all single-measure kinds. With a longest key of 11
            // characters width is 14, so a key of 8 gets 6 spaces and the longest gets 3. resize
            // would cut a longer string, but width comes from these same keys and is always larger
            // than each of them.
            names.resize(width, ' ');
            text += "  " + names + options + "\n";
        } else {
            // The names can be of any length here, since the options start on the next line with a
            // fixed indent of six spaces.
            text += "  " + names + "\n      " + options + "\n";
        }
    }
    // Polarity is written once after the loop because it applies to every measure and is no part
    // of a layout's required roles. The option name is looked up, so it stays equal to the one the
    // parser accepts.
    text += "  --" + std::string(effect_polarity_role().option) +
            " COL   optional: a negative number or \"-\" in this column flips the sign\n";
    return text;
}

// Text for a call without a command. The command list is typed by hand, so a new command needs a
// line here as well as its own branch in help_text.
std::string overview() {
    // The second raw string uses the delimiter ex because its text contains a closing parenthesis
    // followed by a quote, in "Var(Hedges' d)", which would end a plain raw string early.
    // EFFECT_SIZES_STEP is wrapped in std::string because two character pointers cannot be added.
    return R"(Usage: vantric-cli COMMAND [OPTIONS]
       vantric-cli --help | --version
       vantric-cli COMMAND --help

Commands:
  effect-sizes   compute an effect-size measure for every row
  analyze        meta-analysis (basic, jackknife, cumulative, grouped, nested,
                 regression, GLM, phylogenetic GLM)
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

// Names are compared exactly, and each known command returns a text that is not empty. The texts
// are sums evaluated from left to right, which works because a std::string stands at or near the
// front; grouping "\n" + DATA_HELP on its own would add two pointers and not compile.
std::string help_text(const std::string& command) {
    if (command.empty()) return overview();
    // The measure list is generated by measures_help, while the rest is fixed text. The shared
    // example step is a complete effect-sizes call, so here it serves as the whole example; in
    // analyze, pubbias and draw it comes first and creates the trials_d.txt that their own calls
    // read.
    if (command == "effect-sizes")
        return std::string(R"(Usage: vantric-cli effect-sizes --data FILE --measure M [role options] [options]

Measures and their role options (each names a column):
)") + measures_help() +
               "\n" + DATA_HELP + "\n" + SETTINGS_HELP + "\n" + OUTPUT_HELP +
               R"(
Example (run from the repository root; the table with the two new columns goes to
trials_d.txt):
)" + EFFECT_SIZES_STEP;
    // Where a range is inserted, the raw string before it ends in an open parenthesis and the one
    // after it begins with the closing one. The odd-looking ()" and R"() are therefore text plus
    // string delimiters, and removing a parenthesis there breaks either the output or the literal.
    // Taking the limits from RESAMPLING_ITERATIONS, FAILSAFE_ALPHA and ORWIN_MINIMAL_EFFECT keeps
    // the text equal to those constants.
    if (command == "analyze")
        return std::string(R"(Usage: vantric-cli analyze --data FILE --structure S --effect COL --variance COL [options]

  --structure basic | jackknife | cumulative | grouped | nested | regression | glm |
              phylogenetic
  --effect COL --variance COL   effect sizes and their variances
  --log        the effects are log-transformed (back-transformed means in the report)
  --random     random effects
  --tau2-method dl|he|hs|sj|ml|reml|eb|pm
               with --random (basic, jackknife, cumulative, grouped, regression, glm):
               the between-study variance estimator (default dl, the moment estimator);
               adds tau2 with its Q-profile limits, i2_tau, h2 and prediction to the JSON
  --knapp-hartung               with --random: intervals and tests of the mean and the
               coefficients from Student's t with k - p df on rescaled variances
  --prediction-interval         with --random: the prediction interval of the mean
  --order COL  cumulative: the column that orders the studies
  --groups COL grouped: the column whose values name the groups
  --nested COL nested: a grouping column; give it once per level, top level first, at
               least twice (no --random: the nested analysis has fixed effects only)
  --predictor COL               regression: the continuous predictor
  --continuous COL  --categorical COL
              glm, phylogenetic: predictors, each option repeatable, kept in the order
              given (categories are effect-coded, their levels sorted as text)
  --tree FILE --tips COL        phylogenetic: the Newick tree and the column naming each
              study's tip (matched as the cell reads: 12 matches a tip "12", 12.0 does not;
              rows naming no tip are invalid)
  --randomize-phylogeny N       phylogenetic: the iterations the report announces for a
              test of the phylogenetic structure; no randomization is run (nor for
              --randomize, whose column in the heterogeneity table stays empty) ()" +
                           range_text(RESAMPLING_ITERATIONS) + R"()
  --bootstrap N                 bootstrap confidence limits with N iterations ()") +
               range_text(RESAMPLING_ITERATIONS) + R"()
  --randomize N                 grouped, nested, regression, glm: randomization test of the
                                model heterogeneity with N replicates ()" +
               range_text(RESAMPLING_ITERATIONS) + R"()
  --dovrin ALPHA  --rosenthal ALPHA  --orwin MIN   fail-safe numbers (basic only;
               ALPHA )" +
               range_text(FAILSAFE_ALPHA) + ", MIN " + range_text(ORWIN_MINIMAL_EFFECT) + R"()
  --graph      draw the analysis's chart (a forest plot; regression: effects against the
              predictor with the fitted line)

)" + CHART_HELP +
               "\n" + DATA_HELP + "\n" + SETTINGS_HELP + "\n" + OUTPUT_HELP +
               R"(
Example (run from the repository root): Hedges' d for every study, saved with the
table, then a random-effects analysis with bootstrap limits, a report, JSON and a forest plot:
)" + EFFECT_SIZES_STEP +
               R"ex(  vantric-cli analyze --data trials_d.txt --headers --row-labels --structure basic \
      --effect "Hedges' d" --variance "Var(Hedges' d)" --random --bootstrap 999 --seed 42 \
      --report report.html --json result.json --figure forest.svg
)ex";
    // The options are grouped by test, since most apply to one or two of them. Both the range and
    // the default of the randomization iterations come from constants, so a new default needs no
    // edit here. The examples name the columns "Hedges' d" and "Var(Hedges' d)", so they depend on
    // the labels that the effect-sizes step gives its new columns.
    if (command == "pubbias")
        return std::string(R"(Usage: vantric-cli pubbias --data FILE --test T --effect COL --variance COL [options]

  --test funnel | egger | trim-fill | rank-correlation
  --effect COL --variance COL   effect sizes and their variances
  funnel:
    --funnel-axis sample-size | variance | inverse-variance | standard-error | precision
                 the vertical axis (default standard-error); sample-size needs
                 --sample-size COL
    --pseudo-ci  95% pseudo-confidence limits around the mean
    --contour    contours of significance at 1, 5 and 10% around zero
    --power      background coloured by the power to detect the mean
                 (the three overlays: not on the sample-size axis)
  egger:
    --random     random effects (the between-study variance joins each variance)
    --graph      draw the standardized effects against precision with the fitted line
  trim-fill:
    --estimator R0 | L0 | Q0     estimator of the missing studies (default L0)
    --random     random effects
    --log        the effects are log-transformed (back-transformed means in the report)
    --graph      draw the funnel with the filled studies
  rank-correlation:
    --method tau | rho           Kendall's tau (default) or Spearman's rho
    --randomize N                randomization iterations ()") +
               range_text(RESAMPLING_ITERATIONS) + ", default " + std::to_string(DEFAULT_RANK_CORRELATION_ITERATIONS) +
               R"()
    --sample-size COL            correlate with the sample sizes instead of the variances
                                 (no chart)
  The funnel plot is always drawn; --figure FILE saves it (and implies --graph elsewhere).

)" + DATA_HELP +
               "\n" + SETTINGS_HELP + "\n" + OUTPUT_HELP +
               R"(
Example (run from the repository root): Hedges' d for every study, saved with the
table, then trim and fill with its funnel, and a contour-enhanced funnel plot with power:
)" + EFFECT_SIZES_STEP +
               R"ex(  vantric-cli pubbias --data trials_d.txt --headers --row-labels --test trim-fill \
      --effect "Hedges' d" --variance "Var(Hedges' d)" --estimator R0 --json - --figure trim_fill.svg
  vantric-cli pubbias --data trials_d.txt --headers --row-labels --test funnel \
      --effect "Hedges' d" --variance "Var(Hedges' d)" --pseudo-ci --contour --power --figure funnel.pdf
  vantric-cli pubbias --data trials_d.txt --headers --row-labels --test rank-correlation \
      --effect "Hedges' d" --variance "Var(Hedges' d)" --seed 42 --report -
)ex";
    // The bin range is taken from HISTOGRAM_BINS, but the default of 10 is typed here and again in
    // run_draw_plot, so change both together. By the formulas given, a weight of 0.25 counts as 4
    // under inverse-variance and as 0.25 under sample-size, and an effect of 0.6 with variance
    // 0.04 lies at 3 against 5 in the radial plot.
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
    // calc works on typed values and not on a table, so it uses none of the shared sections and
    // lists its own few options. For the same reason its example runs without the effect-sizes
    // step. The range of --decimals is its own constant, CALCULATOR_DECIMALS, while the default of
    // 4 is plain text.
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
    // An unknown command gives an empty string and no error, so a caller can tell it apart from
    // every known command by testing for empty text.
    return {};
}

}  // namespace vantric::cli
