// vantric-cli draw with the scatter, histogram, normal quantile and radial plots: the JSON of each
// on a hand-worked fixture, the histogram's counts in the figure data, the options checked like the
// dialogs, and a table without a usable row.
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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vantric::cli_test;

namespace {

// Six studies T1..T6 (e 0.1, 0.3, 0.5, 0.9, 1.5, 2.2; v 0.1, 0.2, 0.1, 0.3, 0.5, 0.6; n 120, 60,
// 110, 40, 25, 20) and T7 with a non-numeric effect.
const std::string DATA = std::string(VANTRIC_TEST_DATA_DIR) + "/cli_pub_bias.txt";

// "kind name points" of every element, in order.
std::vector<std::string> elements(const QJsonObject& d) {
    // An element without a name leaves two spaces in a row, as in "line  100". A missing or
    // non-array "elements" yields an empty list, so the mismatch shows up in the caller's
    // comparison.
    std::vector<std::string> out;
    for (const QJsonValue& e : d["elements"].toArray())
        out.push_back(e["kind"].toString().toStdString() + " " + e["name"].toString().toStdString() + " " +
                      std::to_string(e["points"].toInt()));
    return out;
}

// Each helper builds on the one before: run starts the program with the test's directory, draw
// puts the fixture's fixed arguments in front, and json_of also asks for the JSON and parses it.
// Tests that expect a failure or a message on stderr call draw, because json_of accepts neither.
class CliDraw : public CliFixture {
protected:
    CliRun run(const std::vector<std::string>& args) { return run_cli(dir, args); }

