#include "core/data/file_write.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace vantric {

namespace {

std::filesystem::path temporary_beside(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path tmp = path;
    tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(stamp) + "-" +
           std::to_string(counter++);
    return tmp;
}

template <class WriteBody>
bool write_body_to(const std::filesystem::path& path, std::ios::openmode mode, WriteBody& write_body) {
    std::ofstream out(path, std::ios::binary | mode);
    if (!out) return false;
    write_body(out);
    out.flush();
    return static_cast<bool>(out);
}

template <class WriteBody>
bool write_with(const std::filesystem::path& path, WriteBody&& write_body) {
    if (path.empty()) return false;
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);  // follows links
    const bool exists = std::filesystem::exists(status);
    if (exists && std::filesystem::is_directory(status)) return false;
    // A device or pipe (/dev/stdout, a FIFO) has no file to replace: write straight into it.
    if (exists && !std::filesystem::is_regular_file(status)) return write_body_to(path, {}, write_body);

    // Replace the file a symbolic link points to, not the link itself.
    std::filesystem::path target = path;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
        if (!ec) target = resolved;
    }
    // A read-only file stays as it is, as the user made it.
    if (exists && ::access(target.c_str(), W_OK) != 0) return false;

    const std::filesystem::path tmp = temporary_beside(target);
    if (!write_body_to(tmp, std::ios::trunc, write_body)) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    // Keep the permissions of the file being replaced.
    if (exists) {
        const auto perms = status.permissions();
        std::filesystem::permissions(tmp, perms, ec);
    }
    std::filesystem::rename(tmp, target, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace

bool write_file_atomically(const std::filesystem::path& path, std::string_view content) {
    return write_with(path, [&](std::ofstream& out) {
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    });
}

bool write_lines_atomically(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    return write_with(path, [&](std::ofstream& out) {
        for (const std::string& line : lines) out.write(line.data(), static_cast<std::streamsize>(line.size()));
    });
}

}  // namespace vantric
