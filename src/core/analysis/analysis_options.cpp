/*
 * Names each tau² estimator for the report and the reference list, and answers two questions about
 * a run's options. Under fixed effects the random-effects choices are ignored, however they are
 * set.
 */
#include "core/analysis/analysis_options.h"

#include "core/data/table.h"
#include "core/text/text.h"

namespace vantric {

std::string tau2_method_name(Tau2Method method) {
    // No default, so a compiler that checks switches can warn when a new enumerator has no case.
    switch (method) {
        case Tau2Method::DL: return get_text("tau2_name_DL");
        case Tau2Method::HE: return get_text("tau2_name_HE");
        case Tau2Method::HS: return get_text("tau2_name_HS");
        case Tau2Method::SJ: return get_text("tau2_name_SJ");
        case Tau2Method::ML: return get_text("tau2_name_ML");
        case Tau2Method::REML: return get_text("tau2_name_REML");
        case Tau2Method::EB: return get_text("tau2_name_EB");
        case Tau2Method::PM: return get_text("tau2_name_PM");
    }
    return {};
}

std::string tau2_citation_key(Tau2Method method) {
    switch (method) {
        case Tau2Method::DL: return "DerSimonian_Laird_1986";
        case Tau2Method::HE: return "Hedges_1983";
        case Tau2Method::HS: return "Hunter_Schmidt_2004";
        case Tau2Method::SJ: return "Sidik_Jonkman_2005";
        case Tau2Method::ML: return "Hardy_Thompson_1996";
        case Tau2Method::REML: return "Viechtbauer_2005";
        case Tau2Method::EB: return "Morris_1983";
        case Tau2Method::PM: return "Paule_Mandel_1982";
    }
    return {};
}

// With random_effects off, a chosen REML still yields DL.
Tau2Method tau2_method_of(const MetaAnalysisOptions& options) {
    return options.random_effects ? options.tau2_method.value_or(Tau2Method::DL) : Tau2Method::DL;
}

// Tests whether an estimator was chosen, not which: picking DL explicitly counts, leaving it unset
// does not.
bool heterogeneity_extras(const MetaAnalysisOptions& options) {
    return options.random_effects && (options.tau2_method || options.knapp_hartung || options.prediction_interval);
}

}  // namespace vantric
