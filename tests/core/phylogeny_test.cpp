#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/phylogeny/correlation.h"
#include "core/phylogeny/newick.h"
#include "core/phylogeny/node.h"
#include "core/phylogeny/phylogeny_import.h"
#include "core/phylogeny/tree_layout.h"

namespace vantric {
namespace {

using ::testing::ElementsAre;

std::unique_ptr<Node> parse(std::string_view text) {
    auto result = read_newick_tree(text);
    EXPECT_TRUE(result) << "not read: " << text;
    return result ? std::move(*result) : nullptr;
}

const Node& child(const Node& node, std::size_t index) {
    return *node.descendants().at(index);
}

// ((A:1,B:1):2,D:3); : root -> [AB (2) -> [A (1), B (1)], D (3)], root length 1.
class SmallTree : public ::testing::Test {
protected:
    std::unique_ptr<Node> root = parse("((A:1,B:1):2,D:3);");
    const Node& ab = child(*root, 0);
    const Node& a = child(ab, 0);
    const Node& b = child(ab, 1);
    const Node& d = child(*root, 1);
};

TEST_F(SmallTree, ReadsStructureNamesAndLengths) {
    EXPECT_EQ(root->n_descendants(), 2u);
    EXPECT_EQ(root->branch_length(), 1.0);  // never given
    EXPECT_EQ(root->ancestor(), nullptr);
    EXPECT_EQ(ab.branch_length(), 2.0);
    EXPECT_EQ(ab.name(), "");
    EXPECT_EQ(a.name(), "A");
    EXPECT_EQ(b.branch_length(), 1.0);
    EXPECT_EQ(d.name(), "D");
    EXPECT_EQ(d.branch_length(), 3.0);
    EXPECT_EQ(a.ancestor(), &ab);
    EXPECT_EQ(root->n_tips(), 3u);
    EXPECT_EQ(ab.n_tips(), 2u);
    EXPECT_EQ(a.n_tips(), 1u);
    EXPECT_THAT(root->tip_names(), ElementsAre("A", "B", "D"));
    EXPECT_THAT(a.tip_names(), ElementsAre("A"));
    EXPECT_THAT(root->tip_nodes(), ElementsAre(&a, &b, &d));
}

TEST_F(SmallTree, Relations) {
    EXPECT_EQ(a.root(), root.get());
    EXPECT_EQ(root->root(), root.get());
    EXPECT_TRUE(root->is_descendant(a));
    EXPECT_TRUE(ab.is_descendant(b));
    EXPECT_FALSE(ab.is_descendant(d));
    EXPECT_FALSE(a.is_descendant(a));  // not its own descendant
    EXPECT_FALSE(a.is_descendant(ab));
    EXPECT_TRUE(a.is_sibling(b));
    EXPECT_TRUE(ab.is_sibling(d));
    EXPECT_FALSE(a.is_sibling(d));
    EXPECT_FALSE(root->is_sibling(*root));  // a root hangs from nothing
    auto other = parse("(X,Y);");
    EXPECT_FALSE(root->is_sibling(*other));
}

TEST_F(SmallTree, CommonAncestor) {
    EXPECT_EQ(a.common_ancestor(a), &ab);  // with itself: the node above
    EXPECT_EQ(a.common_ancestor(b), &ab);
    EXPECT_EQ(b.common_ancestor(a), &ab);
    EXPECT_EQ(a.common_ancestor(d), root.get());
    EXPECT_EQ(ab.common_ancestor(a), &ab);  // with a node below: itself
    EXPECT_EQ(a.common_ancestor(ab), &ab);  // below the query: the query
    EXPECT_EQ(a.common_ancestor(*root), root.get());
    EXPECT_EQ(root->common_ancestor(*root), nullptr);
    auto other = parse("(X,Y);");
    EXPECT_EQ(a.common_ancestor(child(*other, 0)), nullptr);
}

TEST_F(SmallTree, Distances) {
    // hand-derived from the lengths: A 1, AB 2, B 1, D 3; the upper node's branch never counts.
    EXPECT_EQ(a.distance_to_ancestor(a), 0.0);
    EXPECT_EQ(a.distance_to_ancestor(ab), 1.0);
    EXPECT_EQ(a.distance_to_ancestor(*root), 3.0);
    EXPECT_EQ(d.distance_to_ancestor(*root), 3.0);
    EXPECT_EQ(a.distance_on_tree(b), 2.0);
    EXPECT_EQ(a.distance_on_tree(d), 6.0);
    EXPECT_EQ(a.distance_on_tree(*root), 3.0);
    EXPECT_EQ(root->distance_on_tree(a), 3.0);
    EXPECT_EQ(ab.distance_on_tree(ab), 0.0);
    // max over paths: 1 + max(2 + 1, 3) = 4 from the root, 2 + 1 = 3 from AB, 3 from D
    EXPECT_EQ(root->max_node_tip_length(), 4.0);
    EXPECT_EQ(ab.max_node_tip_length(), 3.0);
    EXPECT_EQ(d.max_node_tip_length(), 3.0);
}

TEST_F(SmallTree, QueriesOutsideTheirBoundsAreCallerErrors) {
    EXPECT_THROW((void)a.distance_to_ancestor(d), std::invalid_argument);
    EXPECT_THROW((void)root->distance_to_ancestor(a), std::invalid_argument);
    auto other = parse("(X,Y);");
    EXPECT_THROW((void)a.distance_on_tree(*other), std::invalid_argument);
}

TEST(NodeQueries, NamesAndLookup) {
    // The internal node named A comes before the tip A in pre-order.
    auto root = parse("((X,Y)A,A,Zoë);");
    const Node* found = root->find_tip_by_name("A");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, &child(*root, 0));
    EXPECT_EQ(root->find_tip_by_name("Zoë"), &child(*root, 2));
    EXPECT_EQ(root->find_tip_by_name("Q"), nullptr);
    EXPECT_EQ(root->max_node_name(), 3u);  // "Zoë" is 3 characters in 4 bytes
    EXPECT_EQ(child(*root, 0).max_node_name(), 1u);
}

TEST(NodeQueries, MaxTipLengthKeepsNegativeLengths) {
    // A longest path of -2 must not be hidden behind a 0 start: 1 + max(-2, -3) = -1. The reader
    // refuses negative lengths, so they are set by hand.
    auto root = parse("(A,B);");
    root->descendants()[0]->set_branch_length(-2.0);
    root->descendants()[1]->set_branch_length(-3.0);
    EXPECT_EQ(root->max_node_tip_length(), -1.0);
}

TEST(NodeQueries, AddChildLinksBothWays) {
    Node top("top");
    Node* kid = top.add_child(std::make_unique<Node>("kid", 0.5));
    EXPECT_EQ(kid->ancestor(), &top);
    EXPECT_EQ(top.n_descendants(), 1u);
    EXPECT_EQ(kid->branch_length(), 0.5);
    EXPECT_THROW(top.add_child(nullptr), std::invalid_argument);
}

struct ReadCase {
    const char* text;
    std::vector<std::string> tips;
    std::string root_name;
    double root_length;
    std::vector<double> tip_lengths;
};

class NewickReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(NewickReads, Case) {
    const ReadCase& c = GetParam();
    auto root = parse(c.text);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->tip_names(), c.tips);
    EXPECT_EQ(root->name(), c.root_name);
    EXPECT_EQ(root->branch_length(), c.root_length);
    std::vector<double> lengths;
    for (const Node* tip : root->tip_nodes()) lengths.push_back(tip->branch_length());
    EXPECT_EQ(lengths, c.tip_lengths);
}