    // draw --plot `plot` on the fixture with `extra`.
    CliRun draw(const std::string& plot, std::vector<std::string> extra) {
        std::vector<std::string> args{"draw", "--data", DATA, "--headers", "--row-labels", "--plot", plot};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }
    QJsonObject json_of(const std::string& plot, std::vector<std::string> extra) {
        // "-" sends the JSON to standard output, which is where r.out is parsed from below.
        extra.insert(extra.end(), {"--json", "-"});
        const CliRun r = draw(plot, extra);
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_EQ(r.status, 0) << r.err;
        // Status 0 alone is not enough: a run without a usable row also exits with 0 but prints a
        // line here.
        EXPECT_EQ(r.err, "");
        return parse_json(r.out);
    }
};

TEST_F(CliDraw, EachPlotListsItsCaptionAndElements) {
    const std::vector<std::string> effect{"--effect", "e", "--variance", "v"};
    struct Case {
        const char* plot;
        std::vector<std::string> options;
        const char* caption_start;
        std::vector<std::string> elements;
    };
    // Every data element has 6 points since T7 drops out, except the histogram, whose points are
    // its bins: 10 when --bins is not given.
    const Case cases[] = {
        {"scatter", {"--x", "n", "--y", "e"}, "Scatter plot of e vs. n.", {"scatter Point Data 6"}},
        {"histogram", {"--effect", "e"}, "Histogram of e from individual studies.", {"histogram Bin Counts 10"}},
        {"normal-quantile",
         effect,
         "Normal Quantile plot following Wang and Bushman (1998).",
         {"line Prediction Limits 100", "line  100", "line Axes' Means 2", "line  2", "scatter Point Data 6",
          "line Regression Line 2"}},
        // effects 0.1 .. 2.2: the arc is labelled 1, 2 and 1/2, then titled
        {"radial",
         effect,
         "Radial chart (Galbraith 1988, 1994) of standardized e vs. precision.",
         {"scatter Point Data 6", "line Regression Line 2", "arc Radial Arc 1", "annotations Radial Arc Labels 4",
          "line Vertical Axis Zero Line 2"}},
    };
    for (const Case& c : cases) {
        const QJsonObject d = json_of(c.plot, c.options);
        // The whole key list is compared, so a field added to or removed from the JSON has to be
        // changed here too.
        EXPECT_EQ(keys(d), (std::vector<std::string>{"caption", "command", "elements", "message_codes", "messages",
                                                     "plot", "status"}));
        // json_text keeps the JSON quotes, hence the raw string; toString below gives the bare
        // text.
        EXPECT_EQ(json_text(d["command"]), R"("draw")");
        EXPECT_EQ(d["plot"].toString().toStdString(), c.plot);
        // rfind with position 0 can match only at the very start, so 0 means the caption begins
        // with the expected text and later wording is left open.
        EXPECT_EQ(d["caption"].toString().toStdString().rfind(c.caption_start, 0), 0u) << json_text(d["caption"]);
        EXPECT_EQ(elements(d), c.elements) << c.plot;
        EXPECT_EQ(json_text(d["messages"]), "[]");
    }
    // ratios exp(0.1) .. exp(2.2) = 1.1 .. 9.0: 2 to 9 and 3/2, titled exp(e)
    const QJsonObject log = json_of("radial", {"--effect", "e", "--variance", "v", "--log"});
    // Index 3 is the arc's labels, as in the radial list above. The 10 points are the eight whole
    // numbers 2 to 9, the 3/2 and the title.
    EXPECT_EQ(elements(log)[3], "annotations Radial Arc Labels 10");
}

TEST_F(CliDraw, HistogramCountsFollowTheWeighting) {
    // Two bins over 0.1 .. 2.2 (edge 1.15): T1-T4 below, T5 and T6 above.
    struct Case {
        std::vector<std::string> options;
        double low, high;  // the two counts
        const char* caption_end;
    };
    // The sums are taken per bin: 10 + 5 + 10 + 10/3 = 85/3 and 2 + 5/3 = 11/3 for the inverse
    // variances, 120 + 60 + 110 + 40 = 330 and 25 + 20 = 45 for the sample sizes.
    const Case cases[] = {
        {{}, 4.0, 2.0, "from individual studies."},
        // hand-derived: 1/v = 10, 5, 10, 10/3 | 2, 5/3
        {{"--weighting", "inverse-variance", "--weight", "v"}, 85.0 / 3.0, 11.0 / 3.0, "of each effect size."},
        // n = 120, 60, 110, 40 | 25, 20
        {{"--weighting", "sample-size", "--weight", "n"}, 330.0, 45.0, "associated with each effect size."},
    };
    for (const Case& c : cases) {
        const fs::path figure_data = dir / "histogram.txt";
        // The JSON goes to standard output and the figure data to a file, so one run gives both
        // the caption and the counts.
        std::vector<std::string> options{"--effect", "e", "--bins",        "2",
                                         "--json",   "-", "--figure-data", figure_data.string()};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const CliRun r = draw("histogram", options);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(parse_json(r.out)["caption"].toString().toStdString().ends_with(c.caption_end)) << r.out;
        // The figure data's histogram block: count, lower and upper edge per bin.
        std::istringstream lines(read_file(figure_data));
        std::string line;
        // Skips everything before the block's header. If the header never comes, the file is read
        // to its end, counts stays empty and the size check below fails with the file's text.
        while (std::getline(lines, line) && line != "count\tlower\tupper") {
        }
        std::vector<double> counts, lower;
        // The block ends at an empty line or at the end of the file.
        while (std::getline(lines, line) && !line.empty()) {
            counts.push_back(std::stod(line.substr(0, line.find('\t'))));
            // stod stops at the next tab, so only the lower edge is read: "4\t0.1\t1.15" gives
            // count 4 and lower edge 0.1.
            lower.push_back(std::stod(line.substr(line.find('\t') + 1)));
        }
        // Fatal, because the checks below index both bins.
        ASSERT_EQ(counts.size(), 2u) << read_file(figure_data);
        EXPECT_NEAR(counts[0], c.low, 1e-12);
        EXPECT_NEAR(counts[1], c.high, 1e-12);
        EXPECT_NEAR(lower[0], 0.1, 1e-15);
        EXPECT_NEAR(lower[1], 1.15, 1e-15);
    }
}

TEST_F(CliDraw, OptionsAreCheckedBeforeAnythingIsWritten) {
    const fs::path json = dir / "out.json";
    struct Case {
        const char* plot;
        std::vector<std::string> options;
        const char* says;
    };
    // The cases cover values out of range or unreadable, --weight and --weighting given without
    // each other, options belonging to another plot, required options left out, an unknown column
    // and an unknown plot.
    const Case cases[] = {
        {"histogram", {"--effect", "e", "--bins", "0"}, "--bins"},
        {"histogram", {"--effect", "e", "--bins", "1001"}, "--bins"},
        {"histogram", {"--effect", "e", "--bins", "ten"}, "--bins"},
        {"histogram", {"--effect", "e", "--weighting", "count"}, "--weighting"},
        {"histogram", {"--effect", "e", "--weight", "v"}, "--weight"},
        {"histogram", {"--effect", "e", "--weighting", "inverse-variance"}, "--weight"},
        {"histogram", {"--effect", "e", "--variance", "v"}, "--variance"},
        {"histogram", {"--weighting", "none"}, "--effect"},
        {"scatter", {"--x", "n"}, "--y"},
        {"scatter", {"--x", "n", "--y", "e", "--effect", "e"}, "--effect"},
        {"normal-quantile", {"--effect", "e", "--variance", "v", "--log"}, "--log"},
        {"normal-quantile", {"--effect", "e", "--variance", "v", "--bins", "5"}, "--bins"},
        {"radial", {"--effect", "e", "--variance", "v", "--x", "n"}, "--x"},
        {"radial", {"--effect", "e"}, "--variance"},
        {"radial", {"--effect", "e", "--variance", "nosuch"}, "nosuch"},
        {"pie", {"--effect", "e", "--variance", "v"}, "pie"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> options = c.options;
        // A file instead of "-", so that its absence can be checked after the run.
        options.insert(options.end(), {"--json", json.string()});
        const CliRun r = draw(c.plot, options);
        EXPECT_EQ(r.status, 2) << c.plot << " " << c.says << ": " << r.err;
        // Exactly one newline: the error is a single line, without a usage text after it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // All cases share this path, so a file written by one would also fail those after it.
        EXPECT_FALSE(fs::exists(json)) << c.plot << " " << c.says;
    }
    // 1 and 1000 are the box's own limits
    for (const char* bins : {"1", "1000"})
        EXPECT_EQ(json_of("histogram", {"--effect", "e", "--bins", bins})["elements"][0]["points"].toInt(),
                  std::stoi(bins));
}

TEST_F(CliDraw, NoUsableRowIsOneLineAMessageAndNoFigure) {
    // Only T7 is left, and its effect is not a number.
    const std::vector<std::string> keep_t7{"--exclude-row", "T1", "--exclude-row", "T2", "--exclude-row", "T3",
                                           "--exclude-row", "T4", "--exclude-row", "T5", "--exclude-row", "T6"};
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {"scatter", {"--x", "n", "--y", "e"}},
        {"histogram", {"--effect", "e"}},
        {"normal-quantile", {"--effect", "e", "--variance", "v"}},
        {"radial", {"--effect", "e", "--variance", "v", "--log"}},
    };
    for (const auto& [plot, options] : runs) {
        const fs::path figure = dir / "none.png", json = dir / "none.json";
        std::vector<std::string> args = options;
        args.insert(args.end(), keep_t7.begin(), keep_t7.end());
        args.insert(args.end(), {"--json", json.string(), "--figure", figure.string()});
        const CliRun r = draw(plot, args);
        // Having no data is a result, not a usage error: the status is 0 here, against 2 for a
        // rejected option.
        EXPECT_EQ(r.status, 0) << plot << ": " << r.err;
        // The full text is compared, so nothing else may be printed, and the line must also say
        // that the requested figure was not written.
        EXPECT_EQ(r.err, "vantric-cli: No valid data found for given options. --figure/--figure-data not written\n");
        EXPECT_FALSE(fs::exists(figure)) << plot;
        // Unlike the figure, the JSON is still written, with a null caption, an empty element list
        // and the message.
        const QJsonObject d = parse_json(read_file(json));
        EXPECT_EQ(json_text(d["plot"]), "\"" + plot + "\"");
        EXPECT_EQ(json_text(d["caption"]), "null");
        EXPECT_EQ(json_text(d["elements"]), "[]");
        EXPECT_EQ(json_text(d["messages"]), R"(["No valid data found for given options."])");
    }
}

TEST_F(CliDraw, EveryPlotWritesItsFigure) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {"scatter", {"--x", "n", "--y", "e"}},
        {"histogram", {"--effect", "e", "--weighting", "sample-size", "--weight", "n"}},
        {"normal-quantile", {"--effect", "e", "--variance", "v"}},
        {"radial", {"--effect", "e", "--variance", "v"}},
    };
    for (const auto& [plot, options] : runs)
        for (const char* extension : {".png", ".pdf", ".svg"}) {
            // The brackets are needed because / binds tighter than +. Each plot and extension gets
            // its own name, 12 files in all, and the extension is the only hint of the format
            // passed to the program.
            const fs::path figure = dir / (plot + extension);
            std::vector<std::string> args = options;
            args.insert(args.end(), {"--figure", figure.string()});
            const CliRun r = draw(plot, args);
            EXPECT_EQ(r.status, 0) << plot << ": " << r.err;
            EXPECT_EQ(r.err, "");
            // A rough lower bound against an empty or stub file; the drawing itself is not
            // checked. file_size throws if the file is missing, which also fails the test.
            EXPECT_GT(fs::file_size(figure), 1000u) << figure;
        }
}

}  // namespace
