#include "core/phylogeny/newick.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vantric {

namespace {

// The colon is not listed here, so "name:length" reaches apply_label as one token.
bool is_structural(char c) {
    return c == '(' || c == ',' || c == ')' || c == ';';
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// Applies one label token to `node`; the failure kind when it is not a label.
std::optional<NewickFailure> apply_label(std::string_view token, Node& node) {
    const std::size_t colon = token.find(':');
    if (colon == std::string_view::npos) {
        node.set_name(std::string(trimmed(token)));
        return std::nullopt;
    }
    if (token.find(':', colon + 1) != std::string_view::npos) return NewickFailure::several_colons;
    const std::optional<double> length = parse_branch_length(trimmed(token.substr(colon + 1)));
    if (!length) return NewickFailure::bad_branch_length;
    if (*length < 0.0) return NewickFailure::negative_branch_length;
    // A token that begins with ":" gives only the length and leaves the name alone.
    if (colon > 0) node.set_name(std::string(trimmed(token.substr(0, colon))));
    node.set_branch_length(*length);
    return std::nullopt;
}

}  // namespace

std::optional<double> parse_branch_length(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t mantissa_start = i;
    std::size_t digits = 0;
    while (i < n && is_digit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && is_digit(text[i])) {
            ++i;
            ++digits;
        }
    }
    // Digits on both sides of the point count together, so ".5" and "5." pass while "." and "-"
    // fail.
    if (digits == 0) return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t exponent_start = i;
        while (i < n && is_digit(text[i])) ++i;
        if (i == exponent_start) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    // from_chars takes no leading "+"; the sign is applied by hand.
    double magnitude = 0.0;
    // For "-2.5e-3" mantissa_start is 1, so from_chars reads "2.5e-3" and the return line negates
    // it.
    const char* first = text.data() + mantissa_start;
    const char* last = text.data() + n;
    const auto [end, error] = std::from_chars(first, last, magnitude, std::chars_format::general);
    if (error != std::errc() || end != last || !std::isfinite(magnitude)) return std::nullopt;
    return (mantissa_start > 0 && text[0] == '-') ? -magnitude : magnitude;
}

Expected<std::unique_ptr<Node>, NewickError> read_newick_tree(std::string_view tree_str) {
    const std::size_t end = tree_str.find(';');
    if (end == std::string_view::npos) return NewickError{NewickFailure::missing_semicolon, tree_str.size()};

    auto top = std::make_unique<Node>();
    Node* current = top.get();
    std::vector<std::size_t> open;                             // offsets of the "(" not yet closed
    std::unordered_map<const Node*, std::size_t> named_where;  // offset of each name's token
    std::size_t i = 0;
    while (i < end) {
        const char c = tree_str[i];
        if (c == '(') {
            current = current->add_child(std::make_unique<Node>());
            open.push_back(i);
            ++i;
        } else if (c == ',') {
            Node* parent = current->ancestor();
            if (parent == nullptr) return NewickError{NewickFailure::comma_at_top, i};
            current = parent->add_child(std::make_unique<Node>());
            ++i;
        } else if (c == ')') {
            if (open.empty()) return NewickError{NewickFailure::unopened_parenthesis, i};
            open.pop_back();
            current = current->ancestor();
            ++i;
        } else {
            std::size_t j = i;
            while (j < end && !is_structural(tree_str[j])) ++j;
            if (const std::optional<NewickFailure> failure = apply_label(tree_str.substr(i, j - i), *current))
                return NewickError{*failure, i};
            if (!current->name().empty()) named_where[current] = i;
            i = j;
        }
    }
    if (!open.empty()) return NewickError{NewickFailure::unclosed_parenthesis, open.back()};

    // Whether a node is a tip is known only now: a name may come before the "(" below it.
    // The tips are walked left to right, so the second of two alike is the one named.
    std::unordered_set<std::string_view> seen;
    for (const Node* tip : top->tip_nodes()) {
        if (tip->name().empty()) continue;
        if (!seen.insert(tip->name()).second)
            return NewickError{NewickFailure::duplicate_tip_name, named_where.at(tip), tip->name()};
    }
    // "(" always adds below the current node, so the fresh start node is the root of everything.
    return top;
}

}  // namespace vantric