INSTANTIATE_TEST_SUITE_P(
    Phylogeny, NewickReads,
    ::testing::Values(ReadCase{"(A, B);", {"A", "B"}, "", 1.0, {1.0, 1.0}},
                      ReadCase{"(A,B)AB:0.5;", {"A", "B"}, "AB", 0.5, {1.0, 1.0}},
                      // blanks inside names stay, blanks and line breaks around names and lengths go
                      ReadCase{"(Homo sapiens : 1.5 ,\n  Pan\ntroglodytes\r\n:2\n)\n;",
                               {"Homo sapiens", "Pan\ntroglodytes"},
                               "",
                               1.0,
                               {1.5, 2.0}},
                      // only the first tree of a file
                      ReadCase{"(A,B);\n(C,D,E);", {"A", "B"}, "", 1.0, {1.0, 1.0}},
                      // quotes and comments are ordinary characters
                      ReadCase{"('A b'[x]:1,B);", {"'A b'[x]", "B"}, "", 1.0, {1.0, 1.0}},
                      // a length-only token leaves the name empty; signs, exponents and bare fractions are numbers
                      ReadCase{"(:2,B:+.5,C:5.,D:1e-3,E:2E+1,F:-0)R;",
                               {"", "B", "C", "D", "E", "F"},
                               "R",
                               1.0,
                               {2.0, 0.5, 5.0, 0.001, 20.0, 0.0}},
                      // unnamed tips may repeat; a name given to a node that then gets children is not a tip's
                      ReadCase{"((,),:1);", {"", "", ""}, "", 1.0, {1.0, 1.0, 1.0}},
                      ReadCase{"(A,A(B,C));", {"A", "B", "C"}, "", 1.0, {1.0, 1.0, 1.0}},
                      // a label before the first "(" names the root
                      ReadCase{"Top:3(A,B);", {"A", "B"}, "Top", 3.0, {1.0, 1.0}}, ReadCase{";", {""}, "", 1.0, {1.0}},
                      ReadCase{"Solo:2;", {"Solo"}, "Solo", 2.0, {2.0}}));

