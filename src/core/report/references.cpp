/*
 * Holds a fixed bibliography looked up by key and turns lists of keys into report text, as HTML.
 * The table is built once, on first use, and is read-only afterwards, so the functions can be
 * called in any order. A key goes through one lookup that gives either its entry or nothing, and
 * the two text getters answer an unknown key with the key itself. The annotation line joins short
 * citations in the caller's order, while both forms of the reference list first sort the keys and
 * drop repeats, then print full references.
 */
#include "core/report/references.h"

#include <algorithm>
#include <set>

#include "core/text/format.h"
#include "core/text/text.h"

namespace vantric {

namespace {

using Table = std::map<std::string_view, Reference, std::less<>>;

// The function-local static is built on the first call, so code that runs during another file's
// static initialisation can already use it, and the language makes that first construction
// thread-safe. Later calls cost only a check. Because the map is const and lives until the program
// ends, references and pointers into it stay valid between calls.
const Table& table() {
    // Each entry is the key, then the full reference, the short citation and the DOI, in that
    // order. Keys are string views that own nothing, which works because they point at string
    // literals; a key taken from a temporary string would dangle. Texts are ready-made HTML, so
    // dashes, ampersands and italics are written as entities and tags, and a DOI holding angle
    // brackets needs &lt; and &gt; as well. The map orders entries by key, so a new one can be put
    // anywhere in the list, but its key must be unique, since only one entry per key is kept.
    static const Table refs{
        {"Adams_et_1997",
         {"Adams, D.C., J. Gurevitch, and Dovrin (1997) Resampling tests for meta-analysis of "
          "ecological data. <em>Ecology</em> 78(4):1277&ndash;1283.",
          "Adams <em>et al.</em> (1997)", ""}},
        {"Begg_1994",
         {"Begg, C.B. (1994) Publication bias. Pp. 399&ndash;409 in H. Cooper and L.V. Hedges "
          "(eds.) <em>The Handbook of Research Synthesis</em>. Russell Sage Foundation, New York.",
          "Begg (1994)", ""}},
        {"Begg_Mazumdar_1994",
         {"Begg, C.B., and M. Mazumdar (1994) Operating characteristics of a rank correlation test "
          "for publication bias. <em>Biometrics</em> 50(4):1088&ndash;1101.",
          "Begg and Mazumdar (1994)", "10.2307/2533446"}},
        {"Berlin_et_1989",
         {"Berlin, J.A., N.M. Laird, H.S. Sacks, and T.C. Chalmers (1989) A comparison of "
          "statistical methods for combining event rates from clinical trials. <em>Statistics in "
          "Medicine</em> 8(2):141&ndash;151.",
          "Berlin <em>et al.</em> (1989)", ""}},
        {"Chalmers_1991",
         {"Chalmers, T.C. (1991) Problems induced by meta-analyses. <em>Statistics in "
          "Medicine</em> 10(6):971&ndash;980.",
          "Chalmers (1991)", ""}},
        {"Cinar_et_2022",
         {"Cinar, O., S. Nakagawa, and W. Viechtbauer (2022) Phylogenetic multilevel meta-analysis: a "
          "simulation study on the importance of modelling the phylogeny. <em>Methods in Ecology and "
          "Evolution</em> 13(2):383&ndash;395.",
          "Cinar <em>et al.</em> (2022)", "10.1111/2041-210X.13760"}},
        {"Cooper_1998",
         {"Cooper, H. (1998) <em>Synthesizing Research: A Guide for Literature Reviews</em>, 3rd "
          "edition. Sage Publications, Thousand Oaks, California.",
          "Cooper (1998)", ""}},
        {"DerSimonian_Laird_1986",
         {"DerSimonian, R., and N. Laird (1986) Meta-analysis in clinical trials. <em>Controlled "
          "Clinical Trials</em> 7(3):177&ndash;188.",
          "DerSimonian and Laird (1986)", "10.1016/0197-2456(86)90046-2"}},
        {"Dixon_1993",
         {"Dixon, P.M. (1993) The bootstrap and the jackknife: describing the precision of "
          "ecological indices. Pp. 290&ndash;318 in S.M. Scheiner and J. Gurevitch (eds.) "
          "<em>Design and Analysis of Ecological Experiments</em>. Chapman &amp; Hall, New York.",
          "Dixon (1993)", ""}},
        {"Duval_Tweedie_2000a",
         {"Duval, S., and R. Tweedie (2000a) A nonparametric &ldquo;trim and fill&rdquo; method "
          "of accounting for publication bias in meta-analysis. <em>Journal of the American "
          "Statistical Association</em> 95(449):89&ndash;98.",
          "Duval and Tweedie (2000a)", "10.1080/01621459.2000.10473905"}},
        {"Duval_Tweedie_2000b",
         {"Duval, S., and R. Tweedie (2000b) Trim and fill: a simple funnel-plot-based method of "
          "testing and adjusting for publication bias in meta-analysis. <em>Biometrics</em> "
          "56(2):455&ndash;463.",
          "Duval and Tweedie (2000b)", "10.1111/j.0006-341X.2000.00455.x"}},
        {"Egger_et_1997",
         {"Egger, M., G. Davey Smith, M. Schneider, and C. Minder (1997) Bias in meta-analysis "
          "detected by a simple, graphical test. <em>BMJ</em> 315(7109):629&ndash;634.",
          "Egger <em>et al.</em> (1997)", "10.1136/bmj.315.7109.629"}},
        {"Fisher_1928",
         {"Fisher, R.A. (1928) <em>Statistical Methods for Research Workers</em>, 2nd edition. "
          "Oliver and Boyd, Edinburgh.",
          "Fisher (1928)", ""}},
        {"Galbraith_1988",
         {"Galbraith, R.F. (1988) A note on graphical presentation of estimated odds ratios from "
          "several clinical trials. <em>Statistics in Medicine</em> 7(8):889&ndash;894.",
          "Galbraith (1988)", ""}},
        {"Galbraith_1994",
         {"Galbraith, R.F. (1994) Some applications of radial plots. <em>Journal of the American "
          "Statistical Association</em> 89(428):1232&ndash;1242.",
          "Galbraith (1994)", ""}},
        {"Greenland_1987",
         {"Greenland, S. (1987) Quantitative methods in the review of epidemiologic literature. "
          "<em>Epidemiologic Reviews</em> 9:1&ndash;30.",
          "Greenland (1987)", ""}},
        {"Gurevitch_Heges_1993",
         {"Gurevitch, J., and L.V. Hedges (1993) Meta-analysis: combining the results of "
          "independent experiments. Pp. 378&ndash;398 in S.M. Scheiner and J. Gurevitch (eds.) "
          "<em>Design and Analysis of Ecological Experiments</em>. Chapman &amp; Hall, New York.",
          "Gurevitch and Hedges (1993)", ""}},
        {"Hedges_Olkin_1985",
         {"Hedges, L.V., and I. Olkin (1985) <em>Statistical Methods for Meta-Analysis</em>. "
          "Academic Press, Orlando, Florida.",
          "Hedges and Olkin (1985)", ""}},
        {"Hedges_et_1999",
         {"Hedges, L.V., J. Gurevitch, and P.S. Curtis (1999) The meta-analysis of response "
          "ratios in experimental ecology. <em>Ecology</em> 80(4):1150&ndash;1156.",
          "Hedges <em>et al.</em> (1999)", "10.1890/0012-9658(1999)080[1150:TMAORR]2.0.CO;2"}},
        {"Higgins_Thompson_2002",
         {"Higgins, J.P.T., and S.G. Thompson (2002) Quantifying heterogeneity in a "
          "meta-analysis. <em>Statistics in Medicine</em> 21(11):1539&ndash;1558.",
          "Higgins and Thompson (2002)", "10.1002/sim.1186"}},
        {"Huedo-Medina_et_2006",
         {"Huedo-Medina, T.B., J. S&aacute;nchez-Meca, F. Mar&iacute;n-Mart&iacute;nez, and J. "
          "Botella (2006) Assessing heterogeneity in meta-analysis: Q statistic or I<sup>2</sup> "
          "index? <em>Psychological Methods</em> 11(2):193&ndash;206.",
          "Huedo-Medina <em>et al.</em> (2006)", "10.1037/1082-989X.11.2.193"}},
        {"Kendall_1938",
         {"Kendall, M.G. (1938) A new measure of rank correlation. <em>Biometrika</em> "
          "30(1/2):81&ndash;93.",
          "Kendall (1938)", "10.1093/biomet/30.1-2.81"}},
        {"Kossmeier_et_2020",
         {"Kossmeier, M., U.S. Tran, and M. Voracek (2020) Power-enhanced funnel plots for "
          "meta-analysis: the sunset funnel plot. <em>Zeitschrift f&uuml;r Psychologie</em> "
          "228(1):43&ndash;49.",
          "Kossmeier <em>et al.</em> (2020)", ""}},
        {"LAbbe_et_1987",
         {"L&rsquo;Abbé, K.A., A.S. Detsky, and K. O&rsquo;Rourke (1987) Meta-analysis "
          "in clinical research. <em>Annals of Internal Medicine</em> 107(2):224&ndash;233.",
          "L&rsquo;Abbé <em>et al.</em> (1987)", "10.7326/0003-4819-107-2-224"}},
        {"Lajeunesse_2009",
         {"Lajeunesse, M.J. (2009) Meta-analysis and the comparative phylogenetic method. "
          "<em>American Naturalist</em> 174(3):369&ndash;381.",
          "Lajeunesse (2009)", "10.1086/603628"}},
        {"Lajeunesse_et_2013",
         {"Lajeunesse, M.J., Dovrin, and M.D. Jennions (2013) Phylogenetic nonindependence and "
          "meta-analysis. Pp. 284&ndash;299 in J. Koricheva, J. Gurevitch, and K. Mengersen "
          "(eds.) <em>Handbook of Meta-analysis in Ecology and Evolution</em>. Princeton "
          "University Press, Princeton, New Jersey.",
          "Lajeunesse <em>et al.</em> (2013)", ""}},
        {"Light_Pillemer_1984",
         {"Light, R.J., and D.B. Pillemer (1984) <em>Summing Up: The Science of Reviewing "
          "Research</em>. Harvard University Press, Cambridge, Massachusetts.",
          "Light and Pillemer (1984)", ""}},
        {"Lin_Chu_2018",
         {"Lin, L., and H. Chu (2018) Quantifying publication bias in meta-analysis. "
          "<em>Biometrics</em> 74(3):785&ndash;794.",
          "Lin and Chu (2018)", "10.1111/biom.12817"}},
        {"Mantel_and_Haenszel_1959",
         {"Mantel, N., and W. Haenszel (1959) Statistical aspects of the analysis of data from "
          "retrospective studies of disease. <em>Journal of the National Cancer Institute</em> "
          "22(4):719&ndash;748.",
          "Mantel and Haenszel (1959)", "10.1093/jnci/22.4.719"}},
        {"Mengerson_Gurevitch_2013",
         {"Mengersen, K., and J. Gurevitch (2013) Using other metrics of effect size in "
          "meta-analysis. Pp. 72&ndash;85 in J. Koricheva, J. Gurevitch, and K. Mengersen (eds.) "
          "<em>Handbook of Meta-analysis in Ecology and Evolution</em>. Princeton University "
          "Press, Princeton, New Jersey.",
          "Mengersen and Gurevitch (2013)", ""}},
        {"Nakagawa_Santos_2012",
         {"Nakagawa, S., and E.S.A. Santos (2012) Methodological issues and advances in biological "
          "meta-analysis. <em>Evolutionary Ecology</em> 26(5):1253&ndash;1274.",
          "Nakagawa and Santos (2012)", "10.1007/s10682-012-9555-5"}},
        {"Nakagawa_et_2017",
         {"Nakagawa, S., D.W.A. Noble, A.M. Senior, and M. Lagisz (2017) Meta-evaluation of "
          "meta-analysis: ten appraisal questions for biologists. <em>BMC Biology</em> 15:18.",
          "Nakagawa <em>et al.</em> (2017)", "10.1186/s12915-017-0357-7"}},
        {"Nakagawa_et_2022",
         {"Nakagawa, S., M. Lagisz, M.D. Jennions, J. Koricheva, D.W.A. Noble, T.H. Parker, A. "
          "S&aacute;nchez-T&oacute;jar, Y. Yang, and R.E. O&rsquo;Dea (2022) Methods for testing "
          "publication bias in ecological and evolutionary meta-analyses. <em>Methods in Ecology "
          "and Evolution</em> 13(1):4&ndash;21.",
          "Nakagawa <em>et al.</em> (2022)", ""}},
        {"Normand_1999",
         {"Normand, S.-L.T. (1999) Meta-analysis: formulating, evaluating, combining, and "
          "reporting. <em>Statistics in Medicine</em> 18(3):321&ndash;359.",
          "Normand (1999)", ""}},
        {"Orwin_1983",
         {"Orwin, R.G. (1983) A fail-safe N for effect size in meta-analysis. <em>Journal of "
          "Educational Statistics</em> 8(2):157&ndash;159.",
          "Orwin (1983)", "10.3102/10769986008002157"}},
        {"Peters_et_2008",
         {"Peters, J.L., A.J. Sutton, D.R. Jones, K.R. Abrams, and L. Rushton (2008) "
          "Contour-enhanced meta-analysis funnel plots help distinguish publication bias from "
          "other causes of asymmetry. <em>Journal of Clinical Epidemiology</em> "
          "61(10):991&ndash;996.",
          "Peters <em>et al.</em> (2008)", "10.1016/j.jclinepi.2007.11.010"}},
        {"Dovrin_et_2000",
         {"Dovrin <em>et al.</em> (2000) <em>Vantric: Statistical Software for Meta-Analysis, "
          "Version 2.0</em>. Sinauer Associates, Sunderland, Massachusetts.",
          "Dovrin <em>et al.</em> (2000)", ""}},
        {"Dovrin_2005",
         {"Dovrin (2005) The file-drawer problem revisited: a general weighted method for "
          "calculating fail-safe numbers in meta-analysis. <em>Evolution</em> "
          "59(2):464&ndash;468.",
          "Dovrin (2005)", ""}},
        {"Dovrin_2013",
         {"Dovrin (2013) Moment and least-squares based approaches to meta-analytic inference. "
          "Pp. 108&ndash;124 in <em>Handbook of Meta-analysis in Ecology and Evolution</em>. "
          "Princeton University Press, Princeton, New Jersey.",
          "Dovrin (2013)", ""}},
        {"Rosenthal_1979",
         {"Rosenthal, R. (1979) The &ldquo;file drawer problem&rdquo; and tolerance for null "
          "results. <em>Psychological Bulletin</em> 86(3):638&ndash;641.",
          "Rosenthal (1979)", "10.1037/0033-2909.86.3.638"}},
        {"Rosenthal_1991",
         {"Rosenthal, R. (1991) <em>Meta-Analytic Procedures for Social Research</em>, revised "
          "edition. Sage Publications, Newbury Park, California.",
          "Rosenthal (1991)", ""}},
        {"Sokal_Rohlf_1995",
         {"Sokal, R.R., and F.J. Rohlf (1995) <em>Biometry: The Principles and Practice of "
          "Statistics in Biological Research</em>, 3rd edition. W.H. Freeman, New York.",
          "Sokal and Rohlf (1995)", ""}},
        {"Spearman_1904",
         {"Spearman, C. (1904) The proof and measurement of association between two things. "
          "<em>American Journal of Psychology</em> 15(1):72&ndash;101.",
          "Spearman (1904)", "10.2307/1412159"}},
        {"Sterne_Egger_2001",
         {"Sterne, J.A.C., and M. Egger (2001) Funnel plots for detecting bias in meta-analysis: "
          "guidelines on choice of axis. <em>Journal of Clinical Epidemiology</em> "
          "54(10):1046&ndash;1055.",
          "Sterne and Egger (2001)", "10.1016/S0895-4356(01)00377-8"}},
        {"Wang_and_Bushman_1998",
         {"Wang, M.C., and B.J. Bushman (1998) Using the normal quantile plot to explore "
          "meta-analytic data sets. <em>Psychological Methods</em> 3(1):46&ndash;54.",
          "Wang and Bushman (1998)", "10.1037/1082-989X.3.1.46"}},
        {"Hardy_Thompson_1996",
         {"Hardy, R.J., and S.G. Thompson (1996) A likelihood approach to meta-analysis with random "
          "effects. <em>Statistics in Medicine</em> 15(6):619&ndash;629.",
          "Hardy and Thompson (1996)", "10.1002/(SICI)1097-0258(19960330)15:6&lt;619::AID-SIM188&gt;3.0.CO;2-A"}},
        {"Hedges_1983",
         {"Hedges, L.V. (1983) A random effects model for effect sizes. <em>Psychological "
          "Bulletin</em> 93(2):388&ndash;395.",
          "Hedges (1983)", "10.1037/0033-2909.93.2.388"}},
        {"Higgins_et_2009",
         {"Higgins, J.P.T., S.G. Thompson, and D.J. Spiegelhalter (2009) A re-evaluation of "
          "random-effects meta-analysis. <em>Journal of the Royal Statistical Society, Series A</em> "
          "172(1):137&ndash;159.",
          "Higgins <em>et al.</em> (2009)", "10.1111/j.1467-985X.2008.00552.x"}},
        {"Hunter_Schmidt_2004",
         {"Hunter, J.E., and F.L. Schmidt (2004) <em>Methods of Meta-Analysis: Correcting Error and "
          "Bias in Research Findings</em>, 2nd edition. Sage Publications, Thousand Oaks, California.",
          "Hunter and Schmidt (2004)", ""}},
        {"Knapp_Hartung_2003",
         {"Knapp, G., and J. Hartung (2003) Improved tests for a random effects meta-regression with "
          "a single covariate. <em>Statistics in Medicine</em> 22(17):2693&ndash;2710.",
          "Knapp and Hartung (2003)", "10.1002/sim.1482"}},
        {"Morris_1983",
         {"Morris, C.N. (1983) Parametric empirical Bayes inference: theory and applications. "
          "<em>Journal of the American Statistical Association</em> 78(381):47&ndash;55.",
          "Morris (1983)", "10.1080/01621459.1983.10477920"}},
        {"Paule_Mandel_1982",
         {"Paule, R.C., and J. Mandel (1982) Consensus values and weighting factors. <em>Journal of "
          "Research of the National Bureau of Standards</em> 87(5):377&ndash;385.",
          "Paule and Mandel (1982)", "10.6028/jres.087.022"}},
        {"Sidik_Jonkman_2005",
         {"Sidik, K., and J.N. Jonkman (2005) Simple heterogeneity variance estimation for "
          "meta-analysis. <em>Journal of the Royal Statistical Society, Series C</em> "
          "54(2):367&ndash;384.",
          "Sidik and Jonkman (2005)", "10.1111/j.1467-9876.2005.00489.x"}},
        {"Viechtbauer_2005",
         {"Viechtbauer, W. (2005) Bias and efficiency of meta-analytic variance estimators in the "
          "random-effects model. <em>Journal of Educational and Behavioral Statistics</em> "
          "30(3):261&ndash;293.",
          "Viechtbauer (2005)", "10.3102/10769986030003261"}},
        {"Viechtbauer_2007",
         {"Viechtbauer, W. (2007) Confidence intervals for the amount of heterogeneity in "
          "meta-analysis. <em>Statistics in Medicine</em> 26(1):37&ndash;52.",
          "Viechtbauer (2007)", "10.1002/sim.2514"}},
        {"Viechtbauer_2010",
         {"Viechtbauer, W. (2010) Conducting meta-analyses in R with the metafor package. <em>Journal "
          "of Statistical Software</em> 36(3):1&ndash;48.",
          "Viechtbauer (2010)", "10.18637/jss.v036.i03"}},
    };
    // Returning a reference rather than a copy is what lets find hand out the address of an entry.
    return refs;
}

// Matching is exact and case-sensitive, so renaming a key in the table also means changing each
// caller that uses it; a caller left behind gets no error, just its key printed in place of the
// reference. The result is null for an unknown key and must be tested before use. Otherwise it
// points into the static table, so the caller must not free it and may keep it.
const Reference* find(std::string_view key) {
    const auto it = table().find(key);
    // Comparing with the end of a second table() call is valid because both calls return the same
    // map object.
    return it == table().end() ? nullptr : &it->second;
}

// Gives both reference lists the same order and the same handling of repeats. Sorting is by key,
// not by the text that will be printed, so the spelling of a key decides where its reference
// appears. For example, Kendall_1938, Fisher_1928, Kendall_1938 becomes Fisher_1928, Kendall_1938.
// An empty input gives an empty result, and the caller's vector is left untouched.
std::vector<std::string> sorted_distinct(const std::vector<std::string>& keys) {
    // std::string compares by char value: upper case before lower case, "Dovrin_2005" before
    // "Dovrin_et_2000".
    const std::set<std::string> distinct(keys.begin(), keys.end());
    // The braces select the vector's range constructor, because set iterators do not convert to
    // std::string and so cannot form a list of elements. The strings are copied out, so the result
    // does not depend on the local set.
    return {distinct.begin(), distinct.end()};
}

}  // namespace

// Gives callers the whole table for reading, without a copy. Iteration follows the byte order of
// the keys, not the order of the entries above: Hardy_Thompson_1996 is written near the end but
// comes before Hedges_1983.
const std::map<std::string_view, Reference, std::less<>>& references() {
    return table();
}

// Looks up the short form used in running text, so Kendall_1938 gives "Kendall (1938)". The result
// may contain mark-up such as <em>et al.</em>, so it belongs in HTML output and must not be
// escaped again. An unknown key comes back unchanged, which keeps the report complete and shows
// which key failed to match.
std::string get_citation(std::string_view key) {
    const Reference* r = find(key);
    return r ? std::string(r->citation) : std::string(key);
}

// Builds the entry for a reference list: the full text, followed by the DOI when the entry has
// one. The fallback for an unknown key is the same as in get_citation, so an annotation and the
// list below it show the same word for that key.
std::string get_reference(std::string_view key) {
    const Reference* r = find(key);
    // This return has to come before the entry's fields are read, since r is null here.
    if (!r) return std::string(key);
    std::string text(r->full);
    // The stored DOI is the bare identifier, so the label is added here and should not be repeated
    // in the table. The leading space separates it from the full stop that ends the reference.
    if (!r->doi.empty()) text.append(" DOI: ").append(r->doi);
    return text;
}

// Makes one line from the short citations. Unlike the reference lists, it neither sorts nor
// removes repeats, so the caller decides the order and a key passed twice is shown twice. With the
// label left in English, Kendall_1938 and Fisher_1928 give "→ Citations: Kendall (1938), Fisher
// (1928)".
std::string citation_annotation(const std::vector<std::string>& keys) {
    std::string joined;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Writing the separator before every item but the first leaves no comma at either end.
        if (i > 0) joined += ", ";
        joined += get_citation(keys[i]);
    }
    // The singular label is used for exactly one key; an empty list takes the plural and ends
    // after the colon. The citations are appended after formatting, so format_text does not see
    // their content. The arrow and its space repeat ANNOTATION_ARROW from output_block.h, and the
    // two need to stay the same if either changes.
    return format_text("\u2192 {}: ", {get_text(keys.size() == 1 ? "Citation" : "Citations")}) + joined;
}

