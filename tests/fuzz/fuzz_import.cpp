// Fuzzes the text import: UTF-8 check, line splitting, field splitting under several option
// sets, number conversion and the report blocks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/data/import.h"
#include "core/data/table.h"

namespace {

// Reference check, written independently of the reader: strict UTF-8 without NUL.
bool reference_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0;
        std::size_t len = 0;
        if (c == 0) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else
            return false;
        // A sequence cut off by the end of the text is refused here, before the loop below reads
        // its continuation bytes.
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        // The smallest code point that needs this many bytes. C0 AF decodes to 0x2F, below 0x80,
        // so it is refused as overlong.
        const std::uint32_t min = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const unsigned flags = data[0];
    const std::size_t other_len = data[1] % 5;
    // Without this check the length of bytes below would wrap around to a huge value.
    if (size < 2 + other_len) return 0;
    const std::string other(reinterpret_cast<const char*>(data + 2), other_len);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2 + other_len), size - 2 - other_len);

    const bool valid = vantric::is_valid_utf8(bytes);
    if (valid != reference_utf8(bytes)) std::abort();

    vantric::ImportTextOptions options;
    // Each option has its own bit, so delimiters combine freely: flags of 5 turns on tab and space
    // together.
    options.do_tab = flags & 1;
    options.do_comma = flags & 2;
    options.do_space = flags & 4;
    options.do_consecutive = flags & 8;
    options.col_headers = flags & 16;
    options.row_labels = flags & 32;
    options.do_other = flags & 64;
    options.other = other;
    options.filename = "<a&b>.txt";

    // Text that failed the UTF-8 check is not turned away; the splitting and conversion have to
    // cope with any bytes.
    const std::vector<std::string> lines = vantric::split_into_lines(bytes);
    for (const std::string& line : lines) {
        if (line.find_first_of("\r\n") != std::string::npos) std::abort();
    }
    auto table = vantric::split_text_data(lines, options);
    vantric::convert_strings_to_numbers(*table);
    const auto blocks = options.return_output();
    for (const auto& block : blocks) {
        for (const std::string& text : block) {
            // The delimiter characters and the file name are escaped: no raw markup from them.
            if (text.find("<a&b>") != std::string::npos) std::abort();
        }
    }
    // The whole import path as well.
    auto result = vantric::import_lines(lines, options);
    // import_lines gets the same lines and options as the separate steps above, so both tables
    // must have the same shape.
    if (result.data->nrows() != table->nrows() || result.data->ncols() != table->ncols()) std::abort();
    return 0;
}
