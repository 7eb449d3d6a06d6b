// Runs the built vantric-cli on small fixtures and checks exit statuses, JSON records, reports,
// figures and saved tables.
#include <gtest/gtest.h>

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

namespace {

const std::string DATA = VANTRIC_TEST_DATA_DIR;
const std::string STUDIES = DATA + "/cli_studies.txt";
const std::string MEANS = DATA + "/cli_means.txt";

std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The JSON the program wrote, parsed in this process: text that is not one JSON object fails the
// test.
QJsonObject parse_json(const std::string& text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << text;
    EXPECT_TRUE(doc.isObject()) << text;
    return doc.object();
}

QJsonObject read_json(const fs::path& file) {
    return parse_json(read_file(file));
}

// A value as compact JSON text, so that a comparison reads like the file and a failure shows it.
std::string json_text(const QJsonValue& value) {
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2).toStdString();
}

// A number, or a failure naming what was there instead.
double num(const QJsonValue& value) {
    EXPECT_TRUE(value.isDouble()) << json_text(value);
    return value.toDouble();
}

std::string str(const QJsonValue& value) {
    EXPECT_TRUE(value.isString()) << json_text(value);
    return value.toString().toStdString();
}

std::vector<std::string> keys(const QJsonValue& value) {
    EXPECT_TRUE(value.isObject()) << json_text(value);
    std::vector<std::string> out;
    for (const QString& key : value.toObject().keys()) out.push_back(key.toStdString());
    return out;
}

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("vantric_cli_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // `shell_prefix` runs before the program in the same shell (a resource limit).
    CliRun run(const std::vector<std::string>& args, const std::string& shell_prefix = "") {
        std::string cmd = shell_prefix + quote(VANTRIC_CLI_PATH);
        for (const std::string& a : args) cmd += " " + quote(a);
        const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
        cmd += " >" + quote(out.string()) + " 2>" + quote(err.string());
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(out), read_file(err)};
    }

    std::vector<std::string> basic(std::vector<std::string> extra) {
        std::vector<std::string> args{
            "analyze",  "--data", STUDIES,      "--headers", "--row-labels", "--structure", "basic",
            "--effect", "e",      "--variance", "v"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    fs::path dir;
};

TEST_F(CliTest, UsageErrorsExitTwoWithOneLine) {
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
        {"analyze", "--data", STUDIES, "--headers", "--row-labels", "--structure", "grouped", "--effect", "e",
         "--variance", "v", "--groups", "year"},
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
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_FALSE(r.err.empty()) << shown;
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
    const auto with_outputs = [&](std::vector<std::string> args) {
        args.insert(args.end(), outputs.begin(), outputs.end());
        return args;
    };
    const std::vector<std::string> jackknife{
        "analyze",  "--data", STUDIES,      "--headers", "--row-labels", "--structure", "jackknife",
        "--effect", "e",      "--variance", "v"};
    const auto jk = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = jackknife;
        args.insert(args.end(), extra.begin(), extra.end());
        return with_outputs(args);
    };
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
        for (const fs::path& p : {json, report, figure, saved}) EXPECT_FALSE(fs::exists(p)) << message << " " << p;
    }
}

// Numbers out of range say which bound they crossed and what the bound is.
TEST_F(CliTest, NumberMessagesNameTheirBounds) {
    const std::string z_score = "Z-score (Standard Normal Deviate)";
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
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
    // The largest of each range is accepted.
    EXPECT_EQ(run(basic({"--seed", "18446744073709551615", "--decimals", "15"})).status, 0);
}

TEST_F(CliTest, HelpAndVersion) {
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
    EXPECT_EQ(v.out.rfind("vantric-cli ", 0), 0u);
}

