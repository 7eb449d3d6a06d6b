#pragma once
// One node of a rooted phylogeny. Each node owns its descendants; the ancestor link is a plain
// back reference. Real trees are tens of thousands of tips wide and caterpillar trees thousands of
// levels deep, so no query here recurses: walks use explicit stacks or follow ancestor links, and
// the destructor tears a subtree down level by level instead of through nested destructor calls.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantric {

class Node {
public:
    Node() = default;
    // Without a length the branch counts as 1 and branch_length_given() is false.
    explicit Node(std::string name);
    Node(std::string name, double branch_length);
    ~Node();

    // Children hold raw back links to their ancestor, so a node never changes its address.
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    Node(Node&&) = delete;
    Node& operator=(Node&&) = delete;

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    double branch_length() const { return branch_length_; }
    void set_branch_length(double length) {
        branch_length_ = length;
        branch_length_given_ = true;
    }
    // False while the length is the default 1 that no file or caller gave.
    bool branch_length_given() const { return branch_length_given_; }
    // The node above, or null for the root. It changes only through add_child, so the back link
    // and the ownership can never disagree (a free setter could build a cycle).
    const Node* ancestor() const { return ancestor_; }
    Node* ancestor() { return ancestor_; }
    const std::vector<std::unique_ptr<Node>>& descendants() const { return descendants_; }

    // Appends `new_child` (which must not already have an ancestor) and returns it.
    Node* add_child(std::unique_ptr<Node> new_child);

    std::size_t n_descendants() const { return descendants_.size(); }
    bool is_tip() const { return descendants_.empty(); }

    const Node* root() const;
    Node* root();

    // True when `query` lies anywhere below this node; a node is not its own descendant.
    bool is_descendant(const Node& query) const;
    // True when both nodes hang from the same ancestor; a root has no siblings.
    bool is_sibling(const Node& query) const;
    std::size_t n_tips() const;

    // Sum of branch lengths from this node (its branch included) up to `query` (its branch
    // excluded); 0 when `query` is this node. Throws std::invalid_argument unless `query` is this
    // node or one of its ancestors.
    double distance_to_ancestor(const Node& query) const;
    // `query` when this node lies below it; otherwise the lowest node, starting from this node
    // itself, that has `query` below it. So a node's common ancestor with a node below it is
    // itself and with itself is its ancestor. Null when there is none (the root with itself, or
    // nodes of different trees).
    const Node* common_ancestor(const Node& query) const;
    // Path length between the two nodes. Throws std::invalid_argument for nodes of different
    // trees.
    double distance_on_tree(const Node& query) const;

    // This node's branch length plus the longest path from it down to a tip.
    double max_node_tip_length() const;
    // Greatest name length, in characters (UTF-8 code points), of this node and all below it.
    std::size_t max_node_name() const;
    // Tips below this node (this node itself if it is a tip), left to right.
    std::vector<std::string> tip_names() const;
    std::vector<const Node*> tip_nodes() const;
    // First node in pre-order, internal nodes included, whose name equals `query`.
    const Node* find_tip_by_name(std::string_view query) const;

private:
    std::string name_;
    double branch_length_ = 1.0;
    bool branch_length_given_ = false;
    Node* ancestor_ = nullptr;
    std::vector<std::unique_ptr<Node>> descendants_;
};

// Number of steps from `node` up to its root (0 for the root).
std::size_t node_depth(const Node& node);

// Whether any node at or below `top` was given a branch length.
bool any_branch_length_given(const Node& top);

}  // namespace vantric
