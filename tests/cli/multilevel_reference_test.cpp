// The multilevel structure from end to end: vantric-cli fits published data sets and its JSON is
// compared with the values metafor's rma.mv gives for the same models (kept under
// tests/data/reference/ by multilevel_models.R, multilevel_moura2021.R and
// multilevel_moura2021_profile_check.R), to 1e-6 relative, 1e-8 absolute near zero.
#include <gtest/gtest.h>

#include "cli_support.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace vantric::cli_test;

namespace {

const std::string DATA = VANTRIC_TEST_DATA_DIR;
const std::string REFERENCE = DATA + "/reference";

// One model and method of a kept table: its values by (term, kind, quantity), and the random
// terms and predictors in the order the table lists them.
struct Reference {
    std::map<std::tuple<std::string, std::string, std::string>, double> values;
    std::vector<std::pair<std::string, std::string>> terms;  // (term, kind)
    std::vector<std::string> predictors;
    std::vector<std::string> levels;  // of the categorical moderator, in the program's order

    bool has(const std::string& term, const std::string& kind, const std::string& quantity) const {
        return values.count({term, kind, quantity}) > 0;
    }
    double at(const std::string& term, const std::string& kind, const std::string& quantity) const {
        const auto it = values.find({term, kind, quantity});
        EXPECT_NE(it, values.end()) << "no " << quantity << " of '" << term << "' (" << kind << ") in the kept table";
        return it == values.end() ? std::nan("") : it->second;
    }
    double model(const std::string& quantity) const { return at("", "", quantity); }
};

std::vector<std::string> split_csv_line(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream s(line);
    std::string field;
    while (std::getline(s, field, ',')) out.push_back(field);
    return out;
}

// Adds the rows of `file` (model, method, term, kind, quantity, value) that belong to `model`
// and `method` to `ref`.
void read_reference(const std::string& file, const std::string& model, const std::string& method, Reference& ref) {
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (header) {
            ASSERT_EQ(line, "model,method,term,kind,quantity,value") << file;
            header = false;
            continue;
        }
        const std::vector<std::string> f = split_csv_line(line);
        ASSERT_EQ(f.size(), 6U) << file << ": " << line;
        if (f[0] != model || f[1] != method) continue;
        ref.values[{f[2], f[3], f[4]}] = std::stod(f[5]);
        const std::pair<std::string, std::string> term{f[2], f[3]};
        if (f[4] == "sigma2" && std::find(ref.terms.begin(), ref.terms.end(), term) == ref.terms.end())
            ref.terms.push_back(term);
        if (f[3] == "predictor" && f[4] == "b") ref.predictors.push_back(f[2]);
        if (f[3] == "level" && f[4] == "pred") ref.levels.push_back(f[2]);
    }
}

double num(const QJsonValue& value, const std::string& what) {
    EXPECT_TRUE(value.isDouble()) << what << ": " << json_text(value);
    return value.toDouble();
}

// Agreement to 1e-6 relative, or 1e-8 absolute for values near zero.
void expect_close(const QJsonValue& got, double want, const std::string& what) {
    const double x = num(got, what);
    EXPECT_LE(std::abs(x - want), std::max(1e-6 * std::abs(want), 1e-8)) << what << ": " << x << " against " << want;
}

struct Case {
    std::string name;  // the model in the kept table
    std::string csv;   // the kept table
    std::string fixture;
    std::vector<std::string> options;  // the model's own options
    bool intercept_only;
};

const std::string MODELS = REFERENCE + "/multilevel_models.csv";
const std::string MOURA = REFERENCE + "/multilevel_moura2021.csv";
const std::string MOURA_PROFILE = REFERENCE + "/multilevel_moura2021_profile.csv";
const std::string SCHOOLS = DATA + "/konstantopoulos2011_schools.txt";
const std::string OFFSPRING = DATA + "/lim2014_offspring_size.txt";
const std::string DELINQUENCY = DATA + "/assink2016_delinquency.txt";

