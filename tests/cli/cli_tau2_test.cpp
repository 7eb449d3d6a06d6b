// vantric-cli analyze with other between-study variance estimators, Knapp-Hartung and prediction
// intervals, end to end on a published data set, against metafor's values for the same models
// (tests/data/reference/tau2_analyses.R and the CSV it wrote); and the options' usage errors.
#include <gtest/gtest.h>

#include "cli_support.h"

#include <QStringList>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace vantric::cli_test;

namespace {

// The path is a plain unquoted string, since run_cli quotes each argument before the shell sees
// it.
const std::string DATA = std::string(VANTRIC_TEST_DATA_DIR) + "/curtis1998_co2.txt";

// case -> quantity -> value, from the kept CSV.
std::map<std::string, std::map<std::string, double>> reference() {
    // A file that can't be opened records a failure here but doesn't stop the reader: the loop
    // finds no lines, the map comes back empty, and the first ref.at() of a test then throws
    // std::out_of_range.
    std::ifstream in(fs::path(VANTRIC_TEST_DATA_DIR) / "reference" / "tau2_analyses.csv");
    EXPECT_TRUE(in);
    std::map<std::string, std::map<std::string, double>> out;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        // Blank and # lines are dropped before the header test, so notes at the top of the CSV are
        // not mistaken for the header; the first line left after them is the one skipped.
        if (line.empty() || line[0] == '#') continue;
        if (header) {
            header = false;
            continue;
        }
        // Fields are cut at plain commas, without any handling of quotes, so a case or quantity
        // name must not contain one. A row starting "basic_REML_z,tau2," ends up as
        // out["basic_REML_z"]["tau2"]; text after a third comma is ignored.
        std::stringstream s(line);
        std::string c, q, v;
        std::getline(s, c, ',');
        std::getline(s, q, ',');
        std::getline(s, v, ',');
        // std::stod throws when the field doesn't begin with a number, so an empty value ends the
        // test instead of being read as 0. If a case and quantity occur twice, the later row wins.
        out[c][q] = std::stod(v);
    }
    return out;
}

// Relative agreement to 1e-6; a value that is exactly 0 in the reference (a truncated estimate)
// must be 0 within 1e-12.
void expect_close(const QJsonValue& actual, double expected, const std::string& what) {
    // The assertion returns from this helper alone, so the calling test goes on and reports its
    // other quantities too. A key missing from the JSON arrives here as a value that is not a
    // double and fails the same way, printed as null.
    ASSERT_TRUE(actual.isDouble()) << what << ": " << json_text(actual);
    const double a = actual.toDouble();
    // Zero needs its own branch because the relative error divides by the expected value.
    // Otherwise the tolerance scales with the number: an expected 0.05 allows a deviation of 5e-8,
    // and an expected -0.05 the same, thanks to the absolute value in the divisor.
    if (expected == 0.0)
        EXPECT_LE(std::fabs(a), 1e-12) << what;
    else
        EXPECT_LE(std::fabs(a - expected) / std::fabs(expected), 1e-6)
            << what << " = " << std::setprecision(17) << a << ", expected " << expected;
}

// Finds a row of "means" by its name, so the tests don't depend on row order; with duplicate names
// the first is taken. If there is none, the failure is recorded and an empty object returned,
// whose fields then fail in expect_close as well.
QJsonObject mean_named(const QJsonObject& json, const std::string& name) {
    for (const QJsonValue& m : json["means"].toArray())
        if (m.toObject()["name"].toString().toStdString() == name) return m.toObject();
    ADD_FAILURE() << "no mean row " << name;
    return {};
}

