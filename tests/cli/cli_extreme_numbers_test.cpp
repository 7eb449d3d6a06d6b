// Finite effects whose sums, squares or spans overflow (1e300, 1e307, -1e308 to 1e308): every chart
// is drawn with ticks and Egger's regression is computed, or says which of its numbers it cannot hold.
#include <gtest/gtest.h>

#include "cli_support.h"

#include <QJsonArray>
#include <QJsonObject>

#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vantric::cli_test;

namespace {

class CliExtremeNumbers : public CliFixture {
protected:
    // Four studies A..D (v 0.1, 0.2, 0.1, 0.3; n 10..40), A's effect `big`, the others 0.2, 0.3, 0.5;
    // `tiny` variances of 1e-308 for A and B, whose weights sum past the largest double.
    fs::path table(const std::string& big, bool tiny = false) {
        const fs::path path = dir / ("table_" + big + (tiny ? "_tiny" : "") + ".txt");
        const std::string va = tiny ? "1e-308" : "0.1", vb = tiny ? "1e-308" : "0.2";
        std::ofstream(path) << "Study\te\tv\tn\nA\t" << big << "\t" << va << "\t10\nB\t0.2\t" << vb
                            << "\t20\nC\t0.3\t0.1\t30\nD\t0.5\t0.3\t40\n";
        return path;
    }
};

TEST_F(CliExtremeNumbers, EveryChartDrawsWithoutUndefinedBehaviour) {
    const std::vector<std::vector<std::string>> plots = {
        {"scatter", "--x", "n", "--y", "e"},
        {"histogram", "--effect", "e"},
        {"forest", "--effect", "e", "--variance", "v"},
        {"forest", "--effect", "e", "--variance", "v", "--forest-layout", "journal"},
        {"forest", "--effect", "e", "--variance", "v", "--x-limits", "-1e308,1e308"},
        {"normal-quantile", "--effect", "e", "--variance", "v"},
        {"radial", "--effect", "e", "--variance", "v"},
    };
    for (const std::string big : {"1e307", "-1e307", "1e300", "1.7e308", "1e-300"})
        for (const bool tiny : {false, true})
            for (const std::vector<std::string>& plot : plots) {
                const fs::path figure = dir / "figure.png";
                std::vector<std::string> args{"draw",      "--data",       table(big, tiny).string(),
                                              "--headers", "--row-labels", "--plot"};
                args.insert(args.end(), plot.begin(), plot.end());
                args.insert(args.end(), {"--figure", figure.string()});
                const CliRun r = run_cli(dir, args);
                EXPECT_EQ(r.status, 0) << big << " " << plot[0] << ": " << r.err;
                EXPECT_TRUE(fs::exists(figure)) << big << " " << plot[0];
                fs::remove(figure);
            }
}

TEST_F(CliExtremeNumbers, EggerFitsHugeEffectsAndNullsOnlyWhatOverflows) {
    // tests/data/reference/egger_extreme.R (lm in R on the effects in units of 1e300)
    const struct {
        double value, se, p;
    } expected[] = {{-2.6143361590358746e+300, 3.6580572139011866e+300, 0.54896750983287901},
                    {1.3112982348977729e+300, 1.3744585713145125e+300, 0.44074746108897889}};
    auto egger = [&](const std::string& big) {
        const CliRun r = run_cli(dir, {"pubbias", "--data", table(big).string(), "--headers", "--row-labels", "--test",
                                       "egger", "--effect", "e", "--variance", "v", "--json", "-"});
        EXPECT_EQ(r.status, 0) << r.err;
        return parse_json(r.out);
    };
    const QJsonObject fitted = egger("1e300");
    EXPECT_EQ(json_text(fitted["messages"]), "[]");
    for (int i = 0; i < 2; ++i) {
        const QJsonObject row = fitted["predictors"][i].toObject();
        EXPECT_NEAR(row["value"].toDouble(), expected[i].value, 1e-12 * std::fabs(expected[i].value));
        EXPECT_NEAR(row["se"].toDouble(), expected[i].se, 1e-12 * expected[i].se);
        EXPECT_NEAR(row["p"].toDouble(), expected[i].p, 1e-12);
        EXPECT_TRUE(row["lower_ci"].isDouble() && row["upper_ci"].isDouble()) << json_text(row);
    }
    // Ten million times larger, the intercept's lower limit passes the largest double: that end is
    // null and said so; its p-value, from a finite estimate and standard error, stays.
    const QJsonObject edge = egger("1e307");
    EXPECT_EQ(json_text(edge["message_codes"]), R"(["egger_out_of_range"])");
    EXPECT_EQ(json_text(edge["status"]), R"("ran")");
    const QJsonObject intercept = edge["predictors"][0].toObject();
    EXPECT_TRUE(intercept["lower_ci"].isNull()) << json_text(intercept);
    EXPECT_NEAR(intercept["p"].toDouble(), expected[0].p, 1e-12);
    // Past that, an estimate itself overflows: no p-value beside it.
    for (const QJsonValue& row : egger("1.7e308")["predictors"].toArray())
        if (row["value"].isNull() || row["se"].isNull()) {
            EXPECT_TRUE(row["p"].isNull()) << json_text(row);
        }
}

// Effects near 1e300 make every Q (sums of squares near 1e600) pass the largest double: each
// heterogeneity row then has neither Q nor a probability, and the analysis says why. Before, the
// rows read "q": null with "p_chi": 0.0, and the regression's Q_E, a difference of two overflowed
// sums, read 0 with P = 1.
TEST_F(CliExtremeNumbers, OverflowedHeterogeneityHasNoProbability) {
    const fs::path data = dir / "huge_q.txt";
    std::ofstream(data) << "Study\te\tv\tx\tg\nA\t1e300\t1\t1\ta\nB\t2e300\t1\t2\ta\nC\t-1e300\t2\t3\tb\n"
                           "D\t5e299\t1\t4\tb\nE\t1\t1\t5\tb\n";
    const std::vector<std::vector<std::string>> structures = {
        {"basic"},
        {"jackknife"},
        {"cumulative", "--order", "x"},
        {"grouped", "--groups", "g"},
        {"regression", "--predictor", "x"},
    };
    for (const std::vector<std::string>& structure : structures)
        for (const bool random : {false, true}) {
            std::vector<std::string> args{"analyze",  "--data",     data.string(), "--headers", "--row-labels",
                                          "--effect", "e",          "--variance",  "v",         "--json",
                                          "-",        "--structure"};
            args.insert(args.end(), structure.begin(), structure.end());
            if (random) args.push_back("--random");
            const CliRun r = run_cli(dir, args);
            const std::string what = structure[0] + (random ? " random" : " fixed");
            ASSERT_EQ(r.status, 0) << what << ": " << r.err;
            const QJsonObject json = parse_json(r.out);
            EXPECT_NE(json_text(json["message_codes"]).find("heterogeneity_undefined"), std::string::npos)
                << what << ": " << json_text(json["message_codes"]);
            int undefined = 0;
            for (const char* key : {"heterogeneity", "heterogeneity_fixed_weights"})
                for (const QJsonValue& row : json[key].toArray())
                    if (row["q"].isNull()) {
                        ++undefined;
                        EXPECT_TRUE(row["p_chi"].isNull()) << what << ": " << json_text(row);
                    }
            EXPECT_GT(undefined, 0) << what;
            if (structure[0] == "regression") {
                EXPECT_TRUE(json["heterogeneity"][1]["q"].isNull()) << what << ": " << json_text(json["heterogeneity"]);
            }
        }
}

// A row of finite numbers whose plotted value passes the largest double (1e308 / sqrt(1e-10),
// 1 / 1e-320) cannot be placed: the chart is drawn from the others and its caption says how many
// were left out. Before, they were dropped without a word.
TEST_F(CliExtremeNumbers, RowsWhosePlottedValueOverflowsAreNamedInTheCaption) {
    const fs::path data = dir / "overflowing_rows.txt";
    std::ofstream(data) << "Study\te\tv\nA\t1e308\t1e-10\nB\t1\t1e-320\nC\t2\t1\nD\t3\t2\n";
    const struct {
        std::vector<std::string> plot;
        int left_out;
    } cases[] = {
        {{"normal-quantile", "--effect", "e", "--variance", "v"}, 1},  // A: e / sqrt(v) = 1e313
        {{"radial", "--effect", "e", "--variance", "v"}, 2},           // A as above; B: sqrt(1 / v)
        {{"histogram", "--effect", "e", "--weight", "v", "--weighting", "inverse-variance"}, 1},  // B: 1 / v
    };
    const std::string note = "Rows left out because their plotted value passes the largest number a double can hold: ";
    for (const auto& c : cases) {
        std::vector<std::string> args{"draw", "--data", data.string(), "--headers", "--row-labels", "--plot"};
        args.insert(args.end(), c.plot.begin(), c.plot.end());
        args.insert(args.end(), {"--json", "-"});
        const CliRun r = run_cli(dir, args);
        ASSERT_EQ(r.status, 0) << c.plot[0] << ": " << r.err;
        const std::string caption = parse_json(r.out)["caption"].toString().toStdString();
        EXPECT_NE(caption.find(note + std::to_string(c.left_out) + "."), std::string::npos)
            << c.plot[0] << ": " << caption;
    }
    // Nothing overflows: no note.
    const fs::path plain = table("1");
    const CliRun r = run_cli(dir, {"draw", "--data", plain.string(), "--headers", "--row-labels", "--plot", "radial",
                                   "--effect", "e", "--variance", "v", "--json", "-"});
    EXPECT_EQ(parse_json(r.out)["caption"].toString().toStdString().find(note), std::string::npos);
}

}  // namespace