class MultilevelReference : public CliFixture {
protected:
    // Runs the case by `method` (reml or ml) and compares every key with the kept values.
    void check(const Case& c, const std::string& method, const std::vector<std::string>& extra_csv = {}) {
        SCOPED_TRACE(c.name + " " + method);
        Reference ref;
        read_reference(c.csv, c.name, method, ref);
        for (const std::string& file : extra_csv) read_reference(file, c.name, method, ref);
        ASSERT_FALSE(ref.terms.empty()) << "no rows of " << c.name << " " << method << " in " << c.csv;

        std::vector<std::string> args{"analyze",     "--data",     c.fixture,  "--headers", "--row-labels",
                                      "--structure", "multilevel", "--effect", "yi",        "--variance",
                                      "vi",          "--method",   method};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"--prediction-interval", "--json", "-"});
        const CliRun r = run_cli(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const QJsonObject d = parse_json(r.out);
        EXPECT_EQ(d["structure"].toString().toStdString(), "multilevel");
        EXPECT_TRUE(d["converged"].isBool() && d["converged"].toBool()) << json_text(d["converged"]);

        // Variance components in the order of the options, the observation term last.
        const QJsonArray vc = d["variance_components"].toArray();
        ASSERT_EQ(static_cast<std::size_t>(vc.size()), ref.terms.size()) << json_text(d["variance_components"]);
        for (std::size_t j = 0; j < ref.terms.size(); ++j) {
            const auto& [term, kind] = ref.terms[j];
            const QJsonValue got = vc[static_cast<int>(j)];
            const std::string what = "component " + std::to_string(j) + " (" + term + ", " + kind + ")";
            EXPECT_EQ(got["kind"].toString().toStdString(), kind) << what;
            if (kind != "observation") {
                EXPECT_EQ(got["term"].toString().toStdString(), term) << what;
            }
            EXPECT_EQ(num(got["levels"], what + " levels"), ref.at(term, kind, "levels")) << what;
            expect_close(got["sigma2"], ref.at(term, kind, "sigma2"), what + " sigma2");
            for (const auto& [key, quantity] :
                 {std::pair{"lower", "sigma2_lower"}, std::pair{"upper", "sigma2_upper"}}) {
                if (ref.has(term, kind, quantity))
                    expect_close(got[key], ref.at(term, kind, quantity), what + " " + key);
            }
        }

        // The coefficients as the GLM lists them: the intercept (or mean), then the moderators'
        // columns in the design's order.
        const QJsonArray pred = d["predictors"].toArray();
        ASSERT_EQ(static_cast<std::size_t>(pred.size()), ref.predictors.size()) << json_text(d["predictors"]);
        for (std::size_t j = 0; j < ref.predictors.size(); ++j) {
            const std::string& label = ref.predictors[j];
            const QJsonValue got = pred[static_cast<int>(j)];
            const std::string what = "predictor " + label;
            EXPECT_NE(got["predictor"].toString().toStdString().find(label), std::string::npos)
                << what << ": " << json_text(got["predictor"]);
            expect_close(got["value"], ref.at(label, "predictor", "b"), what + " value");
            expect_close(got["se"], ref.at(label, "predictor", "se"), what + " se");
            expect_close(got["lower_ci"], ref.at(label, "predictor", "ci.lb"), what + " lower_ci");
            expect_close(got["upper_ci"], ref.at(label, "predictor", "ci.ub"), what + " upper_ci");
            expect_close(got["p"], ref.at(label, "predictor", "pval"), what + " p");
        }

        if (c.intercept_only) {
            EXPECT_TRUE(d["qm"].isNull()) << json_text(d["qm"]);
            EXPECT_TRUE(d["r2_marginal"].isNull()) << json_text(d["r2_marginal"]);
            expect_close(d["prediction"]["lower"], ref.model("pi_lower"), "prediction lower");
            expect_close(d["prediction"]["upper"], ref.model("pi_upper"), "prediction upper");
        } else {
            // Under t tests the omnibus test is F on (m, k - p) df; the first is df.
            expect_close(d["qm"]["statistic"], ref.model("qm"), "qm statistic");
            expect_close(d["qm"]["df"], ref.model("qm_df"), "qm df");
            expect_close(d["qm"]["p"], ref.model("qm_p"), "qm p");
            expect_close(d["r2_marginal"], ref.model("r2_marginal"), "r2_marginal");
        }
        expect_close(d["qe"]["statistic"], ref.model("qe"), "qe statistic");
        expect_close(d["qe"]["df"], ref.model("qe_df"), "qe df");
        expect_close(d["qe"]["p"], ref.model("qe_p"), "qe p");

        // I² in percent, in total and per component in the components' order.
        expect_close(d["i2"]["total"], ref.model("i2"), "i2 total");
        const QJsonArray i2 = d["i2"]["terms"].toArray();
        ASSERT_EQ(static_cast<std::size_t>(i2.size()), ref.terms.size()) << json_text(d["i2"]);
        for (std::size_t j = 0; j < ref.terms.size(); ++j) {
            const auto& [term, kind] = ref.terms[j];
            expect_close(i2[static_cast<int>(j)]["i2"], ref.at(term, kind, "i2"), "i2 of " + term + " (" + kind + ")");
        }

        for (const char* key : {"loglik", "aic", "bic", "aicc"}) expect_close(d[key], ref.model(key), key);
    }
};

