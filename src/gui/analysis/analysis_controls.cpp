#include "gui/analysis/analysis_controls.h"

#include "core/text/text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vantric {

namespace {

// Names kept from before the rows existed, where they differ from the command line's option.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> SLOT_NAMES = {{
    {"predictor", "independent_variable"},
    {"tips", "tip_names"},
}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> OPTION_STEMS = {{
    {"random", "random_effects"},
    {"randomize", "randomization"},
    {"randomize-phylogeny", "phylogeny"},
}};

template <std::size_t N>
std::string_view renamed(const std::array<std::pair<std::string_view, std::string_view>, N>& table,
                         std::string_view name) {
    for (const auto& [from, to] : table)
        if (from == name) return to;
    return name;
}

using O = MetaAnalysisOptions;
using A = AnalysisOption;

constexpr std::pair<AnalysisOption, OptionField> FIELDS[] = {
    {A::random_effects, {.flag = &O::random_effects}},
    {A::tau2_method, {.method = &O::tau2_method}},
    {A::knapp_hartung, {.flag = &O::knapp_hartung}},
    {A::prediction_interval, {.flag = &O::prediction_interval}},
    {A::bootstrap, {.integer = &O::bootstrap_mean}},
    {A::randomize_model, {.integer = &O::randomize_model}},
    {A::randomize_phylogeny, {.integer = &O::randomize_phylogeny}},
    {A::dovrin_failsafe, {.real = &O::dovrin_failsafe}},
    {A::rosenthal_failsafe, {.real = &O::rosenthal_failsafe}},
    {A::orwin_failsafe, {.real = &O::orwin_failsafe}},
    {A::graph, {.flag = &O::create_graph}},
};

}  // namespace

QString to_qstring(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString dialog_text(std::string_view key, bool translated) {
    return translated ? QString::fromStdString(get_text(key)) : to_qstring(key);
}

QString slot_object_name(const ColumnSlot& slot) {
    if (slot.is_list()) return to_qstring(slot.option) + QStringLiteral("_list");
    return to_qstring(renamed(SLOT_NAMES, slot.option)) + QStringLiteral("_box");
}

QString option_object_stem(const OptionDescriptor& option) {
    return to_qstring(renamed(OPTION_STEMS, option.cli_name)).replace(QLatin1Char('-'), QLatin1Char('_'));
}

QString group_object_name(std::string_view dialog_group) {
    const std::string_view first = dialog_group.substr(0, dialog_group.find(' '));
    return to_qstring(first).toLower() + QStringLiteral("_group");
}

OptionField option_field(AnalysisOption option) {
    const auto* found = std::find_if(std::begin(FIELDS), std::end(FIELDS),
                                     [option](const auto& entry) { return entry.first == option; });
    return found != std::end(FIELDS) ? found->second : OptionField{};
}

void clear_option(MetaAnalysisOptions& options, AnalysisOption option) {
    const OptionField f = option_field(option);
    if (f.flag) options.*f.flag = false;
    if (f.integer) (options.*f.integer).reset();
    if (f.real) (options.*f.real).reset();
    if (f.method) (options.*f.method).reset();
}

}  // namespace vantric
