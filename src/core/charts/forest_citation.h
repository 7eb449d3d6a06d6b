#pragma once
// The bootstrap method's citation as forest captions print it: the short citation in the sentence,
// then the one-entry reference list in its HTML text form.

#include <string>

namespace vantric {

struct ForestBootstrapCitation {
    std::string short_citation;
    std::string reference_list;
};

ForestBootstrapCitation forest_bootstrap_citation();

}  // namespace vantric
