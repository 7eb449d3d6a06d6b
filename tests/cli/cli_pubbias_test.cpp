// vantric-cli pubbias: each test's JSON on a hand-worked fixture, the options checked like the
// dialogs, and the charts.
#include <gtest/gtest.h>

#include "cli_support.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vantric::cli_test;

namespace {

// The conversion to std::string makes + join text; a macro that expands to a string literal could
// not be added to a second literal.
const std::string DATA = std::string(VANTRIC_TEST_DATA_DIR) + "/cli_pub_bias.txt";

// Reads a JSON number for comparison. A null or a string records a failure showing the value, then
// counts as 0, so the test goes on. It uses EXPECT because ASSERT macros return without a value
// and cannot stand in a function that returns a double.
double num(const QJsonValue& value) {
    EXPECT_TRUE(value.isDouble()) << json_text(value);
    return value.toDouble();
}

// The helpers build on each other: run passes any command line, pubbias adds the options that
// every analysis of the fixture needs, and json_of adds the JSON output and parses it. Tests that
// look at reports, charts or data problems call pubbias; those that expect a refusal call run,
// because they need other outputs and a failing status.
class CliPubBias : public CliFixture {
protected:
    CliRun run(const std::vector<std::string>& args) { return run_cli(dir, args); }

    // pubbias on the fixture with `test` and `extra`, JSON on standard output.
    CliRun pubbias(const std::string& test, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"pubbias",  "--data", DATA,         "--headers", "--row-labels", "--test", test,
                                      "--effect", "e",      "--variance", "v"};
        // The extras follow the base options, so an option that takes a value must come with it in
        // `extra`.
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }
    // For runs that must succeed without a word on standard error. `extra` must not send another
    // output to standard output, since all of it is parsed as one JSON document. The checks do not
    // stop the test: after a failed run the caller goes on with whatever parse_json made of the
    // text.
    QJsonObject json_of(const std::string& test, std::vector<std::string> extra = {}) {
        extra.insert(extra.end(), {"--json", "-"});
        const CliRun r = pubbias(test, extra);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return parse_json(r.out);
    }
};

// The keys expected in the JSON of each test kind, whichever one ran. A key added to all results
// belongs here; one that a single test adds belongs in that test's with_common call.
const std::vector<std::string> COMMON_KEYS{"citations", "command", "filtered", "invalid", "message_codes",
                                           "messages",  "n",       "status",   "test"};

// Merges a test's own keys with the common ones and sorts them, because whole vectors are
// compared: the order counts, and a key too many fails just like a missing one. `own` is a copy,
// so sorting it leaves the caller's list alone.
std::vector<std::string> with_common(std::vector<std::string> own) {
    own.insert(own.end(), COMMON_KEYS.begin(), COMMON_KEYS.end());
    std::sort(own.begin(), own.end());
    return own;
}