struct FailCase {
    const char* text;
    NewickFailure failure;
    std::size_t position;
    const char* name = "";  // the repeated tip name
};

class NewickFails : public ::testing::TestWithParam<FailCase> {};

TEST_P(NewickFails, Case) {
    const FailCase& c = GetParam();
    const auto result = read_newick_tree(c.text);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, c.failure);
    EXPECT_EQ(result.error().position, c.position);
    EXPECT_EQ(result.error().name, c.name);
}

INSTANTIATE_TEST_SUITE_P(Phylogeny, NewickFails,
                         ::testing::Values(FailCase{"(A,B)", NewickFailure::missing_semicolon, 5},
                                           FailCase{"", NewickFailure::missing_semicolon, 0},
                                           FailCase{"A,B;", NewickFailure::comma_at_top, 1},
                                           FailCase{"(A,B),C;", NewickFailure::comma_at_top, 5},
                                           FailCase{"(A:1:2,B);", NewickFailure::several_colons, 1},
                                           FailCase{"(A,B::1);", NewickFailure::several_colons, 3},
                                           FailCase{"(A:x,B);", NewickFailure::bad_branch_length, 1},
                                           FailCase{"(A:,B);", NewickFailure::bad_branch_length, 1},
                                           FailCase{"(A:1 2,B);", NewickFailure::bad_branch_length, 1},
                                           FailCase{"(A:1.2.3,B);", NewickFailure::bad_branch_length, 1},
                                           FailCase{"(A:1e,B);", NewickFailure::bad_branch_length, 1},
                                           FailCase{"(A:.,B);", NewickFailure::bad_branch_length, 1},
                                           FailCase{"(A:inf,B);", NewickFailure::bad_branch_length, 1},
                                           FailCase{"(A:nan,B);", NewickFailure::bad_branch_length, 1},
                                           FailCase{"(A:1e999,B);", NewickFailure::bad_branch_length, 1},
                                           FailCase{"(A:-1,B);", NewickFailure::negative_branch_length, 1},
                                           FailCase{"(A,B)R:-1e-300;", NewickFailure::negative_branch_length, 5},
                                           // the "(" left open nearest the end
                                           FailCase{"((A,B,C);", NewickFailure::unclosed_parenthesis, 0},
                                           FailCase{"((A,B),(C,D);", NewickFailure::unclosed_parenthesis, 0},
                                           FailCase{"(A,(B,(C);", NewickFailure::unclosed_parenthesis, 3},
                                           FailCase{"(A,B)))X;", NewickFailure::unopened_parenthesis, 5},
                                           FailCase{")A;", NewickFailure::unopened_parenthesis, 0},
                                           // the second tip of a name, wherever the first is
                                           FailCase{"(A,(B, A:2));", NewickFailure::duplicate_tip_name, 6, "A"},
                                           FailCase{"((A,B)X,(C,B)Y);", NewickFailure::duplicate_tip_name, 11, "B"},
                                           // errors after the first ";" are never seen, errors before it always are
                                           FailCase{"(A:1:1,B);(C);", NewickFailure::several_colons, 1}));

