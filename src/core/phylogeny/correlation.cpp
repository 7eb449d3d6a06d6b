#include "core/phylogeny/correlation.h"

#include <stdexcept>
#include <unordered_map>

namespace vantric {

Eigen::MatrixXd phylogenetic_correlation(const std::vector<std::string>& tip_names, const Node& root) {
    std::unordered_map<std::string, const Node*> node_of_name;
    std::vector<const Node*> nodes;
    nodes.reserve(tip_names.size());
    for (const std::string& name : tip_names) {
        auto [it, added] = node_of_name.try_emplace(name, nullptr);
        if (added) {
            it->second = root.find_tip_by_name(name);
            if (it->second == nullptr)
                throw std::invalid_argument("phylogenetic_correlation: '" + name + "' is not in the tree");
        }
        nodes.push_back(it->second);
    }
    return phylogenetic_correlation(nodes);
}

Eigen::MatrixXd phylogenetic_correlation(const std::vector<const Node*>& study_nodes, const Node** reference_out) {
    const auto n = static_cast<Eigen::Index>(study_nodes.size());
    Eigen::MatrixXd correlation = Eigen::MatrixXd::Identity(n, n);
    if (n == 0) return correlation;

    // Many studies share a species: work on the distinct nodes.
    std::unordered_map<const Node*, Eigen::Index> species_of_node;
    std::vector<const Node*> species;
    std::vector<Eigen::Index> study_species(study_nodes.size());
    std::vector<int> studies_of_species;
    for (std::size_t i = 0; i < study_nodes.size(); ++i) {
        auto [it, added] = species_of_node.try_emplace(study_nodes[i], static_cast<Eigen::Index>(species.size()));
        if (added) {
            species.push_back(study_nodes[i]);
            studies_of_species.push_back(0);
        }
        study_species[i] = it->second;
        ++studies_of_species[static_cast<std::size_t>(it->second)];
    }

    // The fold runs over studies, not species: a repeated species lifts R above that tip.
    const Node* reference = species[static_cast<std::size_t>(study_species[0])];
    for (std::size_t i = 1; i < study_nodes.size() && reference != nullptr; ++i) {
        reference = species[static_cast<std::size_t>(study_species[i])]->common_ancestor(*reference);
    }
    if (reference == nullptr) throw std::domain_error("phylogenetic_correlation: no node lies above all the studies");
    if (reference_out) *reference_out = reference;
    const double depth = reference->max_node_tip_length();
    if (depth == 0.0)
        throw std::domain_error("phylogenetic_correlation: the tree has no length below the reference node");

    // Shared length of every pair of species. A species with itself shares the path down to the
    // node above its tip; that pair is only asked for when two studies have the species, because
    // only then does R lie above that node.
    const auto m = static_cast<Eigen::Index>(species.size());
    Eigen::MatrixXd shared = Eigen::MatrixXd::Zero(m, m);
    for (Eigen::Index a = 0; a < m; ++a) {
        for (Eigen::Index b = 0; b <= a; ++b) {
            if (a == b && studies_of_species[static_cast<std::size_t>(a)] < 2) continue;
            const Node* meeting =
                species[static_cast<std::size_t>(a)]->common_ancestor(*species[static_cast<std::size_t>(b)]);
            const double length = meeting->distance_to_ancestor(*reference) / depth;
            shared(a, b) = length;
            shared(b, a) = length;
        }
    }
    for (Eigen::Index i = 0; i < n; ++i) {
        for (Eigen::Index j = 0; j < i; ++j) {
            const double value =
                shared(study_species[static_cast<std::size_t>(i)], study_species[static_cast<std::size_t>(j)]);
            correlation(i, j) = value;
            correlation(j, i) = value;
        }
    }
    return correlation;
}

}  // namespace vantric
