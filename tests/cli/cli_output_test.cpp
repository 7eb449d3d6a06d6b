// Where the command line's outputs go when the destination is hostile: a full or closed standard
// output, a file size limit, a pipe nobody reads, two options naming one file, and links.
#include <gtest/gtest.h>

#include "cli_support.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vantric::cli_test;

namespace {

const std::string DATA = VANTRIC_TEST_DATA_DIR;

std::vector<std::string> analyze(std::vector<std::string> extra) {
    std::vector<std::string> args{"analyze",   "--data",       DATA + "/cli_studies.txt",
                                  "--headers", "--row-labels", "--effect",
                                  "e",         "--variance",   "v"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Runs vantric-cli with `args` in a shell whose standard output is `stdout_redirection` (such as
// ">/dev/full" or ">&-"), after `shell_prefix`; standard error is caught.
CliRun run_redirected(const fs::path& dir, const std::vector<std::string>& args, const std::string& stdout_redirection,
                      const std::string& shell_prefix = "") {
    std::string cmd = shell_prefix + quote(VANTRIC_CLI_PATH);
    for (const std::string& a : args) cmd += " " + quote(a);
    const fs::path err = dir / "stderr.txt";
    cmd += " " + stdout_redirection + " 2>" + quote(err.string());
    const std::string shell = "bash -c " + quote(cmd);
    const int raw = std::system(shell.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", read_file(err)};
}

// The folder's entries other than the test's own stdout/stderr files: a leftover temporary shows.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "stdout.txt" && name != "stderr.txt") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class CliOutput : public CliFixture {};

// Every way a command writes to standard output checks the write: a full device or a closed
// stream is exit status 1 with one line saying so, never a silent success.
TEST_F(CliOutput, FailedStandardOutputIsExitOneWithAMessage) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases{
        {"json", hedges_d_args({"--json", "-"})},
        {"report", hedges_d_args({"--report", "-"})},
        {"save-data", hedges_d_args({"--save-data", "-"})},
        {"figure-data", analyze({"--structure", "basic", "--figure-data", "-"})},
        {"calc json", {"calc", "--conversion", "1", "0.5", "--json", "-"}},
        {"calc report", {"calc", "--conversion", "1", "0.5", "--report", "-"}},
        {"help", {"--help"}},
        {"command help", {"analyze", "--help"}},
        {"version", {"--version"}},
    };
    for (const Case& c : cases) {
        const CliRun full = run_redirected(dir, c.args, ">/dev/full");
        EXPECT_EQ(full.status, 1) << c.name << "\n" << full.err;
        EXPECT_EQ(full.err, "vantric-cli: cannot write to standard output: No space left on device\n") << c.name;

        const CliRun closed = run_redirected(dir, c.args, ">&-");
        EXPECT_EQ(closed.status, 1) << c.name << "\n" << closed.err;
        EXPECT_EQ(closed.err, "vantric-cli: cannot write to standard output: it is closed\n") << c.name;
    }
    // The same runs succeed when standard output takes what they write.
    for (const Case& c : cases) EXPECT_EQ(run_redirected(dir, c.args, ">/dev/null").status, 0) << c.name;
}

// With a file size limit, the write that reaches it fails like one on a full disk: the old file is
// kept, no temporary file is left, and the message names the reason; standard output redirected
// into a file fails the same way. Without handling, the system ends the program at that write.
TEST_F(CliOutput, FileSizeLimitKeepsTheOldFileAndSaysSo) {
    const fs::path table = dir / "many.txt";
    {
        std::ofstream out(table);
        out << "study\te\tv\n";
        for (int i = 0; i < 400; ++i) out << "s" << i << "\t0." << i << "\t0.0" << (i % 9 + 1) << "\n";
    }
    const std::vector<std::string> base{"analyze",  "--data", table.string(), "--headers", "--row-labels",
                                        "--effect", "e",      "--variance",   "v",         "--structure",
                                        "basic"};
    const fs::path saved = dir / "saved.txt";
    std::ofstream(saved) << "old table\n";
    std::vector<std::string> save = base;
    save.insert(save.end(), {"--save-data", saved.string()});
    // bash counts the limit in 1024-byte blocks: the table saved is about 5 kB
    const CliRun limited = run_redirected(dir, save, ">/dev/null", "ulimit -f 2; ");
    EXPECT_EQ(limited.status, 1) << limited.err;
    EXPECT_EQ(limited.err, "vantric-cli: cannot write " + saved.string() + ": File too large\n");
    EXPECT_EQ(read_file(saved), "old table\n");
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"many.txt", "saved.txt"}));

    std::vector<std::string> to_stdout = base;
    to_stdout.insert(to_stdout.end(), {"--save-data", "-"});
    const CliRun redirected = run_redirected(dir, to_stdout, ">" + quote((dir / "out.txt").string()), "ulimit -f 2; ");
    EXPECT_EQ(redirected.status, 1) << redirected.err;
    EXPECT_EQ(redirected.err, "vantric-cli: cannot write to standard output: File too large\n");
}

// A FIFO is written as a stream when a program reads it, even one that starts reading a moment
// after the command; with no reader at all the command gives up with a message instead of
// waiting forever (the time limit here only guards the test).
TEST_F(CliOutput, PipeOutputsAreStreamsAndNeverHang) {
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path got = dir / "got.json";
    const CliRun late_reader =
        run_redirected(dir, hedges_d_args({"--json", fifo.string()}), ">/dev/null",
                       "(sleep 1; cat " + quote(fifo.string()) + " >" + quote(got.string()) + ") & ");
    EXPECT_EQ(late_reader.status, 0) << late_reader.err;
    // The reader may still be finishing when the command ends.
    for (int i = 0; i < 100 && read_file(got).find('}') == std::string::npos; ++i) ::usleep(50000);
    EXPECT_EQ(parse_json(read_file(got))["command"].toString().toStdString(), "effect-sizes");

    const CliRun no_reader = run_redirected(dir, hedges_d_args({"--json", fifo.string()}), ">/dev/null", "timeout 20 ");
    EXPECT_EQ(no_reader.status, 1) << no_reader.err;
    EXPECT_EQ(no_reader.err, "vantric-cli: cannot write " + fifo.string() + ": No program is reading from the pipe\n");
    EXPECT_TRUE(fs::is_fifo(fifo));

    // A character device is a stream too, and any number of outputs may share /dev/null.
    const CliRun devnull = run_cli(dir, hedges_d_args({"--json", "/dev/null", "--report", "/dev/null"}));
    EXPECT_EQ(devnull.status, 0) << devnull.err;
}

// Two output options that land on one file would overwrite each other: a usage error before
// anything is written, however the second names the file.
TEST_F(CliOutput, TwoOutputsOnOneFileAreAUsageError) {
    const fs::path file = dir / "out.txt";
    const fs::path sub = dir / "sub";
    fs::create_directories(sub);
    std::ofstream(dir / "old.txt") << "old\n";
    fs::create_hard_link(dir / "old.txt", dir / "hard.txt");
    fs::create_symlink("old.txt", dir / "soft.txt");
    fs::create_symlink("missing.txt", dir / "dangling.txt");
    struct Case {
        const char* name;
        std::vector<std::string> outputs;
        std::string redirection;  // of standard output
        std::string message;
    };
    const std::string dot_dot = (sub / ".." / "out.txt").string();
    const std::vector<Case> cases{
        {"same name",
         {"--report", file.string(), "--json", file.string()},
         ">/dev/null",
         "--report and --json name the same file (" + file.string() + ")"},
        {"dot-dot path",
         {"--json", file.string(), "--save-data", dot_dot},
         ">/dev/null",
         "--json and --save-data name the same file (" + file.string() + ")"},
        {"hard link",
         {"--report", (dir / "old.txt").string(), "--save-data", (dir / "hard.txt").string()},
         ">/dev/null",
         "--report and --save-data name the same file (" + (dir / "old.txt").string() + ")"},
        {"symbolic link",
         {"--json", (dir / "soft.txt").string(), "--report", (dir / "old.txt").string()},
         ">/dev/null",
         "--report and --json name the same file (" + (dir / "old.txt").string() + ")"},
        {"dangling link and its target",
         {"--json", (dir / "dangling.txt").string(), "--report", (dir / "missing.txt").string()},
         ">/dev/null",
         "--report and --json name the same file (" + (dir / "missing.txt").string() + ")"},
        {"standard output redirected into the file",
         {"--json", "-", "--report", (dir / "old.txt").string()},
         ">>" + quote((dir / "old.txt").string()),
         "--report and --json name the same file (" + (dir / "old.txt").string() + ")"},
    };
    for (const Case& c : cases) {
        const CliRun run = run_redirected(dir, hedges_d_args(c.outputs), c.redirection);
        EXPECT_EQ(run.status, 2) << c.name << "\n" << run.err;
        EXPECT_EQ(run.err, "vantric-cli: " + c.message + ": one would overwrite the other\n") << c.name;
        EXPECT_FALSE(fs::exists(file)) << c.name;
        EXPECT_FALSE(fs::exists(dir / "missing.txt")) << c.name;
        EXPECT_EQ(read_file(dir / "old.txt"), "old\n") << c.name;
    }
    // calc has a report and JSON of its own.
    const CliRun calc =
        run_cli(dir, {"calc", "--conversion", "1", "0.5", "--report", file.string(), "--json", file.string()});
    EXPECT_EQ(calc.status, 2) << calc.err;
    EXPECT_FALSE(fs::exists(file));

    // Distinct files, and several outputs on standard output (written one after the other), are fine.
    const CliRun both =
        run_cli(dir, hedges_d_args({"--report", "-", "--json", "-", "--save-data", (dir / "table.txt").string()}));
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_NE(both.out.find("\"command\": \"effect-sizes\""), std::string::npos) << both.out;
}

// An output that is a symbolic link writes the file the link ends at, beside it, and keeps the
// link, also when that file does not exist yet (a dangling link, through a chain of links).
TEST_F(CliOutput, LinkedOutputsWriteTheirTarget) {
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_symlink(elsewhere / "result.json", dir / "last.json");  // dangling, absolute
    fs::create_symlink("last.json", dir / "first.json");               // a chain, relative
    fs::create_symlink("elsewhere/report.txt", dir / "report.txt");    // dangling, relative
    const CliRun run = run_cli(
        dir, hedges_d_args({"--json", (dir / "first.json").string(), "--report", (dir / "report.txt").string()}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(dir / "first.json"));
    EXPECT_TRUE(fs::is_symlink(dir / "last.json"));
    EXPECT_TRUE(fs::is_symlink(dir / "report.txt"));
    EXPECT_EQ(parse_json(read_file(elsewhere / "result.json"))["command"].toString().toStdString(), "effect-sizes");
    EXPECT_NE(read_file(elsewhere / "report.txt").find("Hedges"), std::string::npos);
    EXPECT_EQ(entries(elsewhere), (std::vector<std::string>{"report.txt", "result.json"}));  // no temporaries
}

}  // namespace