TEST(NewickReads, ErrorsAfterTheFirstTreeAreIgnored) {
    EXPECT_TRUE(read_newick_tree("(A,B);C,D:x:y"));
}

// ((A:1,B:1):1,F:2); with the root length not given (1): D = 1 + max(1 + 1, 2) = 3.
TEST(PhylogeneticCorrelation, SharedLengthOverDepth) {
    auto root = parse("((A:1,B:1):1,F:2);");
    const Eigen::MatrixXd p = phylogenetic_correlation({"A", "B", "F", "A"}, *root);
    ASSERT_EQ(p.rows(), 4);
    Eigen::MatrixXd expected(4, 4);
    // A-B and A-A share the AB branch (1) below the root: 1/3; F shares nothing with them.
    expected << 1, 1.0 / 3, 0, 1.0 / 3,  //
        1.0 / 3, 1, 0, 1.0 / 3,          //
        0, 0, 1, 0,                      //
        1.0 / 3, 1.0 / 3, 0, 1;
    EXPECT_TRUE(p.isApprox(expected, 1e-15)) << p;
}

TEST(PhylogeneticCorrelation, ReferenceNodeIsTheStudiesCommonAncestor) {
    // A, B and C meet at Q (length 1), so R = Q and D = 1 + max(2 + 1, 1) = 4; A and B share the
    // AB branch (2) below Q: 0.5. F plays no part.
    auto root = parse("(((A:1,B:1):2,C:1)Q:1,F:1);");
    const Eigen::MatrixXd p = phylogenetic_correlation({"A", "B", "C"}, *root);
    EXPECT_DOUBLE_EQ(p(0, 1), 0.5);
    EXPECT_DOUBLE_EQ(p(1, 0), 0.5);
    EXPECT_DOUBLE_EQ(p(0, 2), 0.0);
    EXPECT_DOUBLE_EQ(p(2, 2), 1.0);
    // One study: nothing to correlate.
    EXPECT_EQ(phylogenetic_correlation({"C"}, *root), Eigen::MatrixXd::Identity(1, 1));
}

TEST(PhylogeneticCorrelation, UndefinedCasesAreReported) {
    auto root = parse("((A:1,B:1):1,F:2);");
    EXPECT_THROW(phylogenetic_correlation({"A", "Q"}, *root), std::invalid_argument);
    auto solo = parse("A;");  // two studies of the only node: nothing lies above them
    EXPECT_THROW(phylogenetic_correlation({"A", "A"}, *solo), std::domain_error);
    auto flat = parse("(A:0,B:0):0;");
    EXPECT_THROW(phylogenetic_correlation({"A", "B"}, *flat), std::domain_error);
}

// Finds the horizontal line drawn at height y, or fails.
const TreeSegment* horizontal_at(const TreeDrawing& drawing, double y, double x1) {
    for (const TreeSegment& s : drawing.lines) {
        if (s.y1 == s.y2 && std::abs(s.y1 - y) < 1e-9 && std::abs(s.x1 - x1) < 1e-9) return &s;
    }
    return nullptr;
}

