/*
 * Reads input through POSIX descriptors in chunks, with a size limit for each kind of input, and
 * turns failures into text for the user. A reader comes from InputReader::open, which owns its
 * descriptor, or from from_descriptor, which borrows one. next() then hands out chunks until an
 * empty one marks the end, and rewind() starts again from where reading began. Regular files
 * rewind by seeking, while streams keep the bytes they have delivered and replay them. read_input
 * wraps this loop for callers that want the whole content as one string.
 */
#include "core/data/file_read.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

namespace {

// Largest number of bytes a single call of next() hands out, 1 MiB.
constexpr std::size_t CHUNK = std::size_t{1} << 20;

// Errors with a reason of their own carry no detail; the rest keep the system's wording, which
// read_reason_text then shows.
ReadFailure failure_from_errno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return {ReadReason::not_found};
        case EACCES:
        case EPERM: return {ReadReason::permission_denied};
        case EISDIR: return {ReadReason::is_directory};
        case ENXIO:  // a socket, or a device without its driver
        case ENODEV: return {ReadReason::not_regular};
        default: return {ReadReason::failed, std::strerror(error)};
    }
}

// "64 MiB" for a whole number of mebibytes, "1 GiB" for a whole number of gibibytes.
std::string size_text(std::uintmax_t bytes) {
    constexpr std::uintmax_t mib = std::uintmax_t{1} << 20;
    // The larger unit is tried first, since a whole number of gibibytes is also a whole number of
    // mebibytes. 64 MiB fails this test and passes the next.
    if (bytes % (mib << 10) == 0) return format_text("{:,} GiB", {static_cast<long long>(bytes / (mib << 10))});
    if (bytes % mib == 0) return format_text("{:,} MiB", {static_cast<long long>(bytes / mib)});
    return format_text("{:,} bytes", {static_cast<long long>(bytes)});
}

const char* kind_key(ReadKind kind) {
    switch (kind) {
        case ReadKind::data: return "input_kind_data";
        case ReadKind::tree: return "input_kind_tree";
        case ReadKind::settings: return "input_kind_settings";
    }
    return "input_kind_data";
}

}  // namespace

std::uintmax_t input_size_limit(ReadKind kind) {
    switch (kind) {
        case ReadKind::data: return std::uintmax_t{1} << 30;
        case ReadKind::tree: return std::uintmax_t{64} << 20;
        case ReadKind::settings: return std::uintmax_t{1} << 20;
    }
    // Reached only by a value outside the enumeration; a limit of zero then refuses any content.
    return 0;
}

std::string read_reason_text(const ReadFailure& failure, ReadKind kind) {
    switch (failure.reason) {
        case ReadReason::not_found: return get_text("read_reason_not_found");
        case ReadReason::is_directory: return get_text("read_reason_directory");
        case ReadReason::permission_denied: return get_text("read_reason_permission");
        case ReadReason::not_regular: return get_text("read_reason_not_regular");
        case ReadReason::too_large:
            return format_text(get_text("read_reason_too_large"),
                               {size_text(input_size_limit(kind)), get_text(kind_key(kind))});
        case ReadReason::failed: break;
    }
    // A failure without a detail still gets a general sentence, so the user does not see an empty
    // reason.
    return failure.detail.empty() ? get_text("read_reason_failed") : failure.detail;
}

Failure read_failure_message(const std::string& shown_name, const ReadFailure& failure, ReadKind kind) {
    return Failure{format_text(get_text("Error reading file {}: {}"), {shown_name, read_reason_text(failure, kind)}),
                   get_text("Input/Output Error")};
}

// Only stores its arguments; open and from_descriptor do the checking.
InputReader::InputReader(int descriptor, bool owned, bool stream, std::uintmax_t limit)
    : descriptor_(descriptor), owned_(owned), stream_(stream), limit_(limit) {}

