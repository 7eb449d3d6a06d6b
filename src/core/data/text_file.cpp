// Reading a data file: strict UTF-8 checking chunk by chunk and line splitting, in one pass.
#include <algorithm>
#include <array>
#include <optional>

#include "core/data/file_read.h"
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

namespace {

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Bytes 0x80..0x9F of Windows-1252; 0xA0..0xFF are the Latin-1 code points. The five undefined
// bytes keep their own number, as the C1 control characters.
constexpr std::array<char16_t, 32> cp1252_high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Decodes UTF-16 arriving in pieces. A NUL, an unpaired surrogate or an odd byte at the end
// make the file "not text", as NUL bytes do in the other encodings.
class Utf16Decoder {
public:
    explicit Utf16Decoder(bool big_endian) : big_endian_(big_endian) {}
    // Appends the decoded text of `bytes` to `out`; false on a bad unit.
    bool add(std::string_view bytes, std::string& out) {
        for (char b : bytes) {
            if (!have_byte_) {
                first_byte_ = static_cast<unsigned char>(b);
                have_byte_ = true;
                continue;
            }
            have_byte_ = false;
            const auto second = static_cast<unsigned char>(b);
            const char16_t unit = big_endian_ ? static_cast<char16_t>(first_byte_ << 8 | second)
                                              : static_cast<char16_t>(second << 8 | first_byte_);
            if (high_ != 0) {
                if (unit < 0xDC00 || unit > 0xDFFF) return false;
                append_utf8(out, 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (unit - 0xDC00));
                high_ = 0;
            } else if (unit >= 0xD800 && unit <= 0xDBFF) {
                high_ = unit;
            } else if (unit == 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) {
                return false;
            } else {
                append_utf8(out, unit);
            }
        }
        return true;
    }
    bool complete() const { return !have_byte_ && high_ == 0; }

private:
    bool big_endian_;
    bool have_byte_ = false;
    unsigned char first_byte_ = 0;
    char16_t high_ = 0;
};

}  // namespace

std::string windows_1252_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        if (c < 0x80)
            out += b;
        else if (c < 0xA0)
            append_utf8(out, cp1252_high[c - 0x80]);
        else
            append_utf8(out, c);
    }
    return out;
}

std::string encoding_name(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::utf8: return "UTF-8";
        case TextEncoding::utf16_le: return "UTF-16 LE";
        case TextEncoding::utf16_be: return "UTF-16 BE";
        case TextEncoding::windows_1252: return "Windows-1252";
    }
    return {};
}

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

namespace {

Expected<TextFile> read_text(InputReader& in, const std::string& shown_name) {
    auto unreadable = [&](const ReadFailure& failure) {
        return read_failure_message(shown_name, failure, ReadKind::data);
    };
    auto not_text = [&] {
        return Failure{format_text(get_text("error_not_text_file"), {shown_name}), get_text("Import Error")};
    };

    // The byte-order mark decides the encoding; without one the file is UTF-8 until a byte says
    // otherwise. A stream may hand over its first bytes one at a time.
    std::string opening;
    while (opening.size() < 3) {
        Expected<std::string_view, ReadFailure> got = in.next();
        if (!got) return unreadable(got.error());
        if (got->empty()) break;
        opening.append(*got);
    }
    const std::string_view head = std::string_view(opening).substr(0, 3);
    TextFile file;
    std::size_t start = 0;
    if (head.starts_with("\xEF\xBB\xBF")) {
        start = 3;
    } else if (head.starts_with("\xFF\xFE")) {
        file.encoding = TextEncoding::utf16_le;
        start = 2;
    } else if (head.starts_with("\xFE\xFF")) {
        file.encoding = TextEncoding::utf16_be;
        start = 2;
    }

    // Calls `take(chunk)` for each chunk from `start`; stops early when it returns false. The
    // first pass goes on from the chunk already read; a later pass reads from the beginning again.
    std::optional<ReadFailure> failure;
    bool first_pass = true;
    auto read_chunks = [&](auto&& take) -> bool {
        std::string_view chunk;
        if (first_pass) {
            first_pass = false;
            chunk = opening;
        } else {
            if (auto rewound = in.rewind(); !rewound) {
                failure = rewound.error();
                return false;
            }
            Expected<std::string_view, ReadFailure> got = in.next();
            if (!got) {
                failure = got.error();
                return false;
            }
            chunk = *got;
        }
        // The mark is within the first chunk of a pass: a file's first read and a stream's replay
        // both hand over at least the bytes that `opening` gathered.
        chunk.remove_prefix(std::min(start, chunk.size()));
        while (true) {
            if (!chunk.empty() && !take(chunk)) return true;
            Expected<std::string_view, ReadFailure> got = in.next();
            if (!got) {
                failure = got.error();
                return false;
            }
            if (got->empty()) return true;
            chunk = *got;
        }
    };

    if (file.encoding != TextEncoding::utf8) {
        Utf16Decoder decoder(file.encoding == TextEncoding::utf16_be);
        LineCollector collector(file.lines);
        bool bad = false;
        std::string text;
        if (!read_chunks([&](std::string_view chunk) {
                text.clear();
                bad = !decoder.add(chunk, text);
                collector.add(text);
                return !bad;
            }))
            return unreadable(*failure);
        if (bad || !decoder.complete()) return not_text();
        collector.finish();
        return file;
    }

    {
        LineCollector collector(file.lines);
        std::string pending;  // bytes of a character split across two chunks
        bool bad = false;
        bool nul = false;
        if (!read_chunks([&](std::string_view chunk) {
                std::string joined = std::move(pending);
                pending.clear();
                joined.append(chunk);
                const std::string_view text = joined;
                const std::size_t valid = valid_utf8_prefix(text, bad);
                if (bad) {
                    nul = text[valid] == '\0';
                    return false;
                }
                collector.add(text.substr(0, valid));
                pending.assign(text.substr(valid));
                return true;
            }))
            return unreadable(*failure);
        if (nul) return not_text();
        if (!bad && pending.empty()) {
            collector.finish();
            return file;
        }
    }

    // Not UTF-8: read again from the start as Windows-1252, where every byte but NUL is text.
    file.lines.clear();
    file.encoding = TextEncoding::windows_1252;
    LineCollector collector(file.lines);
    bool nul = false;
    if (!read_chunks([&](std::string_view chunk) {
            if (chunk.find('\0') != std::string_view::npos) {
                nul = true;
                return false;
            }
            collector.add(windows_1252_to_utf8(chunk));
            return true;
        }))
        return unreadable(*failure);
    if (nul) return not_text();
    collector.finish();
    return file;
}

}  // namespace

Expected<TextFile> read_text_file(const std::filesystem::path& path) {
    const std::string shown_name = path.string();
    Expected<InputReader, ReadFailure> in = InputReader::open(path, ReadKind::data);
    if (!in) return read_failure_message(shown_name, in.error(), ReadKind::data);
    return read_text(*in, shown_name);
}

Expected<TextFile> read_text_descriptor(int descriptor, const std::string& shown_name) {
    Expected<InputReader, ReadFailure> in = InputReader::from_descriptor(descriptor, ReadKind::data);
    if (!in) return read_failure_message(shown_name, in.error(), ReadKind::data);
    return read_text(*in, shown_name);
}

}  // namespace vantric
