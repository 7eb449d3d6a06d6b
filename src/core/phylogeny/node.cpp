#include "core/phylogeny/node.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace vantric {

namespace {

// Visits `top` and everything below it in pre-order (a node, then each descendant's subtree in
// order). `visit` returns false to stop early.
template <typename Visit>
void walk_preorder(const Node& top, Visit&& visit) {
    std::vector<const Node*> stack{&top};
    while (!stack.empty()) {
        const Node* node = stack.back();
        stack.pop_back();
        if (!visit(*node)) return;
        const auto& kids = node->descendants();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(it->get());
    }
}

std::size_t utf8_length(const std::string& text) {
    // Count every byte that does not continue a multi-byte sequence.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u; }));
}

}  // namespace

Node::Node(std::string name) : name_(std::move(name)) {}

Node::Node(std::string name, double branch_length)
    : name_(std::move(name)), branch_length_(branch_length), branch_length_given_(true) {}

Node::~Node() {
    // Detach the whole subtree into a flat list first: each node is destroyed only after its
    // children were moved out, so destruction never nests deeper than one level.
    std::vector<std::unique_ptr<Node>> pending = std::move(descendants_);
    descendants_.clear();
    while (!pending.empty()) {
        std::unique_ptr<Node> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->descendants_) pending.push_back(std::move(child));
        node->descendants_.clear();
    }
}

Node* Node::add_child(std::unique_ptr<Node> new_child) {
    if (!new_child) throw std::invalid_argument("add_child: no node given");
    if (new_child->ancestor_ != nullptr) throw std::invalid_argument("add_child: node already has an ancestor");
    new_child->ancestor_ = this;
    descendants_.push_back(std::move(new_child));
    return descendants_.back().get();
}

const Node* Node::root() const {
    const Node* node = this;
    while (node->ancestor_ != nullptr) node = node->ancestor_;
    return node;
}

Node* Node::root() {
    Node* node = this;
    while (node->ancestor_ != nullptr) node = node->ancestor_;
    return node;
}

bool Node::is_descendant(const Node& query) const {
    // Walking up from the query is bounded by its depth, not by the size of this subtree.
    for (const Node* node = query.ancestor_; node != nullptr; node = node->ancestor_) {
        if (node == this) return true;
    }
    return false;
}

bool Node::is_sibling(const Node& query) const {
    return ancestor_ != nullptr && ancestor_ == query.ancestor_;
}

std::size_t Node::n_tips() const {
    std::size_t tips = 0;
    walk_preorder(*this, [&](const Node& node) {
        if (node.is_tip()) ++tips;
        return true;
    });
    return tips;
}

double Node::distance_to_ancestor(const Node& query) const {
    double distance = 0.0;
    for (const Node* node = this; node != nullptr; node = node->ancestor_) {
        if (node == &query) return distance;
        distance += node->branch_length_;
    }
    throw std::invalid_argument("distance_to_ancestor: the query is not an ancestor of the node");
}

bool any_branch_length_given(const Node& top) {
    bool given = false;
    walk_preorder(top, [&](const Node& node) {
        given = node.branch_length_given();
        return !given;
    });
    return given;
}

std::size_t node_depth(const Node& node) {
    std::size_t depth = 0;
    for (const Node* n = node.ancestor(); n != nullptr; n = n->ancestor()) ++depth;
    return depth;
}

const Node* Node::common_ancestor(const Node& query) const {
    // Lowest node that is an ancestor-or-self of both, found by levelling the two depths. Given
    // that node L: when both nodes are the same node the answer is the node above it; in every
    // other case L itself is the answer (it is `query` when this node lies below `query`, this
    // node when `query` lies below it, and otherwise the first node above this one that has
    // `query` below it).
    if (&query == this) return ancestor_;
    const Node* a = this;
    const Node* b = &query;
    std::size_t depth_a = node_depth(*a);
    std::size_t depth_b = node_depth(*b);
    while (depth_a > depth_b) {
        a = a->ancestor_;
        --depth_a;
    }
    while (depth_b > depth_a) {
        b = b->ancestor_;
        --depth_b;
    }
    while (a != b) {
        a = a->ancestor_;
        b = b->ancestor_;
    }
    return a;  // null when the nodes belong to different trees
}

double Node::distance_on_tree(const Node& query) const {
    const Node* meeting = common_ancestor(query);
    if (&query == this) return 0.0;
    if (meeting == nullptr) throw std::invalid_argument("distance_on_tree: the nodes belong to different trees");
    // When one node lies below the other the meeting node is the upper one and its own distance
    // term is 0, so one sum covers all three cases.
    return distance_to_ancestor(*meeting) + query.distance_to_ancestor(*meeting);
}

double Node::max_node_tip_length() const {
    // Post-order over an explicit stack: a frame's `longest_below` is the longest path from that
    // node down to a tip over the descendants folded in so far.
    struct Frame {
        const Node* node;
        std::size_t next_child;
        double longest_below;
    };
    std::vector<Frame> stack{{this, 0, 0.0}};
    double result = 0.0;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next_child < frame.node->descendants_.size()) {
            const Node* child = frame.node->descendants_[frame.next_child++].get();
            stack.push_back({child, 0, 0.0});
            continue;
        }
        const double through = frame.node->branch_length_ + frame.longest_below;
        stack.pop_back();
        if (stack.empty()) {
            result = through;
        } else {
            Frame& parent = stack.back();
            // The first child sets the value, so negative lengths are not hidden behind a 0 start.
            parent.longest_below = parent.next_child == 1 ? through : std::max(parent.longest_below, through);
        }
    }
    return result;
}

std::size_t Node::max_node_name() const {
    std::size_t longest = 0;
    walk_preorder(*this, [&](const Node& node) {
        longest = std::max(longest, utf8_length(node.name_));
        return true;
    });
    return longest;
}

std::vector<const Node*> Node::tip_nodes() const {
    std::vector<const Node*> tips;
    walk_preorder(*this, [&](const Node& node) {
        if (node.is_tip()) tips.push_back(&node);
        return true;
    });
    return tips;
}

std::vector<std::string> Node::tip_names() const {
    std::vector<std::string> names;
    walk_preorder(*this, [&](const Node& node) {
        if (node.is_tip()) names.push_back(node.name_);
        return true;
    });
    return names;
}

const Node* Node::find_tip_by_name(std::string_view query) const {
    const Node* found = nullptr;
    walk_preorder(*this, [&](const Node& node) {
        if (node.name_ != query) return true;
        found = &node;
        return false;
    });
    return found;
}

}  // namespace vantric