TEST(TreeLayout, SmallTreeToScale) {
    // The root's branch is drawn, and scaled, only when the text gives it: here 1 of 4 units.
    auto root = parse("((A:1,B:1):2,D:3):1;");
    const TreeScale scale = tree_drawing_scale(*root);
    EXPECT_DOUBLE_EQ(scale.scale, 225.0);  // 900 / 4
    EXPECT_FALSE(scale.unit_lengths);
    const TreeDrawing drawing = layout_phylogeny(*root);
    // hand-derived: three tips in thirds of 0..1000 -> A 1000/6, B 500, D 5000/6 (A lowest, D
    // highest); AB at (A + B) / 2 = 1000/3; the root at (AB + D) / 2 = 3500/6.
    const double a = 1000.0 / 6, b = 500.0, d = 5000.0 / 6, ab = 1000.0 / 3, top = 3500.0 / 6;
    EXPECT_NEAR(drawing.height, top, 1e-9);
    const TreeSegment* stub = horizontal_at(drawing, top, 0.0);
    ASSERT_NE(stub, nullptr);
    EXPECT_DOUBLE_EQ(stub->x2, 225.0);
    ASSERT_NE(horizontal_at(drawing, ab, 225.0), nullptr);
    EXPECT_DOUBLE_EQ(horizontal_at(drawing, ab, 225.0)->x2, 675.0);  // 225 + 2 * 225
    EXPECT_DOUBLE_EQ(horizontal_at(drawing, a, 675.0)->x2, 900.0);
    ASSERT_NE(horizontal_at(drawing, b, 675.0), nullptr);
    EXPECT_DOUBLE_EQ(horizontal_at(drawing, d, 225.0)->x2, 900.0);  // 225 + 3 * 225
    // 4 branches + 2 joining lines; the root's vertical line runs from AB to D at x = 225
    EXPECT_EQ(drawing.lines.size(), 7u);
    bool joined = false;
    for (const TreeSegment& s : drawing.lines) {
        joined |= s.x1 == 225.0 && s.x2 == 225.0 && std::abs(s.y1 - ab) < 1e-9 && std::abs(s.y2 - d) < 1e-9;
    }
    EXPECT_TRUE(joined);
    ASSERT_EQ(drawing.labels.size(), 3u);
    EXPECT_EQ(drawing.labels[0].text, "A");
    EXPECT_DOUBLE_EQ(drawing.labels[0].x, 905.0);
    EXPECT_NEAR(drawing.labels[0].y, a - 5.0, 1e-9);
    EXPECT_EQ(drawing.labels[2].text, "D");
    EXPECT_TRUE(layout_phylogeny(*root, false).labels.empty());

    // Without a root length there is no stem: the tree starts at x = 0 and 3 units span 900.
    auto bare = parse("((A:1,B:1):2,D:3);");
    EXPECT_DOUBLE_EQ(tree_drawing_scale(*bare).scale, 300.0);
    const TreeDrawing no_stem = layout_phylogeny(*bare);
    EXPECT_EQ(no_stem.lines.size(), 6u);  // 4 branches and 2 joining lines; the root has no line
    EXPECT_EQ(horizontal_at(no_stem, top, 0.0), nullptr);
    ASSERT_NE(horizontal_at(no_stem, ab, 0.0), nullptr);
    EXPECT_DOUBLE_EQ(horizontal_at(no_stem, ab, 0.0)->x2, 600.0);
    EXPECT_DOUBLE_EQ(horizontal_at(no_stem, d, 0.0)->x2, 900.0);
}