// The example commands of a help text or of the README: lines beginning (after indentation)
// with "vantric-cli" and one of its commands, joined with their "\\" continuation lines.
std::vector<std::string> example_commands(const std::string& text) {
    std::vector<std::string> commands;
    std::istringstream lines(text);
    std::string line;
    bool continued = false;
    while (std::getline(lines, line)) {
        const std::size_t start = line.find_first_not_of(' ');
        const std::string body = start == std::string::npos ? "" : line.substr(start);
        if (!continued) {
            bool example = false;
            for (const char* command : {"effect-sizes ", "analyze ", "draw ", "calc "})
                example = example || body.rfind(std::string("vantric-cli ") + command, 0) == 0;
            if (!example) continue;
            commands.emplace_back();
        }
        continued = !body.empty() && body.back() == '\\';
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
    const std::size_t section_end = readme.find("\n## ", section + 1);

    std::vector<std::pair<std::string, std::string>> sources;  // name, text
    for (const std::string command : {"", "effect-sizes", "analyze", "draw", "calc"}) {
        const CliRun help =
            run(command.empty() ? std::vector<std::string>{"--help"} : std::vector<std::string>{command, "--help"});
        ASSERT_EQ(help.status, 0) << command;
        sources.emplace_back("--help " + command, help.out);
    }
    sources.emplace_back("README", readme.substr(section, section_end - section));

    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto& [name, text] = sources[i];
        const std::vector<std::string> commands = example_commands(text);
        ASSERT_FALSE(commands.empty()) << name << " shows no example";
        // Each text's examples build on one another in order (a saved table, then its analysis).
        const fs::path scratch = dir / ("examples_" + std::to_string(i));
        fs::create_directories(scratch);
        fs::create_directory_symlink(root / "examples", scratch / "examples");
        for (const std::string& command : commands) {
            const fs::path out = dir / "example_out.txt", err = dir / "example_err.txt";
            const std::string shell = "cd " + quote(scratch.string()) + " && " + quote(VANTRIC_CLI_PATH) +
                                      command.substr(std::string("vantric-cli").size()) + " >" + quote(out.string()) +
                                      " 2>" + quote(err.string());
            const int raw = std::system(shell.c_str());
            EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << name << ": " << command << "\n" << read_file(err);
            EXPECT_EQ(read_file(err), "") << name << ": " << command;
        }
    }
}

TEST_F(CliTest, UnreadableInputsExitOne) {
    const fs::path binary = dir / "binary.dat";
    {
        std::ofstream out(binary, std::ios::binary);
        const char bytes[] = {'\x89', 'P', 'N', 'G', '\0', '\x01', '\xff', '\0'};
        out.write(bytes, sizeof bytes);
    }
    for (const std::string& file : {(dir / "missing.txt").string(), binary.string()}) {
        const CliRun r = run({"analyze", "--data", file, "--structure", "basic", "--effect", "@1", "--variance", "@2"});
        EXPECT_EQ(r.status, 1) << file;
        EXPECT_FALSE(r.err.empty());
    }
}

// Two columns with one label: the command refuses to guess and names both positions.
TEST_F(CliTest, AmbiguousColumnLabelIsAUsageErrorThatSuggestsPositions) {
    const fs::path twice = dir / "twice.txt";
    {
        std::ofstream out(twice);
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
    by_position[8] = "@3";
    EXPECT_EQ(run(by_position).status, 0);
}

// A table larger than the memory the process may use ends with one clear line and exit status 1,
// not an internal error. The address space is capped at 250 MB: enough to start (about 80 MB) and
// run a small analysis, far too little for the million-row table (about 570 MB at its peak).
TEST_F(CliTest, OutOfMemoryIsOneClearLine) {
    const std::string limit = "ulimit -v 250000; ";
    if (run(basic({}), limit).status != 0) GTEST_SKIP() << "this build cannot start under an address-space limit";
    const fs::path big = dir / "big.txt", json = dir / "big.json";
    {
        std::ofstream out(big);
        out << "Study\te\tv\n";
        for (int i = 0; i < 1000000; ++i) out << 'S' << i << "\t1\t1\n";
    }
    const CliRun r = run({"analyze", "--data", big.string(), "--headers", "--row-labels", "--structure", "basic",
                          "--effect", "e", "--variance", "v", "--json", json.string()},
                         limit);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "vantric-cli: not enough memory for analyze with these data and options\n");
    EXPECT_FALSE(fs::exists(json));
}

