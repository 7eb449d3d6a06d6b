// The one atomic writer behind every saved file (tables, reports, figures, settings): what it
// replaces, what it refuses, and the reason it gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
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

}  // namespace
}  // namespace vantric
