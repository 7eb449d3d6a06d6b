/*
 * Builds one-line HTML heading blocks and supplies the escaping and the character count that the
 * table layout relies on.
 */
#include "core/report/output_block.h"

namespace vantric {

namespace {

OutputBlock heading(std::string_view tag, std::string_view text) {
    std::string line;
    // The 5 counts the brackets and the slash: "<h2></h2>" is 2 * 2 + 5 = 9 characters.
    line.reserve(text.size() + 2 * tag.size() + 5);
    line.append("<").append(tag).append(">").append(text).append("</").append(tag).append(">");
    return {line};
}

}  // namespace

OutputBlock h2_block(std::string_view text) {
    return heading("h2", text);
}
OutputBlock h3_block(std::string_view text) {
    return heading("h3", text);
}
OutputBlock h4_block(std::string_view text) {
    return heading("h4", text);
}

// Goes through the input once, so the ampersands it writes are not escaped again. Calling it twice
// on a text would turn "<" into "&amp;lt;".
std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

std::size_t visible_length(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        // continuation bytes of a multi-byte UTF-8 character are 10xxxxxx
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace vantric
