// Every command's JSON says how the run ended ("status") and gives each message a stable code
// ("message_codes", in the order of "messages"), so that a script can tell a result from a refusal
// without reading the texts.
#include <gtest/gtest.h>

#include "cli_support.h"

#include <string>
#include <vector>

using namespace vantric::cli_test;

namespace {

const std::string DATA = VANTRIC_TEST_DATA_DIR;

std::vector<std::string> strings(const QJsonValue& value) {
    EXPECT_TRUE(value.isArray()) << json_text(value);
    std::vector<std::string> out;
    for (const QJsonValue& item : value.toArray()) {
        EXPECT_TRUE(item.isString()) << json_text(item);
        out.push_back(item.toString().toStdString());
    }
    return out;
}

std::vector<std::string> analyze(const std::string& file, std::vector<std::string> extra) {
    std::vector<std::string> args{"analyze",  "--data", DATA + "/" + file, "--headers", "--row-labels",
                                  "--effect", "e",      "--variance",      "v"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

std::vector<std::string> pubbias(std::vector<std::string> extra) {
    std::vector<std::string> args{"pubbias",   "--data",       DATA + "/cli_pub_bias.txt",
                                  "--headers", "--row-labels", "--effect",
                                  "e",         "--variance",   "v"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

class CliStatus : public CliFixture {};

TEST_F(CliStatus, StatusAndCodesFollowTheMessages) {
    const std::string singular =
        "The design matrix was singular and could not be inverted. This is most likely caused by two or more "
        "categorical variables lacking independence, for example if two data columns have identical values or "
        "perfectly reversed values.";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* status;
        std::vector<std::string> codes;
        std::vector<std::string> messages;  // empty with codes: the texts are only counted
    };
    const std::vector<Case> cases{
        {"basic", analyze("cli_studies.txt", {"--structure", "basic"}), "ran", {}, {}},
        // cli_studies.txt: D is invalid, B and C are excluded: A alone is left
        {"too few studies",
         analyze("cli_studies.txt", {"--structure", "basic", "--exclude-row", "B", "--exclude-row", "C"}),
         "stopped",
         {"too_few_studies"},
         {"Fewer than two studies were valid for analysis"}},
        // cli_groups.txt without s9 leaves group B3 of column sub with s10 alone; the report closes
        // the list of small groups by asking for a filter, and so do the messages
        {"group of one study",
         analyze("cli_groups.txt", {"--structure", "grouped", "--groups", "sub", "--exclude-row", "s9"}),
         "stopped",
         {"too_few_in_group", "filter_data"},
         {"Fewer than two valid studies were identified for group B3 of column sub.",
          "Please filter problematic data to continue"}},
        // the nested report has no such request: no filter_data (s11 has no top group, so A1 holds s3)
        {"nested group of one study",
         analyze("cli_groups.txt",
                 {"--structure", "nested", "--nested", "top", "--nested", "sub", "--exclude-row", "s1"}),
         "stopped",
         {"too_few_in_nested_group"},
         {}},
        // hand-derived (tests/data/README.md): Q 1.4 on 2 df, so the moment estimate of the pooled
        // variance is 0 and Dovrin's random-effects number is not computed: a note on a run that ran
        {"fail-safe note",
         analyze("cli_studies.txt", {"--structure", "basic", "--random", "--dovrin", "0.05"}),
         "ran",
         {"dovrin_pooled_variance_negative"},
         {"Estimate of pooled variance is less than zero. No random effects fail-safe number can be calculated."}},
        // the same categorical column twice: its two design columns are identical
        {"singular GLM design",
         analyze("cli_models.txt", {"--structure", "glm", "--categorical", "g", "--categorical", "g"}),
         "failed",
         {"model_singular"},
         {singular}},
        {"trim and fill", pubbias({"--test", "trim-fill"}), "ran", {}, {}},
        // tests/data/README.md: the six studies' Q0 is undefined without random effects
        {"undefined estimator",
         pubbias({"--test", "trim-fill", "--estimator", "Q0"}),
         "failed",
         {"trim_fill_q0_undefined"},
         {}},
        {"Egger with two studies",
         pubbias({"--test", "egger", "--exclude-row", "T1", "--exclude-row", "T2", "--exclude-row", "T3",
                  "--exclude-row", "T4"}),
         "stopped",
         {"too_few_studies_egger"},
         {"Fewer than three studies were valid for analysis"}},
        {"draw",
         {"draw", "--plot", "forest", "--data", DATA + "/cli_studies.txt", "--headers", "--row-labels", "--effect", "e",
          "--variance", "v"},
         "ran",
         {},
         {}},
        // no row has a numeric effect
        {"draw without a usable row",
         {"draw", "--plot", "forest", "--data", DATA + "/cli_models.txt", "--headers", "--row-labels", "--effect", "g",
          "--variance", "v"},
         "stopped",
         {"no_valid_data"},
         {"No valid data found for given options."}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--json", "-"});
        const CliRun r = run_cli(dir, args);
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        const QJsonObject d = parse_json(r.out);
        EXPECT_EQ(d["status"].toString().toStdString(), c.status) << c.name;
        EXPECT_EQ(strings(d["message_codes"]), c.codes) << c.name;
        const std::vector<std::string> messages = strings(d["messages"]);
        EXPECT_EQ(messages.size(), c.codes.size()) << c.name;
        if (!c.messages.empty()) {
            EXPECT_EQ(messages, c.messages) << c.name;
        }
    }
}

// The two keys follow "messages" in every command's object, so a reader of the text finds them
// together.
TEST_F(CliStatus, NewKeysFollowTheMessages) {
    for (const std::vector<std::string>& args :
         {analyze("cli_studies.txt", {"--structure", "basic"}), pubbias({"--test", "funnel"}),
          std::vector<std::string>{"draw", "--plot", "scatter", "--data", DATA + "/cli_models.txt", "--headers",
                                   "--row-labels", "--x", "x", "--y", "e"}}) {
        std::vector<std::string> with_json = args;
        with_json.insert(with_json.end(), {"--json", "-"});
        const CliRun r = run_cli(dir, with_json);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("\"messages\": [], \"message_codes\": [], \"status\": \"ran\""), std::string::npos)
            << r.out;
    }
}

// The request to filter is where the report writes it: right after the small groups, in their block.
TEST_F(CliStatus, FilterRequestFollowsTheSmallGroupsInTheReport) {
    const fs::path report = dir / "report.txt";
    std::vector<std::string> args = analyze("cli_groups.txt", {"--structure", "grouped", "--groups", "sub",
                                                               "--exclude-row", "s9", "--report", report.string()});
    ASSERT_EQ(run_cli(dir, args).status, 0);
    const std::string text = read_file(report);
    EXPECT_NE(text.find("Fewer than two valid studies were identified for group B3 of column sub.\n"
                        "Please filter problematic data to continue\n"),
              std::string::npos)
        << text;
}

}  // namespace
