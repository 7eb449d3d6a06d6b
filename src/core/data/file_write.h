#pragma once
// Replacing a file atomically: the text goes to a temporary file in the same folder, which is
// flushed to the disk and then renamed over the target, so a failed or killed write never leaves a
// half-written file behind. The temporary file is no more readable than the target from its first
// byte, and the next successful write to the same target removes what a killed one left behind.
// A symbolic link keeps pointing where it did (its target is replaced), a read-only file is
// refused, and a device or pipe under the name (/dev/stdout, a FIFO) is written straight into.
// The desktop program, the figures and the command line all write through here.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/expected.h"

namespace vantric {

// Writes `content` to `path`. On failure the old file is untouched and the failure's message is
// the system's reason ("Permission denied", "No space left on device", "Is a directory"), for
// the caller to put after its own words.
[[nodiscard]] Expected<void> write_file_atomically(const std::filesystem::path& path, std::string_view content);
// The same for a list of lines that already carry their line ends.
[[nodiscard]] Expected<void> write_lines_atomically(const std::filesystem::path& path,
                                                    const std::vector<std::string>& lines);

namespace file_write_testing {
// Called with the temporary file's path once it exists and before any data reaches it, and again
// once all the data is in it, before it is renamed: lets a test see what others could see then.
using Observer = void (*)(const std::filesystem::path& temporary);
void set_observer(Observer observer);
}  // namespace file_write_testing

}  // namespace vantric
