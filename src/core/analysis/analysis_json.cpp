// The JSON view of an analysis run, as `vantric-cli analyze --json` writes it.
#include <algorithm>

#include "core/analysis/analysis_report.h"
#include "core/analysis/analysis_tables.h"
#include "core/analysis/dispatch.h"
#include "core/analysis/mean_json.h"
#include "core/report/tables.h"
#include "core/stats/distributions.h"

namespace vantric {

namespace {

// Each row carries the same five keys, with null for what is not given, so a reader need not test
// for their presence. The heterogeneity array and the fixed-weights array both go through here and
// so share one shape.
void write_het(JsonWriter& json, const heterogeneity_test_tuple& h) {
    json.begin_object();
    json.key("source").value(h.source);
    if (h.randomization_only) {
        json.key("q").null();
        json.key("df").null();
        json.key("p_chi").null();
    } else {
        json.key("q").value(h.q);
        json.key("df").value(h.df);
        json.key("p_chi").value(h.p_chi);
    }
    json.key("p_rand");
    if (h.p_rand)
        json.value(h.p_rand->p());
    else
        json.null();
    json.end_object();
}

void write_i2(JsonWriter& json, const i2_values& v) {
    json.begin_object();
    json.key("source").value(v.source);
    json.key("i2").value(v.i2);
    json.key("i2_lower").value(v.i2_lower);
    json.key("i2_upper").value(v.i2_upper);
    json.end_object();
}

// Writes its own key, so the enclosing object must be open. A null pointer gives the same three
// keys as a result with no fail-safe numbers, each null; of the table builders here, only the one
// for the simple analysis sets the pointer.
void write_failsafe(JsonWriter& json, const FailsafeResult* failsafe) {
    json.key("failsafe").begin_object();
    json.key("dovrin");
    if (failsafe && failsafe->dovrin) {
        json.begin_object();
        json.key("normal").value(failsafe->dovrin->normal);
        json.key("t_one_study").value(failsafe->dovrin->t_one_study);
        json.key("t_n_studies").value(failsafe->dovrin->t_n_studies);
        json.end_object();
    } else {
        json.null();
    }
    json.key("rosenthal");
    if (failsafe && failsafe->rosenthal)
        json.value(failsafe->rosenthal->n);
    else
        json.null();
    json.key("orwin");
    if (failsafe && failsafe->orwin)
        json.value(failsafe->orwin->n);
    else
        json.null();
    json.end_object();
}

// Only when the run asked for more than the moment estimator, so that a run without those choices
// writes what it always has.
void write_tau2(JsonWriter& json, const Tau2Summary& t) {
    const auto limits = [&](double estimate, double lower, double upper) {
        json.begin_object();
        json.key("estimate").value(estimate);
        json.key("lower").value(lower);
        json.key("upper").value(upper);
        json.end_object();
    };
    // The keys from here on go side by side into the object the caller has open: tau2, i2_tau, h2
    // and prediction are siblings, not parts of one tau2 object.
    json.key("tau2").begin_object();
    json.key("method").value(tau2_method_code(t.method));
    json.key("converged").value(t.converged);
    json.key("estimate").value(t.estimate);
    json.key("lower").value(t.interval.lower);
    json.key("upper").value(t.interval.upper);
    json.end_object();
    json.key("i2_tau");
    limits(t.heterogeneity.i2, t.heterogeneity.i2_lower, t.heterogeneity.i2_upper);
    json.key("h2");
    limits(t.heterogeneity.h2, t.heterogeneity.h2_lower, t.heterogeneity.h2_upper);
    // A run without a prediction interval still gets the key, with null.
    json.key("prediction");
    if (t.prediction) {
        json.begin_object();
        json.key("lower").value(t.prediction->lower);
        json.key("upper").value(t.prediction->upper);
        json.end_object();
    } else {
        json.null();
    }
}

}  // namespace

// The tables point into the result instead of copying its rows, here and in the overloads below,
// so the result must outlive them and its vectors must not change meanwhile.
AnalysisTables json_tables(const SimpleMetaAnalysisResult& r) {
    AnalysisTables t;
    if (r.values) {
        t.global = &r.values->mean_data;
        t.pooled_var = r.values->pooled_var;
        t.means.push_back(&r.values->mean_data);
    }
    if (r.heterogeneity) t.heterogeneity.push_back(&*r.heterogeneity);
    if (r.i2) t.i2.push_back(&*r.i2);
    t.failsafe = &r.failsafe;
    t.add_fixed_weights(r.fixed_weights);
    return t;
}

// Leave-one-out rows come first and the global row last, in means and heterogeneity alike. With
// five leave-one-out means and global values, means holds six entries, and the sixth is the one
// global points to. I² is taken only from the global result.
AnalysisTables json_tables(const JackknifeMetaAnalysisResult& r) {
    AnalysisTables t;
    for (const auto& h : r.leave_one_out_heterogeneity) t.heterogeneity.push_back(&h);
    for (const auto& m : r.leave_one_out_means) t.means.push_back(&m);
    if (r.global_heterogeneity) t.heterogeneity.push_back(&*r.global_heterogeneity);
    if (r.global_i2) t.i2.push_back(&*r.global_i2);
    if (r.global_values) {
        t.global = &r.global_values->mean_data;
        t.pooled_var = r.global_values->pooled_var;
        t.means.push_back(&r.global_values->mean_data);
    }
    t.add_fixed_weights(r.fixed_weights_steps);
    t.add_fixed_weights(r.fixed_weights_global);
    return t;
}

// Each step gives one heterogeneity row and one mean. I² rows, pooled variance and fail-safe
// result are not set here, so those fields keep their defaults.
AnalysisTables json_tables(const CumulativeMetaAnalysisResult& r) {
    AnalysisTables t;
    for (const auto& h : r.step_heterogeneity) t.heterogeneity.push_back(&h);
    for (const auto& m : r.step_means) t.means.push_back(&m);
    // The last step holds every valid study: it is the overall mean.
    if (!r.step_means.empty()) t.global = &r.step_means.back();
    t.add_fixed_weights(r.fixed_weights_steps);
    return t;
}

// Regression and GLM: the model, error and total rows, then the global section's total.
namespace {

// Common to regression, GLM and the phylogenetic analysis. Either section may be missing: the
// global values and the model rows are tested separately, and what is absent adds no row.
AnalysisTables linear_model_tables(const LinearModelResult& r) {
    AnalysisTables t;
    if (r.values.global_values) {
        t.global = &r.values.global_values->mean_data;
        t.pooled_var = r.values.global_values->pooled_var;
        t.means.push_back(t.global);
    }
    if (r.values.model_het_values && r.values.error_het_values && r.total) {
        t.heterogeneity.push_back(&*r.values.model_het_values);
        t.heterogeneity.push_back(&*r.values.error_het_values);
        t.heterogeneity.push_back(&*r.total);
    }
    // The total is added a second time for the global section. With model, error, total and global
    // values all present there are four rows, the last two equal; without global values there are
    // three; with only the total and global values, one.
    if (r.total && r.values.global_values) t.heterogeneity.push_back(&*r.total);
    if (r.i2) t.i2.push_back(&*r.i2);
    if (r.values.model_f) t.model_f = &*r.values.model_f;
    for (const auto& p : r.values.predictors) t.predictors.push_back(&p);
    t.add_fixed_weights(r.fixed_weights_model);
    t.add_fixed_weights(r.fixed_weights_global);
    return t;
}

}  // namespace

AnalysisTables json_tables(const RegressionMetaAnalysisResult& r) {
    return linear_model_tables(r);
}

AnalysisTables json_tables(const ComplexMetaAnalysisResult& r) {
    return linear_model_tables(r);
}

// The heterogeneity rows as for the GLM; the pooled variance is reported even with predictors,
// when there is no global section to carry it.
AnalysisTables json_tables(const PhylogeneticMetaAnalysisResult& r) {
    AnalysisTables t = linear_model_tables(r);
    // Must follow the call above, which sets the pooled variance only from global values; this
    // assignment replaces it.
    t.pooled_var = r.pooled_var;
    // The phylogenetic-structure row follows the total of whichever table the report shows.
    if (r.phylogeny_het) t.heterogeneity.push_back(&*r.phylogeny_het);
    return t;
}

namespace {

// Group rows then the global row; within rows, the model rows, then the global section's total.
template <class GroupResult>
AnalysisTables group_tables(const GroupResult& r) {
    AnalysisTables t;
    if (!r.values) return t;
    const group_ma_values& v = *r.values;
    t.global = &v.global_values.mean_data;
    t.pooled_var = v.global_values.pooled_var;
    for (const auto& m : v.group_mean_values) t.means.push_back(&m);
    t.means.push_back(t.global);
    for (const auto& h : v.group_het_values) t.heterogeneity.push_back(&h);
    for (const auto& h : v.model_het_values) t.heterogeneity.push_back(&h);
    t.heterogeneity.push_back(&v.error_het_values);
    if (v.model_f) t.model_f = &*v.model_f;
    // Twice on purpose: the first total closes the model table, the second belongs to the global
    // section. Three group rows, one model row and the error row thus make seven rows in all.
    t.heterogeneity.push_back(&*r.total);
    t.heterogeneity.push_back(&*r.total);
    // Decided at compile time for each result type: a type without group_i2 drops the loop, which
    // would not compile for it. This works only because the function is a template.
    if constexpr (requires { r.group_i2; })
        for (const auto& i : r.group_i2) t.i2.push_back(&i);
    // Relies on the analysis setting global_i2 and total whenever it sets values.
    t.i2.push_back(&*r.global_i2);
    // The one field tested stands for all three: a result type with fixed_weights_groups must have
    // the model and global ones too. Their order follows the heterogeneity rows, groups first and
    // global last.
    if constexpr (requires { r.fixed_weights_groups; }) {
        t.add_fixed_weights(r.fixed_weights_groups);
        t.add_fixed_weights(r.fixed_weights_model);
        t.add_fixed_weights(r.fixed_weights_global);
    }
    return t;
}

}  // namespace

AnalysisTables json_tables(const GroupedMetaAnalysisResult& r) {
    return group_tables(r);
}

AnalysisTables json_tables(const NestedMetaAnalysisResult& r) {
    return group_tables(r);
}

// Writes the run as one object whose keys appear in the order of the code. output is null when
// there was no analysis, so each use of it has a fallback: n is 0, the lists are empty and the
// status is stopped.
void to_json(JsonWriter& json, const MetaAnalysisResult& result) {
    const AnalysisOutput* output = result.output();
    const AnalysisTables tables = result.analysis.tables();
    std::vector<std::string> citations = result.citations;
    std::sort(citations.begin(), citations.end());
    // std::unique drops only neighbouring repeats, hence the sort first: B, A, B becomes A, B, B
    // and then A, B. The result is const, so this works on a copy.
    citations.erase(std::unique(citations.begin(), citations.end()), citations.end());

    json.begin_object();
    json.key("command").value("analyze");
    json.key("structure");
    if (result.choices.structure)
        json.value(structure_name(*result.choices.structure));
    else
        json.null();
    json.key("n").value(output ? output->n : 0);
    json.key("filtered").value(output ? output->filtered_studies : std::vector<std::string>{});
    json.key("invalid").value(output ? output->invalid_studies : std::vector<std::string>{});
    // Without an analysis (none chosen, or not in this build) nothing was computed: "stopped".
    write_messages_json(json, output ? message_texts(*output) : std::vector<std::string>{},
                        output ? message_codes(*output) : std::vector<std::string>{},
                        output ? output->status : RunStatus::stopped);
    json.key("pooled_var").value(tables.pooled_var);
    if (output && output->tau2) write_tau2(json, *output->tau2);
    json.key("global");
    if (tables.global)
        write_mean_json(json, *tables.global, output && output->log_transformed);
    else
        json.null();
    json.key("means").begin_array();
    for (const mean_data_tuple* m : tables.means) write_mean_json(json, *m, output && output->log_transformed);
    json.end_array();
    json.key("heterogeneity").begin_array();
    for (const heterogeneity_test_tuple* h : tables.heterogeneity) write_het(json, *h);
    json.end_array();
    // Only under Knapp-Hartung with moderators, so that every other run writes what it always has.
    if (tables.model_f) {
        json.key("model_f").begin_object();
        json.key("statistic").value(tables.model_f->statistic);
        json.key("df1").value(tables.model_f->df1);
        json.key("df2").value(tables.model_f->df2);
        json.key("p").value(tables.model_f->p);
        json.end_object();
    }
    if (!tables.own_i2) {
        json.key("i2").begin_array();
        for (const i2_values* v : tables.i2) write_i2(json, *v);
        json.end_array();
    }
    // Only under random effects, so that a fixed-effects run writes what it always has.
    if (output && output->random_effects) {
        json.key("heterogeneity_fixed_weights").begin_array();
        for (const FixedWeightsRow* r : tables.fixed_weights) write_het(json, r->q);
        json.end_array();
        // Rows without I² are skipped here but not in the array above, so the two cannot be
        // matched by position: four rows, one of them without I², give four tests and three I²
        // entries.
        json.key("i2_fixed_weights").begin_array();
        for (const FixedWeightsRow* r : tables.fixed_weights)
            if (r->i2) write_i2(json, *r->i2);
        json.end_array();
    }
    json.key("predictors").begin_array();
    // The limits are derived here from the run's alpha; 0.05 serves only when there is no output
    // to take it from.
    for (const predictor_test_tuple* p : tables.predictors) {
        // The limits the predictor table prints.
        const Interval ci = predictor_interval(*p, output ? output->alpha : 0.05);
        json.begin_object();
        json.key("predictor").value(p->predictor);
        json.key("value").value(p->value);
        json.key("se").value(p->se);
        json.key("lower_ci").value(ci.lower);
        json.key("upper_ci").value(ci.upper);
        json.key("p").value(p->p_norm);
        json.end_object();
    }
    json.end_array();
    write_failsafe(json, tables.failsafe);
    // Runs while the top-level object is still open, so an analysis must write complete key and
    // value pairs here, with keys not used elsewhere in this function.
    result.analysis.write_extra_keys(json);
    // As the draw command gives it: the caption of the chart as it stands (its layout included).
    json.key("caption");
    if (const ChartData* chart = result.chart())
        json.value(chart->caption_text());
    else
        json.null();
    json.key("citations").value(citations);
    json.end_object();
}

}  // namespace vantric
