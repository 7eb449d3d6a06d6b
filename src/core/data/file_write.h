#pragma once
// Replacing a file atomically: the text goes to a temporary file in the same folder, which is
// then renamed over the target, so a failed write never leaves a half-written file behind.
// A symbolic link keeps pointing where it did (its target is replaced), a read-only file is
// refused, and a device or pipe under the name (/dev/stdout, a FIFO) is written straight into.

#include <filesystem>
#include <string_view>
#include <vector>
#include <string>

namespace vantric {

// Writes `content` to `path`. False (and the old file untouched) when the folder is missing or
// not writable, the disk is full, or the rename fails.
bool write_file_atomically(const std::filesystem::path& path, std::string_view content);
// The same for a list of lines that already carry their line ends.
bool write_lines_atomically(const std::filesystem::path& path, const std::vector<std::string>& lines);

}  // namespace vantric
