// Kills the built vantric-cli with SIGKILL while it replaces a saved table, a report and a JSON
// file: whenever it dies, each target holds the whole old file or the whole new one, and the next
// successful save leaves no temporary file behind.
#include <gtest/gtest.h>

#include "cli_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vantric::cli_test;

namespace {

using Clock = std::chrono::steady_clock;

// A table of `rows` studies; `seed` changes every value, so that two tables give different outputs.
void write_table(const fs::path& path, int rows, unsigned seed) {
    std::ofstream out(path);
    out << "Study\te\tv\n";
    unsigned x = seed;
    for (int i = 0; i < rows; ++i) {
        x = x * 1103515245u + 12345u;
        const double e = static_cast<double>(x % 20000) / 10000.0 - 1.0;
        x = x * 1103515245u + 12345u;
        const double v = 0.01 + static_cast<double>(x % 1000) / 5000.0;
        out << "S" << i << "\t" << e << "\t" << v << "\n";
    }
}

pid_t start(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(VANTRIC_CLI_PATH));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Not through stdio: its buffers still hold this process's output.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(VANTRIC_CLI_PATH, argv.data());
        ::_exit(127);
    }
    return pid;
}

// The exit status, or -1 for a killed process.
int wait_for(pid_t pid) {
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

class InterruptedWrite : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("vantric_interrupted_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "out");
        watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, (dir / "out").c_str(), IN_CREATE | IN_OPEN | IN_MODIFY | IN_MOVED_TO), 0);
    }
    void TearDown() override {
        ::close(watch);
        fs::remove_all(dir);
    }

    // Waits until a file whose name starts with `prefix` sees one of the events in `mask` in the
    // output folder, while `pid` runs; false when it ended first or took over 20 seconds.
    bool wait_for_event(pid_t pid, const std::string& prefix, std::uint32_t mask) {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        alignas(inotify_event) char buffer[4096];
        while (Clock::now() < deadline) {
            pollfd p{watch, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0) {
                const ssize_t got = ::read(watch, buffer, sizeof buffer);
                for (ssize_t at = 0; got > 0 && at < got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                    const bool kind = (event->mask & mask) != 0;
                    if (kind && event->len > 0 && std::string(event->name).starts_with(prefix)) return true;
                }
                continue;
            }
            siginfo_t ended{};
            if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0)
                return false;
        }
        return false;
    }
    void drain() {
        char buffer[4096];
        while (::read(watch, buffer, sizeof buffer) > 0) {
        }
    }

    int temporary_files(const std::string& target_name) const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir / "out"))
            if (e.path().filename().string().starts_with(target_name + ".tmp-")) ++n;
        return n;
    }

    fs::path dir;
    int watch = -1;
};

// A run is killed a spread-out while after it begins to write (creates a temporary file or opens
// the target): before a byte is written, while it is written and flushed, around the rename and
// after it. The spread is set by how long a whole write took, from its beginning to the rename.
TEST_F(InterruptedWrite, KilledSavesLeaveTheOldOrTheNewFileWhole) {
    constexpr int KILLS = 20;
    constexpr std::uint32_t BEGINS = IN_CREATE | IN_OPEN | IN_MODIFY;
    int all_leftovers = 0;
    // The saved table is as long as the data and takes milliseconds to write; the report and the
    // JSON are a few kilobytes whatever the data, which may then be short and quick to analyse.
    const fs::path big[2] = {dir / "a.txt", dir / "b.txt"}, small[2] = {dir / "c.txt", dir / "d.txt"};
    write_table(big[0], 20000, 1);
    write_table(big[1], 20000, 2);
    write_table(small[0], 2000, 3);
    write_table(small[1], 2000, 4);
    struct Kind {
        const char* option;
        const char* name;
        const fs::path* tables;
    };
    for (const Kind kind : {Kind{"--save-data", "table.txt", big}, Kind{"--report", "report.html", small},
                            Kind{"--json", "out.json", small}}) {
        SCOPED_TRACE(kind.option);
        const fs::path target = dir / "out" / kind.name;
        const auto args = [&](int table) {
            return std::vector<std::string>{"analyze",
                                            "--data",
                                            kind.tables[table].string(),
                                            "--headers",
                                            "--row-labels",
                                            "--structure",
                                            "basic",
                                            "--effect",
                                            "e",
                                            "--variance",
                                            "v",
                                            kind.option,
                                            target.string()};
        };
        // The complete output of each table; the second run replaces the first one's file.
        std::string complete[2];
        Clock::duration window{};
        for (int table = 0; table < 2; ++table) {
            drain();
            const pid_t pid = start(args(table));
            ASSERT_TRUE(wait_for_event(pid, kind.name, BEGINS));
            const auto created = Clock::now();
            wait_for_event(pid, kind.name, IN_MOVED_TO);  // the rename, or the end of the run
            window = std::max(window, Clock::now() - created);
            ASSERT_EQ(wait_for(pid), 0);
            complete[table] = read_file(target);
        }
        ASSERT_NE(complete[0], complete[1]);
        window = std::max<Clock::duration>(window, std::chrono::microseconds(200));

        int old_kept = 0, new_whole = 0, leftovers = 0;
        for (int i = 0; i < KILLS; ++i) {
            const int table = i % 2;
            const std::string before = read_file(target);
            const int temporaries = temporary_files(kind.name);
            drain();
            const pid_t pid = start(args(table));
            const bool appeared = wait_for_event(pid, kind.name, BEGINS);
            const auto until = Clock::now() + window * 3 * i / (2 * (KILLS - 1));
            while (Clock::now() < until) {
            }
            ::kill(pid, SIGKILL);
            wait_for(pid);
            ASSERT_TRUE(appeared) << "run " << i << " never began its write";
            const std::string after = read_file(target);
            const bool whole = after == before || after == complete[table];
            EXPECT_TRUE(whole) << "run " << i << ": " << after.size() << " bytes, neither the old (" << before.size()
                               << ") nor the new (" << complete[table].size() << ") file";
            if (after == complete[table] && after != before) ++new_whole;
            if (after == before) ++old_kept;
            if (temporary_files(kind.name) > temporaries) ++leftovers;
        }
        std::printf("%s: of %d kills, %d kept the old file, %d left the new one; %d left a temporary file\n",
                    kind.option, KILLS, old_kept, new_whole, leftovers);
        all_leftovers += leftovers;

        const pid_t pid = start(args(0));
        ASSERT_EQ(wait_for(pid), 0);
        EXPECT_EQ(read_file(target), complete[0]);
        EXPECT_EQ(temporary_files(kind.name), 0);
    }
    // Some kills must have come between the temporary file's creation and its rename, or the test
    // proved nothing. (How many varies with the machine's load.)
    EXPECT_GT(all_leftovers, 0);
}

}  // namespace
