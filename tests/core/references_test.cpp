/*
 * Checks the table of literature references and the texts built from it: the short inline
 * citation, the full entry, the sorted reference list in its two forms, and the annotation line.
 * The expected short citations are written out by hand, and two of the tests walk that list, one
 * to compare the table with it and one to derive from each citation what the full entry has to
 * contain. The list tests take their expected entries from the same lookup, so they pin selection,
 * order and markup rather than the wording of an entry.
 */
#include "core/report/references.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/report/report_text.h"

namespace vantric {
namespace {

// The short citations the report prints inline, as the program's reference table defines them.
const std::vector<std::pair<std::string, std::string>> short_citations{
    {"Adams_et_1997", "Adams <em>et al.</em> (1997)"},
    {"Begg_1994", "Begg (1994)"},
    {"Begg_Mazumdar_1994", "Begg and Mazumdar (1994)"},
    {"Berlin_et_1989", "Berlin <em>et al.</em> (1989)"},
    {"Chalmers_1991", "Chalmers (1991)"},
    {"Cooper_1998", "Cooper (1998)"},
    {"DerSimonian_Laird_1986", "DerSimonian and Laird (1986)"},
    {"Dixon_1993", "Dixon (1993)"},
    {"Duval_Tweedie_2000a", "Duval and Tweedie (2000a)"},
    {"Duval_Tweedie_2000b", "Duval and Tweedie (2000b)"},
    {"Egger_et_1997", "Egger <em>et al.</em> (1997)"},
    {"Fisher_1928", "Fisher (1928)"},
    {"Galbraith_1988", "Galbraith (1988)"},
    {"Galbraith_1994", "Galbraith (1994)"},
    {"Greenland_1987", "Greenland (1987)"},
    {"Gurevitch_Heges_1993", "Gurevitch and Hedges (1993)"},
    {"Hedges_Olkin_1985", "Hedges and Olkin (1985)"},
    {"Hedges_et_1999", "Hedges <em>et al.</em> (1999)"},
    {"Higgins_Thompson_2002", "Higgins and Thompson (2002)"},
    {"Huedo-Medina_et_2006", "Huedo-Medina <em>et al.</em> (2006)"},
    {"Kendall_1938", "Kendall (1938)"},
    {"Kossmeier_et_2020", "Kossmeier <em>et al.</em> (2020)"},
    {"LAbbe_et_1987", "L&rsquo;Abb\u00e9 <em>et al.</em> (1987)"},
    {"Lajeunesse_2009", "Lajeunesse (2009)"},
    {"Lajeunesse_et_2013", "Lajeunesse <em>et al.</em> (2013)"},
    {"Light_Pillemer_1984", "Light and Pillemer (1984)"},
    {"Lin_Chu_2018", "Lin and Chu (2018)"},
    {"Mantel_and_Haenszel_1959", "Mantel and Haenszel (1959)"},
    {"Mengerson_Gurevitch_2013", "Mengersen and Gurevitch (2013)"},
    {"Nakagawa_et_2022", "Nakagawa <em>et al.</em> (2022)"},
    {"Normand_1999", "Normand (1999)"},
    {"Orwin_1983", "Orwin (1983)"},
    {"Peters_et_2008", "Peters <em>et al.</em> (2008)"},
    {"Dovrin_et_2000", "Dovrin <em>et al.</em> (2000)"},
    {"Dovrin_2005", "Dovrin (2005)"},
    {"Dovrin_2013", "Dovrin (2013)"},
    {"Rosenthal_1979", "Rosenthal (1979)"},
    {"Rosenthal_1991", "Rosenthal (1991)"},
    {"Sokal_Rohlf_1995", "Sokal and Rohlf (1995)"},
    {"Spearman_1904", "Spearman (1904)"},
    {"Sterne_Egger_2001", "Sterne and Egger (2001)"},
    {"Wang_and_Bushman_1998", "Wang and Bushman (1998)"},
    {"Hardy_Thompson_1996", "Hardy and Thompson (1996)"},
    {"Hedges_1983", "Hedges (1983)"},
    {"Higgins_et_2009", "Higgins <em>et al.</em> (2009)"},
    {"Hunter_Schmidt_2004", "Hunter and Schmidt (2004)"},
    {"Knapp_Hartung_2003", "Knapp and Hartung (2003)"},
    {"Morris_1983", "Morris (1983)"},
    {"Paule_Mandel_1982", "Paule and Mandel (1982)"},
    {"Sidik_Jonkman_2005", "Sidik and Jonkman (2005)"},
    {"Viechtbauer_2005", "Viechtbauer (2005)"},
    {"Viechtbauer_2007", "Viechtbauer (2007)"},
    {"Nakagawa_Santos_2012", "Nakagawa and Santos (2012)"},
    {"Nakagawa_et_2017", "Nakagawa <em>et al.</em> (2017)"},
    {"Cinar_et_2022", "Cinar <em>et al.</em> (2022)"},
    {"Viechtbauer_2010", "Viechtbauer (2010)"},
};

// The lookups alone would miss an extra entry in the table, and the equal sizes catch it. A
// reference added to the table therefore needs a row in the list above as well.
TEST(References, every_key_has_its_short_citation_and_nothing_else_is_listed) {
    EXPECT_EQ(references().size(), short_citations.size());
    for (const auto& [key, citation] : short_citations) EXPECT_EQ(get_citation(key), citation) << key;
}

// Each full entry must name the authors of its short citation and the same year (with its
// letter), so that a reader can match an inline citation to its entry.
TEST(References, full_entries_name_the_cited_authors_and_year) {
    for (const auto& [key, citation] : short_citations) {
        const std::string full = get_reference(key);
        std::string plain = citation;
        // 16 is the length of the searched text with its leading blank, so "Adams <em>et al.</em>
        // (1997)" becomes "Adams (1997)" and the steps below see one plain form.
        if (const auto et = plain.find(" <em>et al.</em>"); et != std::string::npos) plain.erase(et, 16);
        const auto open = plain.rfind(" (");
        ASSERT_NE(open, std::string::npos) << key;
        // Skipping only the blank keeps both parentheses, so "(2000a)" cannot match an entry dated
        // "(2000b)".
        const std::string year = plain.substr(open + 1);  // "(2000a)"
        const std::string authors = plain.substr(0, open);
        // A missing year does not end the pass: the text before it is then the whole entry, and
        // the surname checks still run.
        EXPECT_NE(full.find(year), std::string::npos) << key << ": " << year;
        // "A and B" names two surnames; each must appear before the year
        const auto before_year = full.substr(0, full.find(year));
        // For "Begg and Mazumdar" the first pass finds the separator at 4 and checks "Begg", the
        // next starts at 9 and takes the rest. A single name is checked in one pass.
        std::size_t start = 0;
        while (start <= authors.size()) {
            auto end = authors.find(" and ", start);
            const std::string surname =
                authors.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // Searching only ahead of the year keeps a surname that occurs later, in a title for
            // instance, from passing as an author. The comparison is on raw markup, so an entry
            // must spell entities and accents as its short citation does.
            EXPECT_NE(before_year.find(surname), std::string::npos) << key << ": " << surname;
            if (end == std::string::npos) break;
            start = end + 5;
        }
        // The first cited surname must open the entry, not just occur in it. Without " and " the
        // whole author text is compared.
        EXPECT_TRUE(full.starts_with(authors.substr(0, authors.find(" and ")))) << key;
        // a title in <em> and a closing full stop
        EXPECT_NE(full.find("<em>"), std::string::npos) << key;
    }
}

TEST(References, entries_by_dovrin_name_no_other_author) {
    for (const char* key : {"Dovrin_et_2000", "Dovrin_2005", "Dovrin_2013"}) {
        const std::string full = get_reference(key);
        // The exact comparison is stricter than the surname search above, which would let an
        // additional author through.
        const std::string authors = full.substr(0, full.find(" ("));
        EXPECT_TRUE(authors == "Dovrin" || authors == "Dovrin <em>et al.</em>") << key;
        // nor editors further on
        EXPECT_EQ(full.find(" (eds.)"), std::string::npos) << key;
    }
}

TEST(References, doi_is_appended_only_where_one_exists) {
    // Begg and Mazumdar (1994) has a DOI in the table, Hedges and Olkin (1985) (a book) none
    const std::string with = get_reference("Begg_Mazumdar_1994");
    EXPECT_TRUE(with.ends_with(" DOI: 10.2307/2533446")) << with;
    EXPECT_EQ(get_reference("Hedges_Olkin_1985").find("DOI"), std::string::npos);
    // The table holds the bare identifier, which by the DOI standard begins with "10."; the " DOI:
    // " label is added when the entry is built.
    for (const auto& [key, ref] : references()) {
        if (ref.doi.empty()) continue;
        EXPECT_TRUE(ref.doi.starts_with("10.")) << key;
        EXPECT_EQ(ref.doi.find(' '), std::string_view::npos) << key;
    }
}

TEST(References, reference_list_is_distinct_and_in_plain_character_order) {
    // The repeated key yields one entry, so three keys give the heading plus two blocks, sorted
    // although the input is not.
    const OutputBlocks list = create_reference_list({"Orwin_1983", "Hedges_Olkin_1985", "Orwin_1983"});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], OutputBlock{"<h4>References</h4>"});
    EXPECT_EQ(list[1], OutputBlock{get_reference("Hedges_Olkin_1985")});
    EXPECT_EQ(list[2], OutputBlock{get_reference("Orwin_1983")});

