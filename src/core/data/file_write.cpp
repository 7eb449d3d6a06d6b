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
bool write_with(const std::filesystem::path& path, WriteBody&& write_body) {
    if (path.empty()) return false;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return false;
    const std::filesystem::path tmp = temporary_beside(path);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        write_body(out);
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    // Keep the permissions of the file being replaced.
    if (std::filesystem::exists(path, ec)) {
        const auto perms = std::filesystem::status(path, ec).permissions();
        if (!ec) std::filesystem::permissions(tmp, perms, ec);
    }
    std::filesystem::rename(tmp, path, ec);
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
