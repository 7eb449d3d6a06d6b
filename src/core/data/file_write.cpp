#include "core/data/file_write.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <ctime>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantric {

namespace {

std::atomic<file_write_testing::Observer> observer{nullptr};

void observe(const std::filesystem::path& temporary) {
    if (const file_write_testing::Observer seen = observer.load()) seen(temporary);
}

// The system's words for an error number ("Permission denied", "No space left on device").
Failure system_failure(int error_number) {
    return Failure{std::generic_category().message(error_number)};
}

// Temporary files are named TARGET.tmp-PID-STAMP-N: the process id lets a later write tell a dead
// writer's leftover from a live writer's file.
constexpr std::string_view TEMPORARY_MARK = ".tmp-";

std::filesystem::path temporary_beside(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path tmp = path;
    tmp += std::string(TEMPORARY_MARK) + std::to_string(::getpid()) + "-" + std::to_string(stamp) + "-" +
           std::to_string(counter++);
    return tmp;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The process id in a temporary file's name made for `target_name`, or 0 when the name is not one.
pid_t writer_of(std::string_view name, std::string_view target_name) {
    if (!name.starts_with(target_name)) return 0;
    name.remove_prefix(target_name.size());
    if (!name.starts_with(TEMPORARY_MARK)) return 0;
    name.remove_prefix(TEMPORARY_MARK.size());
    long long parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), parts[i]);
        if (error != std::errc() || end == name.data() || parts[i] < 0) return 0;
        name.remove_prefix(static_cast<std::size_t>(end - name.data()));
        if (i < 2) {
            if (!name.starts_with('-')) return 0;
            name.remove_prefix(1);
        }
    }
    // Never 0 or negative: kill() would then reach a whole process group.
    if (!name.empty() || parts[0] <= 0 || parts[0] > INT_MAX) return 0;
    return static_cast<pid_t>(parts[0]);
}

// An unlocked temporary file whose writer is alive may still be a dead writer's, its process id
// since reused; after this long it is taken for one.
constexpr std::time_t STALE_SECONDS = 3600;

// Removes what killed writes to `target` left behind. A live writer holds a lock on its file from
// just after creating it until it ends, and the system drops the lock when the process dies, even
// by SIGKILL: a file that is locked is never touched. A file that is not locked yet is left alone
// too while its writer's process lives (it may be between creating and locking), unless it is old.
void remove_leftovers(const std::filesystem::path& target) {
    const std::string target_name = target.filename().string();
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path candidate = it->path();
        const pid_t writer = writer_of(candidate.filename().string(), target_name);
        if (writer == 0) continue;
        const int fd = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            const bool writer_gone = writer != ::getpid() && ::kill(writer, 0) != 0 && errno == ESRCH;
            const bool stale = std::time(nullptr) - opened.st_mtime > STALE_SECONDS;
            struct stat named {};
            if ((writer_gone || stale) && ::lstat(candidate.c_str(), &named) == 0 && same_file(opened, named))
                ::unlink(candidate.c_str());
        }
        ::close(fd);
    }
}

// The mode an ordinary program gives a new file: 0666 less the umask. The umask is read from the
// process status because umask() can only be read by setting it, which races other threads that
// create files. When it cannot be read, the file stays private.
mode_t new_file_mode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("Umask:")) continue;
        const std::size_t digits = line.find_first_not_of(" \t", 6);
        if (digits == std::string::npos) break;
        unsigned mask = 0;
        const auto [end, error] = std::from_chars(line.data() + digits, line.data() + line.size(), mask, 8);
        if (error != std::errc()) break;
        return static_cast<mode_t>(0666 & ~mask);
    }
    return 0600;
}

// Buffered writing to a file descriptor that keeps the first error number. A table of a million
// lines must not cost a million system calls.
class FileSink {
public:
    explicit FileSink(int fd) : fd_(fd) { buffer_.reserve(CAPACITY); }