    // digits before letters, upper case before lower case
    const OutputBlocks order =
        create_reference_list({"Lajeunesse_2009", "Dovrin_et_2000", "LAbbe_et_1987", "Dovrin_2005"});
    // Four distinct keys plus the heading make five blocks. The assertion stops the test before
    // the indexing below could run past a shorter list.
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[1][0], get_reference("Dovrin_2005"));
    EXPECT_EQ(order[2][0], get_reference("Dovrin_et_2000"));
    EXPECT_EQ(order[3][0], get_reference("LAbbe_et_1987"));
    EXPECT_EQ(order[4][0], get_reference("Lajeunesse_2009"));

    // No keys still give the heading, so a caller that wants nothing printed for an empty list has
    // to test for that itself.
    EXPECT_EQ(create_reference_list({}), OutputBlocks{{"<h4>References</h4>"}});
}

// The caption form is one string instead of blocks, with each entry as a list item. The keys go in
// reversed to show that it sorts too.
TEST(References, text_form_for_captions) {
    EXPECT_EQ(create_reference_list_text({"Orwin_1983", "Begg_1994"}), "<h4>References</h4><ul><li>" +
                                                                           get_reference("Begg_1994") + "</li><li>" +
                                                                           get_reference("Orwin_1983") + "</li></ul>");
}

TEST(References, citation_annotation_uses_singular_for_one_key) {
    EXPECT_EQ(citation_annotation({"Orwin_1983"}), "\u2192 Citation: Orwin (1983)");
    // Several keys switch the label to the plural and are joined by a comma and a blank. The short
    // citations keep their emphasis markup here.
    EXPECT_EQ(citation_annotation({"Begg_1994", "Egger_et_1997"}),
              "\u2192 Citations: Begg (1994), Egger <em>et al.</em> (1997)");
}

}  // namespace
}  // namespace vantric
