// Fuzzes the Newick reader and what runs on a tree it accepts: the report, the drawing layout
// and the phylogenetic correlation of the tips.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/phylogeny/correlation.h"
#include "core/phylogeny/newick.h"
#include "core/phylogeny/phylogeny_import.h"
#include "core/phylogeny/tree_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto imported = vantric::import_phylogeny_text(text, "<tree&>.tre");
    if (!imported) {
        if (imported.error().message.empty()) std::abort();
        return 0;
    }
    for (const auto& block : imported->blocks)
        for (const std::string& line : block)
            if (line.find("<tree&>") != std::string::npos) std::abort();

    const vantric::Node& root = *imported->root;
    const std::size_t tips = root.n_tips();
    if (tips == 0) std::abort();
    (void)root.max_node_name();
    const auto names = root.tip_names();
    if (names.size() != tips) std::abort();
    if (tips > 300) return 0;  // keeps each run fast; size alone is covered by the unit tests

    const vantric::TreeDrawing drawing = vantric::layout_phylogeny(root, true);
    if (drawing.labels.size() != tips) std::abort();

    // Every name comes from the tree, so only an undefined correlation may be reported.
    auto correlate = [&](const std::vector<std::string>& studies) {
        try {
            const Eigen::MatrixXd p = vantric::phylogenetic_correlation(studies, root);
            if (p.rows() != static_cast<Eigen::Index>(studies.size())) std::abort();
            for (Eigen::Index i = 0; i < p.rows(); ++i)
                for (Eigen::Index j = 0; j < i; ++j)
                    if (!(p(i, j) == p(j, i)) && !(std::isnan(p(i, j)) && std::isnan(p(j, i)))) std::abort();
        } catch (const std::domain_error&) {
        }
    };
    correlate(names);
    // Studies that name only a few of the tips, repeats included.
    if (tips >= 2) correlate({names[tips - 1], names[0], names[tips - 1]});
    // Names of internal nodes are matched too (the first node in pre-order with the name).
    std::vector<std::string> all_names;
    std::vector<const vantric::Node*> stack{&root};
    while (!stack.empty() && all_names.size() < 200) {
        const vantric::Node* node = stack.back();
        stack.pop_back();
        all_names.push_back(node->name());
        for (const auto& child : node->descendants()) stack.push_back(child.get());
    }
    correlate(all_names);
    if (all_names.size() >= 3) correlate({all_names[2], all_names[1]});
    return 0;
}
