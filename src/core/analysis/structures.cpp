/*
 * Keeps one table row per analysis structure, with its command-line name and the choices it
 * offers, and answers lookups from it in both directions. The choices and the name are found by
 * structure, the structure by name, and the list of structures is copied from the rows in their
 * order. The table is built on first use and never changes, so the references handed out stay
 * valid while the program runs. Availability is decided by a separate list.
 */
#include "core/analysis/structures.h"

#include <algorithm>
#include <array>

namespace vantric {

namespace {

struct StructureEntry {
    Structure structure;
    std::string_view name;
    StructureChoices choices;
};

// The structure dialogs and their extra dialogs: which boxes each one shows.
const std::array<StructureEntry, 8>& entries() {
    // A row names just the boxes it shows; the others keep their default of false. Designated
    // initializers must follow the member order of StructureChoices. Moving a row also moves the
    // structure in all_structures.
    static const std::array<StructureEntry, 8> list{{
        {SIMPLE_MA,
         "basic",
         {.random_effects = true, .tau2_choices = true, .bootstrap = true, .failsafe = true, .graph = true}},
        {JACKKNIFE, "jackknife", {.random_effects = true, .tau2_choices = true, .bootstrap = true, .graph = true}},
        {CUMULATIVE_MA,
         "cumulative",
         {.random_effects = true, .tau2_choices = true, .bootstrap = true, .graph = true, .cumulative_order = true}},
        {GROUPED_MA,
         "grouped",
         {.random_effects = true,
          .tau2_choices = true,
          .bootstrap = true,
          .randomize_model = true,
          .graph = true,
          .groups = true}},
        {NESTED_MA, "nested", {.bootstrap = true, .randomize_model = true, .graph = true, .nested_vars = true}},
        {REGRESSION_MA,
         "regression",
         {.random_effects = true,
          .tau2_choices = true,
          .bootstrap = true,
          .randomize_model = true,
          .graph = true,
          .independent_variable = true}},
        {COMPLEX_MA,
         "glm",
         {.random_effects = true,
          .tau2_choices = true,
          .bootstrap = true,
          .randomize_model = true,
          .predictors = true}},
        {PHYLOGENETIC_MA,
         "phylogenetic",
         {.random_effects = true,
          .randomize_model = true,
          .randomize_phylogeny = true,
          .predictors = true,
          .tip_names = true}},
    }};
    return list;
}

// Linear search over eight rows; it returns a reference into the static table, not a copy, which
// lets structure_choices pass a reference on.
const StructureEntry& entry(Structure structure) {
    const auto& list = entries();
    return *std::find_if(list.begin(), list.end(), [&](const StructureEntry& e) { return e.structure == structure; });
}

}  // namespace

const StructureChoices& structure_choices(Structure structure) {
    return entry(structure).choices;
}

const std::vector<Structure>& all_structures() {
    // Built by the lambda once, on the first call; later calls return the same vector.
    static const std::vector<Structure> list = [] {
        std::vector<Structure> out;
        for (const StructureEntry& e : entries()) out.push_back(e.structure);
        return out;
    }();
    return list;
}

std::string_view structure_name(Structure structure) {
    return entry(structure).name;
}

// The match is exact and case-sensitive: "glm" gives COMPLEX_MA, while "GLM" or an unknown name
// gives nullopt.
std::optional<Structure> structure_from_name(std::string_view name) {
    for (const StructureEntry& e : entries())
        if (e.name == name) return e.structure;
    return std::nullopt;
}

// Independent of the table, so a new structure has to be added both here and as a row.
bool analysis_available(Structure structure) {
    return structure == SIMPLE_MA || structure == JACKKNIFE || structure == CUMULATIVE_MA || structure == GROUPED_MA ||
           structure == NESTED_MA || structure == REGRESSION_MA || structure == COMPLEX_MA ||
           structure == PHYLOGENETIC_MA;
}

}  // namespace vantric
