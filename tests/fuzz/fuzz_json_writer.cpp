// Fuzzes the JSON writer: the input is a byte-coded sequence of writer calls (containers, keys,
// strings of any bytes, numbers of any bit pattern, integers, booleans, nulls), always a sequence
// the writer's contract allows. The document must be valid JSON (strict grammar, UTF-8) whose
// scalars read back as what was written: finite doubles exactly, NaN and infinities as null,
// strings byte for byte when they were valid UTF-8.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/report/json_writer.h"

namespace {

// What a scalar should read back as.
struct Scalar {
    enum Kind { string_kind, number_kind, integer_kind, boolean_kind, null_kind } kind;
    std::string text;  // string: the bytes written, when they are valid UTF-8; else empty and unchecked
    // same() looks at this flag on the expected side only; false there limits the comparison to
    // the kind of scalar.
    bool checked_text = false;
    double number = 0.0;
    long long integer = 0;
    bool flag = false;
};

// Strict UTF-8 (no overlongs, surrogates or code points past U+10FFFF); NUL is allowed.
std::size_t utf8_length(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else {
        // Zero can stand for "invalid" because a valid sequence has at least one byte. Bytes 0x80
        // to 0xBF and 0xF8 upwards cannot start one.
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    const std::uint32_t min = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    // The length minimum alone is not enough: ED A0 80 decodes to 0xD800, which passes 0x800 but
    // is a surrogate.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Steps from one sequence start to the next, so a stray continuation byte is met as a lead byte
// and refused. Empty text is valid.
bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = utf8_length(s, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// Does no range check of its own; the string reader has already refused lone surrogates, and a
// combined pair cannot exceed 0x10FFFF. As an example, 0x20AC becomes E2 82 AC.
void append_utf8(std::string& out, std::uint32_t cp) {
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

// A strict reader of RFC 8259 JSON, written apart from the writer; any departure aborts. It
// collects the scalars in document order (object keys included, as strings).
class Reader {
public:
    // Keeps only a view, so the text must outlive the reader.
    explicit Reader(std::string_view text) : s_(text) {}

    // Works once per reader, since the position stays at the end and the scalars are moved out.
    // The UTF-8 check comes first and covers the whole text, which lets string() copy raw bytes
    // without looking at them again.
    std::vector<Scalar> document() {
        if (!valid_utf8(s_)) std::abort();
        space();
        value(0);
        space();
        if (i_ != s_.size()) std::abort();
        return std::move(scalars_);
    }

private:
    // The end of the text reads as NUL, which matches no token, so the digit loops and the bracket
    // tests stop there without their own bounds checks.
    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    void expect(char c) {
        if (peek() != c || i_ >= s_.size()) std::abort();
        ++i_;
    }
    void space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    void word(std::string_view w) {
        // substr shortens at the end of the text, so a cut-off word such as "tru" compares unequal
        // and aborts.
        if (s_.substr(i_, w.size()) != w) std::abort();
        i_ += w.size();
    }

    void value(int depth) {
        // Bounds the recursion. The driver stops its loop at 200 open containers, so a document
        // nested this deep cannot come from its calls.
        if (depth > 10000) std::abort();
        const char c = peek();
        if (c == '{') {
            ++i_;
            space();
            if (peek() == '}') {
                ++i_;
                return;
            }
            for (;;) {
                space();
                // This also catches a trailing comma: after {"a":1, the loop comes back here and
                // finds the closing brace instead of a quote.
                if (peek() != '"') std::abort();
                string();
                space();
                expect(':');
                space();
                value(depth + 1);
                space();
                if (peek() == ',') {
                    ++i_;
                    continue;
                }
                expect('}');
                return;
            }
        }
        if (c == '[') {
            ++i_;
            space();
            if (peek() == ']') {
                ++i_;
                return;
            }
            for (;;) {
                space();
                value(depth + 1);
                space();
                if (peek() == ',') {
                    // After a comma another value is required. For [1,] the closing bracket
                    // reaches number(), which aborts on it.
                    ++i_;
                    continue;
                }
                expect(']');
                return;
            }
        }
        if (c == '"') return string();
        if (c == 't' || c == 'f') {
            word(c == 't' ? "true" : "false");
            scalars_.push_back({Scalar::boolean_kind, {}, false, 0.0, 0, c == 't'});
            return;
        }
        if (c == 'n') {
            word("null");
            scalars_.push_back({Scalar::null_kind});
            return;
        }
        // Everything else lands here, the end of the text included; number() aborts unless it
        // finds a minus sign or a digit.
        number();
    }

    unsigned hex4() {
        // Checked once for all four digits, so the loop can advance without testing the end again.
        if (i_ + 4 > s_.size()) std::abort();
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = s_[i_++];
            v <<= 4;
            if (h >= '0' && h <= '9')
                v |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
                v |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                v |= static_cast<unsigned>(h - 'A' + 10);
            else
                std::abort();
        }
        return v;
    }

    void string() {
        expect('"');
        std::string out;
        for (;;) {
            if (i_ >= s_.size()) std::abort();
            const auto c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"') break;
            if (c < 0x20) std::abort();  // control characters must be escaped
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (i_ >= s_.size()) std::abort();
            const char e = s_[i_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    std::uint32_t cp = hex4();
                    if (cp >= 0xDC00 && cp <= 0xDFFF) std::abort();  // a lone low surrogate
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        // A high surrogate counts only when a second escape follows at once and
                        // holds the low half.
                        if (s_.substr(i_, 2) != "\\u") std::abort();
                        i_ += 2;
                        const std::uint32_t low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF) std::abort();
                        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200
                        // = 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    append_utf8(out, cp);
                    break;
                }
                default: std::abort();
            }
        }
        scalars_.push_back({Scalar::string_kind, out, true});
    }

    void number() {
        const std::size_t start = i_;
        bool integral = true;
        if (peek() == '-') ++i_;
        // A leading zero ends the integer part. In 01 the token is just 0, and the leftover 1
        // makes the caller abort, as it is neither a comma, a closing bracket nor the end.
        if (peek() == '0') {
            ++i_;
        } else if (peek() >= '1' && peek() <= '9') {
            while (peek() >= '0' && peek() <= '9') ++i_;
        } else {
            std::abort();
        }
        if (peek() == '.') {
            integral = false;
            ++i_;
            if (!(peek() >= '0' && peek() <= '9')) std::abort();
            while (peek() >= '0' && peek() <= '9') ++i_;
        }
        if (peek() == 'e' || peek() == 'E') {
            integral = false;
            ++i_;
            if (peek() == '+' || peek() == '-') ++i_;
            if (!(peek() >= '0' && peek() <= '9')) std::abort();
            while (peek() >= '0' && peek() <= '9') ++i_;
        }
        // strtod and strtoll need a terminated string, which a view into the document is not.
        const std::string token(s_.substr(start, i_ - start));
        Scalar n{Scalar::number_kind};
        n.number = std::strtod(token.c_str(), nullptr);
        // A token without fraction or exponent keeps both readings: 5 has number 5.0 and integer
        // 5, while 5.0 stays number_kind and cannot match an expected integer. strtoll clamps a
        // longer digit run, which does no harm for an expected double because same() then compares
        // number.
        if (integral) {
            n.kind = Scalar::integer_kind;
            n.integer = std::strtoll(token.c_str(), nullptr, 10);
        }
        scalars_.push_back(n);
    }

    std::string_view s_;
    std::size_t i_ = 0;
    std::vector<Scalar> scalars_;
};

// Reads the fuzz input in pieces; past its end every piece is zero.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool done() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::string text() {
        // The length byte asks for 0 to 31 bytes, but the text ends early when the input runs out.
        const std::size_t len = byte() % 32;
        std::string out;
        for (std::size_t k = 0; k < len && !done(); ++k) out += static_cast<char>(byte());
        return out;
    }
    template <typename T>
    T raw() {
        unsigned char buffer[sizeof(T)] = {};
        for (unsigned char& b : buffer) b = byte();
        T value;
        // Copying the bytes gives any bit pattern, NaNs and infinities included, without an
        // alignment or aliasing problem. Bytes missing at the end of the input are zero.
        std::memcpy(&value, buffer, sizeof(T));
        return value;
    }
};

