// Runs the built vantric-cli on small fixtures and checks exit statuses, JSON records, reports,
// figures and saved tables.
#include <gtest/gtest.h>

#include "cli_support.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <QStringList>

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

// Argument lists built by small helpers (basic, model_args, phylo_args, group_run) go through
// CliTest::run, and the tests judge the exit status, the two output streams and the files left in
// the fixture's dir. The statuses follow one scheme: 2 for a command that is refused, 1 for input
// or memory that fails, 0 for a result, even an empty one. Many expected numbers are worked by
// hand from the small tables named here, so changing a row means working them out again. Within a
// test, runs often reuse an output path, so a file must be read before the next run overwrites it.
const std::string DATA = VANTRIC_TEST_DATA_DIR;
const std::string STUDIES = DATA + "/cli_studies.txt";
const std::string MEANS = DATA + "/cli_means.txt";
const std::string MODELS = DATA + "/cli_models.txt";
const std::string GROUPS = DATA + "/cli_groups.txt";
const std::string PHYLO = DATA + "/cli_phylo.txt";
const std::string PHYLO_TREE = DATA + "/cli_phylo.nwk";

QJsonObject read_json(const fs::path& file) {
    return parse_json(read_file(file));
}

// A number, or a failure naming what was there instead.
double num(const QJsonValue& value) {
    EXPECT_TRUE(value.isDouble()) << json_text(value);
    return value.toDouble();
}

// A null or a missing key fails here and then yields an empty string, so a comparison made by the
// caller still runs and prints its own difference.
std::string str(const QJsonValue& value) {
    EXPECT_TRUE(value.isString()) << json_text(value);
    return value.toString().toStdString();
}

// Ties the command runner to the fixture's dir and supplies the command most tests start from, so
// that a test states just the options it is about.
class CliTest : public CliFixture {
protected:
    // The prefix is shell text placed before the command and must bring its own separator, as
    // "ulimit -v 250000; " does.
    CliRun run(const std::vector<std::string>& args, const std::string& shell_prefix = "") {
        return run_cli(dir, args, shell_prefix);
    }

    // Builds a complete, valid analysis and appends the extra options. With nothing extra the
    // command succeeds, so when a test adds one bad option, a refusal can be put down to that
    // option.
    std::vector<std::string> basic(std::vector<std::string> extra) {
        std::vector<std::string> args{
            "analyze",  "--data", STUDIES,      "--headers", "--row-labels", "--structure", "basic",
            "--effect", "e",      "--variance", "v"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
};

TEST_F(CliTest, UsageErrorsExitTwoWithOneLine) {
    // Most cases are sound commands with one thing wrong: a missing companion option, a value out
    // of range, an unknown name. For example, "--exclude-value year" lacks the "=value" part that
    // "year=2003" has, "@9" points past the last column, and conversion 1 is given two values
    // where it takes one.
    const std::vector<std::vector<std::string>> cases{
        {},
        {"frobnicate"},
        {"analyze", "--data", STUDIES, "--structure", "basic", "--effect", "e"},  // no --variance
        basic({"--colour", "red"}),
        basic({"--ci", "wide"}),
        basic({"--alpha", "1.5"}),
        basic({"--decimals", "four"}),
        basic({"--figure", "plot.jpg"}),
        basic({"--bootstrap", "0"}),
        {"analyze", "--data", STUDIES, "--headers", "--row-labels", "--structure", "basic", "--effect", "nope",
         "--variance", "v"},
        {"analyze", "--data", STUDIES, "--headers", "--row-labels", "--structure", "basic", "--effect", "@9",
         "--variance", "v"},
        {"analyze", "--data", STUDIES, "--headers", "--row-labels", "--structure", "phylogenetic", "--effect", "e",
         "--variance", "v"},
        {"analyze", "--data", STUDIES, "--headers", "--row-labels", "--structure", "grouped", "--effect", "e",
         "--variance", "v"},
        {"analyze", "--data", STUDIES, "--headers", "--row-labels", "--structure", "grouped", "--effect", "e",
         "--variance", "v", "--groups", "year", "--randomize", "5"},
        {"analyze", "--data", STUDIES, "--headers", "--row-labels", "--structure", "cumulative", "--effect", "e",
         "--variance", "v"},
        basic({"--exclude-row", "Nobody"}),
        basic({"--exclude-value", "year"}),
        {"effect-sizes", "--data", MEANS, "--headers", "--row-labels", "--measure", "hedges-d", "--control-mean", "cm"},
        {"calc", "--conversion", "99", "1"},
        {"calc", "--conversion", "1", "4", "5"},
        // Usage errors come before the file is read: a missing file does not hide them.
        {"analyze", "--data", DATA + "/no_such_file.txt", "--structure", "basic", "--effect", "e"},
        {"analyze", "--data", DATA + "/no_such_file.txt", "--structure", "basic", "--effect", "e", "--variance", "v",
         "--exclude-value", "year"},
        {"draw", "--data", DATA + "/no_such_file.txt", "--plot", "forest", "--variance", "v"},
    };
    for (const auto& args : cases) {
        const CliRun r = run(args);
        // The joined arguments go into each failure message, since the loop alone would not tell
        // which case failed.
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_FALSE(r.err.empty()) << shown;
        // With no arguments at all, some text on standard error is enough; the other cases must
        // print exactly one line, counted by its newline.
        if (!args.empty()) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << r.err;
        }
    }
}

// Every usage error is found before anything runs: not one of the outputs asked for is written.
TEST_F(CliTest, UsageErrorsWriteNoOutputs) {
    const fs::path json = dir / "out.json", report = dir / "out.html", figure = dir / "out.svg",
                   saved = dir / "out.txt";
    const std::vector<std::string> outputs{"--json",   json.string(),   "--report",    report.string(),
                                           "--figure", figure.string(), "--save-data", saved.string()};
    // Takes the arguments by value and appends all four output options to that copy. Every case
    // thus asks for a JSON record, a report, a figure and a saved table, and an early write of one
    // of them would be seen.
    const auto with_outputs = [&](std::vector<std::string> args) {
        args.insert(args.end(), outputs.begin(), outputs.end());
        return args;
    };
    const std::vector<std::string> jackknife{
        "analyze",  "--data", STUDIES,      "--headers", "--row-labels", "--structure", "jackknife",
        "--effect", "e",      "--variance", "v"};
    // Same idea as basic(), but for the jackknife structure and with the output options already
    // added.
    const auto jk = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = jackknife;
        args.insert(args.end(), extra.begin(), extra.end());
        return with_outputs(args);
    };
    // Each command is paired with text its message must contain. For a bad value the option's name
    // is enough; for an option that does not fit the structure, both the option and the structure
    // must be named.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {with_outputs(basic({"--separator", "semicolon"})), "--separator"},
        {with_outputs(basic({"--save-decimals", "11"})), "--save-decimals"},
        {with_outputs(basic({"--save-decimals", "two"})), "--save-decimals"},
        {with_outputs({"draw", "--data", STUDIES, "--headers", "--row-labels", "--plot", "forest", "--effect", "e",
                       "--variance", "v", "--separator", "pipe"}),
         "--separator"},
        // Fail-safe numbers come only with the basic structure; elsewhere they would be dropped silently.
        {jk({"--dovrin", "0.05"}), "--dovrin does not apply to --structure jackknife"},
        {jk({"--rosenthal", "0.05"}), "--rosenthal does not apply to --structure jackknife"},
        {jk({"--orwin", "0.1"}), "--orwin does not apply to --structure jackknife"},
        {with_outputs({"analyze", "--data", STUDIES, "--headers", "--row-labels", "--structure", "cumulative",
                       "--order", "year", "--effect", "e", "--variance", "v", "--orwin", "0.1"}),
         "--orwin does not apply to --structure cumulative"},
    };
    for (const auto& [args, message] : cases) {
        const CliRun r = run(args);
        EXPECT_EQ(r.status, 2) << message;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // Nothing is deleted between cases, because no case may write anything. If one does, it
        // fails here and so do the cases after it, so look at the first failure.
        for (const fs::path& p : {json, report, figure, saved}) EXPECT_FALSE(fs::exists(p)) << message << " " << p;
    }
}

