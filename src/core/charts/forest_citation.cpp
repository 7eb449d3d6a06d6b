/*
 * Looks up one fixed reference key for both the short citation and its list.
 */
#include "core/charts/forest_citation.h"

#include "core/report/references.h"

namespace vantric {

ForestBootstrapCitation forest_bootstrap_citation() {
    static const std::string key = "Adams_et_1997";
    return {get_citation(key), create_reference_list_text({key})};
}

}  // namespace vantric
