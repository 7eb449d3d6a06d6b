#pragma once
// What each analysis structure is called on the command line and which choices it takes beyond
// the effect and variance columns, kept once for the dialogs, the command line and its help.

#include <optional>
#include <string_view>
#include <vector>

#include "core/analysis/analysis_options.h"

namespace vantric {

struct StructureChoices {
    bool random_effects = false;  // the random-effects box (every structure but the nested one)
    // The between-study variance estimator, Knapp-Hartung and prediction-interval choices.
    bool tau2_choices = false;
    bool bootstrap = false;  // "Bootstrap Mean Effect Size(s)"
    bool randomize_model = false;
    bool randomize_phylogeny = false;
    bool failsafe = false;  // the "Failsafe Tests" group
    bool graph = false;     // a graph box in the extra dialog
    bool groups = false;
    bool cumulative_order = false;
    bool independent_variable = false;
    bool predictors = false;  // categorical and continuous lists
    bool nested_vars = false;
    bool tip_names = false;
};

const StructureChoices& structure_choices(Structure structure);

// Every structure, in the order the command line's help lists them.
const std::vector<Structure>& all_structures();
// "basic", "grouped", "nested", "regression", "glm", "cumulative", "phylogenetic", "jackknife".
std::string_view structure_name(Structure structure);
std::optional<Structure> structure_from_name(std::string_view name);

// Whether this build runs the analysis of `structure` (the window disables the others' buttons).
bool analysis_available(Structure structure);

}  // namespace vantric
