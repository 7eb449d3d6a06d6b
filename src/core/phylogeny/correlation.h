#pragma once
// Correlation of studies implied by a phylogeny: two studies are correlated by the branch length
// their species share below the studies' common reference node, relative to that node's depth.

#include <string>
#include <vector>

#include <Eigen/Dense>

#include "core/phylogeny/node.h"

namespace vantric {

// The n x n correlation matrix P for `tip_names` (one per study, repeats allowed). Each name's
// node is the first match of `find_tip_by_name` on `root`. R is the common ancestor of all the
// studies' nodes, folded in study order; D = R.max_node_tip_length(); P(i,i) = 1 and
// P(i,j) = distance from common_ancestor(node_i, node_j) up to R, divided by D.
// Throws std::invalid_argument when a name is not in the tree, and std::domain_error when the
// correlation is undefined: no node lies above all the studies (a one-node tree, or a study
// matched to the root by name) or D is 0 (a tree without length).
Eigen::MatrixXd phylogenetic_correlation(const std::vector<std::string>& tip_names, const Node& root);
// The same for the studies' nodes, all of one tree (a study may sit on an inner node). R is
// written to `reference` when it is given. Throws std::domain_error as above.
Eigen::MatrixXd phylogenetic_correlation(const std::vector<const Node*>& study_nodes, const Node** reference = nullptr);

}  // namespace vantric
