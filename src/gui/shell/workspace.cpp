/*
 * Holds the session's table, tree and chart, and converts the user's settings to and from the
 * configuration. Remembered columns are stored as descriptions and looked up again on request, so
 * replacing the table leaves no dangling pointer in the memory of the last command. A generation
 * number ties each description to one table. Table and chart are swapped so that the caller
 * decides when the old object dies.
 */
#include "gui/shell/workspace.h"

#include "core/charts/chart_data.h"
#include "core/data/table.h"
#include "core/phylogeny/node.h"

#include <utility>

namespace vantric {

WorkspaceSettings workspace_settings(const Config& config) {
    WorkspaceSettings settings;
    settings.output_decimals = config.integer(CONFIG_OUTPUT_DECIMALS);
    settings.data_decimals = config.integer(CONFIG_DATA_DECIMALS);
    settings.alpha = config.real(CONFIG_ALPHA);
    settings.interval_distribution = interval_distribution_from_text(config.text(CONFIG_CI_DISTRIBUTION));
    settings.filtered_row_color = config.text(CONFIG_FILTERED_ROW_COLOR);
    settings.filtered_col_color = config.text(CONFIG_FILTERED_COL_COLOR);
    settings.auto_update_check = config.truth(CONFIG_AUTO_UPDATE_CHECK);
    // A text that names no known colour-name space falls back to xkcd instead of failing.
    settings.color_name_space =
        color_name_space_from_text(config.text(CONFIG_COLOR_NAME_SPACE)).value_or(ColorNameSpace::xkcd);
    return settings;
}

void store_settings(const WorkspaceSettings& settings, Config& config) {
    config.set(CONFIG_OUTPUT_DECIMALS, settings.output_decimals);
    config.set(CONFIG_DATA_DECIMALS, settings.data_decimals);
    config.set(CONFIG_FILTERED_ROW_COLOR, settings.filtered_row_color);
    config.set(CONFIG_FILTERED_COL_COLOR, settings.filtered_col_color);
    config.set(CONFIG_AUTO_UPDATE_CHECK, settings.auto_update_check);
    config.set(CONFIG_ALPHA, settings.alpha);
    config.set(CONFIG_CI_DISTRIBUTION, std::string(interval_distribution_text(settings.interval_distribution)));
    config.set(CONFIG_COLOR_NAME_SPACE, std::string(color_name_space_text(settings.color_name_space)));
}

Workspace::Workspace(const Config& config) : settings(workspace_settings(config)), memory(dialog_memory(config)) {}

// Defined here because the unique_ptr members need the complete types of table, tree and chart to
// delete them; the header only declares those.
Workspace::~Workspace() = default;

// If the remembered column no longer resolves, as on a second replacement in a row, the flag saved
// earlier stays as it is.
std::unique_ptr<VantricData> Workspace::replace_data(std::unique_ptr<VantricData> table) {
    // The log flag is read while the old effect column still exists; it is all that survives.
    if (const VantricCol* effect = resolve(last_effect_)) last_effect_log_ = effect->log_transformed();
    // Must follow the lookup above, since resolve() rejects any identity from another generation.
    // An identity stored under generation 1 finds nothing once this is 2.
    ++generation_;
    std::swap(data_, table);
    return table;
}

Workspace::ColumnIdentity Workspace::identify(const VantricCol* column) const {
    // The empty identity has generation 0, which never equals the counter that starts at 1, so it
    // resolves to null.
    if (!column || !data_ || column->data() != data_.get()) return {};
    return {generation_, column->position(), column->label()};
}

const VantricCol* Workspace::resolve(const ColumnIdentity& identity) const {
    if (identity.generation != generation_ || !data_) return nullptr;
    if (identity.position < 0 || identity.position >= data_->ncols()) return nullptr;
    const VantricCol* column = data_->col(identity.position);
    // The label is compared too, so a column renamed since it was remembered is treated as absent.
    return column->label() == identity.label ? column : nullptr;
}

void Workspace::remember_effect_columns(const VantricCol* effect, const VantricCol* variance) {
    last_effect_ = identify(effect);
    last_var_ = identify(variance);
    // A null effect column clears the flag, so an old tick does not carry over.
    last_effect_log_ = effect && effect->log_transformed();
}

LastEffectColumns Workspace::last_effect_columns() const {
    LastEffectColumns last;
    last.effect = resolve(last_effect_);
    last.variance = resolve(last_var_);
    // While the column exists its present flag counts, even if it changed after being remembered;
    // the stored copy serves only when the column is gone.
    last.log_transformed = last.effect ? last.effect->log_transformed() : last_effect_log_;
    return last;
}

// The previous tree is destroyed at once, so pointers obtained from phylogeny() before this call
// must no longer be used.
void Workspace::set_phylogeny(std::unique_ptr<Node> tree) {
    phylogeny_ = std::move(tree);
}

std::unique_ptr<ChartData> Workspace::replace_chart(std::unique_ptr<ChartData> chart) {
    std::swap(chart_, chart);
    return chart;
}

}  // namespace vantric