TEST(TreeLayout, EqualLengthsSingleChildAndZeroLengthTrees) {
    // No lengths: every branch 1, the root's not drawn, longest path 2 branches -> 450 units each.
    auto plain = parse("((A,B),C);");
    EXPECT_DOUBLE_EQ(tree_drawing_scale(*plain).scale, 450.0);
    // A node with one descendant sits level with it.
    auto chain = parse("((A:1):1,B:1):1;");
    const TreeDrawing drawing = layout_phylogeny(*chain);
    const double a = 250.0;                                // first of two tips: middle of 0..500
    EXPECT_NE(horizontal_at(drawing, a, 300.0), nullptr);  // the lone child's parent, level with A
    EXPECT_NE(horizontal_at(drawing, a, 600.0), nullptr);  // A itself
    // All lengths 0: drawn with unit lengths (2 branches deep -> 450 units), never divided by 0.
    auto flat = parse("(A:0,B:0):0;");
    const TreeScale scale = tree_drawing_scale(*flat);
    EXPECT_TRUE(scale.unit_lengths);
    EXPECT_DOUBLE_EQ(scale.scale, 450.0);
    const TreeDrawing flat_drawing = layout_phylogeny(*flat);
    EXPECT_DOUBLE_EQ(flat_drawing.labels[0].x, 905.0);
}

// The scale bar is the largest of 1, 2 and 5 times a power of ten within a quarter of the
// longest root-to-tip path; a tree drawn with equal branches (a text without lengths) has none.
TEST(TreeLayout, ScaleBarIsARoundQuarterOfTheLongestPath) {
    struct Case {
        const char* newick;
        double length;
        const char* label;
    } cases[] = {
        // The root's own branch counts when the text gives it.
        {"((A:1,B:1):2,D:3):1;", 1.0, "1"},   // longest 1 + 3: a quarter is 1
        {"((A:1,B:1):2,D:3);", 0.5, "0.5"},   // longest 3: 0.75 -> 0.5
        {"(A:0.37,B:0.1):0;", 0.05, "0.05"},  // 0.0925 -> 0.05
        {"(A:0.37,B:0.1);", 0.05, "0.05"},    // no root length: no stem, 0.37 / 4 -> 0.05
        {"(A:120,B:3):0;", 20.0, "20"},       // 30 -> 20
        {"(A:1.2,B:1):0;", 0.2, "0.2"},       // 0.3 -> 0.2 (not 0.1 by rounding)
        {"(A:0.00004,B:0.00001):0;", 0.00001, "0.00001"},
        {"(A:2e6,B:1):0;", 500000.0, "500000"},
    };
    for (const Case& c : cases) {
        const std::optional<TreeScaleBar> bar = tree_scale_bar(layout_phylogeny(*parse(c.newick)));
        ASSERT_TRUE(bar) << c.newick;
        EXPECT_NEAR(bar->length, c.length, c.length * 1e-12) << c.newick;
        EXPECT_EQ(bar->label, c.label) << c.newick;
    }
    EXPECT_FALSE(tree_scale_bar(layout_phylogeny(*parse("((A,B),C);"))));
    EXPECT_FALSE(tree_scale_bar(layout_phylogeny(*parse("(A:0,B:0):0;"))));
}

TEST(PhylogenyImport, ReportsTheFirstTreeOfAFile) {
    const std::string path = std::string(VANTRIC_TEST_DATA_DIR) + "/two_trees.nwk";
    const auto loaded = import_phylogeny_file(path);
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_THAT(loaded->root->tip_names(), ElementsAre("Homo sapiens", "Pan troglodytes", "Gorilla gorilla"));
    ASSERT_EQ(loaded->blocks.size(), 2u);
    EXPECT_THAT(loaded->blocks[0], ElementsAre("<h3>Load Phylogeny</h3>"));
    EXPECT_THAT(loaded->blocks[1],
                ElementsAre("Imported phylogeny from " + path, "Imported phylogeny contains 3 tips"));
}

