#pragma once
// What the desktop program is working on: the table, the phylogeny, the current chart, the
// effect columns the last command used, and the settings the user changes while it runs. The
// main window owns one and shows it; commands take it, or the pieces they need, instead of the
// window.
//
// Plain state without Qt, so that it can be built and tested without widgets. It stays beside the
// window rather than in core because it is the desktop session (toolbar flags, unsaved flags,
// filter colours) that the command line has no use for.

#include "core/charts/colors.h"
#include "core/settings/config.h"
#include "core/settings/dialog_memory.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vantric {

class ChartData;
class Node;
class VantricCol;
class VantricData;

// The remembered effect and variance columns as the next dialog should see them.
struct LastEffectColumns {
    // Columns of the current table; null when none was remembered or their table was replaced.
    const VantricCol* effect = nullptr;
    const VantricCol* variance = nullptr;
    // The remembered effect column's log flag. It outlives a replaced table: the next dialog then
    // preselects nothing but still ticks its log box.
    bool log_transformed = false;
};

// The settings of the running program; all but the toolbar and tab flags go to the settings file
// on close (with the language and the colour-name space, which are process-wide). Made by
// workspace_settings(), which fills in the settings file's defaults.
struct WorkspaceSettings {
    int output_decimals = 4;
    int data_decimals = 2;
    double alpha = 0.05;
    IntervalDistribution interval_distribution = IntervalDistribution::normal;
    ColorNameSpace color_name_space = ColorNameSpace::xkcd;  // the words captions name colours with
    std::string filtered_row_color;                          // a colour text of the settings file
    std::string filtered_col_color;
    bool auto_update_check = true;
    bool show_data_toolbar = true;
    bool show_output_toolbar = true;
    bool show_tree_area = false;
};

// The settings held in `config` (the defaults for keys it lacks).
WorkspaceSettings workspace_settings(const Config& config);
// Writes the settings that the settings file keeps into `config`.
void store_settings(const WorkspaceSettings& settings, Config& config);

class Workspace {
public:
    explicit Workspace(const Config& config = default_config());
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // ---- the table ----
    VantricData* data() { return data_.get(); }
    const VantricData* data() const { return data_.get(); }
    // Replaces the table (null clears it) and hands back the old one, for the caller to destroy
    // once nothing shows it any more. Remembered columns of the old table resolve to nothing
    // from now on; only the effect column's log flag is kept.
    [[nodiscard]] std::unique_ptr<VantricData> replace_data(std::unique_ptr<VantricData> table);

    // ---- the effect columns the last command used ----
    // Both should be columns of the current table (or null); any other column is remembered as
    // absent.
    void remember_effect_columns(const VantricCol* effect, const VantricCol* variance);
    LastEffectColumns last_effect_columns() const;

    // ---- the phylogeny and the current chart ----
    const Node* phylogeny() const { return phylogeny_.get(); }
    void set_phylogeny(std::unique_ptr<Node> tree);
    ChartData* chart() { return chart_.get(); }
    const ChartData* chart() const { return chart_.get(); }
    // Replaces the chart and hands back the old one, as replace_data does.
    [[nodiscard]] std::unique_ptr<ChartData> replace_chart(std::unique_ptr<ChartData> chart);

    WorkspaceSettings settings;
    // The dialogs' last accepted choices, read from the settings file and written back with it.
    DialogMemory memory;
    bool output_saved = true;  // the Output pane holds nothing unsaved
    bool data_saved = true;    // the table holds no computed column that was never saved

private:
    // A column named by where it stands rather than by its address: the table it belongs to (by
    // generation) and its position and label there. Columns are only ever appended, so the three
    // name one column for the life of its table, and nothing of the table has to outlive it.
    struct ColumnIdentity {
        std::uint64_t generation = 0;  // no table has generation 0: nothing remembered
        int position = -1;
        std::string label;
    };

    ColumnIdentity identify(const VantricCol* column) const;
    const VantricCol* resolve(const ColumnIdentity& identity) const;

    std::unique_ptr<VantricData> data_;
    // Counts table replacements (a cleared table counts too).
    std::uint64_t generation_ = 1;
    ColumnIdentity last_effect_;
    ColumnIdentity last_var_;
    bool last_effect_log_ = false;
    std::unique_ptr<Node> phylogeny_;
    std::unique_ptr<ChartData> chart_;
};

}  // namespace vantric
