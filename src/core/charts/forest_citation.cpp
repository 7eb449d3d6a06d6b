#include "core/charts/forest_citation.h"

namespace vantric {

ForestBootstrapCitation forest_bootstrap_citation() {
    // Filled from the references table once the report module provides it.
    return {};
}

}  // namespace vantric