// Three-level models: schools within districts, without and with a continuous moderator.
TEST_F(MultilevelReference, SchoolsWithinDistricts) {
    const std::vector<Case> cases{
        {"konstantopoulos2011", MODELS, SCHOOLS, {"--term", "district", "--term", "study"}, true},
        {"konstantopoulos2011_year",
         MODELS,
         SCHOOLS,
         {"--term", "district", "--term", "study", "--continuous", "year"},
         false},
    };
    for (const Case& c : cases)
        for (const char* method : {"reml", "ml"}) check(c, method);
}

// Two crossed terms: articles and species.
TEST_F(MultilevelReference, CrossedArticlesAndSpecies) {
    const Case c{"lim2014", MODELS, OFFSPRING, {"--term", "article", "--term", "species"}, true};
    for (const char* method : {"reml", "ml"}) check(c, method);
}

// A constant sampling correlation within studies, and a categorical moderator under z and t tests.
TEST_F(MultilevelReference, SeveralEffectsPerStudy) {
    const std::vector<Case> cases{
        {"assink2016_rho",
         MODELS,
         DELINQUENCY,
         {"--term", "study", "--observation-term", "--cluster", "study", "--rho", "0.6"},
         true},
        {"assink2016_deltype",
         MODELS,
         DELINQUENCY,
         {"--term", "study", "--observation-term", "--categorical", "deltype"},
         false},
        {"assink2016_deltype_t",
         MODELS,
         DELINQUENCY,
         {"--term", "study", "--observation-term", "--categorical", "deltype", "--t-tests"},
         false},
    };
    for (const Case& c : cases)
        for (const char* method : {"reml", "ml"}) check(c, method);
}

// 1,828 effects: study, species, the phylogeny of the species and the observation. metafor's own
// profile search takes hours here, so its limits were found from metafor's likelihood at the
// program's limits (multilevel_moura2021_profile_check.R) and kept in a table of their own.
TEST_F(MultilevelReference, AssortativeMatingWithPhylogeny) {
    const Case c{"moura2021",
                 MOURA,
                 DATA + "/moura2021_multilevel.txt",
                 {"--term", "study", "--term", "species", "--phylo-term", "species", "--tree",
                  DATA + "/moura2021_tree.nwk", "--observation-term"},
                 true};
    for (const char* method : {"reml", "ml"}) check(c, method, {MOURA_PROFILE});
}

}  // namespace