TEST_F(CliPubBias, TrimFillJsonHoldsTheCountSideAndBothMeans) {
    const QJsonObject d = json_of("trim-fill", {"--estimator", "R0"});
    EXPECT_EQ(keys(d), with_common({"k_missing", "means", "pooled_var", "side"}));
    EXPECT_EQ(json_text(d["pooled_var"]), "null");  // fixed effects: no tau²
    EXPECT_EQ(json_text(d["command"]), R"("pubbias")");
    EXPECT_EQ(json_text(d["test"]), R"("trim-fill")");
    EXPECT_EQ(json_text(d["n"]), "6");
    // T7 is reported by its label and left out of the count, which is why n is 6 above.
    EXPECT_EQ(json_text(d["invalid"]), R"(["T7"])");
    EXPECT_EQ(json_text(d["messages"]), "[]");
    // hand-derived (tests/data/README.md): two studies missing, trimmed on the right
    EXPECT_EQ(json_text(d["k_missing"]), "2");
    EXPECT_EQ(json_text(d["side"]), R"("right")");
    const QJsonArray means = d["means"].toArray();
    // The elements are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(means.size(), 2);
    // hand-derived: weights 10, 5, 10, 10/3, 2, 5/3 give 103/192; the four left give 63/170
    EXPECT_NEAR(num(means[0]["mean"]), 103.0 / 192.0, 1e-15);
    EXPECT_EQ(json_text(means[0]["n"]), "6");
    // The two filled studies mirror the two trimmed ones around the mean of the four left, with
    // the same weights, so adding all of them back does not move that mean.
    EXPECT_NEAR(num(means[1]["mean"]), 63.0 / 170.0, 1e-15);
    // Six observed studies and two filled ones.
    EXPECT_EQ(json_text(means[1]["n"]), "8");
    EXPECT_EQ(json_text(means[1]["name"]), R"("Trim and Fill Mean")");
    // No bootstrap was asked for, so its limits are null rather than 0.
    EXPECT_EQ(json_text(means[1]["lower_bs_ci"]), "null");
    EXPECT_EQ(json_text(d["citations"]), R"(["Duval_Tweedie_2000a","Duval_Tweedie_2000b"])");
    // L0 is the default and agrees here; Q0 is undefined for these data.
    EXPECT_EQ(json_text(json_of("trim-fill")["k_missing"]), "2");
    // An undefined estimate is still a successful run, as json_of demands status 0: the count is
    // null, only the original mean is listed, and one message is given.
    const QJsonObject q0 = json_of("trim-fill", {"--estimator", "Q0"});
    EXPECT_EQ(json_text(q0["k_missing"]), "null");
    EXPECT_EQ(q0["means"].toArray().size(), 1);
    EXPECT_EQ(q0["messages"].toArray().size(), 1);
}

TEST_F(CliPubBias, TrimFillJsonHoldsTheReportsTau2AndBackTransformedMeans) {
    // hand-derived, exact fractions: Q = 52459/5760, C = sum w - sum w²/sum w = 3515/144, so the
    // moment estimate (Q - 5)/C = 23659/140600
    const QJsonObject random = json_of("trim-fill", {"--random"});
    // Both parts over 5760 make the fraction: Q - 5 is 23659/5760 and C is 140600/5760, where 5 is
    // the six studies less one. The quotient is about 0.1682717, which the report rounds to
    // 0.168272 at six decimals.
    EXPECT_NEAR(num(random["pooled_var"]), 23659.0 / 140600.0, 1e-15);
    // the report prints the same number
    const CliRun text = pubbias("trim-fill", {"--random", "--report", "-", "--decimals", "6"});
    EXPECT_NE(text.out.find("Estimate of pooled variance: 0.168272"), std::string::npos) << text.out;
    // Without --log the key is absent, not null.
    EXPECT_FALSE(random["means"][0].toObject().contains("back_transformed"));

    // under --log each mean carries exp of its mean and limits (no bootstrap here: null)
    const QJsonObject log = json_of("trim-fill", {"--log"});
    const QJsonArray means = log["means"].toArray();
    ASSERT_EQ(means.size(), 2);
    for (const QJsonValue& m : means) {
        const QJsonValue b = m["back_transformed"];
        EXPECT_EQ(keys(b), (std::vector<std::string>{"lower_bias_ci", "lower_bs_ci", "lower_ci", "mean", "median",
                                                     "upper_bias_ci", "upper_bs_ci", "upper_ci"}));
        // The limits are compared with exp of the limits in the same JSON, so this checks that the
        // two sets agree; the hand-derived values after the loop check the numbers themselves.
        EXPECT_NEAR(num(b["lower_ci"]), std::exp(num(m["lower_ci"])), 1e-13);
        EXPECT_NEAR(num(b["upper_ci"]), std::exp(num(m["upper_ci"])), 1e-13);
        EXPECT_NEAR(num(b["median"]), std::exp(num(m["median"])), 1e-13);
        // A missing limit must stay null: taking exp of a null read as 0 would give a believable
        // 1.
        EXPECT_TRUE(b["lower_bs_ci"].isNull());
    }
    // hand-derived (see above): the original mean 103/192 and its interval ± 1.959964 / sqrt(32)
    EXPECT_NEAR(num(means[0]["back_transformed"]["mean"]), std::exp(103.0 / 192.0), 1e-13);
    // The six weights sum to 32, so the standard error is 1/sqrt(32). The lower limit is about
    // 0.5365 - 0.3465 = 0.1900 before exp and 1.209 after it.
    EXPECT_NEAR(num(means[0]["back_transformed"]["lower_ci"]),
                std::exp(103.0 / 192.0 - 1.959963984540054 / std::sqrt(32.0)), 1e-9);
}