TEST(PhylogenyImport, FailuresLeaveNoTreeAndSayWhy) {
    const auto missing = import_phylogeny_file("/no/such/dir/tree.nwk");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().title, "Input/Output Error");
    EXPECT_EQ(missing.error().message, "Error reading file /no/such/dir/tree.nwk: no such file");
    EXPECT_EQ(import_phylogeny_file(VANTRIC_TEST_DATA_DIR).error().title, "Input/Output Error");

    // The box names the reason and, where there is one, the line and column (in characters) of
    // the token that failed.
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {"A,B;", "A \",\" outside all parentheses at line 1, column 2."},
        {"(A,B)", "No \";\" ends the tree."},
        {"(A,\n B:1:2);", "A label with more than one \":\" at line 2, column 2."},
        {"(Äö,\n\n  Bé:x);", "A branch length that is not a number at line 3, column 3."},
        {"(\u00e9\u00e9:1,B:y);", "A branch length that is not a number at line 1, column 7."},
        {"(A,\n  B:-2);", "A negative branch length at line 2, column 3."},
        {"(A,\n(B,C;", "A \"(\" that is never closed, at line 2, column 1."},
        {"(A,B));", "A \")\" with no \"(\" to close, at line 1, column 6."},
        {"(Homo sapiens,\n (Pan, Homo sapiens :1));", "A second tip named \"Homo sapiens\" at line 2, column 8."},
    };
    for (const Case& c : cases) {
        const auto bad = import_phylogeny_text(c.text, "t.nwk");
        ASSERT_FALSE(bad) << c.text;
        EXPECT_EQ(bad.error().title, "Import Error");
        EXPECT_EQ(bad.error().message,
                  std::string("t.nwk does not appear to contain a phylogeny in Newick format. ") + c.reason);
    }
}

// NUL bytes or bytes that are not UTF-8 make a file that is no text at all, whatever follows.
TEST(PhylogenyImport, BinaryIsNotATextFile) {
    using namespace std::string_literals;
    for (const std::string& text : {"\x7f"
                                    "ELF\x02\x01\x01\0\0\0(A,B);"s,
                                    "(A,B);\0"s, "(A\xff,B);"s, "(A,B\xc3);"s, "\xEF\xBB\xBF(A,\xed\xa0\x80);"s}) {
        const auto bad = import_phylogeny_text(text, "t.nwk");
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error().title, "Import Error");
        EXPECT_EQ(bad.error().message, "t.nwk does not appear to be a text file.");
    }
    EXPECT_TRUE(import_phylogeny_text("(Zo\u00eb,\u00c5sa);", "t.nwk"));
}

TEST(PhylogenyImport, FileNameCannotChangeTheReportHtml) {
    const auto loaded = import_phylogeny_text("\xEF\xBB\xBF(A,B);", "<b>x&y</b> \"1\".nwk");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->root->name(), "");  // the byte-order mark is not part of the root's name
    EXPECT_EQ(loaded->blocks[1][0], "Imported phylogeny from &lt;b&gt;x&amp;y&lt;/b&gt; \"1\".nwk");
}

// (t0,(t1,(t2,...(tN-1,tN)...))); every length 1: N + 1 tips, the deepest tip N levels down.
std::string caterpillar(int levels) {
    std::string text;
    text.reserve(static_cast<std::size_t>(levels) * 14);
    for (int i = 0; i < levels; ++i) text += "(t" + std::to_string(i) + ":1,";
    text += "t" + std::to_string(levels) + ":1";
    text.append(static_cast<std::size_t>(levels), ')');
    text += ";";
    return text;
}

// Balanced split of tips [first, first + count) with every branch 0.5.
void balanced(std::string& text, int first, int count) {
    if (count == 1) {
        text += "t" + std::to_string(first) + ":0.5";
        return;
    }
    const int left = count / 2;
    text += "(";
    balanced(text, first, left);
    text += ",";
    balanced(text, first + left, count - left);
    text += "):0.5";
}

