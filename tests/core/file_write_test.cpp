// The one atomic writer behind every saved file (tables, reports, figures, settings): what it
// replaces, what it refuses, and the reason it gives.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/data/file_write.h"

namespace vantric {
namespace {

namespace fs = std::filesystem;

class FileWrite : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               (std::string("vantric_file_write_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    static std::string contents(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int entries() const {
        int n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++n;
        return n;
    }
    fs::path dir_;
};

TEST_F(FileWrite, ReplacesTheFileAndKeepsItsPermissions) {
    const fs::path file = dir_ / "out.txt";
    std::ofstream(file) << "a much longer old text than the new one\n";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(write_file_atomically(file, "new\n"));
    EXPECT_EQ(contents(file), "new\n");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entries(), 1);  // no temporary file left over
}

// Lines are gathered in a buffer before they reach the file: lines longer than it, and many
// lines that fill it several times over, must arrive whole and in order.
TEST_F(FileWrite, LinesArriveWholeAndInOrder) {
    std::vector<std::string> lines;
    std::string expected;
    for (int i = 0; i < 20000; ++i) lines.push_back("row " + std::to_string(i) + "\t" + std::to_string(i * 0.5) + "\n");
    lines.push_back(std::string(200000, 'x') + "\n");  // longer than any buffer
    lines.emplace_back("");
    lines.emplace_back("last");
    for (const std::string& line : lines) expected += line;
    const fs::path file = dir_ / "lines.txt";
    ASSERT_TRUE(write_lines_atomically(file, lines));
    EXPECT_EQ(contents(file), expected);
}

// A failure keeps the old file and says why, in the system's words (the tests run in the C
// locale's English).
TEST_F(FileWrite, FailuresKeepTheOldFileAndSayWhy) {
    const fs::path file = dir_ / "table.txt";
    std::ofstream(file) << "old contents\n";
    struct Case {
        fs::path target;
        const char* reason;
    };
    std::vector<Case> cases = {{dir_ / "no such folder" / "t.txt", "No such file or directory"},
                               {dir_, "Is a directory"},
                               {fs::path(), "No such file or directory"}};
    if (fs::exists("/dev/full")) cases.push_back({"/dev/full", "No space left on device"});  // a device is written into
    for (const Case& c : cases) {
        const Expected<void> written = write_file_atomically(c.target, "new\n");
        ASSERT_FALSE(written) << c.target;
        EXPECT_EQ(written.error().message, c.reason) << c.target;
        EXPECT_EQ(written.error().title, "") << c.target;  // the caller frames the reason
    }
    EXPECT_EQ(contents(file), "old contents\n");
    EXPECT_EQ(entries(), 1);

    if (::geteuid() != 0) {                                                    // the superuser may write anything
        fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);  // no new file may appear
        const Expected<void> written = write_file_atomically(file, "new\n");
        fs::permissions(dir_, fs::perms::owner_all);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().message, "Permission denied");
        EXPECT_EQ(contents(file), "old contents\n");
        EXPECT_EQ(entries(), 1);
    }
}

// Outputs named by the user may be links, pipes or devices: none of them is replaced by a file.
TEST_F(FileWrite, LinksPipesAndReadOnlyFilesAreRespected) {
    const fs::path real = dir_ / "real.txt";
    const fs::path link = dir_ / "link.txt";
    std::ofstream(real) << "old\n";
    fs::create_symlink(real, link);
    ASSERT_TRUE(write_file_atomically(link, "new\n"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(real), "new\n");

    const fs::path fifo = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // a reader waits on the pipe
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(write_file_atomically(fifo, "through the pipe"));
    char buffer[64] = {};
    const ssize_t got = ::read(reader, buffer, sizeof buffer - 1);
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "through the pipe");

    // A link that dangles names the file to create; the link stays, and a chain is followed.
    const fs::path dangling = dir_ / "dangling.txt", chain = dir_ / "chain.txt";
    fs::create_symlink("made.txt", dangling);
    fs::create_symlink(dangling, chain);
    ASSERT_TRUE(write_file_atomically(chain, "made\n"));
    EXPECT_TRUE(fs::is_symlink(dangling) && fs::is_symlink(chain));
    EXPECT_EQ(contents(dir_ / "made.txt"), "made\n");
    EXPECT_TRUE(names_same_file(chain, dir_ / "made.txt"));
    EXPECT_TRUE(names_same_file(dir_ / "new.txt", dir_ / "." / "new.txt"));  // neither exists yet
    EXPECT_FALSE(names_same_file(link, dangling));
    EXPECT_FALSE(names_same_file(fifo, fifo));  // a stream, written in turn

    if (::geteuid() != 0) {  // the superuser may write anything
        const fs::path locked = dir_ / "locked.txt";
        std::ofstream(locked) << "keep\n";
        fs::permissions(locked, fs::perms::owner_read);
        const Expected<void> written = write_file_atomically(locked, "changed\n");
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().message, "Permission denied");
        EXPECT_EQ(contents(locked), "keep\n");
        fs::permissions(locked, fs::perms::owner_all);
    }
}