TEST_F(CliPubBias, RankCorrelationIsSeededAndNamesItsMethod) {
    const QJsonObject d = json_of("rank-correlation", {"--seed", "42"});
    EXPECT_EQ(keys(d), with_common({"iterations", "method", "p", "statistic"}));
    EXPECT_EQ(json_text(d["method"]), R"("tau")");
    // No --randomize was given, so this is the default.
    EXPECT_EQ(json_text(d["iterations"]), "999");
    // tests/data/reference/pub_bias.R: metafor's ranktest() tau-b for these six studies
    EXPECT_NEAR(num(d["statistic"]), 0.82807867121082501, 1e-12);
    const double p = num(d["p"]);
    // The observed arrangement counts along with the 999 random ones, so the smallest p is 1/1000
    // and never 0. A p of 0.012, for example, stands for 12 of the 1000.
    EXPECT_GT(p, 0.0);
    EXPECT_LE(p, 1.0);
    // p is a count over 1000 arrangements
    EXPECT_NEAR(p * 1000.0, std::round(p * 1000.0), 1e-9);

    const std::vector<std::string> seeded{"--seed", "42", "--randomize", "5000", "--json", "-"};
    // The whole output is compared, not only p, so anything that varies between equal runs would
    // fail here.
    const CliRun a = pubbias("rank-correlation", seeded), b = pubbias("rank-correlation", seeded);
    EXPECT_EQ(a.out, b.out);
    // With 5000 iterations p moves in steps of 1/5001, which makes it less likely that two seeds
    // land on the same value than with the default.
    const QJsonObject other = json_of("rank-correlation", {"--seed", "43", "--randomize", "5000"});
    EXPECT_NE(json_text(parse_json(a.out)["p"]), json_text(other["p"]));

    // No seed is needed here: the statistic comes from the observed order, and p, which depends on
    // the shuffles, is not checked. 99 is the smallest number of iterations allowed and keeps the
    // run short.
    const QJsonObject rho = json_of("rank-correlation", {"--method", "rho", "--randomize", "99"});
    EXPECT_EQ(json_text(rho["method"]), R"("rho")");
    EXPECT_EQ(json_text(rho["iterations"]), "99");
    EXPECT_NEAR(num(rho["statistic"]), 0.89864510526129504, 1e-12);  // pub_bias.R: cor(method = "spearman")
    // hand-derived: the standardized effects rise from T1 to T6 (-1.66, -0.58, -0.14, 0.70, 1.41, 2.21)
    // and the sizes fall but for T2 < T3: 1 concordant and 14 discordant pairs, tau = -13/15.
    const QJsonObject by_size = json_of("rank-correlation", {"--sample-size", "n", "--randomize", "99"});
    // Six studies make 15 pairs, so tau is (1 - 14)/15, about -0.867.
    EXPECT_NEAR(num(by_size["statistic"]), -13.0 / 15.0, 1e-12);
}

