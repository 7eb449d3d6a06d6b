#include "core/report/markdown.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace vantric {

namespace {

// Tables are measured in characters, not bytes: a label with "é" or "²" takes one column.
std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow: 0xC3 gives 1, 0xE2 gives 2, 0xF0 gives 3. A
        // byte below 0xC0 stands alone.
        std::size_t extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
        // A cut-off sequence counts its lead byte as one character.
        if (i + extra >= text.size()) extra = 0;
        // The mask keeps the payload bits of the lead byte: 0x1F for one following byte, 0x0F for
        // two, 0x07 for three. Each later byte adds six bits, so "é" (C3 A9) starts as 3 and
        // becomes 3 * 64 + 0x29 = 0xE9.
        char32_t code = extra == 0 ? byte : byte & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(code);
        i += extra + 1;
    }
    return out;
}

// The way back from decode_utf8: the size of the code picks one to four bytes, the lead byte takes
// the top bits and each later byte six more. "²" (0xB2) is below 0x800, so it becomes 0xC2 0xB2.
std::string encode_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The no-break space counts as a blank, so columns padded with it are found like those padded with
// plain spaces. This works on decoded characters, since in UTF-8 it takes two bytes.
bool is_blank(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\u00A0';
}

// The result is a view into the caller's characters and must not outlive them.
std::u32string_view trimmed(std::u32string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// One past the last character that is not blank.
std::size_t trimmed_end(std::u32string_view line) {
    std::size_t end = line.size();
    while (end > 0 && is_blank(line[end - 1])) --end;
    return end;
}

// Blanks around the dashes are allowed, blanks between them are not: "  -----  " is a rule, "---
// ---" is not. One dash is enough.
bool is_rule(std::u32string_view line) {
    line = trimmed(line);
    return !line.empty() && std::all_of(line.begin(), line.end(), [](char32_t c) { return c == U'-'; });
}

// A cell candidate in one line: `start` counts characters from the start of the line, and `text`
// points into that line, so the line must stay alive and unchanged while its pieces are used.
struct Piece {
    std::size_t start = 0;
    std::u32string_view text;
};

// The pieces of a line between runs of two or more blanks: the cells, as far as the line goes.
std::vector<Piece> pieces_of(std::u32string_view line) {
    std::vector<Piece> pieces;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) ++i;
        if (i >= line.size()) break;
        const std::size_t start = i;
        // `end` stays one past the last character that is not a blank, so blanks met after it join
        // the piece only when more text follows. "Mean effect   0.52" gives "Mean effect" at 0 and
        // "0.52" at 14.
        std::size_t end = i;
        while (i < line.size()) {
            if (!is_blank(line[i])) {
                end = ++i;
                continue;
            }
            std::size_t run = i;
            while (run < line.size() && is_blank(line[run])) ++run;
            // Two blanks end the piece; a single one does so only at the end of the line, which
            // keeps a trailing blank out of the text.
            if (run - i >= 2 || run >= line.size()) break;
            // A single blank between words belongs to the piece, so the scan goes on behind it.
            i = run;
        }
        pieces.push_back({start, line.substr(start, end - start)});
        // The scan resumes at the blanks after the piece and the next round skips them. `end` is
        // past `start` here, so the outer loop moves on each time.
        i = end;
    }
    return pieces;
}

// A stretch of character positions between two columns, shared by the rows that define the
// columns.
struct Gap {
    std::size_t start = 0;
    std::size_t end = 0;  // one past
};

// Handles the characters that are special anywhere in a line; markdown_escape treats those that
// matter only at its start. The ampersand becomes an entity too, so a typed "&lt;" shows as those
// four characters and not as "<". The pipe is in the list because this text also fills table
// cells, where a bare one would start a new cell.
void append_escaped(std::string& out, char32_t c) {
    switch (c) {
        case U'&': out += "&amp;"; return;
        case U'<': out += "&lt;"; return;
        case U'>': out += "&gt;"; return;
        case U'\\':
        case U'`':
        case U'*':
        case U'_':
        case U'[':
        case U']':
        case U'|':
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
            return;
        default: out += encode_utf8(std::u32string_view(&c, 1));
    }
}

