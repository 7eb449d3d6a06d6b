#pragma once
// The catalogue of effect-size measures: each measure's command-line name and record, the kind of
// raw data it reads, and the roles of that data (the columns it needs) with the labels the dialog
// shows, the options the command line takes and the lines of the report. The Effect Sizes dialog,
// the effect-sizes command, its --help and the report are all made from this one list.

#include <array>
#include <string_view>
#include <vector>

#include "core/effects/effect_size_options.h"

namespace vantric {

enum class EffectDataType { pairs_of_means, two_by_two, correlations, probabilities };

// What the dialog makes room for: the kinds of data, the most measures of one kind and the most
// rows of drop-downs of one kind.
inline constexpr int EFFECT_DATA_TYPES = 4;
inline constexpr int MAX_MEASURES_PER_DATA_TYPE = 3;
inline constexpr int MAX_EFFECT_LOCATION_ROWS = 3;

// One input column of a kind of raw data.
struct EffectRole {
    // Where the chosen column goes in the options.
    const VantricCol* EffectSizeOptions::*column = nullptr;
    // The command line's option naming the column (--control-mean).
    std::string_view option;
    // The role in the report's "Data obtained from columns:" (a text key).
    std::string_view report_label;
    // Where the role comes in that list; the report has its own order.
    int report_position = 0;
    // The dialog's drop-down: its row in the Data Location grid and its side (0 under the first
    // head, 1 under the second).
    int row = 0;
    int side = 0;
};

// A kind of raw data: the dialog's Data Type choice and its Data Location grid.
struct EffectDataLayout {
    EffectDataType type;
    std::string_view name;                  // the Data Type button (a text key)
    std::array<std::string_view, 2> heads;  // over the two sides of drop-downs (text keys)
    // Beside the rows of drop-downs (text keys).
    std::array<std::string_view, MAX_EFFECT_LOCATION_ROWS> row_labels;  // empty: no label
    int rows = 0;                                                       // rows of drop-downs in use
    std::vector<EffectRole> roles;                                      // in the command line's order
};

struct EffectMeasure {
    std::string_view key;  // the command line's --measure (hedges-d)
    VantricEffectFunction (*function)() = nullptr;
    EffectDataType data_type;
};

// The four kinds of data in the dialog's order.
const std::vector<EffectDataLayout>& effect_data_layouts();
const EffectDataLayout& effect_data_layout(EffectDataType type);

// The seven measures in the dialog's order (which is also --help's).
const std::vector<EffectMeasure>& effect_measures();
std::vector<const EffectMeasure*> effect_measures_of(EffectDataType type);
// By command-line name; null when there is none.
const EffectMeasure* find_effect_measure(std::string_view key);
// The catalogue entry of a measure record, found by its calculation; null for a record that is
// not in the catalogue.
const EffectMeasure* find_effect_measure(const VantricEffectFunction& function);

// The optional polarity column every measure takes.
const EffectRole& effect_polarity_role();

// Every role option of every kind of data, each once, in catalogue order.
std::vector<std::string_view> effect_role_options();

// The roles of `type` in the report's order.
std::vector<const EffectRole*> roles_in_report_order(EffectDataType type);

}  // namespace vantric