TEST_F(CliPubBias, EggerListsBothPredictorsWithTheirDegreesOfFreedom) {
    const QJsonObject d = json_of("egger", {"--random"});
    EXPECT_EQ(keys(d), with_common({"predictors"}));
    const QJsonArray predictors = d["predictors"].toArray();
    ASSERT_EQ(predictors.size(), 2);
    EXPECT_EQ(json_text(predictors[0]["predictor"]), R"("Intercept")");
    EXPECT_EQ(json_text(predictors[1]["predictor"]), R"("Slope")");
    EXPECT_EQ(keys(predictors[0]),
              (std::vector<std::string>{"df", "lower_ci", "p", "predictor", "se", "upper_ci", "value"}));
    // Six valid studies less the two coefficients, intercept and slope.
    EXPECT_EQ(json_text(predictors[0]["df"]), "4");
    EXPECT_EQ(json_text(d["citations"]), R"(["Egger_et_1997","Lin_Chu_2018"])");
}

TEST_F(CliPubBias, FunnelReportsTheMeanAndItsOverlaysCitations) {
    const QJsonObject d = json_of("funnel", {"--funnel-axis", "precision", "--pseudo-ci", "--contour", "--power"});
    EXPECT_EQ(keys(d), with_common({"mean"}));
    EXPECT_NEAR(num(d["mean"]), 103.0 / 192.0, 1e-15);  // hand-derived, as above
    EXPECT_EQ(json_text(d["citations"]),
              R"(["Kossmeier_et_2020","Light_Pillemer_1984","Peters_et_2008","Sterne_Egger_2001"])");
    // Without overlays only the funnel's own citation is left, so the other three above come from
    // the overlays.
    const QJsonObject by_size = json_of("funnel", {"--funnel-axis", "sample-size", "--sample-size", "n"});
    EXPECT_EQ(json_text(by_size["citations"]), R"(["Light_Pillemer_1984"])");
    // The funnel is always drawn: asking for its graph is no error.
    EXPECT_EQ(json_text(json_of("funnel", {"--graph"})["n"]), "6");
}