// Tests build on two layers: analyze() runs the program and leaves the exit status to the caller,
// while json_of() expects success and hands back the parsed output.
class CliTau2 : public CliFixture {
protected:
    // The data set and its effect and variance columns are fixed here; the caller has to supply
    // --structure and whatever goes with it. The exit status is not checked, which lets the
    // usage-error test look at a refused run.
    CliRun analyze(std::vector<std::string> extra) {
        std::vector<std::string> args{"analyze", "--data", DATA, "--headers", "--effect", "yi", "--variance", "vi"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_cli(dir, args);
    }
    // Takes the options by value, so adding --json doesn't change the caller's list, which some
    // tests extend and use again. "-" sends the JSON to standard output, where r.out picks it up.
    // A failed run is reported with its error text, and parsing is still attempted because a
    // function that returns a value can't use ASSERT_EQ.
    QJsonObject json_of(std::vector<std::string> extra) {
        extra.insert(extra.end(), {"--json", "-"});
        const CliRun r = analyze(extra);
        EXPECT_EQ(r.status, 0) << r.err;
        return parse_json(r.out);
    }

    // Initialised when the fixture is constructed, before SetUp; googletest makes a new fixture
    // for each test, so the CSV is read anew each time. Look cases up with at(): operator[] would
    // quietly insert an empty case for a mistyped name.
    std::map<std::string, std::map<std::string, double>> ref = reference();
};

// The reference cases spell estimators in capitals, the command line in lower case, so one name
// serves both. The cast to unsigned char is needed because std::tolower is undefined for negative
// values other than EOF.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The basic analysis: tau², its Q-profile limits, I² and H² from tau², the mean's interval (normal,
// or Knapp-Hartung's t) and the prediction interval, for three estimators with and without the
// adjustment.
TEST_F(CliTau2, basic_analysis_follows_each_estimator_and_adjustment) {
    // Six runs, each matched to a reference case by its built name: "PM" with "knha" reads
    // basic_PM_knha and runs with --tau2-method pm --knapp-hartung.
    for (const char* method : {"REML", "PM", "ML"}) {
        for (const char* test : {"z", "knha"}) {
            const std::string name = std::string("basic_") + method + "_" + test;
            SCOPED_TRACE(name);
            std::vector<std::string> args{"--structure",   "basic",       "--random",
                                          "--tau2-method", lower(method), "--prediction-interval"};
            // "z" has no option of its own: it is the run without the flag. The conversion to
            // std::string matters, since comparing the bare pointers would compare addresses.
            if (std::string(test) == "knha") args.push_back("--knapp-hartung");
            const QJsonObject j = json_of(args);
            const auto& r = ref.at(name);
            const QJsonObject tau2 = j["tau2"].toObject();
            EXPECT_EQ(tau2["method"].toString().toStdString(), lower(method));
            // toBool() gives false for a missing key, so this also fails if the flag is not
            // written.
            EXPECT_TRUE(tau2["converged"].toBool());
            expect_close(tau2["estimate"], r.at("tau2"), "tau2");
            // The estimate is written in two places, and both must hold the chosen estimator's
            // value.
            expect_close(j["pooled_var"], r.at("tau2"), "pooled_var");
            expect_close(tau2["lower"], r.at("tau2_lower"), "tau2 lower");
            expect_close(tau2["upper"], r.at("tau2_upper"), "tau2 upper");
            for (const char* k : {"i2", "h2"}) {
                // The JSON key for I² differs from the reference's name: "i2" is read from i2_tau
                // but compared with i2, i2_lower and i2_upper. H² has the same name in both.
                const QJsonObject o = j[std::string(k) == "i2" ? "i2_tau" : "h2"].toObject();
                expect_close(o["estimate"], r.at(k), k);
                expect_close(o["lower"], r.at(std::string(k) + "_lower"), k);
                expect_close(o["upper"], r.at(std::string(k) + "_upper"), k);
            }
            const QJsonObject global = j["global"].toObject();
            expect_close(global["mean"], r.at("mean"), "mean");
            expect_close(global["lower_ci"], r.at("lower_ci"), "lower_ci");
            expect_close(global["upper_ci"], r.at("upper_ci"), "upper_ci");
            expect_close(j["prediction"].toObject()["lower"], r.at("pi_lower"), "pi lower");
            expect_close(j["prediction"].toObject()["upper"], r.at("pi_upper"), "pi upper");
        }
    }
}

// Grouped: tau² of the model with one mean per group; the group means weighted by 1/(v + tau²),
// their Knapp-Hartung limits on n - g df; the global mean with that tau².
TEST_F(CliTau2, grouped_analysis_takes_tau2_from_the_group_model) {
    for (const char* method : {"REML", "EB"}) {
        for (const char* test : {"z", "knha"}) {
            const std::string name = std::string("grouped_") + method + "_" + test;
            SCOPED_TRACE(name);
            std::vector<std::string> args{"--structure", "grouped",       "--groups",   "fungrp",
                                          "--random",    "--tau2-method", lower(method)};
            if (std::string(test) == "knha") args.push_back("--knapp-hartung");
            const QJsonObject j = json_of(args);
            const auto& r = ref.at(name);
            expect_close(j["tau2"].toObject()["estimate"], r.at("tau2"), "tau2");
            // isNull() is false for an absent key, so this requires "prediction" to be written as
            // an explicit null when a tau² method is named but no interval was requested.
            EXPECT_TRUE(j["prediction"].isNull());
            // The group names double as suffixes of the reference quantities: ANGIO is checked
            // against mean_ANGIO, lower_ANGIO and upper_ANGIO.
            for (const char* g : {"ANGIO", "GYMNO", "N2FIX"}) {
                const QJsonObject m = mean_named(j, g);
                expect_close(m["mean"], r.at(std::string("mean_") + g), g);
                expect_close(m["lower_ci"], r.at(std::string("lower_") + g), g);
                expect_close(m["upper_ci"], r.at(std::string("upper_") + g), g);
            }
            const QJsonObject global = j["global"].toObject();
            expect_close(global["mean"], r.at("mean"), "global mean");
            expect_close(global["lower_ci"], r.at("lower_ci"), "global lower");
            expect_close(global["upper_ci"], r.at("upper_ci"), "global upper");
        }
    }
}

// Regression and GLM under Knapp-Hartung: coefficients, rescaled standard errors, t limits and
// t probabilities on k - p df.
TEST_F(CliTau2, model_coefficients_follow_estimator_and_knapp_hartung) {
    // All regression cases use the Knapp-Hartung adjustment, so the suffix and the option are
    // fixed instead of looped over.
    for (const char* method : {"REML", "SJ", "HE"}) {
        const std::string name = std::string("regression_") + method + "_knha";
        SCOPED_TRACE(name);
        const QJsonObject j = json_of({"--structure", "regression", "--predictor", "n1i", "--random", "--tau2-method",
                                       lower(method), "--knapp-hartung"});
        const auto& r = ref.at(name);
        expect_close(j["tau2"].toObject()["estimate"], r.at("tau2"), "tau2");
        const QJsonArray p = j["predictors"].toArray();
        // Stops the test before p[0] and p[1] are read. Rows are matched by position: row 0 with
        // b0, se0 and so on, row 1 with b1, se1.
        ASSERT_EQ(p.size(), 2);
        for (int b = 0; b < 2; ++b) {
            const QJsonObject row = p[b].toObject();
            const std::string i = std::to_string(b);
            expect_close(row["value"], r.at("b" + i), "b" + i);
            expect_close(row["se"], r.at("se" + i), "se" + i);
            expect_close(row["lower_ci"], r.at("lower" + i), "lower" + i);
            expect_close(row["upper_ci"], r.at("upper" + i), "upper" + i);
            expect_close(row["p"], r.at("p" + i), "p" + i);
        }
        const QJsonObject global = j["global"].toObject();
        expect_close(global["mean"], r.at("mean"), "global mean");
        expect_close(global["lower_ci"], r.at("lower_ci"), "global lower");
        expect_close(global["upper_ci"], r.at("upper_ci"), "global upper");
    }
    for (const char* method : {"REML", "HS"}) {
        const std::string name = std::string("glm_") + method + "_knha";
        SCOPED_TRACE(name);
        const QJsonObject j = json_of({"--structure", "glm", "--continuous", "n1i", "--categorical", "method",
                                       "--random", "--tau2-method", lower(method), "--knapp-hartung"});
        const auto& r = ref.at(name);
        expect_close(j["tau2"].toObject()["estimate"], r.at("tau2"), "tau2");
        const QJsonArray p = j["predictors"].toArray();
        // A lower bound suffices here, because the categorical column adds further rows that are
        // not compared.
        ASSERT_GE(p.size(), 2);
        // Pins n1i to row 1, so that the comparison by position below sets the right coefficient
        // against b1. indexOf() returns -1 when the name is not found.
        EXPECT_NE(p[1].toObject()["predictor"].toString().indexOf("n1i"), -1) << json_text(p[1]);
        for (int b = 0; b < 2; ++b) {
            const QJsonObject row = p[b].toObject();
            const std::string i = std::to_string(b);
            expect_close(row["value"], r.at("b" + i), "b" + i);
            expect_close(row["se"], r.at("se" + i), "se" + i);
            expect_close(row["p"], r.at("p" + i), "p" + i);
        }
    }
}

// Every leave-one-out set and every cumulative step has its own estimate.
TEST_F(CliTau2, jackknife_sets_and_cumulative_steps_estimate_their_own_tau2) {
    {
        // Here the limits are the normal ones, as the _z case requires, so --knapp-hartung is left
        // out. One set, the first row of "means", stands for the rest.
        const QJsonObject j = json_of({"--structure", "jackknife", "--random", "--tau2-method", "sj"});
        const auto& r = ref.at("jackknife_SJ_z");
        const QJsonObject first = j["means"].toArray()[0].toObject();
        expect_close(first["mean"], r.at("mean_first_set"), "first set mean");
        expect_close(first["lower_ci"], r.at("lower_first_set"), "first set lower");
    }
    {
        const QJsonObject j = json_of(
            {"--structure", "cumulative", "--order", "id", "--random", "--tau2-method", "reml", "--knapp-hartung"});
        const auto& r = ref.at("cumulative_REML_knha");
        // An intermediate step is checked as well as the last: if the steps shared the tau² of the
        // full data, the row for ten studies would miss its reference while the global mean still
        // agreed.
        const QJsonObject ten = mean_named(j, "10 studies");
        expect_close(ten["mean"], r.at("mean_10"), "10 studies mean");
        expect_close(ten["lower_ci"], r.at("lower_10"), "10 studies lower");
        expect_close(ten["upper_ci"], r.at("upper_10"), "10 studies upper");
        expect_close(j["global"].toObject()["mean"], r.at("mean_all"), "last step mean");
        expect_close(j["tau2"].toObject()["estimate"], r.at("tau2"), "last step tau2");
    }
}

// Without the new options nothing new is written; the default estimator named explicitly adds the
// tau² record with the moment estimate.
TEST_F(CliTau2, the_new_keys_appear_only_when_asked_for) {
    const QJsonObject plain = json_of({"--structure", "basic", "--random"});
    // contains() is stricter than a null test: without the new options the keys must be absent,
    // not merely null.
    for (const char* key : {"tau2", "i2_tau", "h2", "prediction"}) EXPECT_FALSE(plain.contains(key)) << key;
    const QJsonObject dl = json_of({"--structure", "basic", "--random", "--tau2-method", "dl"});
    EXPECT_EQ(dl["tau2"].toObject()["method"].toString(), "dl");
    // Compared exactly, without a tolerance, since naming the default estimator must not change
    // the calculation in the last digit either.
    EXPECT_EQ(dl["tau2"].toObject()["estimate"].toDouble(), plain["pooled_var"].toDouble());
    // Comparing the JSON text covers every field of the global result at once, including ones
    // added later.
    EXPECT_EQ(json_text(dl["global"]), json_text(plain["global"]));
    EXPECT_TRUE(dl["prediction"].isNull());
}

// The journal forest layout draws the global prediction interval and its caption says so; the
// standard layout does not. Under Knapp-Hartung the caption names Student's t.
TEST_F(CliTau2, journal_forest_plot_shows_the_prediction_interval) {
    const std::string sentence = "prediction interval of the effect in a new study";
    for (const char* structure : {"basic", "jackknife", "grouped"}) {
        SCOPED_TRACE(structure);
        std::vector<std::string> args{"--structure",   structure, "--random",
                                      "--tau2-method", "reml",    "--prediction-interval"};
        // The grouped structure needs a grouping column; the other two take none.
        if (std::string(structure) == "grouped") args.insert(args.end(), {"--groups", "fungrp"});
        // A copy, so that args stays without the journal layout and can serve for the standard one
        // further down.
        std::vector<std::string> journal = args;
        journal.insert(journal.end(), {"--forest-layout", "journal"});
        EXPECT_NE(json_of(journal)["caption"].toString().toStdString().find(sentence), std::string::npos);
        // Knapp-Hartung's intervals are Student's t, and the caption says so.
        journal.push_back("--knapp-hartung");
        EXPECT_NE(json_of(journal)["caption"].toString().toStdString().find("interval based on Student's t"),
                  std::string::npos);
        // The run for the standard layout asks for the same prediction interval, so what is tested
        // is the layout's effect on the caption, not a missing option.
        args.push_back("--graph");
        EXPECT_EQ(json_of(args)["caption"].toString().toStdString().find(sentence), std::string::npos);
    }
}

// Under Knapp-Hartung a model with moderators adds its F test to the JSON (metafor's QM, QMdf and
// QMp under test = "knha": tests/data/reference/intervals_t_knha.csv, curtis glm_DL_knha); without
// the adjustment, or without moderators, the key is not written.
TEST_F(CliTau2, model_f_is_written_under_knapp_hartung_only) {
    const std::vector<std::string> glm{"--structure",   "glm",    "--continuous", "n1i",
                                       "--categorical", "method", "--random"};
    std::vector<std::string> knha = glm;
    knha.push_back("--knapp-hartung");
    const QJsonObject f = json_of(knha)["model_f"].toObject();
    // QJsonObject::keys() is sorted, hence the alphabetical list; equality also rules out any
    // further key.
    EXPECT_EQ(f.keys(), (QStringList{"df1", "df2", "p", "statistic"}));
    // The basic analysis of this data has 101 df, hence 102 studies. With 98 df left the model has
    // 102 - 98 = 4 coefficients, and the F test covers those other than the intercept: 4 - 1 = 3.
    EXPECT_EQ(f["df1"].toInt(), 3);
    EXPECT_EQ(f["df2"].toInt(), 98);
    expect_close(f["statistic"], 0.51833738565318965, "F");
    expect_close(f["p"], 0.67063476602199845, "p");

    // Student's t limits from --ci t are not the Knapp-Hartung adjustment and must not bring the F
    // test with them.
    std::vector<std::string> t = glm;
    t.insert(t.end(), {"--ci", "t"});
    EXPECT_FALSE(json_of(glm).contains("model_f"));
    EXPECT_FALSE(json_of(t).contains("model_f"));
    EXPECT_FALSE(json_of({"--structure", "basic", "--random", "--knapp-hartung"}).contains("model_f"));
}

// Exit status 2 marks a usage error. Each expected text is a fragment of standard error, so the
// wording around it may change.
TEST_F(CliTau2, options_are_checked_like_the_dialogs) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // The unknown estimator is given with --random, so that the missing-option error can't hide
    // it. The nested case lacks --random too, yet must be refused for its structure, which fixes
    // which of the two complaints is reported.
    const std::vector<Case> cases{
        {{"--structure", "basic", "--tau2-method", "reml"}, "--tau2-method needs --random"},
        {{"--structure", "basic", "--knapp-hartung"}, "--knapp-hartung needs --random"},
        {{"--structure", "basic", "--prediction-interval"}, "--prediction-interval needs --random"},
        {{"--structure", "basic", "--random", "--tau2-method", "bayes"}, "unknown estimator"},
        {{"--structure", "nested", "--nested", "fungrp", "--nested", "method", "--tau2-method", "reml"},
         "does not apply to --structure nested"},
    };
    for (const Case& c : cases) {
        const CliRun r = analyze(c.args);
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
}

// The report says what was chosen and adds the lines after the global results.
TEST_F(CliTau2, report_names_the_estimator_and_adds_its_lines) {
    // Written to the fixture's scratch folder, which TearDown removes.
    const fs::path report = dir / "report.html";
    const CliRun r = analyze({"--structure", "basic", "--random", "--tau2-method", "reml", "--knapp-hartung",
                              "--prediction-interval", "--report", report.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string html = read_file(report);
    // These are searched in the raw HTML, so markup or an escaped character inside one of the
    // phrases would break the match. The 101 df are the 102 studies less one.
    for (const char* text : {"Between-study variance: restricted maximum likelihood (REML)", "Viechtbauer (2005)",
                             "Knapp and Hartung (2003)", "(Q-profile)", "Viechtbauer (2007)",
                             "Viechtbauer, W. (2007) Confidence intervals for the amount of heterogeneity",
                             "prediction interval of the mean (Student's t, 101 df)"})
        EXPECT_NE(html.find(text), std::string::npos) << text;
    // Compares first occurrences. A missing heading gives npos, the largest position, and fails; a
    // missing "(Q-profile)" would pass here but is caught by the loop above.
    EXPECT_LT(html.find("Mean Effect Size"), html.find("(Q-profile)"));
}

}  // namespace
