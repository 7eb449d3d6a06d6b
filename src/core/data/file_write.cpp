#include "core/data/file_write.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace vantric {

namespace {

// The system's words for an error number ("Permission denied", "No space left on device").
Failure system_failure(int error_number) {
    return Failure{std::generic_category().message(error_number)};
}

std::filesystem::path temporary_beside(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path tmp = path;
    tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(stamp) + "-" + std::to_string(counter++);
    return tmp;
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

template <class WriteBody>
Expected<void> write_body_to(const std::filesystem::path& path, WriteBody& write_body) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return system_failure(errno);
    FileSink sink(fd);
    write_body(sink);
    const int error = sink.finish();
    ::close(fd);
    if (error != 0) return system_failure(error);
    return {};
}

template <class WriteBody>
Expected<void> write_with(const std::filesystem::path& path, WriteBody&& write_body) {
    if (path.empty()) return system_failure(ENOENT);
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);  // follows links
    const bool exists = std::filesystem::exists(status);
    if (exists && std::filesystem::is_directory(status)) return system_failure(EISDIR);
    // A device or pipe (/dev/stdout, a FIFO) has no file to replace: write straight into it.
    if (exists && !std::filesystem::is_regular_file(status)) return write_body_to(path, write_body);

    // Replace the file a symbolic link points to, not the link itself.
    std::filesystem::path target = path;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
        if (!ec) target = resolved;
    }
    // A read-only file stays as it is, as the user made it.
    if (exists && ::access(target.c_str(), W_OK) != 0) return system_failure(errno);

    const std::filesystem::path tmp = temporary_beside(target);
    if (Expected<void> written = write_body_to(tmp, write_body); !written) {
        std::filesystem::remove(tmp, ec);
        return written;
    }
    // Keep the permissions of the file being replaced.
    if (exists) std::filesystem::permissions(tmp, status.permissions(), ec);
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        std::filesystem::remove(tmp, ec);
        return system_failure(error);
    }
    return {};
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

}  // namespace vantric
