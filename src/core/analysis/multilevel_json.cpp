/*
 * Writes the multilevel result's own keys into a JSON object that the caller has already opened.
 * Nearly all keys appear whether or not the model was fitted: without a fit the component list is
 * empty and the figures are null, so a reader can tell a missing result from a real zero. Small
 * helpers write the term kinds and the tests in one form wherever they occur.
 */
#include "core/analysis/multilevel_views.h"

namespace vantric {

namespace {

// These codes are fixed and don't go through `get_text`, so a reader of the JSON can match on them
// in any language.
std::string_view kind_code(MultilevelTermKind kind) {
    switch (kind) {
        case MultilevelTermKind::independent: return "independent";
        case MultilevelTermKind::phylogenetic: return "phylogenetic";
        case MultilevelTermKind::observation: return "observation";
    }
    return {};
}

// The presence of `df2` tells a reader that the statistic is an F value and not a chi-square.
void write_test(JsonWriter& json, const MultilevelTest& test) {
    json.begin_object();
    json.key("statistic").value(test.statistic);
    json.key("df").value(test.df);
    if (test.df2) json.key("df2").value(*test.df2);
    json.key("p").value(test.p);
    json.end_object();
}

}  // namespace

void write_json_extras(JsonWriter& json, const MultilevelMetaAnalysisResult& r) {
    const bool fitted = r.fitted;
    json.key("method").value(r.method == MultilevelMethod::ml ? "ml" : "reml");
    json.key("variance_components").begin_array();
    // The components may already be listed when the fit fails, with their estimates still at the
    // defaults, so they are held back.
    if (fitted)
        for (const MultilevelComponent& c : r.components) {
            json.begin_object();
            json.key("term").value(c.term);
            json.key("kind").value(kind_code(c.kind));
            json.key("levels").value(c.levels);
            json.key("sigma2").value(c.sigma2);
            json.key("lower").value(c.lower);
            json.key("upper").value(c.upper);
            json.key("on_boundary").value(c.on_boundary);
            json.key("lrt");
            if (c.lrt) {
                json.begin_object();
                json.key("statistic").value(*c.lrt);
                // The model compared against lacks just this term's variance, so the two differ by
                // one parameter.
                json.key("df").value(1);
                json.key("p").value(c.lrt_p);
                json.end_object();
            } else {
                json.null();
            }
            json.end_object();
        }
    json.end_array();
    json.key("qm");
    if (fitted && r.qm)
        write_test(json, *r.qm);
    else
        json.null();
    json.key("qe");
    if (fitted)
        write_test(json, r.qe);
    else
        json.null();
    json.key("i2");
    if (fitted) {
        json.begin_object();
        json.key("total").value(r.i2_total);
        json.key("terms").begin_array();
        for (const MultilevelComponent& c : r.components) {
            json.begin_object();
            json.key("term").value(c.term);
            json.key("kind").value(kind_code(c.kind));  // a column may stand twice, once of each kind
            json.key("i2").value(c.i2);
            json.end_object();
        }
        json.end_array();
        json.end_object();
    } else {
        json.null();
    }
    // The fields behind these keys start at 0.0, which would look like a result; null is written
    // unless the model was fitted.
    const auto number = [&](std::string_view key, double value) {
        json.key(key);
        if (fitted)
            json.value(value);
        else
            json.null();
    };
    // Null either without a fit or, in a fitted model, without moderators.
    json.key("r2_marginal").value(fitted ? r.r2_marginal : std::nullopt);
    number("loglik", r.loglik);
    number("deviance", r.deviance);
    number("aic", r.aic);
    number("bic", r.bic);
    number("aicc", r.aicc);
    json.key("converged");
    if (fitted)
        json.value(r.converged);
    else
        json.null();
    // The mean's interval, or the first moderator level's; `predictions` holds every one.
    json.key("prediction");
    // Filled only when there is exactly one prediction. With several the key is null and the list
    // follows below; with none the key is null and no list is written.
    if (fitted && r.predictions.size() == 1) {
        json.begin_object();
        json.key("lower").value(r.predictions.front().lower);
        json.key("upper").value(r.predictions.front().upper);
        json.end_object();
    } else {
        json.null();
    }
    if (fitted && r.predictions.size() > 1) {
        json.key("predictions").begin_array();
        for (const MultilevelPrediction& p : r.predictions) {
            json.begin_object();
            json.key("level").value(p.label);
            json.key("estimate").value(p.estimate);
            json.key("se").value(p.se);
            json.key("lower").value(p.lower);
            json.key("upper").value(p.upper);
            json.end_object();
        }
        json.end_array();
    }
}

}  // namespace vantric
