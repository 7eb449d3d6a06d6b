#pragma once
// Reading an input file, or a stream standing in for one: a pipe, a FIFO, a process substitution
// (/dev/fd/63), standard input or a character device. Every kind of input has a size limit, so a
// file of zeros or an endless pipe ends in a clear message instead of filling the memory, and a
// failure keeps its reason (the file is missing, a folder, not readable, too large) for the user.
// Data files, trees and the settings file all come in through here.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/expected.h"

namespace vantric {

// What is being read: each kind has its own size limit and name in the messages.
enum class ReadKind { data, tree, settings };

// The most bytes an input of this kind may hold: 1 GiB of data (far beyond a table the window can
// show), 64 MiB of Newick text (some hundred thousand tips), 1 MiB of settings.
std::uintmax_t input_size_limit(ReadKind kind);

enum class ReadReason {
    not_found,          // no such file (or a path through something that is not a folder)
    is_directory,       // a folder
    permission_denied,  // not readable by this user
    not_regular,  // neither a file nor a stream that can be read (a socket), or a stream where only a file will do
    too_large,    // more bytes than the kind's limit
    failed,       // any other failure of the system; `detail` holds its words
};

struct ReadFailure {
    ReadReason reason = ReadReason::failed;
    std::string detail = {};  // the system's reason for `failed`
};

// The reason in words for the end of "Error reading file {}: {}" (looked up).
std::string read_reason_text(const ReadFailure& failure, ReadKind kind);
// The message box's title and text for a file that could not be read: "Input/Output Error" and
// "Error reading file NAME: REASON".
Failure read_failure_message(const std::string& shown_name, const ReadFailure& failure, ReadKind kind);

// An open input, read in chunks. A regular file is read from the disk each time; a stream keeps
// what it has given so far, so that a second pass (rewind) sees the same bytes.
class InputReader {
public:
    // Opens `path` for reading. With `files_only` anything but a regular file is refused as
    // not_regular before it is opened, so that a FIFO without a writer cannot block.
    static Expected<InputReader, ReadFailure> open(const std::filesystem::path& path, ReadKind kind,
                                                   bool files_only = false);
    // Reads from an already open descriptor (standard input); the reader does not close it.
    static Expected<InputReader, ReadFailure> from_descriptor(int descriptor, ReadKind kind);

    InputReader(InputReader&& other) noexcept;
    InputReader& operator=(InputReader&& other) noexcept;
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;
    ~InputReader();

    // The next chunk (empty at the end), or the failure: too_large as soon as the limit is passed.
    Expected<std::string_view, ReadFailure> next();
    // Starts again from the first byte.
    [[nodiscard]] Expected<void, ReadFailure> rewind();
    bool is_stream() const { return stream_; }

private:
    InputReader(int descriptor, bool owned, bool stream, std::uintmax_t limit);

    int descriptor_ = -1;
    bool owned_ = false;
    bool stream_ = false;
    std::uintmax_t limit_ = 0;
    std::uintmax_t offset_ = 0;  // bytes given out in this pass
    std::vector<char> buffer_;
    std::string kept_;  // a stream's bytes read so far
};

// The whole input as bytes, within the kind's limit.
[[nodiscard]] Expected<std::string, ReadFailure> read_input(const std::filesystem::path& path, ReadKind kind,
                                                            bool files_only = false);

}  // namespace vantric
