/*
 * Copies the chosen columns' labels into strings that do not depend on the table; an unset column
 * gives an empty label.
 */
#include "core/pubbias/pub_bias_options.h"

#include "core/data/table.h"

namespace vantric {

namespace {

std::string label_of(const VantricCol* col) {
    return col ? col->label() : std::string();
}

}  // namespace

PubBiasLabels labels_of(const PubBiasOptions& options) {
    return {label_of(options.effect_data), label_of(options.effect_vars), label_of(options.sample_size)};
}

}  // namespace vantric
