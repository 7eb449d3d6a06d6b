#pragma once
// Replacing a file atomically: the text goes to a temporary file in the same folder, which is
// flushed to the disk and then renamed over the target, so a failed or killed write never leaves a
// half-written file behind. The temporary file is no more readable than the target from its first
// byte, and the next successful write to the same target removes what a killed one left behind.
// A symbolic link keeps pointing where it did (the file it ends at is replaced, or created when the
// link dangles), a read-only file is refused, and a pipe or character device under the name
// (/dev/stdout, a FIFO, /dev/null) is written straight into. A pipe that no program reads is
// waited on for a few seconds, then refused: a write never hangs for want of a reader. The
// desktop program, the figures and the command line all write through here.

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

// True when writing to `a` and to `b` would write one file, so that one write would overwrite the
// other: the same existing file (through links or hard links), or the same path once links and
// "." and ".." are resolved. Pipes and devices are streams, never "the same file".
[[nodiscard]] bool names_same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// Called once at the start of a program that writes files. A file size limit (SIGXFSZ) and a pipe
// whose reader has gone (SIGPIPE) then fail the write that meets them, which keeps the old file
// and says why, instead of ending the program. A standard stream the program was started without
// is taken by /dev/null, so that no file opened later takes its number and receives what was
// meant for it; a closed standard output stays unwritable, so writing to it still fails.
void prepare_process_for_writing();

namespace file_write_testing {
// Called with the temporary file's path once it exists and before any data reaches it, and again
// once all the data is in it, before it is renamed: lets a test see what others could see then.
using Observer = void (*)(const std::filesystem::path& temporary);
void set_observer(Observer observer);
}  // namespace file_write_testing

}  // namespace vantric