// Numbers out of range say which bound they crossed and what the bound is.
TEST_F(CliTest, NumberMessagesNameTheirBounds) {
    // A conversion can be chosen by its full name as well as by its number. This one takes three
    // values, and the last case below gives it four.
    const std::string z_score = "Z-score (Standard Normal Deviate)";
    // The large values probe how numbers are parsed. 4294967297 is 2^32 + 1 and would become 1 if
    // cut to 32 bits; the thirty-digit values do not fit 64 bits either, yet the positive one must
    // be called too large and the negative one too small. 18446744073709551616 is 2^64, one more
    // than the largest seed.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {basic({"--bootstrap", "4294967297"}), "--bootstrap is too large: the largest accepted value is 999999"},
        {basic({"--bootstrap", "1000000"}), "the largest accepted value is 999999"},
        {basic({"--bootstrap", "2000000000"}), "the largest accepted value is 999999"},
        {basic({"--bootstrap", "123456789012345678901234567890"}), "--bootstrap is too large"},
        {basic({"--bootstrap", "0"}), "--bootstrap must be at least 99"},
        {basic({"--bootstrap", "98"}), "--bootstrap must be at least 99"},
        {basic({"--bootstrap", "-123456789012345678901234567890"}), "--bootstrap must be at least 99"},
        {basic({"--decimals", "16"}), "--decimals is too large: the largest accepted value is 15"},
        {basic({"--alpha", "0.005"}), "--alpha must lie from 0.01 to 1.0"},
        {basic({"--alpha", "0.125"}), "--alpha takes at most 2 decimals"},
        {basic({"--dovrin", "0.0005"}), "--dovrin must lie from 0.001 to 1.0"},
        {basic({"--rosenthal", "1.5"}), "--rosenthal must lie from 0.001 to 1.0"},
        {basic({"--orwin", "11"}), "--orwin must lie from -10.0 to 10.0"},
        {basic({"--orwin", "0.0125"}), "--orwin takes at most 3 decimals"},
        {basic({"--seed", "18446744073709551616"}), "--seed is too large"},
        {basic({"--seed", "-1"}), "--seed must be a whole number from 0 to 18446744073709551615"},
        {basic({"--seed", "7.5"}), "--seed needs a whole number"},
        {{"calc", "--conversion", "1", "4", "5"}, "takes 1 value, not 2"},
        {{"calc", "--conversion", z_score, "1", "2", "3", "4"}, "takes 3 values, not 4"},
    };
    for (const auto& [args, message] : cases) {
        const CliRun r = run(args);
        EXPECT_EQ(r.status, 2) << message;
        // The message is searched for, not compared whole, so the wording around it may change
        // while the option and its bound must stay.
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
    // The largest of each range is accepted.
    EXPECT_EQ(run(basic({"--seed", "18446744073709551615", "--decimals", "15"})).status, 0);
}

TEST_F(CliTest, HelpAndVersion) {
    // The list holds the general help and the help of four commands. Each must exit with 0, print
    // to standard output and contain the word "Example".
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"analyze", "--help"},
                                                 {"effect-sizes", "--help"},
                                                 {"calc", "--help"},
                                                 {"draw", "--help"}}) {
        const CliRun r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("Example"), std::string::npos) << args[0];
    }
    const CliRun v = run({"--version"});
    EXPECT_EQ(v.status, 0);
    // rfind with start position 0 can match only at the beginning, so this means "starts with".
    // The version number after the name is left open and need not be edited here for a release.
    EXPECT_EQ(v.out.rfind("vantric-cli ", 0), 0u);
}

// The example commands of a help text or of the README: lines beginning (after indentation)
// with "vantric-cli" and one of its commands, joined with their "\\" continuation lines.
std::vector<std::string> example_commands(const std::string& text) {
    std::vector<std::string> commands;
    std::istringstream lines(text);
    std::string line;
    // Carries over whether the last line kept ended in a backslash. While it is true, the next
    // line belongs to the same command and skips the test for a command name.
    bool continued = false;
    while (std::getline(lines, line)) {
        const std::size_t start = line.find_first_not_of(' ');
        // Only leading spaces are removed, which takes off the indentation of help texts and of
        // continuation lines. A blank line becomes an empty body, which also ends a command that
        // was being continued.
        const std::string body = start == std::string::npos ? "" : line.substr(start);
        if (!continued) {
            bool example = false;
            // The space after each name makes it match as a whole word, so prose such as
            // "vantric-cli draws" is not taken for a command. A line with "vantric-cli --version"
            // is passed over too. A new command must be added here before its examples are run.
            for (const char* command : {"effect-sizes ", "analyze ", "pubbias ", "draw ", "calc "})
                example = example || body.rfind(std::string("vantric-cli ") + command, 0) == 0;
            if (!example) continue;
            commands.emplace_back();
        }
        continued = !body.empty() && body.back() == '\\';
        // The backslash is dropped but the space before it stays and parts the words. "vantric-cli
        // calc \" followed by "  --conversion 1" becomes "vantric-cli calc --conversion 1".
        commands.back() += continued ? body.substr(0, body.size() - 1) : body;
    }
    return commands;
}

// Every example printed by --help and in the README's command-line section runs as printed from
// the repository root. The commands run in a scratch folder that shows the repository's examples/
// folder, so the files they write do not land in the work tree.
TEST_F(CliTest, DocumentedExamplesRunAsPrinted) {
    const fs::path root = VANTRIC_SOURCE_DIR;
    const std::string readme = read_file(root / "README.md");
    const std::size_t section = readme.find("## Command line");
    ASSERT_NE(section, std::string::npos);
    // The search starts one past the section's own heading. The space after "##" keeps a "###"
    // heading inside the section from ending it.
    const std::size_t section_end = readme.find("\n## ", section + 1);

    std::vector<std::pair<std::string, std::string>> sources;  // name, text
    // The empty name stands for the general "--help"; the others ask for the help of one command.
    for (const std::string command : {"", "effect-sizes", "analyze", "pubbias", "draw", "calc"}) {
        const CliRun help =
            run(command.empty() ? std::vector<std::string>{"--help"} : std::vector<std::string>{command, "--help"});
        ASSERT_EQ(help.status, 0) << command;
        sources.emplace_back("--help " + command, help.out);
    }
    // When no later heading exists, section_end is npos. The length npos - section is then at
    // least what remains of the text, and substr stops at its end.
    sources.emplace_back("README", readme.substr(section, section_end - section));

    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto& [name, text] = sources[i];
        const std::vector<std::string> commands = example_commands(text);
        // Without this check, a change in how examples are laid out could leave the loop with
        // nothing to run and the test would still pass.
        ASSERT_FALSE(commands.empty()) << name << " shows no example";
        // Each text's examples build on one another in order (a saved table, then its analysis).
        const fs::path scratch = dir / ("examples_" + std::to_string(i));
        fs::create_directories(scratch);
        // The link lets relative paths such as examples/... resolve from the scratch folder as
        // they would from the repository root.
        fs::create_directory_symlink(root / "examples", scratch / "examples");
        for (const std::string& command : commands) {
            // The captured output goes to dir, outside the folder where the example runs, so it
            // cannot be mixed up with files the example makes. Each command overwrites the last
            // one's capture.
            const fs::path out = dir / "example_out.txt", err = dir / "example_err.txt";
            // Swaps the leading "vantric-cli" for the quoted path of the built program and leaves
            // the rest to the shell, quotes and all, as if a reader had typed it. The cut is valid
            // because example_commands returns only lines with that prefix.
            const std::string shell = "cd " + quote(scratch.string()) + " && " + quote(VANTRIC_CLI_PATH) +
                                      command.substr(std::string("vantric-cli").size()) + " >" + quote(out.string()) +
                                      " 2>" + quote(err.string());
            // std::system returns a wait status, not an exit code. WIFEXITED must hold before
            // WEXITSTATUS means anything, and a program killed by a signal fails the check.
            const int raw = std::system(shell.c_str());
            EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << name << ": " << command << "\n" << read_file(err);
            // Success is not enough: a documented example must also print nothing on standard
            // error, so a warning counts as a failure.
            EXPECT_EQ(read_file(err), "") << name << ": " << command;
        }
    }
}

