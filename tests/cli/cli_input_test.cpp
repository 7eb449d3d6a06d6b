// Where the data and the tree come from: pipes, FIFOs, process substitution and standard input
// read as files do; every input that cannot be read says why.
#include <sys/stat.h>
#include <unistd.h>

#include "cli_support.h"

namespace vantric::cli_test {
namespace {

const std::string DATA = VANTRIC_TEST_DATA_DIR;
const std::string STUDIES = DATA + "/cli_studies.txt";
const std::string PHYLO = DATA + "/cli_phylo.txt";

class CliInput : public CliFixture {
protected:
    // A basic analysis of `data` with the JSON on standard output.
    CliRun analyze(const std::string& data, const std::string& shell_prefix = "") {
        return run_cli(dir,
                       {"analyze", "--data", data, "--headers", "--row-labels", "--structure", "basic", "--effect", "e",
                        "--variance", "v", "--json", "-"},
                       shell_prefix);
    }
};

TEST_F(CliInput, PipesFifosAndProcessSubstitutionReadAsTheFile) {
    const CliRun file = analyze(STUDIES);
    ASSERT_EQ(file.status, 0) << file.err;
    ASSERT_EQ(parse_json(file.out)["command"].toString(), "analyze");

    const fs::path fifo = dir / "studies.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string data;
        std::string prefix;
    };
    const Case cases[] = {
        {"/dev/stdin from a pipe", "/dev/stdin", "cat " + quote(STUDIES) + " | "},
        {"- from a pipe", "-", "cat " + quote(STUDIES) + " | "},
        {"- from a file", "-", "exec <" + quote(STUDIES) + "; "},
        {"a FIFO", fifo.string(), "cat " + quote(STUDIES) + " >" + quote(fifo.string()) + " & "},
        // bash runs the program with the substitution in place of the last word
        {"process substitution", "", "bash -c " + quote("\"$0\" \"$@\" <(cat " + quote(STUDIES) + ")") + " "},
    };
    for (const Case& c : cases) {
        CliRun r;
        if (c.data.empty()) {
            // the data option goes last, for the substitution to follow it
            r = run_cli(dir,
                        {"analyze", "--headers", "--row-labels", "--structure", "basic", "--effect", "e", "--variance",
                         "v", "--json", "-", "--data"},
                        c.prefix);
        } else {
            r = analyze(c.data, c.prefix);
        }
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, file.out) << c.name;
    }

    // Nothing on standard input is a file without rows.
    const CliRun empty = analyze("-", "exec </dev/null; ");
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "vantric-cli: standard input holds no rows of data; nothing was loaded.\n");
}

// A blank first line is no header: the labels come from the first line of text.
TEST_F(CliInput, BlankLinesBeforeTheHeaderAreSkipped) {
    const fs::path blank = dir / "blank_first.txt";
    std::ofstream(blank, std::ios::binary) << "\n \t\n" << read_file(STUDIES);
    const CliRun r = analyze(blank.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, analyze(STUDIES).out);
}

TEST_F(CliInput, UnreadableInputsNameTheReason) {
    const fs::path missing = dir / "missing.txt";
    const fs::path hidden = dir / "hidden.txt";
    std::ofstream(hidden) << read_file(STUDIES);
    ::chmod(hidden.c_str(), 0200);
    // Root reads anything: the permission case runs as nobody.
    const bool root = ::geteuid() == 0;
    const std::string as_nobody = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    struct Case {
        std::string data;
        std::string prefix;
        std::string reason;
    };
    const Case cases[] = {
        {missing.string(), "", "no such file"},
        {(dir / "no folder" / "data.txt").string(), "", "no such file"},
        {dir.string(), "", "it is a folder, not a file"},
        {hidden.string(), as_nobody, "permission denied"},
    };
    for (const Case& c : cases) {
        if (!c.prefix.empty() && std::system("command -v setpriv >/dev/null") != 0) continue;
        const CliRun r = analyze(c.data, c.prefix);
        EXPECT_EQ(r.status, 1) << c.data;
        EXPECT_EQ(r.err, "vantric-cli: Error reading file " + c.data + ": " + c.reason + "\n");
        EXPECT_EQ(r.out, "");
    }
}

// A tree of endless zeros stops at the tree's limit with one line, not a gigabyte later.
TEST_F(CliInput, EndlessTreeStopsAtItsLimit) {
    // Under the address-space limit a tree that grew without end would run out of memory first.
    const std::string limit = "ulimit -v 600000; ";
    if (run_cli(dir, {"--version"}, limit).status != 0)
        GTEST_SKIP() << "this build cannot start under an address-space limit";
    const CliRun r = run_cli(dir,
                             {"analyze", "--data", PHYLO, "--headers", "--row-labels", "--structure", "phylogenetic",
                              "--effect", "e", "--variance", "v", "--tips", "species", "--tree", "/dev/zero"},
                             limit);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "vantric-cli: Error reading file /dev/zero: it holds more than 64 MiB, the most a tree file may "
              "hold\n");
}

}  // namespace
}  // namespace vantric::cli_test
