#include "core/phylogeny/tree_layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/text/number_text.h"

namespace vantric {

TreeDrawing layout_tree(const Node& node, double minx, double /*maxx*/, double miny, double maxy, double scale,
                        bool draw_labels, bool unit_lengths, bool stem) {
    TreeDrawing drawing;
    // Sharing the band in proportion to tip counts, level by level, puts the k-th tip (from 0) of
    // the T below `node` at the middle of the k-th of T equal slices, so one running tip counter
    // replaces the per-node tip counts.
    const double tips = static_cast<double>(node.n_tips());
    const double slice = (maxy - miny) / tips;
    std::size_t next_tip = 0;

    struct Frame {
        const Node* node;
        double start;  // x of the ancestor
        double end;    // x where this node's branch ends
        std::size_t next_child;
        double first_height;
        double last_height;
    };
    auto branch_end = [&](const Node& n, double start) {
        return start + (unit_lengths ? 1.0 : n.branch_length()) * scale;
    };
    std::vector<Frame> stack;
    stack.push_back({&node, minx, stem ? branch_end(node, minx) : minx, 0, 0.0, 0.0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const auto& kids = frame.node->descendants();
        if (frame.next_child < kids.size()) {
            const Node& child = *kids[frame.next_child++];
            const double start = frame.end;
            stack.push_back({&child, start, branch_end(child, start), 0, 0.0, 0.0});
            continue;
        }
        double height = 0.0;
        if (kids.empty()) {
            height = miny + slice * (static_cast<double>(next_tip) + 0.5);
            ++next_tip;
            if (draw_labels) {
                drawing.labels.push_back(
                    {frame.end + TREE_LABEL_OFFSET, height - TREE_LABEL_OFFSET, height, frame.node->name()});
            }
        } else {
            // A node with one descendant sits level with it: the joining line has zero length.
            drawing.lines.push_back({frame.end, frame.first_height, frame.end, frame.last_height});
            height = (frame.first_height + frame.last_height) / 2.0;
        }
        if (stem || stack.size() > 1) drawing.lines.push_back({frame.start, height, frame.end, height});
        stack.pop_back();
        if (stack.empty()) {
            drawing.height = height;
        } else {
            Frame& parent = stack.back();
            if (parent.next_child == 1) parent.first_height = height;
            parent.last_height = height;
        }
    }
    return drawing;
}

bool draws_root_stem(const Node& root) {
    return root.branch_length_given();
}

TreeScale tree_drawing_scale(const Node& root) {
    const double span = TREE_PLOT_SIZE - TREE_LABEL_ROOM;
    const bool stem = draws_root_stem(root);
    const double longest = root.max_node_tip_length() - (stem ? 0.0 : root.branch_length());
    if (std::isfinite(longest) && longest > 0.0) return {span / longest, false};
    // Equal branches: the longest path counts the branches from the root's own (when drawn) down
    // to a tip; a lone root still gets one unit.
    std::size_t most_branches = 1;
    std::vector<std::pair<const Node*, std::size_t>> stack{{&root, stem ? 1 : 0}};
    while (!stack.empty()) {
        const auto [node, branches] = stack.back();
        stack.pop_back();
        most_branches = std::max(most_branches, branches);
        for (const auto& child : node->descendants()) stack.emplace_back(child.get(), branches + 1);
    }
    return {span / static_cast<double>(most_branches), true};
}

TreeDrawing layout_phylogeny(const Node& root, bool draw_labels) {
    const TreeScale scale = tree_drawing_scale(root);
    TreeDrawing drawing = layout_tree(root, 0.0, TREE_PLOT_SIZE, 0.0, TREE_PLOT_SIZE, scale.scale, draw_labels,
                                      scale.unit_lengths, draws_root_stem(root));
    // A text without lengths gives every branch the length 1: such a cladogram has no lengths for
    // a scale bar to measure.
    bool all_ones = true;
    std::vector<const Node*> stack{&root};
    while (!stack.empty() && all_ones) {
        const Node* node = stack.back();
        stack.pop_back();
        all_ones = node->branch_length() == 1.0;
        for (const auto& child : node->descendants()) stack.push_back(child.get());
    }
    drawing.branch_scale = scale.unit_lengths || all_ones ? 0.0 : scale.scale;
    return drawing;
}

std::optional<TreeScaleBar> tree_scale_bar(const TreeDrawing& drawing) {
    if (!(drawing.branch_scale > 0.0) || !std::isfinite(drawing.branch_scale)) return std::nullopt;
    const double longest = (TREE_PLOT_SIZE - TREE_LABEL_ROOM) / drawing.branch_scale;
    const double target = longest / 4.0;
    int exponent = static_cast<int>(std::floor(std::log10(target)));
    double step = std::pow(10.0, exponent);
    // The largest of 1, 2 and 5 times the power of ten that does not pass the target; the
    // factor's own rounding (0.3 / 0.1 = 2.9999...) must not push it one step down.
    int factor = 1;
    for (const int f : {2, 5, 10})
        if (f * step <= target * (1.0 + 1e-9)) factor = f;
    if (factor == 10) {
        factor = 1;
        ++exponent;
        step *= 10.0;
    }
    TreeScaleBar bar;
    bar.length = factor * step;
    bar.label = exponent >= 0 ? integer_text(std::llround(bar.length)) : fixed_text(bar.length, -exponent);
    return bar;
}

}  // namespace vantric