TEST_F(CliTest, UnreadableInputsExitOne) {
    const fs::path binary = dir / "binary.dat";
    {
        // The enclosing block closes the stream, which puts the bytes on disk before the program
        // opens the file.
        std::ofstream out(binary, std::ios::binary);
        const char bytes[] = {'\x89', 'P', 'N', 'G', '\0', '\x01', '\xff', '\0'};
        out.write(bytes, sizeof bytes);
    }
    // A file that is not there and one that holds zero bytes and other non-text must end the same
    // way. The columns are given by position because these commands do not claim a header line.
    for (const std::string& file : {(dir / "missing.txt").string(), binary.string()}) {
        const CliRun r = run({"analyze", "--data", file, "--structure", "basic", "--effect", "@1", "--variance", "@2"});
        EXPECT_EQ(r.status, 1) << file;
        EXPECT_FALSE(r.err.empty());
    }
    // A header-only file holds no rows: one line naming it, not a report on nothing.
    const fs::path header_only = dir / "header.txt";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // run below.
    std::ofstream(header_only) << "Study\te\tv\n";
    const CliRun r = run({"analyze", "--data", header_only.string(), "--headers", "--row-labels", "--structure",
                          "basic", "--effect", "e", "--variance", "v"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vantric-cli: " + header_only.string() + " holds no rows of data; nothing was loaded.\n");
    EXPECT_TRUE(r.out.empty());
}

// Two columns with one label: the command refuses to guess and names both positions.
TEST_F(CliTest, AmbiguousColumnLabelIsAUsageErrorThatSuggestsPositions) {
    const fs::path twice = dir / "twice.txt";
    {
        std::ofstream out(twice);
        // The row labels are not counted among the positions: after Study come effect (@1), v (@2)
        // and effect (@3), which is why the message offers @1 and @3.
        out << "Study\teffect\tv\teffect\nA\t0.1\t0.04\t9\nB\t0.5\t0.04\t9\n";
    }
    const std::vector<std::string> args{
        "analyze",  "--data", twice.string(), "--headers", "--row-labels", "--structure", "basic",
        "--effect", "effect", "--variance",   "v"};
    const CliRun r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "vantric-cli: --effect: 2 columns are labelled \"effect\"; name the one meant by its position: "
              "@1 or @3\n");
    std::vector<std::string> by_position = args;
    // Element 8 is the value after "--effect": analyze is 0, --data 1, and so on to --effect at 7.
    // Putting an option in front of it in args would make this replace the wrong word.
    by_position[8] = "@3";
    EXPECT_EQ(run(by_position).status, 0);
}

// A table larger than the memory the process may use ends with one clear line and exit status 1,
// not an internal error. The address space is capped at 250 MB: enough to start (about 80 MB) and
// run a small analysis, far too little for the million-row table (about 570 MB at its peak).
TEST_F(CliTest, OutOfMemoryIsOneClearLine) {
    // ulimit -v counts in units of 1024 bytes. It is set in the shell that starts the program, so
    // the test process itself keeps its memory.
    const std::string limit = "ulimit -v 250000; ";
    // A trial run of the small analysis under the same limit tells a build that cannot work there
    // from a real failure. A build with AddressSanitizer, for instance, reserves far more address
    // space than this.
    if (run(basic({}), limit).status != 0) GTEST_SKIP() << "this build cannot start under an address-space limit";
    const fs::path big = dir / "big.txt", json = dir / "big.json";
    {
        std::ofstream out(big);
        // Rows S0 to S999999 all carry effect 1 and variance 1, so the table is valid and its size
        // is the one thing that can stop the run.
        out << "Study\te\tv\n";
        for (int i = 0; i < 1000000; ++i) out << 'S' << i << "\t1\t1\n";
    }
    const CliRun r = run({"analyze", "--data", big.string(), "--headers", "--row-labels", "--structure", "basic",
                          "--effect", "e", "--variance", "v", "--json", json.string()},
                         limit);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "vantric-cli: not enough memory for analyze with these data and options\n");
    // The failure must also leave no JSON file behind that could be taken for a result.
    EXPECT_FALSE(fs::exists(json));
}

// Resampling spreads over the cores, and a thread that cannot start (here: no address space left
// for its stack) leaves its share to the threads that did and to the main one. 110 MB is enough
// to start and run (about 80 MB) with room for only a few 8 MB thread stacks, so on a machine of
// more cores some starts fail; the seeded numbers are those of a run without the limit.
TEST_F(CliTest, ResamplingWithThreadsThatCannotStartGivesTheSameNumbers) {
    const std::string limit = "ulimit -v 110000; ";
    if (run(basic({}), limit).status != 0) GTEST_SKIP() << "this build cannot start under an address-space limit";
    const fs::path data = dir / "forty.txt";
    {
        std::ofstream out(data);
        out << "study\te\tv\tg\n";
        // The formulas give the same table on every run: effects that vary, small positive
        // variances and four groups of ten. Row 9, for example, has variance 0.02 + 0.001 * 2 =
        // 0.022 and group "b", since 9 % 7 is 2 and 9 % 4 is 1.
        for (int i = 0; i < 40; ++i)
            out << 's' << i << '\t' << std::sin(i) + 0.01 * i << '\t' << 0.02 + 0.001 * (i % 7) << '\t' << "abcd"[i % 4]
                << '\n';
    }
    // Three kinds of resampling are covered: the bootstrap, the shuffling between groups and the
    // rank correlation test. Each command keeps its telling word at index 2, which names the case
    // in failure messages.
    const std::vector<std::vector<std::string>> commands{
        {"analyze", "--structure", "basic", "--bootstrap", "199999"},
        {"analyze", "--structure", "grouped", "--groups", "g", "--randomize", "199999"},
        {"pubbias", "--test", "rank-correlation", "--randomize", "199999"},
    };
    // Taken by value because the shared options are appended to it below.
    for (std::vector<std::string> args : commands) {
        SCOPED_TRACE(args[2]);
        const fs::path free = dir / "free.json", limited = dir / "limited.json";
        // The list ends with "--json" and no path. Each of the two copies then gets its own file
        // name, so they differ in nothing else.
        args.insert(args.end(), {"--data", data.string(), "--headers", "--effect", "e", "--variance", "v", "--seed",
                                 "9", "--json"});
        std::vector<std::string> free_args = args, limited_args = args;
        free_args.push_back(free.string());
        limited_args.push_back(limited.string());
        // The unlimited run is the reference, so there is no point in going on without it.
        ASSERT_EQ(run(free_args).status, 0);
        const CliRun r = run(limited_args, limit);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The whole files are compared byte for byte, so one number that depends on how the work
        // was shared out fails the test. It also means the JSON may hold nothing that differs
        // between the two runs, such as the output path.
        EXPECT_EQ(read_file(limited), read_file(free));
    }
}

TEST_F(CliTest, BasicFixedEffectsMatchHandSums) {
    const fs::path json = dir / "basic.json";
    const CliRun r = run(basic({"--json", json.string()}));
    ASSERT_EQ(r.status, 0) << r.err;
    // hand-derived: weights 1, 1, 0.5; Σw = 2.5, Σwe = 4.5 -> mean 1.8, variance 1/2.5 = 0.4;
    // Q = 1(0.8²) + 1(0.2²) + 0.5(1.2²) = 1.4 on 2 df, P = exp(-0.7).
    const QJsonObject d = read_json(json);
    EXPECT_EQ(json_text(d["n"]), "3");
    // Row D of the table has no usable effect. It is left out of n and listed by its label.
    EXPECT_EQ(json_text(d["invalid"]), R"(["D"])");
    EXPECT_EQ(num(d["global"]["mean"]), 1.8);  // exact: every step above is exact in binary
    EXPECT_DOUBLE_EQ(num(d["global"]["variance"]), 0.4);
    // Full precision, not report decimals: 1.8 - z(0.975) sqrt(0.4).
    EXPECT_NEAR(num(d["global"]["lower_ci"]), 0.5604099353908769, 1e-13);
    EXPECT_NEAR(num(d["heterogeneity"][0]["q"]), 1.4, 1e-12);
    EXPECT_NEAR(num(d["heterogeneity"][0]["p_chi"]), std::exp(-0.7), 1e-12);
    EXPECT_EQ(json_text(d["heterogeneity"][0]["df"]), "2");
    // In Qt a missing key gives an undefined value, for which isNull() is false. This therefore
    // asks for the key to be there with null in it, as the run had no bootstrap.
    EXPECT_TRUE(d["global"]["lower_bs_ci"].isNull()) << json_text(d["global"]["lower_bs_ci"]);
    // The run asks for no random effects, so no variance between studies is added.
    EXPECT_EQ(num(d["pooled_var"]), 0.0);
    EXPECT_EQ(json_text(d["failsafe"]), R"({"dovrin":null,"orwin":null,"rosenthal":null})");
    std::vector<std::string> citations;
    for (const QJsonValue& c : d["citations"].toArray()) citations.push_back(str(c));
    std::vector<std::string> unique = citations;
    // Sorting a copy and dropping its repeats changes nothing when the list already was sorted and
    // unique, so comparing the two checks both at once.
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    EXPECT_EQ(citations, unique);  // sorted, without repeats
    EXPECT_FALSE(citations.empty());
}

