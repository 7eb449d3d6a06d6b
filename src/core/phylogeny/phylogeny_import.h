#pragma once
// The Load Phylogeny command without its window: reads a Newick file and builds the report, or
// says (in looked-up texts) why nothing was loaded. The desktop program shows the failure in a
// message box; the command line prints it.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/expected.h"
#include "core/phylogeny/node.h"

namespace vantric {

struct PhylogenyImport {
    std::unique_ptr<Node> root;
    // Two report blocks: the "Load Phylogeny" heading, then where the tree came from and its tip
    // count. The file name is HTML-escaped.
    std::vector<std::vector<std::string>> blocks;
};

// Reads the first tree of a Newick file (a leading UTF-8 byte-order mark is skipped); a pipe or
// FIFO is read as a stream, within the tree's size limit (file_read.h). A failure carries the
// message box's title and text, filled with the path: "Input/Output Error" with "Error reading
// file {}: {}" and the reason, or "Import Error" with error_not_text_file (NUL bytes or text that
// is not UTF-8) or with error_not_newick followed by the reader's reason and, where it has one, the
// line and column.
[[nodiscard]] Expected<PhylogenyImport> import_phylogeny_file(const std::filesystem::path& filename);

// The same from text already in memory; `filename` is only named in the report and messages.
[[nodiscard]] Expected<PhylogenyImport> import_phylogeny_text(std::string_view text, const std::string& filename);

}  // namespace vantric
