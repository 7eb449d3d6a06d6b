#include "core/phylogeny/phylogeny_import.h"

#include <algorithm>

#include "core/data/file_read.h"
#include "core/data/import.h"
#include "core/phylogeny/newick.h"
#include "core/report/output_block.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {
namespace {

// What the reader found and where, as a person finds it in an editor: 1-based line and column,
// the column counted in characters (not bytes) of the UTF-8 text.
std::string newick_reason(std::string_view text, const NewickError& error) {
    if (error.kind == NewickFailure::missing_semicolon) return get_text("newick_missing_semicolon");
    // A label token starts right after "(" or ",", often with line breaks before its text; the
    // other failures point at one structural character.
    const bool at_token = error.kind != NewickFailure::comma_at_top &&
                          error.kind != NewickFailure::unclosed_parenthesis &&
                          error.kind != NewickFailure::unopened_parenthesis;
    std::size_t position = std::min(error.position, text.size());
    if (at_token)
        while (position < text.size() &&
               (text[position] == ' ' || text[position] == '\t' || text[position] == '\r' || text[position] == '\n'))
            ++position;
    long long line = 1, column = 1;
    for (std::size_t i = 0; i < position; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {  // continuation bytes belong to the character before
            ++column;
        }
    }
    switch (error.kind) {
        case NewickFailure::comma_at_top: return format_text(get_text("newick_comma_at_top"), {line, column});
        case NewickFailure::several_colons: return format_text(get_text("newick_several_colons"), {line, column});
        case NewickFailure::negative_branch_length:
            return format_text(get_text("newick_negative_branch_length"), {line, column});
        case NewickFailure::unclosed_parenthesis:
            return format_text(get_text("newick_unclosed_parenthesis"), {line, column});
        case NewickFailure::unopened_parenthesis:
            return format_text(get_text("newick_unopened_parenthesis"), {line, column});
        case NewickFailure::duplicate_tip_name:
            return format_text(get_text("newick_duplicate_tip_name"), {error.name, line, column});
        case NewickFailure::missing_semicolon:
        case NewickFailure::bad_branch_length: break;
    }
    return format_text(get_text("newick_bad_branch_length"), {line, column});
}

}  // namespace

Expected<PhylogenyImport> import_phylogeny_text(std::string_view text, const std::string& filename) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // An executable or an image is no tree, and saying so beats the reader's first complaint.
    // Newick is text: UTF-8 without NUL bytes.
    if (!is_valid_utf8(text))
        return Failure{format_text(get_text("error_not_text_file"), {filename}), get_text("Import Error")};
    Expected<std::unique_ptr<Node>, NewickError> tree = read_newick_tree(text);
    if (!tree)
        return Failure{format_text(get_text("error_not_newick"), {filename}) + " " + newick_reason(text, tree.error()),
                       get_text("Import Error")};
    PhylogenyImport result;
    result.root = std::move(*tree);
    const auto tips = static_cast<long long>(result.root->n_tips());
    result.blocks.push_back({"<h3>" + get_text("Load Phylogeny") + "</h3>"});
    // The path is outside input: it must never change what the report's HTML does.
    result.blocks.push_back({format_text(get_text("Imported phylogeny from {}"), {html_escape(filename)}),
                             format_text(get_text("Imported phylogeny contains {} tips"), {tips})});
    return result;
}

Expected<PhylogenyImport> import_phylogeny_file(const std::filesystem::path& filename) {
    const std::string shown = filename.string();
    Expected<std::string, ReadFailure> text = read_input(filename, ReadKind::tree);
    if (!text) return read_failure_message(shown, text.error(), ReadKind::tree);
    return import_phylogeny_text(*text, shown);
}

}  // namespace vantric