TEST_F(CliTest, LogMeansCarryTheReportsBackTransformedValues) {
    const fs::path json = dir / "log.json";
    // A report path of "-" sends the report to standard output, so one run gives both the JSON
    // file and the printed text. The bootstrap is needed for the limits checked below, which
    // without it would be null and fail in num().
    const CliRun r =
        run(basic({"--log", "--bootstrap", "200", "--seed", "3", "--json", json.string(), "--report", "-"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonObject d = read_json(json);
    const QJsonValue g = d["global"];
    const QJsonValue b = g["back_transformed"];
    // hand-derived: exp(1.8) = 6.049647464412946, printed with four decimals
    EXPECT_NEAR(num(b["mean"]), 6.049647464412946, 1e-13);
    EXPECT_NE(r.out.find("6.0496"), std::string::npos) << r.out;
    for (const char* limit :
         {"median", "lower_ci", "upper_ci", "lower_bs_ci", "upper_bs_ci", "lower_bias_ci", "upper_bias_ci"}) {
        SCOPED_TRACE(limit);
        // Each limit must be the exponential of its own counterpart on the log scale, which would
        // expose limits that were swapped or computed afresh.
        EXPECT_NEAR(num(b[limit]), std::exp(num(g[limit])), 1e-12);
    }
    for (const QJsonValue& m : d["means"].toArray())
        EXPECT_NEAR(num(m["back_transformed"]["mean"]), std::exp(num(m["mean"])), 1e-12) << json_text(m);
    // without --log there is nothing to back-transform
    const fs::path plain = dir / "plain.json";
    ASSERT_EQ(run(basic({"--json", plain.string()})).status, 0);
    // Here the key must be missing altogether, not present with a null.
    EXPECT_FALSE(read_json(plain)["global"].toObject().contains("back_transformed"));
}

TEST_F(CliTest, FailsafeNumbersAndNegativeOptionValues) {
    const fs::path json = dir / "fs.json";
    // "-0.2" begins with a hyphen and must still be read as the value of --orwin, not as another
    // option.
    const CliRun r =
        run(basic({"--orwin", "-0.2", "--rosenthal", "0.05", "--dovrin", "0.05", "--json", json.string()}));
    ASSERT_EQ(r.status, 0) << r.err;
    // hand-derived: Orwin n (mean - m) / m = 3 (1.8 + 0.2) / -0.2 < 0 -> 0.
    const QJsonObject d = read_json(json);
    EXPECT_EQ(num(d["failsafe"]["orwin"]), 0.0);
    // hand-derived: Rosenthal (Σ e/√v)² / z² - n = (1 + 2 + 3/√2)² / 1.959964² - 3.
    const double s = 3.0 + 3.0 / std::sqrt(2.0);
    EXPECT_NEAR(num(d["failsafe"]["rosenthal"]), s * s / (1.959963984540054 * 1.959963984540054) - 3.0, 1e-9);
    EXPECT_EQ(keys(d["failsafe"]["dovrin"]), (std::vector<std::string>{"normal", "t_n_studies", "t_one_study"}));
}

TEST_F(CliTest, FewerThanTwoStudiesIsAResult) {
    const fs::path json = dir / "one.json";
    // B goes by its label and C by its year, and D is invalid anyway, so A alone is left.
    const CliRun r = run(basic({"--exclude-row", "B", "--exclude-value", "year=2003", "--json", json.string()}));
    // Too few studies is an answer about the data, not a failure: the status is 0, the mean is
    // null and a message gives the reason.
    EXPECT_EQ(r.status, 0) << r.err;
    const QJsonObject d = read_json(json);
    EXPECT_EQ(json_text(d["n"]), "1");
    EXPECT_EQ(json_text(d["global"]), "null");
    // Rows left out by request are listed here, apart from invalid ones such as D.
    EXPECT_EQ(json_text(d["filtered"]), R"(["B","C"])");
    EXPECT_EQ(json_text(d["messages"]), R"(["Fewer than two studies were valid for analysis"])");
}

TEST_F(CliTest, SeedRepeatsBootstrapExactly) {
    // Runs one bootstrap and returns all of standard output, where "--json -" puts the record.
    // Comparing two results thus compares every number in them.
    const auto boot = [&](const std::string& seed) {
        const CliRun r = run({"analyze", "--data", DATA + "/cli_twelve_studies.txt", "--headers", "--row-labels",
                              "--structure", "basic", "--effect", "e", "--variance", "v", "--random", "--bootstrap",
                              "300", "--seed", seed, "--json", "-"});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    const std::string a = boot("11"), b = boot("11"), c = boot("12");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    const QJsonObject ja = parse_json(a), jc = parse_json(c);
    const QJsonValue lower_a = ja["global"]["lower_bs_ci"], lower_c = jc["global"]["lower_bs_ci"];
    // The outputs as a whole could differ for some other reason, so a bootstrap limit itself must
    // differ between seeds 11 and 12.
    EXPECT_NE(json_text(lower_a), json_text(lower_c));
    EXPECT_TRUE(lower_a.isDouble()) << json_text(lower_a);
    // Seeds above the signed range are seeds of their own, not clamped or wrapped onto smaller ones.
    const std::string top = boot("18446744073709551615");
    EXPECT_EQ(top, boot("18446744073709551615"));
    EXPECT_NE(top, boot("9223372036854775807"));
    EXPECT_NE(top, boot("0"));
}

TEST_F(CliTest, BootstrapLimitsInJsonAreNamedByTheirSide) {
    // hand-derived: two studies, e = 0 and 1 with equal weights, observed mean .5. A resample's
    // mean is 0 (a quarter of them), .5 (half) or 1 (a quarter), so of the 1000 sorted means about
    // 250 are 0 and 250 are 1 whatever the seed. Percentile positions 100 and 899 (alpha .2) give
    // 0 and 1. About 250 replicates lie below .5: z0 = Phi^-1(.25) = -.674, and the bias-corrected
    // positions 1000 Phi(2 z0 -/+ 1.2816) = 4 and 473 fall among the zeros and the .5s.
    const fs::path two = dir / "two.txt";
    std::ofstream(two) << "Study\te\tv\nA\t0\t1\nB\t1\t1\n";
    const CliRun r =
        run({"analyze", "--data", two.string(), "--headers", "--row-labels", "--structure", "basic", "--effect", "e",
             "--variance", "v", "--bootstrap", "999", "--alpha", "0.2", "--seed", "5", "--json", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonObject global = parse_json(r.out)["global"].toObject();
    // With equal weights the possible means are 0, 0.5 and 1, all exact in binary, so the checks
    // need no tolerance.
    EXPECT_EQ(num(global["mean"]), 0.5);
    EXPECT_EQ(num(global["lower_bs_ci"]), 0.0);
    // The upper limits of the two methods differ, 1 here and 0.5 for the bias-corrected one, so
    // mixing up the methods or the sides would show.
    EXPECT_EQ(num(global["upper_bs_ci"]), 1.0);
    EXPECT_EQ(num(global["lower_bias_ci"]), 0.0);
    EXPECT_EQ(num(global["upper_bias_ci"]), 0.5);
}

TEST_F(CliTest, JackknifeAndCumulativeListTablesInReportOrder) {
    const fs::path jk = dir / "jk.json", cu = dir / "cu.json";
    ASSERT_EQ(run({"analyze", "--data", STUDIES, "--headers", "--row-labels", "--structure", "jackknife", "--effect",
                   "e", "--variance", "v", "--json", jk.string()})
                  .status,
              0);
    // Three leave-one-out rows, then the global row; without C (weights 1, 1) the mean is 1.5.
    const QJsonObject j = read_json(jk);
    std::vector<std::string> names;
    for (const QJsonValue& m : j["means"].toArray()) names.push_back(str(m["name"]));
    // The rows keep the order of the table, and the global row at the end has an empty name. The
    // label A<b> appears as written, since JSON needs no HTML escaping.
    EXPECT_EQ(names, (std::vector<std::string>{"w/o A<b>", "w/o B", "w/o C", ""}));
    // Row 2 leaves out C, so A and B with effects 1 and 2 and equal weights give 3 / 2.
    EXPECT_DOUBLE_EQ(num(j["means"][2]["mean"]), 1.5);
    // last() must not be called on an empty array, so the test stops here if there are no rows.
    ASSERT_FALSE(j["heterogeneity"].toArray().isEmpty());
    EXPECT_EQ(str(j["heterogeneity"].toArray().last()["source"]), "Total");
    EXPECT_EQ(num(j["global"]["mean"]), 1.8);

    ASSERT_EQ(run({"analyze", "--data", STUDIES, "--headers", "--row-labels", "--structure", "cumulative", "--effect",
                   "e", "--variance", "v", "--order", "year", "--json", cu.string()})
                  .status,
              0);
    // hand-derived: 2 studies (weights 1, 1) -> 1.5; 3 studies -> 1.8.
    const QJsonObject u = read_json(cu);
    // The first cumulative row already holds two studies, because one study has no mean to pool.
    // In order of year these are the two with weight 1.
    EXPECT_DOUBLE_EQ(num(u["means"][0]["mean"]), 1.5);
    EXPECT_EQ(num(u["global"]["mean"]), 1.8);
}

// The counterpart of basic() for the model table. The structure is a parameter, but the predictors
// are not supplied, so a caller that leaves them out gets the usage error for that structure.
std::vector<std::string> model_args(const std::string& structure, std::vector<std::string> extra) {
    std::vector<std::string> args{
        "analyze",  "--data", MODELS,       "--headers", "--row-labels", "--structure", structure,
        "--effect", "e",      "--variance", "v"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

TEST_F(CliTest, RegressionAndGlmListPredictorsAndModelRows) {
    const fs::path reg = dir / "reg.json", glm = dir / "glm.json", png = dir / "reg.png";
    const CliRun r = run(model_args("regression", {"--predictor", "x", "--randomize", "99", "--seed", "3", "--json",
                                                   reg.string(), "--figure", png.string()}));
    ASSERT_EQ(r.status, 0) << r.err;
    // hand-derived (tests/data/README.md): slope 18.5 / 55 with variance 1 / 55.
    const QJsonObject d = read_json(reg);
    // The slope is about 0.336 and its standard error about 0.135. The limits below are the slope
    // minus and plus 1.96 standard errors.
    const double b1 = 18.5 / 55.0, se1 = std::sqrt(1.0 / 55.0);
    ASSERT_EQ(d["predictors"].toArray().size(), 2);
    // The full list of keys is compared, so adding or renaming a field of a predictor must be
    // matched here.
    EXPECT_EQ(keys(d["predictors"][1]),
              (std::vector<std::string>{"lower_ci", "p", "predictor", "se", "upper_ci", "value"}));
    EXPECT_EQ(str(d["predictors"][1]["predictor"]), "Slope");
    EXPECT_NEAR(num(d["predictors"][1]["value"]), b1, 1e-12);
    EXPECT_NEAR(num(d["predictors"][1]["se"]), se1, 1e-12);
    EXPECT_NEAR(num(d["predictors"][1]["lower_ci"]), b1 - 1.959963984540054 * se1, 1e-12);
    EXPECT_NEAR(num(d["predictors"][1]["upper_ci"]), b1 + 1.959963984540054 * se1, 1e-12);
    std::vector<std::string> sources;
    for (const QJsonValue& h : d["heterogeneity"].toArray()) sources.push_back(str(h["source"]));
    EXPECT_EQ(sources, (std::vector<std::string>{"Model", "Error", "Total", "Total"}));
    EXPECT_NEAR(num(d["heterogeneity"][0]["q"]), 18.5 * 18.5 / 55.0, 1e-12);
    // The observed arrangement counts along with the 99 random ones, so the smallest possible p is
    // 1/100.
    EXPECT_GE(num(d["heterogeneity"][0]["p_rand"]), 0.01);
    // The randomization tests the model, so the error row carries an explicit null.
    EXPECT_TRUE(d["heterogeneity"][1]["p_rand"].isNull());
    EXPECT_NE(read_file(png).find("\x89PNG"), std::string::npos);

    // One two-level factor: group means 1/3 and 29/30 (weight 30 each), so the effect-coded
    // intercept is 0.65, the coefficient 19/60 and Q_M = 60 (19/60)² = 361/60.
    ASSERT_EQ(run(model_args("glm", {"--categorical", "g", "--continuous", "x", "--json", glm.string()})).status, 0);
    ASSERT_EQ(run(model_args("glm", {"--categorical", "g", "--json", glm.string()})).status, 0);
    const QJsonObject g = read_json(glm);
    ASSERT_EQ(g["predictors"].toArray().size(), 2);
    EXPECT_EQ(str(g["predictors"][1]["predictor"]), "β1 (g)");
    // The intercept is the midpoint of the two group means, (1/3 + 29/30) / 2 = 39/60 = 0.65. The
    // coefficient is half their distance, (29/30 - 1/3) / 2 = 19/60.
    EXPECT_NEAR(num(g["predictors"][0]["value"]), 0.65, 1e-12);
    EXPECT_NEAR(num(g["predictors"][1]["value"]), 19.0 / 60.0, 1e-12);
    EXPECT_NEAR(num(g["heterogeneity"][0]["q"]), 361.0 / 60.0, 1e-12);
    EXPECT_EQ(str(g["structure"]), "glm");
}

// With with_tree set to false the tree and the tip column are left out, so a test can pass its own
// or show what happens without them. Naming them in extra while the flag is true would give those
// options twice.
std::vector<std::string> phylo_args(std::vector<std::string> extra, bool with_tree = true) {
    std::vector<std::string> args{
        "analyze",  "--data", PHYLO,        "--headers", "--row-labels", "--structure", "phylogenetic",
        "--effect", "e",      "--variance", "v"};
    if (with_tree) args.insert(args.end(), {"--tree", PHYLO_TREE, "--tips", "species"});
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

TEST_F(CliTest, PhylogeneticGlmListsModelRowsAndTipsNotInTheTree) {
    const fs::path model = dir / "model.json", mean = dir / "mean.json", report = dir / "report.txt";
    const CliRun r =
        run(phylo_args({"--continuous", "x", "--categorical", "g", "--randomize", "99", "--randomize-phylogeny", "250",
                        "--json", model.string(), "--report", report.string()}));
    ASSERT_EQ(r.status, 0) << r.err;
    // tests/data/reference/phylogenetic.R (fixed effects, x and g); s7 names the missing tip Q.
    const QJsonObject d = read_json(model);
    EXPECT_EQ(str(d["structure"]), "phylogenetic");
    EXPECT_EQ(num(d["n"]), 6);
    EXPECT_EQ(json_text(d["invalid"]), "[\"s7\"]");
    // The tree's root has no length and lies above all the studies.
    EXPECT_EQ(json_text(d["messages"]),
              "[\"The tree's root has no branch length, so it counts as 1: the correlations among the studies change "
              "with the unit of the branch lengths.\"]");
    // With predictors in the model there is no single mean to report. The run without predictors
    // further down fills this record.
    EXPECT_TRUE(d["global"].isNull());
    EXPECT_EQ(json_text(d["i2"]), "[]");
    EXPECT_NEAR(num(d["pooled_var"]), 0.204597780485232, 1e-12);
    const std::vector<double> beta{0.328692836714406, 0.00640411512657511, 0.0797437186477887};
    ASSERT_EQ(d["predictors"].toArray().size(), 3);
    // Qt's index is signed and the vector's is unsigned, hence the cast on one side only.
    for (int b = 0; b < 3; ++b) EXPECT_NEAR(num(d["predictors"][b]["value"]), beta[static_cast<std::size_t>(b)], 1e-12);
    EXPECT_EQ(str(d["predictors"][2]["predictor"]), "β2 (g)");
    std::vector<std::string> sources;
    for (const QJsonValue& h : d["heterogeneity"].toArray()) sources.push_back(str(h["source"]));
    EXPECT_EQ(sources, (std::vector<std::string>{"Model", "Error", "Total", "Phylogeny"}));
    EXPECT_NEAR(num(d["heterogeneity"][0]["q"]), 1.13727593799145, 1e-10);
    EXPECT_NEAR(num(d["heterogeneity"][1]["q"]), 17.009699688199, 1e-10);
    // Both tests ran; the phylogeny row has a randomization p and nothing else.
    EXPECT_GE(num(d["heterogeneity"][0]["p_rand"]), 1.0 / 100.0);
    EXPECT_LE(num(d["heterogeneity"][0]["p_rand"]), 1.0);
    for (const char* key : {"q", "df", "p_chi"}) EXPECT_TRUE(d["heterogeneity"][3][key].isNull()) << key;
    // The 250 shuffles and the observed arrangement make 251, so p cannot fall below 1/251.
    EXPECT_GE(num(d["heterogeneity"][3]["p_rand"]), 1.0 / 251.0);
    const std::string citations = json_text(d["citations"]);
    for (const char* key : {"Adams_et_1997", "Lajeunesse_2009", "Lajeunesse_et_2013"})
        EXPECT_NE(citations.find(key), std::string::npos) << citations;
    const std::string text = read_file(report);
    // The report must show the tip column, the number of iterations asked for by
    // --randomize-phylogeny, the note on the method and the study left out.
    for (const char* expected :
         {"Phylogeny Tip Names: species", "phylogenetic structure: 250 iterations",
          "The phylogenetic glm meta-analysis is still experimental", "Studies with invalid data: s7"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    // No predictors, random effects: the model's mean is the global record.
    ASSERT_EQ(run(phylo_args({"--random", "--json", mean.string()})).status, 0);
    const QJsonObject m = read_json(mean);
    EXPECT_NEAR(num(m["global"]["mean"]), 0.327933303508955, 1e-12);
    // The constant is a standard error while the record holds a variance, so it is squared.
    EXPECT_NEAR(num(m["global"]["variance"]), 0.2025034790796 * 0.2025034790796, 1e-12);
    // The median must be present as null, since a missing key would fail this check.
    EXPECT_TRUE(m["global"]["median"].isNull());
    EXPECT_NEAR(num(m["pooled_var"]), 0.107201590103116, 1e-12);
    EXPECT_EQ(m["heterogeneity"].toArray().size(), 1);
    EXPECT_EQ(m["i2"].toArray().size(), 1);
}

TEST_F(CliTest, PhylogeneticTreeThatCannotBeReadExitsOneWithTheReadersMessage) {
    const fs::path missing = dir / "missing.nwk", open = dir / "open.nwk";
    // The brackets match but no ";" ends the tree, which is the one fault the message below names.
    std::ofstream(open) << "((A:1,B:1):1,F:2)\n";
    // The flag is false because these runs bring their own --tree and --tips.
    const CliRun gone = run(phylo_args({"--tree", missing.string(), "--tips", "species"}, false));
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.err, "vantric-cli: Error reading file " + missing.string() + ": no such file\n");
    const CliRun bad = run(phylo_args({"--tree", open.string(), "--tips", "species"}, false));
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "vantric-cli: " + open.string() +
                           " does not appear to contain a phylogeny in Newick format. No \";\" ends the tree.\n");
    EXPECT_TRUE(bad.out.empty());

    // Trees the analysis would misread: the reason and where.
    const struct {
        // The positions count characters from 1. In "((A:1,B:1):1,A:2);" the second A is character
        // 14. In the next text the negative length is reported at its colon, character 11, and in
        // the last the outer bracket at character 1 is the one left open.
        const char* text;
        std::string reason;
    } refused[] = {
        {"((A:1,B:1):1,A:2);", "A second tip named \"A\" at line 1, column 14."},
        {"((A:1,B:1):-1,F:2);", "A negative branch length at line 1, column 11."},
        {"((A:1,B:1):1,F:2;", "A \"(\" that is never closed, at line 1, column 1."},
    };
    for (const auto& c : refused) {
        // Opening the stream again empties the file, so each case sees only its own tree.
        std::ofstream(open) << c.text << "\n";
        const CliRun r = run(phylo_args({"--tree", open.string(), "--tips", "species"}, false));
        EXPECT_EQ(r.status, 1) << c.text;
        EXPECT_EQ(r.err, "vantric-cli: " + open.string() +
                             " does not appear to contain a phylogeny in Newick format. " + c.reason + "\n");
    }
    // A program is not a tree: the first 64 KiB of this one (a whole build with debugging
    // information may pass the size limit of a tree file, which is refused before it is read).
    const fs::path program = dir / "program.bin";
    {
        std::ifstream in(VANTRIC_CLI_PATH, std::ios::binary);
        std::string head(64 * 1024, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        // read() may stop early if the file is shorter than 64 KiB. Cutting the buffer to gcount()
        // keeps the padding zeros out of the copy.
        head.resize(static_cast<std::size_t>(in.gcount()));
        std::ofstream(program, std::ios::binary) << head;
    }
    const CliRun binary = run(phylo_args({"--tree", program.string(), "--tips", "species"}, false));
    EXPECT_EQ(binary.status, 1);
    EXPECT_EQ(binary.err, "vantric-cli: " + program.string() + " does not appear to be a text file.\n");
}

TEST_F(CliTest, ModelOptionsAreCheckedLikeTheDialog) {
    // The same sentence is expected whether the effect column is used as a predictor, as a
    // covariate or as a factor, and for both the glm and the phylogenetic structure.
    const std::string effect_error = "The effect size cannot also be designated as an independent variable.";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The cases cover four kinds of mistake: the effect used as its own predictor, a needed option
    // left out, an option that belongs to another structure, and a value or column that is not
    // accepted.
    const std::vector<Case> cases{
        {model_args("regression", {"--predictor", "e"}), effect_error},
        {model_args("glm", {"--continuous", "x", "--categorical", "e"}), effect_error},
        {model_args("glm", {"--continuous", "e"}), effect_error},
        {model_args("regression", {}), "--structure regression needs --predictor"},
        {model_args("regression", {"--predictor", "x", "--continuous", "x"}), "--continuous does not apply"},
        {model_args("glm", {"--categorical", "g", "--graph"}), "--graph does not apply"},
        {model_args("glm", {"--categorical", "g", "--randomize", "5"}), "--randomize"},
        {model_args("glm", {"--tree", PHYLO_TREE}), "--tree does not apply"},
        {phylo_args({"--tips", "species"}, false), "--structure phylogenetic needs --tree and --tips"},
        {phylo_args({"--tree", PHYLO_TREE}, false), "--structure phylogenetic needs --tree and --tips"},
        {phylo_args({"--bootstrap", "99"}), "--bootstrap does not apply"},
        {phylo_args({"--continuous", "e"}), effect_error},
        {phylo_args({"--randomize-phylogeny", "5"}), "--randomize-phylogeny"},
        {phylo_args({"--tree", PHYLO_TREE, "--tips", "nope"}, false), "no column \"nope\""},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST_F(CliTest, HtmlReportEscapesLabelsAndTextReportsAgree) {
    const fs::path html = dir / "r.html", text = dir / "r.txt", md = dir / "r.md";
    // Excluding the row puts its label into the report, which is what the escaping checks need. B
    // and C remain, enough for a mean.
    for (const fs::path& p : {html, text, md})
        ASSERT_EQ(run(basic({"--exclude-row", "A<b>", "--report", p.string()})).status, 0);
    const std::string h = read_file(html), t = read_file(text), m = read_file(md);
    EXPECT_NE(h.find("<html"), std::string::npos);
    EXPECT_NE(h.find("A&lt;b&gt;"), std::string::npos);
    // Finding the escaped form does not rule out a raw copy elsewhere, so its absence is checked
    // as well.
    EXPECT_EQ(h.find("A<b>"), std::string::npos);
    EXPECT_NE(t.find("A<b>"), std::string::npos);  // plain text shows the label as written
    EXPECT_EQ(t.find("<p>"), std::string::npos);
    for (const std::string& s : {h, t, m}) {
        EXPECT_NE(s.find("Mean Effect Size"), std::string::npos);
        EXPECT_NE(s.find("References"), std::string::npos);
    }
}

// Python's Markdown package (Debian python3-markdown, scripts/setup.sh test) is the independent
// reader of the Markdown report.
TEST_F(CliTest, MarkdownReportReadsBackWithEveryLineAndTable) {
    // Importing the tables extension checks for both the interpreter and the package. Any failure
    // skips the test and leaves the program's own behaviour unjudged.
    if (std::system("/usr/bin/python3 -c 'import markdown.extensions.tables' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-markdown is not installed";
    const fs::path md = dir / "r.md", html = dir / "r.html";
    ASSERT_EQ(run(basic({"--report", md.string()})).status, 0);
    ASSERT_EQ(
        std::system(
            ("/usr/bin/python3 -m markdown -x tables " + quote(md.string()) + " >" + quote(html.string())).c_str()),
        0);
    const std::string h = read_file(html);
    // Every annotation line begins a line of its own: after a break or at a paragraph's start.
    const std::string arrow = "\u2192";
    std::size_t arrows = 0;
    for (std::size_t at = h.find(arrow); at != std::string::npos; at = h.find(arrow, at + 1), ++arrows) {
        // An arrow at position 0 would make h[at - 1] read before the start of the text, so the
        // test stops first.
        ASSERT_GT(at, 0u);
        // A failure shows up to 60 bytes before the arrow and 120 in all, enough to find the line
        // that was joined to its neighbour.
        EXPECT_TRUE(h[at - 1] == '\n' || h[at - 1] == '>') << h.substr(at > 60 ? at - 60 : 0, 120);
    }
    // The loop passes when it finds no arrows, so their presence is checked apart.
    EXPECT_GT(arrows, 0u);
    // The fixed-width tables come back as tables, their cells apart.
    EXPECT_NE(h.find("<table>"), std::string::npos);
    EXPECT_NE(h.find("<th style=\"text-align: left;\">"), std::string::npos);
    // A code fence left over would mean that a table came through as plain text and was not read
    // as a table.
    EXPECT_EQ(h.find("```"), std::string::npos);
}

TEST_F(CliTest, FigureInEverySupportedFormat) {
    // The file extension is the only thing that selects the format. Each is paired with text its
    // content must hold; "EPSF" tells an EPS file from plain PostScript, which the "%!PS" mark
    // alone would not.
    const std::vector<std::pair<std::string, std::string>> formats{
        {"png", "\x89PNG"}, {"svg", "<svg"}, {"pdf", "%PDF"}, {"ps", "%!PS"}, {"eps", "EPSF"}, {"pgf", "pgfpicture"}};
    for (const auto& [ext, marker] : formats) {
        const fs::path fig = dir / ("forest." + ext);
        const CliRun r = run(basic({"--figure", fig.string()}));
        ASSERT_EQ(r.status, 0) << ext << r.err;
        EXPECT_NE(read_file(fig).find(marker), std::string::npos) << ext;
    }
    const fs::path data = dir / "forest.txt";
    ASSERT_EQ(run(basic({"--figure-data", data.string()})).status, 0);
    EXPECT_NE(read_file(data).find("A<b>"), std::string::npos);
}

TEST_F(CliTest, EffectSizesJsonAndSavedTable) {
    const fs::path json = dir / "es.json", saved = dir / "saved.csv";
    // "--save-decimals 2" stands last in the extra options on purpose: the second half of the test
    // removes it by cutting the final two arguments.
    std::vector<std::string> args = hedges_d_args(
        {"--json", json.string(), "--save-data", saved.string(), "--separator", "comma", "--save-decimals", "2"}, "@6");
    const CliRun r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // hand-derived: s_p = sqrt((19·3.1² + 20·3.3²)/39), d = 1.8 / s_p · (1 - 3/155).
    const QJsonObject d = read_json(json);
    EXPECT_NEAR(num(d["rows"][0]["effect"]), 0.5509029364950704, 1e-12);
    // A row that cannot be computed stays in its place with nulls, so rows still line up with the
    // table.
    EXPECT_EQ(json_text(d["rows"][1]["effect"]), "null");
    EXPECT_EQ(json_text(d["rows"][1]["variance"]), "null");
    EXPECT_EQ(str(d["rows"][1]["label"]), "NoSD");
    // the row without an effect says why, in the messages as in the report
    EXPECT_EQ(json_text(d["rows"][1]["reason"]), R"("missing:control-sd")");
    EXPECT_EQ(json_text(d["messages"]), R"(["Row 2: control SD is empty or not a number"])");
    EXPECT_EQ(json_text(d["message_codes"]), R"(["missing:control-sd"])");
    EXPECT_EQ(str(d["status"]), "ran");
    EXPECT_EQ(str(d["effect_column"]), "Hedges' d");
    EXPECT_EQ(str(d["variance_column"]), "Var(Hedges' d)");
    const std::string table = read_file(saved);
    EXPECT_EQ(table.rfind("Study,cm,csd,cn,tm,tsd,tn,Hedges' d,Var(Hedges' d)\n", 0), 0u) << table;
    // Two decimals apply to the columns read from the file as well as to the new ones: 10.2
    // becomes 10.20 and the effect 0.5509 becomes 0.55. The counts 20 and 21 stay whole.
    EXPECT_NE(table.find("Arden,10.20,3.10,20,12.00,3.30,21,0.55,"), std::string::npos) << table;

    // Without --save-decimals every number keeps its digits: the file's own texts, and the
    // computed effect exactly as the JSON holds it.
    args.resize(args.size() - 2);
    ASSERT_EQ(run(args).status, 0);
    const std::string full = read_file(saved);
    const std::string arden = "\nArden,10.2,3.1,20,12.0,3.3,21,";
    const std::size_t at = full.find(arden);
    ASSERT_NE(at, std::string::npos) << full;
    // Takes the text between the known start of the row and the next comma, which is the cell with
    // the computed effect.
    const std::string effect = full.substr(at + arden.size(), full.find(',', at + arden.size()) - at - arden.size());
    // Equality without tolerance holds only if both files write enough digits to give back the
    // same double.
    EXPECT_EQ(std::stod(effect), num(read_json(json)["rows"][0]["effect"])) << effect;
}

TEST_F(CliTest, CalculatorResultAndRefusal) {
    const fs::path json = dir / "calc.json";
    // Z-score: (variate - mean) / sd = (-4 - -1) / 2 = -1.5; negative inputs are values, not options.
    CliRun r =
        run({"calc", "--conversion", "Z-score (Standard Normal Deviate)", "2", "-1", "-4", "--json", json.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonObject d = read_json(json);
    EXPECT_EQ(num(d["result"]), -1.5);
    EXPECT_EQ(str(d["output"]), "Z-score");

    // Conversion 1 does not accept -4. The value is well formed but outside what the formula can
    // take, and the command ends with status 2 like a usage error.
    r = run({"calc", "--conversion", "1", "-4", "--json", json.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    // Here a refused calculation does write its JSON, replacing the result of the run above with
    // an object whose single key is "error".
    const QJsonObject refusal = read_json(json);
    EXPECT_EQ(keys(refusal), std::vector<std::string>{"error"});
    EXPECT_NE(str(refusal["error"]).find("Variance"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(CliTest, DrawForestOfUsableStudies) {
    const fs::path json = dir / "draw.json", data = dir / "draw.txt";
    // An alpha of 0.5 puts the limits at the 0.75 quantile, so the interval of study A is 1 -
    // 0.6745 to 1 + 0.6745, unlike what the usual alpha would give.
    const CliRun r =
        run({"draw", "--data", STUDIES, "--headers", "--row-labels", "--plot", "forest", "--effect", "e", "--variance",
             "v", "--alpha", "0.5", "--json", json.string(), "--figure-data", data.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // D's effect is not a number: three rows. hand-derived: z(0.75) = 0.6744897501960817, so study A
    // (e 1, v 1) spans 0.3255102498... to 1.6744897501...
    const QJsonObject d = read_json(json);
    std::vector<std::string> intervals;  // the points of every forest_ci element
    for (const QJsonValue& e : d["elements"].toArray())
        if (str(e["kind"]) == "forest_ci") intervals.push_back(json_text(e["points"]));
    // One interval element covers all the studies and reports three points, one for each usable
    // row.
    EXPECT_EQ(intervals, std::vector<std::string>{"3"});
    EXPECT_EQ(str(d["caption"]).rfind("Forest plot of individual effect sizes for each study.", 0), 0u);
    const std::string figure = read_file(data);
    EXPECT_NE(figure.find("0.325510249803918"), std::string::npos) << figure;
    EXPECT_NE(figure.find("1.674489750196081"), std::string::npos) << figure;

    // No usable row: a result, not a failure.
    const fs::path none_figure = dir / "none.png";
    // A, B and C are excluded by label. D stays, but its e is not a number and here serves as the
    // variance, so no row can be drawn.
    const CliRun none = run(
        {"draw",     "--data",        STUDIES,      "--headers", "--row-labels",  "--plot",   "forest",
         "--effect", "year",          "--variance", "e",         "--exclude-row", "A<b>",     "--exclude-row",
         "B",        "--exclude-row", "C",          "--json",    json.string(),   "--figure", none_figure.string()});
    EXPECT_EQ(none.status, 0);
    // One line on standard error, and no pointer to a report that draw never writes.
    EXPECT_EQ(std::count(none.err.begin(), none.err.end(), '\n'), 1) << none.err;
    EXPECT_NE(none.err.find("No valid data found for given options."), std::string::npos) << none.err;
    EXPECT_EQ(none.err.find("report"), std::string::npos) << none.err;
    // The status is 0, yet no figure file may appear when there is nothing to draw.
    EXPECT_FALSE(fs::exists(none_figure));
    const QJsonObject empty = read_json(json);
    EXPECT_EQ(json_text(empty["caption"]), "null");
    EXPECT_EQ(json_text(empty["messages"]), R"(["No valid data found for given options."])");
    EXPECT_EQ(run({"draw", "--data", STUDIES, "--plot", "pie", "--effect", "@1", "--variance", "@2"}).status, 2);
}

}  // namespace

namespace {

// Builds the analysis of the groups table; the caller adds the grouping columns, and leaving them
// out is itself one of the cases tested.
std::vector<std::string> group_run(const std::string& structure, std::vector<std::string> extra) {
    std::vector<std::string> args{
        "analyze",  "--data", GROUPS,       "--headers", "--row-labels", "--structure", structure,
        "--effect", "e",      "--variance", "v"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Collects one field from each row in order. A row without the field fails in str() and adds an
// empty string, so the later rows keep their positions.
std::vector<std::string> strings_of(const QJsonValue& array, const char* key) {
    std::vector<std::string> out;
    for (const QJsonValue& item : array.toArray()) out.push_back(str(item[key]));
    return out;
}

}  // namespace

// The nested dialog's checks answer with its own messages; so does a missing grouping column.
TEST_F(CliTest, GroupedAndNestedChoiceErrorsUseTheDialogMessages) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases{
        {group_run("nested", {"--nested", "top"}),
         "vantric-cli: You must choose at least two variable to indicate nesting structure.\n"},
        {group_run("nested", {"--nested", "top", "--nested", "e"}),
         "vantric-cli: The effect size cannot also be designated as an independent variable.\n"},
        {group_run("grouped", {}), "vantric-cli: --structure grouped needs --groups\n"},
        {group_run("nested", {"--nested", "top", "--nested", "sub", "--random"}),
         "vantric-cli: --random does not apply to --structure nested\n"},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.err;
        // The whole of standard error is compared, including the prefix and the line end, so any
        // rewording of these messages must be repeated here.
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(CliTest, GroupedAndNestedJsonListRowsInReportOrder) {
    // hand-derived (w = 2): A = {1, 1, 3, 3} mean 2, Q_W 8; B = {5, 5, 5, 5, 4, 6} mean 5, Q_W 4;
    // global mean 3.8, Q_T 55.2, Q_M 43.2 on 1 df, Q_E 12 on 8. s11 has no top group.
    const fs::path grouped = dir / "g.json", nested = dir / "n.json", figure = dir / "g.svg";
    // The randomization is there for the p value of the model row. The other numbers checked below
    // do not depend on the seed.
    ASSERT_EQ(run(group_run("grouped", {"--groups", "top", "--randomize", "99", "--seed", "5", "--json",
                                        grouped.string(), "--figure", figure.string()}))
                  .status,
              0);
    const QJsonObject g = read_json(grouped);
    EXPECT_EQ(str(g["structure"]), "grouped");
    EXPECT_EQ(num(g["n"]), 10);
    EXPECT_EQ(str(g["invalid"][0]), "s11");
    EXPECT_EQ(strings_of(g["means"], "name"), (std::vector<std::string>{"A", "B", "Global"}));
    EXPECT_DOUBLE_EQ(num(g["means"][1]["mean"]), 5.0);
    EXPECT_DOUBLE_EQ(num(g["global"]["mean"]), 3.8);
    // the average study variance is computed for all studies only: every v is 0.5
    EXPECT_TRUE(g["means"][0]["avg_var"].isNull());
    EXPECT_TRUE(g["means"][1]["avg_var"].isNull());
    EXPECT_DOUBLE_EQ(num(g["global"]["avg_var"]), 0.5);
    EXPECT_EQ(
        strings_of(g["heterogeneity"], "source"),
        (std::vector<std::string>{"A (within)", "B (within)", "Model (Between)", "Error (Within)", "Total", "Total"}));
    EXPECT_NEAR(num(g["heterogeneity"][2]["q"]), 43.2, 1e-12);
    EXPECT_NEAR(num(g["heterogeneity"][3]["q"]), 12.0, 1e-12);
    EXPECT_EQ(num(g["heterogeneity"][3]["df"]), 8);
    // The randomization p belongs to the between-groups row; the error row next to it must hold
    // null.
    EXPECT_TRUE(g["heterogeneity"][2]["p_rand"].isDouble());
    EXPECT_TRUE(g["heterogeneity"][3]["p_rand"].isNull());
    EXPECT_EQ(strings_of(g["i2"], "source"), (std::vector<std::string>{"A (within)", "B (within)", "Total"}));
    // the grouped structure's estimate, reported under either model: (Q_E - (n - g)) / sum over
    // groups of (sum_w - sum_w2 / sum_w) = (12 - 8) / ((8 - 16/8) + (12 - 24/12)) = 4 / 16
    EXPECT_DOUBLE_EQ(num(g["pooled_var"]), 0.25);
    EXPECT_TRUE(g["predictors"].toArray().isEmpty());
    EXPECT_TRUE(g["citations"].toArray().contains(QJsonValue("Hedges_Olkin_1985"))) << json_text(g["citations"]);
    EXPECT_NE(read_file(figure).find("<svg"), std::string::npos);

    ASSERT_EQ(run(group_run("nested", {"--nested", "top", "--nested", "sub", "--json", nested.string()})).status, 0);
    const QJsonObject n = read_json(nested);
    // Each top group is followed by its own subgroups, set off by two spaces and an arrow, and the
    // global row closes the list.
    EXPECT_EQ(strings_of(n["means"], "name"),
              (std::vector<std::string>{"A", "  \u2192 A1", "  \u2192 A2", "B", "  \u2192 B1", "  \u2192 B2",
                                        "  \u2192 B3", "Global"}));
    for (const QJsonValue& m : n["means"].toArray()) {
        if (str(m["name"]) != "Global") {
            EXPECT_TRUE(m["avg_var"].isNull()) << json_text(m);
        }
    }
    EXPECT_DOUBLE_EQ(num(n["global"]["avg_var"]), 0.5);
    const std::vector<std::string> sources = strings_of(n["heterogeneity"], "source");
    // Seven rows for the groups (A, A1, A2, B, B1, B2, B3) come before the five summary rows. The
    // test must stop here on a wrong count, because the next check steps seven places into the
    // list.
    ASSERT_EQ(sources.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(sources.begin() + 7, sources.end()),
              (std::vector<std::string>{"Qm (top)", "Qm (sub)", "Qe", "Total", "Total"}));
    // Of the 12 left within the two top groups, 8 lies between their subgroups. Five subgroups in
    // two groups leave 5 - 2 = 3 degrees of freedom.
    EXPECT_NEAR(num(n["heterogeneity"][8]["q"]), 8.0, 1e-12);
    EXPECT_EQ(num(n["heterogeneity"][8]["df"]), 3);
    EXPECT_EQ(strings_of(n["i2"], "source"), std::vector<std::string>{"Total"});
}

namespace {

// Width and height of a PNG, from its header (IHDR, big-endian at bytes 16 and 20).
std::pair<unsigned, unsigned> png_size(const std::string& bytes) {
    // Joins four bytes, highest first: 00 00 09 60 gives 0x960 = 2400. The cast to unsigned char
    // keeps a byte of 0x80 or more from being widened as a negative number, and at() throws if the
    // file is too short.
    auto word = [&](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
        return v;
    };
    return {word(16), word(20)};
}

}  // namespace

// The figure's size and resolution, the forest layout and the axis limits from the command line;
// every bad value is a usage error that writes nothing.
TEST_F(CliTest, FigureSizeResolutionAndLayout) {
    const fs::path png = dir / "forest.png", pdf = dir / "forest.pdf", json = dir / "out.json",
                   data = dir / "forest.txt";
    ASSERT_EQ(run(basic({"--figure", png.string(), "--figure-size", "4x3", "--dpi", "50"})).status, 0);
    // Pixels are inches times dots per inch: 4 * 50 = 200 and 3 * 50 = 150.
    EXPECT_EQ(png_size(read_file(png)), (std::pair<unsigned, unsigned>{200, 150}));
    // A capital X is accepted between the two numbers as well. PDF sizes are in points, 72 to the
    // inch, so the width is 4.5 * 72 = 324.
    ASSERT_EQ(run(basic({"--figure", pdf.string(), "--figure-size", "4.5X2"})).status, 0);
    EXPECT_NE(read_file(pdf).find("/MediaBox [0 0 324"), std::string::npos);  // 4.5 x 2 inches in points
    // Without a size, the forest plot's own: 8 x 6 inches at the default 300 dpi.
    ASSERT_EQ(run(basic({"--figure", png.string()})).status, 0);
    EXPECT_EQ(png_size(read_file(png)), (std::pair<unsigned, unsigned>{2400, 1800}));

    // The journal layout reaches the figure data and the caption of --json, which analyze now gives.
    CliRun r = run(basic({"--forest-layout", "journal", "--decimals", "2", "--json", json.string(), "--figure-data",
                          data.string(), "--x-limits", "-1,4"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string figure = read_file(data);
    EXPECT_NE(figure.find("Forest Plot Summary Data"), std::string::npos) << figure;
    // hand-derived: fixed weights 1, 1, 0.5 of 2.5 give 40 %, 40 % and 20 %; A spans 1 -/+ 1.96
    EXPECT_NE(figure.find("Name\tWeights\nY-position\tLabel\n0\tWeight\n-1\t40.0%\n-2\t40.0%\n-3\t20.0%\n-4\t100%\n"),
              std::string::npos)
        << figure;
    EXPECT_NE(figure.find("-1\t1.00 [\u22120.96, 2.96]\n"), std::string::npos) << figure;
    const std::string caption = str(read_json(json)["caption"]);
    EXPECT_NE(caption.find("with areas proportional to the study's weight in the analysis"), std::string::npos)
        << caption;
    // A run that draws nothing has no caption.
    ASSERT_EQ(run(basic({"--json", json.string()})).status, 0);
    EXPECT_EQ(json_text(read_json(json)["caption"]), "null");
    // draw takes the layout too.
    r = run({"draw", "--data", STUDIES, "--headers", "--row-labels", "--plot", "forest", "--effect", "e", "--variance",
             "v", "--forest-layout", "journal", "--json", json.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // draw runs no analysis and so has no analysis weights; its caption must name the inverse of
    // the variance, where the one from analyze speaks of the weight in the analysis.
    EXPECT_NE(str(read_json(json)["caption"]).find("inverse of the study's variance"), std::string::npos);

    // Both ends of the size and resolution ranges are tried just past the limit where it matters,
    // such as a height of 201 or 1201 dpi. The other cases are malformed text, limits in the wrong
    // order and options given without the figure or plot they act on.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused{
        {basic({"--figure", png.string(), "--figure-size", "8by6"}), "--figure-size must be WIDTHxHEIGHT"},
        {basic({"--figure", png.string(), "--figure-size", "0.5x6"}), "must lie from 1.0 to 200.0 inches"},
        {basic({"--figure", png.string(), "--figure-size", "8x201"}), "must lie from 1.0 to 200.0 inches"},
        {basic({"--figure", png.string(), "--dpi", "10"}), "--dpi must be at least 36"},
        {basic({"--figure", png.string(), "--dpi", "1201"}), "--dpi is too large"},
        {basic({"--figure", png.string(), "--dpi", "high"}), "--dpi needs a whole number"},
        {basic({"--dpi", "100", "--json", json.string()}), "--figure-size and --dpi go with --figure"},
        {basic({"--forest-layout", "sideways", "--json", json.string()}), "--forest-layout must be"},
        {basic({"--x-limits", "2,1", "--json", json.string()}), "--x-limits: LOW must be a number below HIGH"},
        {basic({"--x-limits", "1", "--json", json.string()}), "--x-limits must be LOW,HIGH"},
        {{"analyze", "--data", STUDIES, "--headers", "--row-labels", "--structure", "regression", "--predictor", "year",
          "--effect", "e", "--variance", "v", "--forest-layout", "journal", "--json", json.string()},
         "--forest-layout applies to forest plots only"},
    };
    for (const auto& [args, message] : refused) {
        // The successful runs above left both files behind. They are removed before each case so
        // that finding one afterwards means the refused run wrote it; removing a file that is not
        // there is no error.
        fs::remove(json);
        fs::remove(png);
        const CliRun refusal = run(args);
        EXPECT_EQ(refusal.status, 2) << message;
        EXPECT_NE(refusal.err.find(message), std::string::npos) << refusal.err;
        EXPECT_EQ(std::count(refusal.err.begin(), refusal.err.end(), '\n'), 1) << refusal.err;
        EXPECT_FALSE(fs::exists(json)) << message;
        EXPECT_FALSE(fs::exists(png)) << message;
    }
}