// The order of the arguments matters: the expected scalar decides which field is compared and how
// strictly.
bool same(const Scalar& want, const Scalar& got) {
    switch (want.kind) {
        case Scalar::string_kind:
            return got.kind == Scalar::string_kind && (!want.checked_text || got.text == want.text);
        case Scalar::null_kind: return got.kind == Scalar::null_kind;
        case Scalar::boolean_kind: return got.kind == Scalar::boolean_kind && got.flag == want.flag;
        case Scalar::integer_kind: return got.kind == Scalar::integer_kind && got.integer == want.integer;
        case Scalar::number_kind:
            // A whole double may be written without a fraction; either way it must read back exactly,
            // the sign of zero included.
            return (got.kind == Scalar::number_kind || got.kind == Scalar::integer_kind) && got.number == want.number &&
                   std::signbit(got.number) == std::signbit(want.number);
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in{data, size};
    vantric::JsonWriter json;
    std::vector<Scalar> expected;
    // One entry per open container: true for an object.
    std::vector<bool> open;
    // True between a key and its value. While it holds, a second key or a closing call is skipped,
    // as either would leave the key without a value.
    bool after_key = false;
    bool top_written = false;

    auto string_scalar = [](const std::string& s) {
        Scalar v{Scalar::string_kind, {}, valid_utf8(s)};
        if (v.checked_text) v.text = s;
        return v;
    };
    // Only where a value may stand: the top level once, in an array, or after a key.
    auto value_allowed = [&] { return open.empty() ? !top_written : (!open.back() || after_key); };

    // Each pass reads at least the operation byte, so skipped operations still use up input and
    // the loop ends. At 200 open containers the rest of the input is left unread.
    while (!in.done() && open.size() < 200) {
        const std::uint8_t op = in.byte() % 11;
        if (op == 4) {  // key
            if (open.empty() || !open.back() || after_key) continue;
            const std::string k = in.text();
            json.key(k);
            expected.push_back(string_scalar(k));
            after_key = true;
            continue;
        }
        if (op == 1 || op == 3) {  // close the innermost container
            if (open.empty() || after_key || open.back() != (op == 1)) continue;
            op == 1 ? json.end_object() : json.end_array();
            open.pop_back();
            continue;
        }
        if (!value_allowed()) continue;
        if (open.empty()) top_written = true;
        // Cleared before a container opens, because the new container is itself the value of the
        // key. When it closes, the enclosing object is ready for its next key.
        after_key = false;
        switch (op) {
            case 0:
                json.begin_object();
                open.push_back(true);
                break;
            case 2:
                json.begin_array();
                open.push_back(false);
                break;
            case 5: {
                const std::string s = in.text();
                json.value(s);
                expected.push_back(string_scalar(s));
                break;
            }
            case 6: {
                const double x = in.raw<double>();
                json.value(x);
                // JSON has no NaN or infinity, so these are expected as null; same() then ignores
                // the number stored below.
                Scalar v{std::isfinite(x) ? Scalar::number_kind : Scalar::null_kind};
                v.number = x;
                expected.push_back(v);
                break;
            }
            case 7: {
                const long long n = in.raw<long long>();
                json.value(n);
                Scalar v{Scalar::integer_kind};
                v.integer = n;
                expected.push_back(v);
                break;
            }
            case 8: {
                const bool flag = in.byte() & 1;
                json.value(flag);
                expected.push_back({Scalar::boolean_kind, {}, false, 0.0, 0, flag});
                break;
            }
            case 9:
                json.null();
                expected.push_back({Scalar::null_kind});
                break;
            // Operation 10 writes zero to three strings as one array in a single call. Only the
            // strings are expected back, since brackets produce no scalar; an empty list adds
            // nothing.
            default: {
                std::vector<std::string> texts(in.byte() % 4);
                for (std::string& t : texts) t = in.text();
                json.value(texts);
                for (const std::string& t : texts) expected.push_back(string_scalar(t));
            }
        }
    }
    // The input can end right after a key. The key needs a value before the loop below may close
    // its object.
    if (after_key) {
        json.null();
        expected.push_back({Scalar::null_kind});
    }
    while (!open.empty()) {
        // Closes from the innermost container outwards, choosing the call by the kind recorded
        // when each was opened.
        open.back() ? json.end_object() : json.end_array();
        open.pop_back();
    }
    // If no operation wrote a value there is no document to check, and empty text is not valid
    // JSON.
    if (!top_written) return 0;

    const std::string document = json.str();
    const std::vector<Scalar> got = Reader(document).document();
    // Equal counts make the pairwise comparison below safe to index. Nesting is not compared:
    // [1,[2]] and [[1],2] yield the same scalars, and only the grammar check sees the brackets.
    if (got.size() != expected.size()) std::abort();
    for (std::size_t k = 0; k < got.size(); ++k)
        if (!same(expected[k], got[k])) std::abort();
    return 0;
}