// The source gives up both descriptor and ownership, so the descriptor is closed once, by the
// reader that ends up with it.
InputReader::InputReader(InputReader&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      owned_(std::exchange(other.owned_, false)),
      stream_(other.stream_),
      limit_(other.limit_),
      offset_(other.offset_),
      buffer_(std::move(other.buffer_)),
      kept_(std::move(other.kept_)) {}

InputReader& InputReader::operator=(InputReader&& other) noexcept {
    // Without this test, assigning a reader to itself would close the descriptor it goes on using.
    if (this != &other) {
        if (owned_ && descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        owned_ = std::exchange(other.owned_, false);
        stream_ = other.stream_;
        limit_ = other.limit_;
        offset_ = other.offset_;
        buffer_ = std::move(other.buffer_);
        kept_ = std::move(other.kept_);
    }
    return *this;
}

InputReader::~InputReader() {
    // A borrowed descriptor stays open for whoever passed it in.
    if (owned_ && descriptor_ >= 0) ::close(descriptor_);
}

Expected<InputReader, ReadFailure> InputReader::open(const std::filesystem::path& path, ReadKind kind,
                                                     bool files_only) {
    // The type first: a folder or (for `files_only`) a FIFO is refused without opening it.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return failure_from_errno(errno);
    if (S_ISDIR(info.st_mode)) return ReadFailure{ReadReason::is_directory};
    // Sockets are refused in either mode, because open() cannot open them. Other special files,
    // such as a FIFO, pass unless files_only is set.
    if (S_ISSOCK(info.st_mode) || (files_only && !S_ISREG(info.st_mode))) return ReadFailure{ReadReason::not_regular};
    int flags = O_RDONLY | O_CLOEXEC;
    // Should the name turn into a FIFO between the two looks, opening still returns at once.
    if (files_only) flags |= O_NONBLOCK;
    int descriptor = -1;
    // A signal may interrupt the call before it finishes; that is no failure, so it is tried
    // again.
    do {
        descriptor = ::open(path.c_str(), flags);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return failure_from_errno(errno);
    // Built before the remaining checks so that its destructor closes the descriptor on each early
    // return below.
    InputReader reader(descriptor, true, false, input_size_limit(kind));
    // The first look was at the name, this one is at what was actually opened; the name may have
    // come to mean something else in between.
    if (::fstat(descriptor, &info) != 0) return failure_from_errno(errno);
    if (S_ISDIR(info.st_mode)) return ReadFailure{ReadReason::is_directory};
    if (files_only && !S_ISREG(info.st_mode)) return ReadFailure{ReadReason::not_regular};
    reader.stream_ = !S_ISREG(info.st_mode);
    // Refuses an oversized file before reading any of it. next() counts again, since a file can
    // grow and a stream has no size to check here.
    if (!reader.stream_ && static_cast<std::uintmax_t>(info.st_size) > reader.limit_)
        return ReadFailure{ReadReason::too_large};
    return reader;
}

Expected<InputReader, ReadFailure> InputReader::from_descriptor(int descriptor, ReadKind kind) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return failure_from_errno(errno);
    if (S_ISDIR(info.st_mode)) return ReadFailure{ReadReason::is_directory};
    InputReader reader(descriptor, false, !S_ISREG(info.st_mode), input_size_limit(kind));
    if (!reader.stream_) {
        // Standard input redirected from a file may start anywhere in it: a rewind goes back there.
        const off_t start = ::lseek(descriptor, 0, SEEK_CUR);
        // Only the part from the current position on counts: a 10-byte file entered at byte 4 has
        // 6 left. If the position cannot be read, seeking back would not work either, so the input
        // is treated as a stream.
        if (start < 0 || static_cast<std::uintmax_t>(info.st_size - start) > reader.limit_) {
            if (start >= 0) return ReadFailure{ReadReason::too_large};
            reader.stream_ = true;
        }
    }
    return reader;
}

Expected<std::string_view, ReadFailure> InputReader::next() {
    // After a rewind, kept bytes are served before the descriptor is read again. With 1.5 MiB
    // kept, two calls return 1 MiB and 0.5 MiB, and the third reads new data.
    if (stream_ && offset_ < kept_.size()) {
        const std::size_t n = std::min<std::size_t>(CHUNK, kept_.size() - offset_);
        const std::string_view chunk(kept_.data() + offset_, n);
        offset_ += n;
        return chunk;
    }
    if (buffer_.empty()) buffer_.resize(CHUNK);
    ssize_t got = 0;
    do {
        got = ::read(descriptor_, buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) return failure_from_errno(errno);
    const auto n = static_cast<std::size_t>(got);
    // Input of exactly the limit is accepted; the first byte beyond it fails the call, and that
    // chunk is not handed out.
    if (offset_ + n > limit_) return ReadFailure{ReadReason::too_large};
    offset_ += n;
    if (!stream_) return std::string_view(buffer_.data(), n);
    kept_.append(buffer_.data(), n);
    // The view is taken after the append, which may move the string's storage. For the same reason
    // a chunk is valid only until the next call.
    return std::string_view(kept_.data() + kept_.size() - n, n);
}

Expected<void, ReadFailure> InputReader::rewind() {
    if (!stream_) {
        // Steps back by the bytes delivered, not to byte zero: a reader that began at byte 100 and
        // read 50 returns to 100. A stream needs only the offset reset below, as next() then
        // replays what was kept.
        if (::lseek(descriptor_, -static_cast<off_t>(offset_), SEEK_CUR) < 0) return failure_from_errno(errno);
    }
    offset_ = 0;
    return {};
}

Expected<std::string, ReadFailure> read_input(const std::filesystem::path& path, ReadKind kind, bool files_only) {
    Expected<InputReader, ReadFailure> reader = InputReader::open(path, kind, files_only);
    if (!reader) return reader.error();
    std::string bytes;
    while (true) {
        Expected<std::string_view, ReadFailure> chunk = reader->next();
        // A failure midway discards what was gathered so far, so the caller gets the whole content
        // or a reason, not a part.
        if (!chunk) return chunk.error();
        if (chunk->empty()) return bytes;
        bytes.append(*chunk);
    }
}

}  // namespace vantric
