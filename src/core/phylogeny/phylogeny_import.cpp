#include "core/phylogeny/phylogeny_import.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "core/phylogeny/newick.h"
#include "core/report/output_block.h"
#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

Expected<PhylogenyImport> import_phylogeny_text(std::string_view text, const std::string& filename) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Expected<std::unique_ptr<Node>, NewickError> tree = read_newick_tree(text);
    if (!tree) return Failure{format_text(get_text("error_not_newick"), {filename}), get_text("Import Error")};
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
    std::error_code error;
    std::string text;
    bool read = !std::filesystem::is_directory(filename, error);
    if (read) {
        std::ifstream file(filename, std::ios::binary);
        read = static_cast<bool>(file);
        if (read) {
            text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            read = !file.bad();
        }
    }
    if (!read) return Failure{format_text(get_text("Error reading file {}"), {shown}), get_text("Input/Output Error")};
    return import_phylogeny_text(text, shown);
}

}  // namespace vantric