// Percent-encodes the characters that could end or break the "(...)" part of a link: a space,
// 0x20, becomes "%20" and "(" becomes "%28". A percent sign is copied as it is, so a target that
// is already encoded is not encoded twice.
std::string link_target(std::string_view href) {
    std::string out;
    for (const char c : href) {
        if (c == ' ' || c == '(' || c == ')' || c == '<' || c == '>') {
            static constexpr char hex[] = "0123456789ABCDEF";
            out.push_back('%');
            out.push_back(hex[(static_cast<unsigned char>(c) >> 4) & 0xF]);
            out.push_back(hex[static_cast<unsigned char>(c) & 0xF]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Emphasis marks must touch the text: blanks at a span's edges go outside them.
std::string span_text(const MarkdownSpan& span, bool line_start) {
    const std::string escaped = markdown_escape(span.text, line_start);
    if (!span.italic && !span.bold && span.href.empty()) return escaped;
    // The search runs on the escaped text. Blanks at the start of a line are "&#32;" by now, so
    // they count as text and stay inside the marks; other edge blanks move out, and a bold " word
    // " becomes " **word** ".
    const std::size_t first = escaped.find_first_not_of(' ');
    // A span that is empty or only blanks gets no marks, since there is no text for them to touch.
    if (first == std::string::npos) return escaped;
    const std::size_t last = escaped.find_last_not_of(' ');
    std::string core = escaped.substr(first, last - first + 1);
    // The link is built first and the emphasis wrapped around it, so a bold italic link reads
    // "***[text](target)***". The brackets and stars are added after escaping and so keep their
    // meaning.
    if (!span.href.empty()) core = "[" + core + "](" + link_target(span.href) + ")";
    if (span.bold) core = "**" + core + "**";
    if (span.italic) core = "*" + core + "*";
    return escaped.substr(0, first) + core + escaped.substr(last + 1);
}

// Drops the formats and leaves the text unescaped: table_text needs the characters at their
// original positions to find the columns, and escapes each cell later.
std::string plain_line(const MarkdownLine& line) {
    std::string out;
    for (const MarkdownSpan& span : line) out += span.text;
    return out;
}

std::string text_line(const MarkdownLine& line) {
    // Qt may cut one run of text into several fragments of the same format.
    MarkdownLine merged;
    // Neighbours of equal format must be joined before marks are added: two bold fragments "a" and
    // "b" would otherwise give "**a****b**" instead of "**ab**".
    for (const MarkdownSpan& span : line) {
        if (!merged.empty() && merged.back().italic == span.italic && merged.back().bold == span.bold &&
            merged.back().href == span.href)
            merged.back().text += span.text;
        else
            merged.push_back(span);
    }
    std::string out;
    // `out` is empty until something has been written, so the line-start escapes go to the first
    // span that yields text, even when empty spans come before it.
    for (const MarkdownSpan& span : merged) out += span_text(span, out.empty());
    return out;
}

// Writes exactly `ncols` cells; a shorter row is filled up with empty ones. The cells are escaped
// without the line-start rules because each one follows a pipe.
std::string pipe_row(const std::vector<std::string>& cells, std::size_t ncols) {
    std::string out = "|";
    for (std::size_t c = 0; c < ncols; ++c) {
        out += ' ';
        if (c < cells.size()) out += markdown_escape(cells[c], false);
        out += " |";
    }
    return out;
}

std::string table_text(const std::vector<std::string>& lines) {
    const auto rows = fixed_width_columns(lines);
    if (!rows || rows->empty()) {
        // Not a table after all: kept as it was set, in a code block.
        std::string out = "```text\n";
        // The lines go in unescaped, as a code block shows its content literally and escapes would
        // become visible.
        for (const std::string& line : lines) out += line + "\n";
        return out + "```";
    }
    std::size_t ncols = 0;
    for (const auto& row : *rows) ncols = std::max(ncols, row.size());
    // The first row returned is used as the header, which a pipe table must have. The "|" after
    // the line feed opens the alignment row, so three columns give "| :--- | ---: | ---: |".
    std::string out = pipe_row(rows->front(), ncols) + "\n|";
    // The fixed-width tables put labels left and numbers right; the pipe table says the same.
    for (std::size_t c = 0; c < ncols; ++c) out += c == 0 ? " :--- |" : " ---: |";
    for (std::size_t r = 1; r < rows->size(); ++r) out += "\n" + pipe_row((*rows)[r], ncols);
    return out;
}

}  // namespace

std::string markdown_escape(std::string_view text, bool line_start) {
    const std::u32string chars = decode_utf8(text);
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t i = 0;
    if (line_start) {
        // Leading blanks would be dropped or make a code block; a character entity keeps each one.
        for (; i < chars.size() && chars[i] == U' '; ++i) out += "&#32;";
        if (i < chars.size()) {
            const char32_t c = chars[i];
            // Only the marks that append_escaped leaves alone need handling here; "*", "_" and ">"
            // are escaped wherever they stand.
            if (c == U'#' || c == U'-' || c == U'+') {
                out.push_back('\\');
                out.push_back(static_cast<char>(c));
                ++i;
            } else if (c == U'=') {
                // A line of "=" under a line of text would turn that text into a heading.
                out += "&#61;";
                ++i;
            } else if (c >= U'0' && c <= U'9') {
                // "1." or "1)" would start an ordered list.
                std::size_t d = i;
                while (d < chars.size() && chars[d] >= U'0' && chars[d] <= U'9') ++d;
                // Only digits followed directly by the mark are changed: "12. Site" becomes "12\.
                // Site", while "2020 data" falls through to the loop below. "3.5" becomes "3\.5",
                // which still shows as 3.5.
                if (d < chars.size() && (chars[d] == U'.' || chars[d] == U')')) {
                    out += encode_utf8(std::u32string_view(chars).substr(i, d - i));
                    out.push_back('\\');
                    out.push_back(static_cast<char>(chars[d]));
                    // Digits and mark are already written, so the main loop must start after them.
                    i = d + 1;
                }
            }
        }
    }
    for (; i < chars.size(); ++i) append_escaped(out, chars[i]);
    return out;
}

std::optional<std::vector<std::vector<std::string>>> fixed_width_columns(const std::vector<std::string>& lines) {
    std::vector<std::u32string> content;
    for (const std::string& line : lines) {
        std::u32string chars = decode_utf8(line);
        if (trimmed(chars).empty() || is_rule(chars)) continue;
        content.push_back(std::move(chars));
    }
    if (content.empty()) return std::nullopt;

    // The columns come from the rows that have the usual number of cells: a message centred
    // across a row, or a label with two blanks in it, must not move them. Ties go to more cells.
    std::vector<std::vector<Piece>> pieces;
    pieces.reserve(content.size());
    std::map<std::size_t, int> counts;
    for (const auto& line : content) {
        pieces.push_back(pieces_of(line));
        ++counts[pieces.back().size()];
    }
    std::size_t usual = 0;
    int most = 0;
    for (const auto& [n, count] : counts)
        if (count >= most) {
            usual = n;
            most = count;
        }
    if (usual < 2) return std::nullopt;

    std::size_t width = 0;
    for (const auto& line : content) width = std::max(width, line.size());
    std::vector<bool> blank(width, true);
    std::size_t last_text = 0;
    for (std::size_t l = 0; l < content.size(); ++l) {
        if (pieces[l].size() != usual) continue;
        for (std::size_t p = 0; p < content[l].size(); ++p) {
            if (is_blank(content[l][p])) continue;
            blank[p] = false;
            last_text = std::max(last_text, p);
        }
    }
    // Gaps are looked for from the line's start: the label column comes first even when every
    // usual row leaves it empty (a table whose only label is on a back-transformed row).
    auto find_gaps = [&] {
        std::vector<Gap> found;
        for (std::size_t p = 0; p < last_text;) {
            if (!blank[p]) {
                ++p;
                continue;
            }
            std::size_t end = p;
            while (end < last_text && blank[end]) ++end;
            if (end - p >= 2) found.push_back({p, end});
            p = end;
        }
        return found;
    };
    std::vector<Gap> gaps = find_gaps();
    if (gaps.empty()) return std::nullopt;

    // Column c runs from the end of the gap before it to the start of the gap after it.
    auto column_start = [&](std::size_t c) { return c == 0 ? std::size_t{0} : gaps[c - 1].end; };
    auto column_end = [&](std::size_t c) { return c < gaps.size() ? gaps[c].start : last_text + 1; };
    auto column_at = [&](std::size_t p) -> std::optional<std::size_t> {
        for (std::size_t c = 0; c <= gaps.size(); ++c)
            if (p >= column_start(c) && p < column_end(c)) return c;
        return std::nullopt;
    };
    // A piece that reaches into two columns is a message across the row.
    auto spans_columns = [&](const Piece& piece) {
        int touched = 0;
        for (std::size_t c = 0; c <= gaps.size(); ++c)
            if (piece.start < column_end(c) && piece.start + piece.text.size() > column_start(c) &&
                column_start(c) < column_end(c))
                ++touched;
        return touched >= 2;
    };
    std::vector<bool> spanning(content.size(), false);
    for (std::size_t l = 0; l < content.size(); ++l)
        if (pieces[l].size() != usual) spanning[l] = std::any_of(pieces[l].begin(), pieces[l].end(), spans_columns);

    // Columns that only a header (or another row that is not a message) fills, past the usual
    // rows' last text, such as a column of results that no row has yet.
    bool extended = false;
    for (std::size_t l = 0; l < content.size(); ++l) {
        if (pieces[l].size() == usual || spanning[l]) continue;
        for (const Piece& piece : pieces[l]) {
            if (piece.start < last_text + 3) continue;
            for (std::size_t p = piece.start; p < piece.start + piece.text.size(); ++p) blank[p] = false;
            extended = true;
        }
        for (std::size_t p = last_text + 1; p < trimmed_end(content[l]); ++p)
            if (!blank[p]) last_text = std::max(last_text, p);
    }
    if (extended) gaps = find_gaps();

    std::vector<std::vector<std::string>> rows;
    rows.reserve(content.size());
    for (std::size_t l = 0; l < content.size(); ++l) {
        const std::u32string& line = content[l];
        std::vector<std::string> cells(gaps.size() + 1);
        const std::size_t line_end = trimmed_end(line);
        const bool fits = line_end <= last_text + 1 && std::all_of(gaps.begin(), gaps.end(), [&](const Gap& g) {
                              for (std::size_t p = g.start; p < g.end && p < line.size(); ++p)
                                  if (!is_blank(line[p])) return false;
                              return true;
                          });
        if (fits) {
            for (std::size_t c = 0; c < cells.size(); ++c) {
                const std::size_t from = column_start(c);
                const std::size_t to = c < gaps.size() ? gaps[c].start : line.size();
                if (from < line.size())
                    cells[c] = encode_utf8(trimmed(std::u32string_view(line).substr(from, to - from)));
            }
        } else {
            std::vector<std::size_t> from(cells.size(), line.size());
            std::vector<std::size_t> to(cells.size(), 0);
            for (const Piece& piece : pieces[l]) {
                const std::size_t last = piece.start + piece.text.size() - 1;
                std::optional<std::size_t> column;
                // Numbers and headers are set right or centred: where a piece ends names its
                // column; a label set left names it by where it starts.
                if (!spanning[l]) column = column_at(last);
                if (!column && !spanning[l]) column = column_at(piece.start);
                if (!column) {
                    // A message across the row, or a piece inside a gap: the column it starts
                    // in, or from within a gap the nearer side (a long label reaching right, a
                    // number reaching left).
                    std::size_t by_start = 0;
                    for (const Gap& g : gaps) {
                        if (g.end <= piece.start)
                            ++by_start;
                        else if (g.start <= piece.start && piece.start - g.start >= g.end - piece.start)
                            ++by_start;
                    }
                    column = by_start;
                }
                from[*column] = std::min(from[*column], piece.start);
                to[*column] = std::max(to[*column], piece.start + piece.text.size());
            }
            for (std::size_t c = 0; c < cells.size(); ++c)
                if (from[c] < to[c]) cells[c] = encode_utf8(std::u32string_view(line).substr(from[c], to[c] - from[c]));
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

std::string markdown_text(const std::vector<MarkdownParagraph>& paragraphs) {
    std::string out;
    for (const MarkdownParagraph& paragraph : paragraphs) {
        std::string text;
        // Fixed width is tested first, so such a paragraph becomes a table or code block whatever
        // its heading level.
        if (paragraph.fixed_width) {
            std::vector<std::string> lines;
            for (const MarkdownLine& line : paragraph.lines) lines.push_back(plain_line(line));
            text = table_text(lines);
        } else if (paragraph.heading_level > 0) {
            MarkdownLine joined;
            for (const MarkdownLine& line : paragraph.lines) {
                // A "#" heading ends with its line, so the lines of the paragraph are joined, with
                // an unformatted blank between them.
                if (!joined.empty()) joined.push_back(MarkdownSpan{" ", false, false, {}});
                joined.insert(joined.end(), line.begin(), line.end());
            }
            const std::string body = text_line(joined);
            if (body.empty()) continue;
            // Markdown has six heading levels; a deeper one is written as level 6.
            text = std::string(static_cast<std::size_t>(std::clamp(paragraph.heading_level, 1, 6)), '#') + " " + body;
        } else {
            std::vector<std::string> lines;
            for (const MarkdownLine& line : paragraph.lines) {
                std::string body = text_line(line);
                // An empty line would end the paragraph: it stays as a line that shows nothing.
                if (body.find_first_not_of(' ') == std::string::npos) body = "&nbsp;";
                lines.push_back(std::move(body));
            }
            while (!lines.empty() && lines.back() == "&nbsp;") lines.pop_back();
            while (!lines.empty() && lines.front() == "&nbsp;") lines.erase(lines.begin());
            // A paragraph of empty lines alone is skipped before anything is added to `out`, so it
            // leaves no extra blank line.
            if (lines.empty()) continue;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (i > 0) text += "  \n";  // a hard break: every report line stays its own line
                text += lines[i];
            }
        }
        // Each paragraph already ends with a line feed; this second one makes the blank line that
        // separates it from the next.
        if (!out.empty()) out += "\n";
        out += text + "\n";
    }
    return out;
}

}  // namespace vantric