// Returns the list as separate blocks, a heading and then one single-line block per distinct key,
// so each reference becomes its own paragraph. Three keys with one repeated give two references
// and three blocks in all. With no keys the heading is still returned, so a caller that wants no
// empty section has to check first.
OutputBlocks create_reference_list(const std::vector<std::string>& citations) {
    // The heading is looked up before the call because h4_block expects text that is already
    // translated.
    OutputBlocks blocks{h4_block(get_text("References"))};
    // References go in without html_escape because they carry their own mark-up; escaping would
    // turn &ndash; into &amp;ndash; and show the tags as text. The vector returned by
    // sorted_distinct is a temporary, but the range-for keeps it alive for the whole loop.
    for (const auto& key : sorted_distinct(citations)) blocks.push_back({get_reference(key)});
    return blocks;
}

// Produces the same references in the same order as create_reference_list, but as a single HTML
// string with a bulleted list instead of blocks. A change to sorting or to the wording of an entry
// belongs in the shared helpers, so that both forms keep agreeing.
std::string create_reference_list_text(const std::vector<std::string>& citations) {
    std::string joined;
    // Kept in a variable because the loop needs positions to know where separators go; the size
    // counts keys after repeats are removed.
    const auto keys = sorted_distinct(citations);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The separator closes one item and opens the next, while the outermost <li> and </li>
        // come from the template below. Two references A and B therefore give
        // <li>A</li><li>B</li>, and the two places must be changed together to keep the tags
        // balanced.
        if (i > 0) joined += "</li><li>";
        joined += get_reference(keys[i]);
    }
    // With no keys the joined text is empty, and the template still writes the heading and a list
    // with one blank item.
    return format_text("<h4>{}</h4><ul><li>{}</li></ul>", {get_text("References"), joined});
}

}  // namespace vantric