TEST_F(CliPubBias, HelpListsEveryOptionWithItsValuesAndRange) {
    const CliRun r = run({"pubbias", "--help"});
    ASSERT_EQ(r.status, 0);
    // Each text is searched for on its own, so the order of the help is free but the wording is
    // not. The --funnel-axis entry is one string split over two lines; a comma between its halves
    // would turn it into two weaker checks.
    for (const char* text : {"--test funnel | egger | trim-fill | rank-correlation", "--effect COL", "--variance COL",
                             "--sample-size COL", "--random", "--log", "--estimator R0 | L0 | Q0", "--method tau | rho",
                             "--randomize N", "99 to 999999, default 999",
                             "--funnel-axis sample-size | variance | "
                             "inverse-variance | standard-error | precision",
                             "--pseudo-ci", "--contour", "--power", "--graph", "Reading data:", "Example"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

TEST_F(CliPubBias, ChartsAreSavedAndDataProblemsAreResults) {
    for (const std::string ext : {"png", "svg", "pdf"}) {
        const fs::path funnel = dir / ("funnel." + ext), trim = dir / ("trim." + ext), egger = dir / ("egger." + ext);
        // The runs are asserted because file_size throws for a file that does not exist.
        ASSERT_EQ(pubbias("funnel", {"--contour", "--power", "--pseudo-ci", "--figure", funnel.string()}).status, 0);
        ASSERT_EQ(pubbias("trim-fill", {"--figure", trim.string()}).status, 0);
        ASSERT_EQ(pubbias("egger", {"--figure", egger.string()}).status, 0);
        // The size only shows that more than an empty shell was written; neither the format nor
        // the drawing is checked.
        for (const fs::path& f : {funnel, trim, egger}) EXPECT_GT(fs::file_size(f), 1000u) << f;
    }
    const fs::path figure_data = dir / "trim.txt";
    ASSERT_EQ(pubbias("trim-fill", {"--figure-data", figure_data.string()}).status, 0);
    EXPECT_NE(read_file(figure_data).find("Name\tInferred Data"), std::string::npos);

    // Two studies are too few for Egger's regression: a result, not a failure.
    const CliRun r = pubbias("egger", {"--exclude-row", "T1", "--exclude-row", "T2", "--exclude-row", "T3",
                                       "--exclude-row", "T4", "--json", "-"});
    // Excluding T1 to T4 leaves T5 and T6, as T7 is invalid anyway.
    EXPECT_EQ(r.status, 0) << r.err;
    const QJsonObject d = parse_json(r.out);
    EXPECT_EQ(json_text(d["messages"]), R"(["Fewer than three studies were valid for analysis"])");
    // Only the rows excluded by option are listed here, without T7.
    EXPECT_EQ(json_text(d["filtered"]), R"(["T1","T2","T3","T4"])");
    // The key stays, with an empty list, so a reader of the JSON need not test for it.
    EXPECT_EQ(json_text(d["predictors"]), "[]");
}

TEST_F(CliPubBias, OptionsAreCheckedLikeTheDialogsBeforeAnythingIsWritten) {
    // Every case asks for both files, so that a run which wrote before checking its options would
    // leave one behind.
    const fs::path json = dir / "out.json", report = dir / "out.html";
    // Each case pairs the options with a part of the message expected. The unknown column \"nope\"
    // appears twice: egger refuses the option before looking the column up, while rank-correlation
    // takes the option and then misses the column.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--test", "galbraith"}, "--test: unknown test"},
        {{"--test", "trim-fill", "--estimator", "X0"}, "--estimator must be R0, L0 or Q0"},
        {{"--test", "rank-correlation", "--method", "kendall"}, "--method must be"},
        {{"--test", "rank-correlation", "--randomize", "5"}, "--randomize"},
        {{"--test", "egger", "--log"}, "--log does not apply to --test egger"},
        {{"--test", "egger", "--sample-size", "n"}, "--sample-size does not apply to --test egger"},
        {{"--test", "funnel", "--random"}, "--random does not apply to --test funnel"},
        {{"--test", "trim-fill", "--funnel-axis", "variance"}, "--funnel-axis does not apply"},
        {{"--test", "funnel", "--funnel-axis", "height"}, "--funnel-axis must be"},
        {{"--test", "funnel", "--funnel-axis", "sample-size"}, "needs --sample-size"},
        {{"--test", "funnel", "--sample-size", "n"}, "--sample-size goes with --funnel-axis sample-size"},
        {{"--test", "funnel", "--funnel-axis", "sample-size", "--sample-size", "n", "--contour"},
         "--contour does not apply to --funnel-axis sample-size"},
        {{"--test", "rank-correlation", "--graph"}, "--graph does not apply to --test rank-correlation"},
        {{"--test", "rank-correlation", "--figure", (dir / "f.png").string()}, "draws no chart"},
        {{"--test", "egger", "--sample-size", "nope"}, "--sample-size does not apply"},
        {{"--test", "rank-correlation", "--sample-size", "nope"}, "no column \"nope\""},
        // Refused whatever the value, even the one a new record holds.
        {{"--test", "egger", "--estimator", "L0"}, "--estimator does not apply to --test egger"},
        // What the test does not take is reported before a value it cannot read.
        {{"--test", "trim-fill", "--estimator", "X0", "--method", "rho"},
         "--method does not apply to --test trim-fill"},
        {{"--test", "rank-correlation", "--method", "kendall", "--figure", (dir / "f.png").string()}, "draws no chart"},
    };
    for (const auto& [options, message] : cases) {
        // --test is left out here because each case brings its own.
        std::vector<std::string> args{"pubbias",     "--data",   DATA,           "--headers", "--row-labels",
                                      "--effect",    "e",        "--variance",   "v",         "--json",
                                      json.string(), "--report", report.string()};
        args.insert(args.end(), options.begin(), options.end());
        const CliRun r = run(args);
        // Status 2 marks a usage error; data that cannot be analyzed gave status 0 and a message
        // in the test above.
        EXPECT_EQ(r.status, 2) << message;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        // Exactly one line: a second complaint or an added usage text would fail.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // Nothing is removed between cases, so a file written by one case also fails the cases
        // after it; look at the first failure.
        EXPECT_FALSE(fs::exists(json)) << message;
        EXPECT_FALSE(fs::exists(report)) << message;
    }
}

}  // namespace