TEST_F(CliTest, BasicFixedEffectsMatchHandSums) {
    const fs::path json = dir / "basic.json";
    const CliRun r = run(basic({"--json", json.string()}));
    ASSERT_EQ(r.status, 0) << r.err;
    // hand-derived: weights 1, 1, 0.5; Σw = 2.5, Σwe = 4.5 -> mean 1.8, variance 1/2.5 = 0.4;
    // Q = 1(0.8²) + 1(0.2²) + 0.5(1.2²) = 1.4 on 2 df, P = exp(-0.7).
    const QJsonObject d = read_json(json);
    EXPECT_EQ(json_text(d["n"]), "3");
    EXPECT_EQ(json_text(d["invalid"]), R"(["D"])");
    EXPECT_EQ(num(d["global"]["mean"]), 1.8);  // exact: every step above is exact in binary
    EXPECT_DOUBLE_EQ(num(d["global"]["variance"]), 0.4);
    // Full precision, not report decimals: 1.8 - z(0.975) sqrt(0.4).
    EXPECT_NEAR(num(d["global"]["lower_ci"]), 0.5604099353908769, 1e-13);
    EXPECT_NEAR(num(d["heterogeneity"][0]["q"]), 1.4, 1e-12);
    EXPECT_NEAR(num(d["heterogeneity"][0]["p_chi"]), std::exp(-0.7), 1e-12);
    EXPECT_EQ(json_text(d["heterogeneity"][0]["df"]), "2");
    EXPECT_TRUE(d["global"]["lower_bs_ci"].isNull()) << json_text(d["global"]["lower_bs_ci"]);
    EXPECT_EQ(num(d["pooled_var"]), 0.0);
    EXPECT_EQ(json_text(d["failsafe"]), R"({"dovrin":null,"orwin":null,"rosenthal":null})");
    std::vector<std::string> citations;
    for (const QJsonValue& c : d["citations"].toArray()) citations.push_back(str(c));
    std::vector<std::string> unique = citations;
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    EXPECT_EQ(citations, unique);  // sorted, without repeats
    EXPECT_FALSE(citations.empty());
}

TEST_F(CliTest, FailsafeNumbersAndNegativeOptionValues) {
    const fs::path json = dir / "fs.json";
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
    const CliRun r = run(basic({"--exclude-row", "B", "--exclude-value", "year=2003", "--json", json.string()}));
    EXPECT_EQ(r.status, 0) << r.err;
    const QJsonObject d = read_json(json);
    EXPECT_EQ(json_text(d["n"]), "1");
    EXPECT_EQ(json_text(d["global"]), "null");
    EXPECT_EQ(json_text(d["filtered"]), R"(["B","C"])");
    EXPECT_EQ(json_text(d["messages"]), R"(["Fewer than two studies were valid for analysis"])");
}

TEST_F(CliTest, SeedRepeatsBootstrapExactly) {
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
    EXPECT_NE(json_text(lower_a), json_text(lower_c));
    EXPECT_TRUE(lower_a.isDouble()) << json_text(lower_a);
    // Seeds above the signed range are seeds of their own, not clamped or wrapped onto smaller ones.
    const std::string top = boot("18446744073709551615");
    EXPECT_EQ(top, boot("18446744073709551615"));
    EXPECT_NE(top, boot("9223372036854775807"));
    EXPECT_NE(top, boot("0"));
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
    EXPECT_EQ(names, (std::vector<std::string>{"w/o A<b>", "w/o B", "w/o C", ""}));
    EXPECT_DOUBLE_EQ(num(j["means"][2]["mean"]), 1.5);
    ASSERT_FALSE(j["heterogeneity"].toArray().isEmpty());
    EXPECT_EQ(str(j["heterogeneity"].toArray().last()["source"]), "Total");
    EXPECT_EQ(num(j["global"]["mean"]), 1.8);

    ASSERT_EQ(run({"analyze", "--data", STUDIES, "--headers", "--row-labels", "--structure", "cumulative", "--effect",
                   "e", "--variance", "v", "--order", "year", "--json", cu.string()})
                  .status,
              0);
    // hand-derived: 2 studies (weights 1, 1) -> 1.5; 3 studies -> 1.8.
    const QJsonObject u = read_json(cu);
    EXPECT_DOUBLE_EQ(num(u["means"][0]["mean"]), 1.5);
    EXPECT_EQ(num(u["global"]["mean"]), 1.8);
}

TEST_F(CliTest, HtmlReportEscapesLabelsAndTextReportsAgree) {
    const fs::path html = dir / "r.html", text = dir / "r.txt", md = dir / "r.md";
    for (const fs::path& p : {html, text, md})
        ASSERT_EQ(run(basic({"--exclude-row", "A<b>", "--report", p.string()})).status, 0);
    const std::string h = read_file(html), t = read_file(text), m = read_file(md);
    EXPECT_NE(h.find("<html"), std::string::npos);
    EXPECT_NE(h.find("A&lt;b&gt;"), std::string::npos);
    EXPECT_EQ(h.find("A<b>"), std::string::npos);
    EXPECT_NE(t.find("A<b>"), std::string::npos);  // plain text shows the label as written
    EXPECT_EQ(t.find("<p>"), std::string::npos);
    for (const std::string& s : {h, t, m}) {
        EXPECT_NE(s.find("Mean Effect Size"), std::string::npos);
        EXPECT_NE(s.find("References"), std::string::npos);
    }
}

