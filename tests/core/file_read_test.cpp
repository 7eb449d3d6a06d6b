#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/data/file_read.h"
#include "core/data/import.h"
#include "core/phylogeny/phylogeny_import.h"
#include "scratch_folder.h"
#include "unprivileged.h"

namespace vantric {
namespace {

namespace fs = std::filesystem;

class FileReadTest : public test::ScratchFolderTest {};

// Writes `bytes` into the write end of a pipe from another thread, then closes it.
std::thread feed(int descriptor, std::string bytes) {
    return std::thread([descriptor, bytes = std::move(bytes)] {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(descriptor, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(descriptor);
    });
}

TEST_F(FileReadTest, FifoIsReadAsAStream) {
    const fs::path fifo = dir_ / "data.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << "Study\te\tv\nA\t0.1\t0.04\nB\t0.5\t0.04\n"; });
    const Expected<TextFile> read = read_text_file(fifo);
    writer.join();
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->lines, (std::vector<std::string>{"Study\te\tv", "A\t0.1\t0.04", "B\t0.5\t0.04"}));
}

// A stream that turns out not to be UTF-8 after several chunks is read again as Windows-1252
// from what it already gave, and the byte-order mark of a stream is dropped as a file's is.
TEST_F(FileReadTest, StreamFallsBackToWindows1252FromItsFirstByte) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string bytes;
    for (int i = 0; i < 300000; ++i) bytes += "s" + std::to_string(i) + "\t1\n";  // about 3 MB
    bytes += "caf\xE9\t2\n";
    std::thread writer = feed(ends[1], bytes);
    const Expected<TextFile> read = read_text_descriptor(ends[0], "standard input");
    writer.join();
    ::close(ends[0]);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->encoding, TextEncoding::windows_1252);
    ASSERT_EQ(read->lines.size(), 300001u);
    EXPECT_EQ(read->lines.front(), "s0\t1");
    EXPECT_EQ(read->lines.back(), "caf\u00E9\t2");

    ASSERT_EQ(::pipe(ends), 0);
    writer = feed(ends[1], "\xEF\xBB\xBFStudy\n");
    const Expected<TextFile> marked = read_text_descriptor(ends[0], "standard input");
    writer.join();
    ::close(ends[0]);
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->lines, std::vector<std::string>{"Study"});
}

TEST_F(FileReadTest, EveryReasonHasItsWords) {
    const fs::path socket_path = dir_ / "socket";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case {
        fs::path path;
        std::string reason;
    };
    const Case cases[] = {
        {dir_ / "missing.txt", "no such file"},
        {dir_ / "missing folder" / "data.txt", "no such file"},
        {write("plain.txt", "x") / "below", "no such file"},  // a file used as a folder
        {dir_, "it is a folder, not a file"},
        {socket_path, "it is not a regular file"},
    };
    for (const Case& c : cases) {
        const Expected<TextFile> read = read_text_file(c.path);
        ASSERT_FALSE(read) << c.path;
        EXPECT_EQ(read.error().title, "Input/Output Error");
        EXPECT_EQ(read.error().message, "Error reading file " + c.path.string() + ": " + c.reason);
    }
    ::close(sock);

    // Permission: the file may be written but not read.
    const fs::path hidden = write("hidden.txt", "a\tb\n");
    ::chmod(hidden.c_str(), 0200);
    ::chmod(dir_.c_str(), 0777);
    const fs::path answer = dir_ / "answer.txt";
    ASSERT_TRUE(test::run_unprivileged([&] {
        const Expected<TextFile> read = read_text_file(hidden);
        std::ofstream(answer) << (read ? std::string("read") : read.error().message);
        return true;
    }));
    std::ifstream in(answer);
    std::string message;
    std::getline(in, message);
    EXPECT_EQ(message, "Error reading file " + hidden.string() + ": permission denied");
}

// Every kind stops at its limit: a file by its size before a byte is read, a stream as soon as it
// passes the limit (64 MiB of /dev/zero as a tree, not the gigabyte it once grew to).
TEST_F(FileReadTest, SizeLimitsForFilesAndStreams) {
    EXPECT_EQ(input_size_limit(ReadKind::data), std::uintmax_t{1} << 30);
    EXPECT_EQ(input_size_limit(ReadKind::tree), std::uintmax_t{64} << 20);
    EXPECT_EQ(input_size_limit(ReadKind::settings), std::uintmax_t{1} << 20);

    const std::string limit(std::size_t{1} << 20, 'x');
    EXPECT_TRUE(read_input(write("at_limit", limit), ReadKind::settings));
    const Expected<std::string, ReadFailure> over = read_input(write("over", limit + "x"), ReadKind::settings);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().reason, ReadReason::too_large);
    EXPECT_EQ(read_failure_message("over", over.error(), ReadKind::settings).message,
              "Error reading file over: it holds more than 1 MiB, the most a settings file may hold");

    const Expected<PhylogenyImport> zero = import_phylogeny_file("/dev/zero");
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error().message,
              "Error reading file /dev/zero: it holds more than 64 MiB, the most a tree file may hold");

    // A data stream of zeros is no text: refused at its first chunk.
    EXPECT_EQ(read_text_file("/dev/zero").error().title, "Import Error");
}

// Where only a regular file will do (the settings), a FIFO or a device is refused without being
// opened, so that a FIFO without a writer cannot block.
TEST_F(FileReadTest, FilesOnlyRefusesFifosAndDevicesAtOnce) {
    const fs::path fifo = dir_ / "settings.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path link = dir_ / "zero.link";
    fs::create_symlink("/dev/zero", link);
    for (const fs::path& path : {fifo, link}) {
        const Expected<std::string, ReadFailure> read = read_input(path, ReadKind::settings, true);
        ASSERT_FALSE(read) << path;
        EXPECT_EQ(read.error().reason, ReadReason::not_regular) << path;
    }
    EXPECT_TRUE(read_input(write("plain", "a=b\n"), ReadKind::settings, true));
}

}  // namespace
}  // namespace vantric