    void put(std::string_view text) {
        if (error_ != 0) return;
        if (buffer_.size() + text.size() > CAPACITY) {
            flush();
            if (text.size() >= CAPACITY) {
                write_out(text);
                return;
            }
        }
        buffer_.append(text);
    }
    // The error number of the first failed write; 0 when everything arrived.
    int finish() {
        flush();
        return error_;
    }

private:
    static constexpr std::size_t CAPACITY = 1 << 16;

    void flush() {
        write_out(buffer_);
        buffer_.clear();
    }
    void write_out(std::string_view text) {
        while (error_ == 0 && !text.empty()) {
            const ssize_t done = ::write(fd_, text.data(), text.size());
            if (done < 0) {
                if (errno != EINTR) error_ = errno;
                continue;
            }
            text.remove_prefix(static_cast<std::size_t>(done));
        }
    }

    int fd_;
    int error_ = 0;
    std::string buffer_;
};

// Linux releases the descriptor even when close() is interrupted, so EINTR is no failure.
int close_error(int fd) {
    return ::close(fd) != 0 && errno != EINTR ? errno : 0;
}

// A program that opens a pipe to read from it after the writer has started (`cat pipe` started
// after the command) gets this long to appear.
constexpr auto READER_WAIT = std::chrono::seconds(5);

// Opens a pipe or character device for writing without blocking on a pipe that nobody reads.
// Returns the descriptor, or -1 with errno set (ENXIO: no reader came).
int open_stream(const std::filesystem::path& path, bool is_pipe) {
    const auto give_up = std::chrono::steady_clock::now() + READER_WAIT;
    for (;;) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            // A reader is there: from now on the writes wait for it as they would for a disk.
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            return fd;
        }
        if (errno == EINTR) continue;
        if (errno != ENXIO || !is_pipe || std::chrono::steady_clock::now() >= give_up) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A pipe or character device has nothing to replace and nothing to flush to a disk. Block devices
// and sockets are not written to.
template <class WriteBody>
Expected<void> write_into_stream(const std::filesystem::path& path, const struct stat& status, WriteBody& write_body) {
    if (!S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode))
        return Failure{"Not a file, a pipe or a character device"};
    const int fd = open_stream(path, S_ISFIFO(status.st_mode));
    if (fd < 0) {
        if (errno == ENXIO && S_ISFIFO(status.st_mode)) return Failure{"No program is reading from the pipe"};
        return system_failure(errno);
    }
    FileSink sink(fd);
    write_body(sink);
    const int error = sink.finish();
    const int closing = close_error(fd);
    if (error != 0 || closing != 0) return system_failure(error != 0 ? error : closing);
    return {};
}

struct Temporary {
    int fd = -1;
    std::filesystem::path path;
};

// Creates the temporary file beside `target`, readable by its owner alone, and locks it so that
// no other write takes it for a leftover.
Expected<Temporary> create_temporary(const std::filesystem::path& target) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::filesystem::path tmp = temporary_beside(target);
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return system_failure(errno);
        }
        // Without locks on this file system (another error) the writer's process id still guards it.
        const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        // A cleaner that found the file before the lock may have removed it: start again.
        struct stat opened {
        }, named{};
        if (!taken && ::fstat(fd, &opened) == 0 && ::lstat(tmp.c_str(), &named) == 0 && same_file(opened, named))
            return Temporary{fd, std::move(tmp)};
        ::close(fd);
    }
    return system_failure(EEXIST);
}

