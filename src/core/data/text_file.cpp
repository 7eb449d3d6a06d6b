// Reading a data file: strict UTF-8 checking chunk by chunk and line splitting, in one pass.
#include <array>
#include <fstream>

#include "core/data/import.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

namespace {

// Length of the longest prefix of `bytes` made of complete, well-formed UTF-8 characters
// (no overlong forms, no surrogates, nothing above U+10FFFF, no NUL). Sets `bad` when a byte
// can never start or continue a valid character; an incomplete character at the very end is
// left for the next chunk.
std::size_t valid_utf8_prefix(std::string_view bytes, bool& bad) {
    bad = false;
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < n) {
        const unsigned char c = byte(i);
        if (c >= 0x01 && c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;  // overlong
            if (c == 0xED) hi = 0x9F;  // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;  // overlong
            if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
        } else {
            bad = true;  // NUL, stray continuation byte, C0/C1 or F5..FF lead
            return i;
        }
        for (std::size_t k = 1; k < len; ++k) {
            if (i + k >= n) return i;  // incomplete at the end of the chunk
            const unsigned char b = byte(i + k);
            const unsigned char low = k == 1 ? lo : 0x80;
            const unsigned char high = k == 1 ? hi : 0xBF;
            if (b < low || b > high) {
                bad = true;
                return i;
            }
        }
        i += len;
    }
    return i;
}

// Collects lines from text arriving in pieces: "\n", "\r\n" and a lone "\r" end a line.
class LineCollector {
public:
    explicit LineCollector(std::vector<std::string>& lines) : lines_(lines) {}
    void add(std::string_view text) {
        for (char c : text) {
            if (after_cr_ && c == '\n') {
                after_cr_ = false;
                continue;
            }
            after_cr_ = false;
            if (c == '\n' || c == '\r') {
                lines_.push_back(std::move(current_));
                current_.clear();
                after_cr_ = c == '\r';
            } else {
                current_ += c;
            }
        }
    }
    void finish() {
        if (!current_.empty()) lines_.push_back(std::move(current_));
        current_.clear();
    }

private:
    std::vector<std::string>& lines_;
    std::string current_;
    bool after_cr_ = false;
};

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    bool bad = false;
    return valid_utf8_prefix(bytes, bad) == bytes.size() && !bad;
}

std::vector<std::string> split_into_lines(std::string_view text) {
    std::vector<std::string> lines;
    LineCollector collector(lines);
    collector.add(text);
    collector.finish();
    return lines;
}

Expected<std::vector<std::string>> read_text_file(const std::filesystem::path& path) {
    const std::string shown_name = path.string();
    auto unreadable = [&] {
        return Failure{format_text(get_text("Error reading file {}"), {shown_name}), get_text("Input/Output Error")};
    };
    auto not_text = [&] {
        return Failure{format_text(get_text("error_not_text_file"), {shown_name}), get_text("Import Error")};
    };

    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return unreadable();
    std::ifstream in(path, std::ios::binary);
    if (!in) return unreadable();

    std::vector<std::string> lines;
    LineCollector collector(lines);
    std::string pending;  // bytes of a character split across two chunks
    std::vector<char> buffer(1 << 20);
    bool first_chunk = true;
    while (true) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) {
            if (in.bad()) return unreadable();
            break;
        }
        std::string chunk = std::move(pending);
        pending.clear();
        chunk.append(buffer.data(), got);
        std::string_view text = chunk;
        if (first_chunk && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        first_chunk = false;
        bool bad = false;
        const std::size_t valid = valid_utf8_prefix(text, bad);
        if (bad) return not_text();
        collector.add(text.substr(0, valid));
        pending.assign(text.substr(valid));
        if (in.eof()) break;
    }
    if (in.bad()) return unreadable();
    if (!pending.empty()) return not_text();  // file ends inside a character
    collector.finish();
    return lines;
}

}  // namespace vantric