TEST_F(CliTest, FigureInEverySupportedFormat) {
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
    const CliRun r = run({"effect-sizes",
                          "--data",
                          MEANS,
                          "--headers",
                          "--row-labels",
                          "--measure",
                          "hedges-d",
                          "--control-mean",
                          "cm",
                          "--treatment-mean",
                          "tm",
                          "--control-sd",
                          "csd",
                          "--treatment-sd",
                          "tsd",
                          "--control-n",
                          "cn",
                          "--treatment-n",
                          "@6",
                          "--json",
                          json.string(),
                          "--save-data",
                          saved.string(),
                          "--separator",
                          "comma",
                          "--save-decimals",
                          "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    // hand-derived: s_p = sqrt((19·3.1² + 20·3.3²)/39), d = 1.8 / s_p · (1 - 3/155).
    const QJsonObject d = read_json(json);
    EXPECT_NEAR(num(d["rows"][0]["effect"]), 0.5509029364950704, 1e-12);
    EXPECT_EQ(json_text(d["rows"][1]["effect"]), "null");
    EXPECT_EQ(json_text(d["rows"][1]["variance"]), "null");
    EXPECT_EQ(str(d["rows"][1]["label"]), "NoSD");
    EXPECT_EQ(str(d["effect_column"]), "Hedges' d");
    EXPECT_EQ(str(d["variance_column"]), "Var(Hedges' d)");
    const std::string table = read_file(saved);
    EXPECT_EQ(table.rfind(",cm,csd,cn,tm,tsd,tn,Hedges' d,Var(Hedges' d)\n", 0), 0u) << table;
    EXPECT_NE(table.find("Arden,10.20,3.10,20,12.00,3.30,21,0.55,"), std::string::npos) << table;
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

    r = run({"calc", "--conversion", "1", "-4", "--json", json.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    const QJsonObject refusal = read_json(json);
    EXPECT_EQ(keys(refusal), std::vector<std::string>{"error"});
    EXPECT_NE(str(refusal["error"]).find("Variance"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(CliTest, DrawForestOfUsableStudies) {
    const fs::path json = dir / "draw.json", data = dir / "draw.txt";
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
    EXPECT_EQ(intervals, std::vector<std::string>{"3"});
    EXPECT_EQ(str(d["caption"]).rfind("Forest plot of individual effect sizes for each study.", 0), 0u);
    const std::string figure = read_file(data);
    EXPECT_NE(figure.find("0.325510249803918"), std::string::npos) << figure;
    EXPECT_NE(figure.find("1.674489750196081"), std::string::npos) << figure;

    // No usable row: a result, not a failure.
    const fs::path none_figure = dir / "none.png";
    const CliRun none = run(
        {"draw",     "--data",        STUDIES,      "--headers", "--row-labels",  "--plot",   "forest",
         "--effect", "year",          "--variance", "e",         "--exclude-row", "A<b>",     "--exclude-row",
         "B",        "--exclude-row", "C",          "--json",    json.string(),   "--figure", none_figure.string()});
    EXPECT_EQ(none.status, 0);
    // One line on standard error, and no pointer to a report that draw never writes.
    EXPECT_EQ(std::count(none.err.begin(), none.err.end(), '\n'), 1) << none.err;
    EXPECT_NE(none.err.find("No valid data found for given options."), std::string::npos) << none.err;
    EXPECT_EQ(none.err.find("report"), std::string::npos) << none.err;
    EXPECT_FALSE(fs::exists(none_figure));
    const QJsonObject empty = read_json(json);
    EXPECT_EQ(json_text(empty["caption"]), "null");
    EXPECT_EQ(json_text(empty["messages"]), R"(["No valid data found for given options."])");
    EXPECT_EQ(run({"draw", "--data", STUDIES, "--plot", "radial", "--effect", "@1", "--variance", "@2"}).status, 2);
}

}  // namespace