template <class WriteBody>
Expected<void> replace_file(const std::filesystem::path& target, bool exists, WriteBody& write_body) {
    Expected<Temporary> created = create_temporary(target);
    if (!created) return created.error();
    const auto [fd, tmp] = *created;
    // The temporary file is no more readable than the target before the first byte reaches it.
    // Keep the target's group, or else close the group's access: another group must not gain it.
    // A new file stays private until it is complete.
    struct stat old {
    }, opened{};
    if (exists && ::stat(target.c_str(), &old) == 0 && ::fstat(fd, &opened) == 0) {
        mode_t mode = old.st_mode & 07777;
        if (old.st_gid != opened.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
            mode &= ~static_cast<mode_t>(S_IRWXG | S_ISGID);
        ::fchmod(fd, mode);  // a failure leaves the file private
    }
    observe(tmp);

    FileSink sink(fd);
    write_body(sink);
    int error = sink.finish();
    if (error == 0 && !exists) ::fchmod(fd, new_file_mode());
    if (error == 0) observe(tmp);
    // On the disk before it takes the target's name: a crash right after the rename must not
    // leave an empty or partial file under it.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (const int closing = close_error(fd); error == 0) error = closing;
    if (error == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(tmp.c_str());
        return system_failure(error);
    }
    // The rename itself on the disk. The file is saved whatever this says, so a failure (a file
    // system that cannot flush folders) is not reported.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    remove_leftovers(target);
    return {};
}

// The path a chain of symbolic links ends at, itself not a link; it need not exist (the target of
// a dangling link). A path that is not a link is its own end.
Expected<std::filesystem::path> end_of_links(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat named {};
        if (::lstat(current.c_str(), &named) != 0 || !S_ISLNK(named.st_mode)) return current;
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(current, ec);
        if (ec) return system_failure(ec.value());
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return system_failure(ELOOP);
}

template <class WriteBody>
Expected<void> write_with(const std::filesystem::path& path, WriteBody&& write_body) {
    if (path.empty()) return system_failure(ENOENT);
    struct stat status {};
    const bool exists = ::stat(path.c_str(), &status) == 0;  // follows links
    if (exists && S_ISDIR(status.st_mode)) return system_failure(EISDIR);
    // A device or pipe (/dev/stdout, a FIFO) has no file to replace: write straight into it.
    if (exists && !S_ISREG(status.st_mode)) return write_into_stream(path, status, write_body);

    // Replace (or, for a dangling link, create) the file a symbolic link points to, not the link.
    const Expected<std::filesystem::path> target = end_of_links(path);
    if (!target) return target.error();
    // A read-only file stays as it is, as the user made it.
    if (exists && ::access(target->c_str(), W_OK) != 0) return system_failure(errno);
    return replace_file(*target, exists, write_body);
}

// Where a write to `path` lands, for comparing two outputs: an existing file by its device and
// number, a new one by its path with links and "." and ".." resolved. Streams have no identity.
struct WriteIdentity {
    bool stream = false;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::filesystem::path resolved;
};

WriteIdentity write_identity(const std::filesystem::path& path) {
    WriteIdentity id;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        id.exists = true;
        id.stream = !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
        id.device = status.st_dev;
        id.inode = status.st_ino;
        return id;
    }
    const Expected<std::filesystem::path> target = end_of_links(path);
    std::error_code ec;
    id.resolved = std::filesystem::weakly_canonical(target ? *target : path, ec);
    if (ec) id.resolved = std::filesystem::absolute(target ? *target : path, ec).lexically_normal();
    return id;
}

}  // namespace

Expected<void> write_file_atomically(const std::filesystem::path& path, std::string_view content) {
    return write_with(path, [&](FileSink& out) { out.put(content); });
}

Expected<void> write_lines_atomically(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    return write_with(path, [&](FileSink& out) {
        for (const std::string& line : lines) out.put(line);
    });
}

bool names_same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (a.empty() || b.empty()) return false;
    const WriteIdentity first = write_identity(a), second = write_identity(b);
    if (first.stream || second.stream || first.exists != second.exists) return false;
    if (first.exists) return first.device == second.device && first.inode == second.inode;
    return first.resolved == second.resolved;
}

void prepare_process_for_writing() {
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Standard error may be lost quietly; standard input and output are opened for reading
        // only, so that reading finds nothing and writing fails.
        const int opened = ::open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

namespace file_write_testing {
void set_observer(Observer seen) {
    observer.store(seen);
}
}  // namespace file_write_testing

}  // namespace vantric
