#pragma once
// The references every report may cite. Producers name a reference only by its key; the report
// prints the short citation inline and the full entries in a sorted reference list.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/report/output_block.h"

namespace vantric {

struct Reference {
    std::string_view full;      // HTML: <em> for titles, entities for dashes and accents
    std::string_view citation;  // short in-text citation, HTML
    std::string_view doi;       // empty when there is none
};

// Every key, in key order.
const std::map<std::string_view, Reference, std::less<>>& references();

// Short citation of `key`, e.g. "Hedges and Olkin (1985)". Keys come from the program, never from
// a user; an unknown key is a programming fault and comes back as the key itself so it shows up.
std::string get_citation(std::string_view key);

// Full reference of `key`, followed by " DOI: " and the DOI when it has one.
std::string get_reference(std::string_view key);

// "→ Citation: A" or "→ Citations: A, B": the annotation line that cites `keys` under a block.
std::string citation_annotation(const std::vector<std::string>& keys);

// The reference section for `citations` (duplicates allowed, any order): a "References" heading
// block, then one block per distinct key in plain character order of the keys.
OutputBlocks create_reference_list(const std::vector<std::string>& citations);
// The same as one text for figure captions: "<h4>References</h4><ul><li>...</li></ul>".
std::string create_reference_list_text(const std::vector<std::string>& citations);

}  // namespace vantric