double seconds_to_read(const std::string& text, std::unique_ptr<Node>& root) {
    const auto start = std::chrono::steady_clock::now();
    root = parse(text);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(LargeTrees, DeepCaterpillarIsReadQueriedAndFreed) {
    constexpr int levels = 100000;
    const std::string text = caterpillar(levels);
    std::unique_ptr<Node> root;
    const double seconds = seconds_to_read(text, root);
    std::cout << "[ timing ] caterpillar of " << levels << " levels (" << text.size() << " bytes) read in "
              << seconds * 1000 << " ms\n";
    ASSERT_TRUE(root);
    EXPECT_EQ(root->n_tips(), static_cast<std::size_t>(levels) + 1);
    // root 1 + (levels - 1) inner branches + the last tip 1
    EXPECT_EQ(root->max_node_tip_length(), levels + 1.0);
    const Node* deepest = root->find_tip_by_name("t" + std::to_string(levels));
    const Node* first = root->find_tip_by_name("t0");
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(node_depth(*deepest), static_cast<std::size_t>(levels));
    EXPECT_EQ(deepest->root(), root.get());
    EXPECT_EQ(deepest->distance_to_ancestor(*root), levels);
    EXPECT_EQ(deepest->common_ancestor(*first), root.get());
    EXPECT_EQ(first->distance_on_tree(*deepest), levels + 1.0);
    EXPECT_TRUE(root->is_descendant(*deepest));
    EXPECT_EQ(root->tip_names().back(), "t100000");
    EXPECT_EQ(root->max_node_name(), 7u);
    const TreeDrawing drawing = layout_phylogeny(*root);
    EXPECT_EQ(drawing.labels.size(), static_cast<std::size_t>(levels) + 1);
    root.reset();  // a recursive teardown would overflow the stack here
}

TEST(LargeTrees, UnclosedParenthesesNeverRecurse) {
    // 100,000 "(" is not a tree, with or without a ";" (the chain read up to it is freed without
    // deep recursion); closed, it is a chain of empty nodes down to one tip, which must be read,
    // drawn and freed without deep recursion too.
    const std::string open(100000, '(');
    for (const std::string& text : {open, open + ";"}) {
        const auto refused = import_phylogeny_text(text, "deep.tre");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().title, "Import Error");
    }
    EXPECT_EQ(read_newick_tree(open + ";").error().position, 99999u);
    auto chain = import_phylogeny_text(open + std::string(100000, ')') + ";", "deep.tre");
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->root->n_tips(), 1u);
    // every branch has the default length 1: the root's own plus 100,000 below it
    EXPECT_EQ(chain->root->max_node_tip_length(), 100001.0);
    EXPECT_EQ(layout_phylogeny(*chain->root).labels.size(), 1u);
}

TEST(LargeTrees, WideBalancedTreeIsReadQueriedAndFreed) {
    constexpr int tips = 50000;
    std::string text;
    balanced(text, 0, tips);
    text += ";";
    std::unique_ptr<Node> root;
    const double seconds = seconds_to_read(text, root);
    std::cout << "[ timing ] balanced tree of " << tips << " tips (" << text.size() << " bytes) read in "
              << seconds * 1000 << " ms\n";
    ASSERT_TRUE(root);
    EXPECT_EQ(root->n_tips(), static_cast<std::size_t>(tips));
    // 2^15 < 50000 <= 2^16: the deepest tip is 16 branches of 0.5 below the root, whose own
    // branch is 0.5 as well -> 8.5.
    EXPECT_EQ(root->max_node_tip_length(), 8.5);
    const Node* t0 = root->find_tip_by_name("t0");
    const Node* last = root->find_tip_by_name("t49999");
    ASSERT_NE(t0, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(t0->common_ancestor(*last), root.get());
    EXPECT_EQ(root->tip_names()[12345], "t12345");
    const TreeDrawing drawing = layout_phylogeny(*root);
    EXPECT_EQ(drawing.labels.size(), static_cast<std::size_t>(tips));
    root.reset();
}

}  // namespace
}  // namespace vantric