// The modes the temporary file had while others could look at it.
std::vector<mode_t> seen_modes;

void record_mode(const fs::path& temporary) {
    struct stat st {};
    seen_modes.push_back(::stat(temporary.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777);
}

// With no umask to hide it, a partial copy of a private file is never readable by others, not even
// for a moment; a new file is private until it is complete, and then gets the umask's mode.
TEST_F(FileWrite, TemporaryFileIsNeverMoreReadableThanTheTarget) {
    const mode_t old_mask = ::umask(0);
    file_write_testing::set_observer(record_mode);
    const std::string big(300000, 'x');  // several buffers' worth
    struct Case {
        const char* name;
        mode_t target_mode;  // 0: no file yet
        mode_t while_writing;
        mode_t saved;
    };
    const Case cases[] = {{"private.txt", 0600, 0600, 0600},
                          {"shared.txt", 0640, 0640, 0640},
                          {"owner-only-read.txt", 0400, 0400, 0400},
                          {"new.txt", 0, 0600, 0666}};
    for (const Case& c : cases) {
        const fs::path file = dir_ / c.name;
        if (c.target_mode != 0) {
            std::ofstream(file) << "old\n";
            ASSERT_EQ(::chmod(file.c_str(), c.target_mode), 0);
        }
        seen_modes.clear();
        const bool may_write = c.target_mode != 0400 || ::geteuid() == 0;
        const Expected<void> written = write_file_atomically(file, big);
        if (!may_write) {
            EXPECT_FALSE(written) << c.name;  // refused before any temporary file exists
            EXPECT_TRUE(seen_modes.empty()) << c.name;
            continue;
        }
        ASSERT_TRUE(written) << c.name;
        ASSERT_EQ(seen_modes.size(), 2u) << c.name;
        EXPECT_EQ(seen_modes[0], c.while_writing) << c.name << std::oct << " mode " << seen_modes[0];
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.saved) << c.name << std::oct << " mode " << (st.st_mode & 07777);
        EXPECT_EQ(seen_modes[1], c.saved) << c.name;
    }
    file_write_testing::set_observer(nullptr);
    ::umask(old_mask);
}

// A write killed before its rename leaves TARGET.tmp-PID-STAMP-N; the next successful write to the
// same target removes those whose writer is gone, and nothing that may belong to a live writer.
TEST_F(FileWrite, LeftoversOfKilledWritesAreRemovedByTheNextWrite) {
    const pid_t dead = ::fork();  // a process id that is certainly no longer running
    if (dead == 0) ::_exit(0);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    const std::string gone = std::to_string(dead), alive = std::to_string(::getpid());

    const fs::path file = dir_ / "out.txt";
    std::ofstream(file) << "old\n";
    const std::vector<std::string> removed{"out.txt.tmp-" + gone + "-1-0", "out.txt.tmp-" + gone + "-987654321-17",
                                           "out.txt.tmp-" + alive + "-3-0"};  // aged below: a reused id
    const std::vector<std::string> kept{
        "out.txt.tmp-" + alive + "-4-0",  // a live writer that has not locked its file yet
        "out.txt.tmp-" + gone + "-5-0",   // locked below: a live writer seen under another id
        "other.txt.tmp-" + gone + "-1-0",
        "out.txt.tmp-" + gone + "-x-0",
        "out.txt.tmp-" + gone + "-1-0.bak",
        "out.txt.tmp-" + gone + "-1",
        "out.txt.tmp--1-1-0",
        "out.txt.tmp-0-1-0",
        "out.txt.bak"};
    for (const auto& name : removed) std::ofstream(dir_ / name) << "partial";
    for (const auto& name : kept) std::ofstream(dir_ / name) << "partial";
    fs::last_write_time(dir_ / removed[2], fs::file_time_type::clock::now() - std::chrono::hours(2));
    const int held = ::open((dir_ / kept[1]).c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(write_file_atomically(file, "new\n"));
    ::close(held);
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_)) left.insert(e.path().filename().string());
    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert("out.txt");
    EXPECT_EQ(left, expected);
    EXPECT_EQ(contents(file), "new\n");
}

// The desktop program and the command line ignore the file size signal at start, so that a save
// reaching the limit fails like one on a full disk. Checked in a child process, whose limit and
// signals stay its own.
TEST_F(FileWrite, FileSizeLimitFailsTheWriteAndKeepsTheOldFile) {
    const fs::path file = dir_ / "big.txt";
    std::ofstream(file) << "old\n";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        prepare_process_for_writing();
        const struct rlimit limit { 1024, 1024 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const Expected<void> written = write_file_atomically(file, std::string(4096, 'x'));
        ::_exit(!written && written.error().message == "File too large" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contents(file), "old\n");
    EXPECT_EQ(entries(), 1);
}

}  // namespace
}  // namespace vantric
