/*
 * Builds the version texts and maps help topics to page locations. The topic table is made on the
 * first request and then shared by reference, and help_location answers from it, with the
 * "vantric" entry standing in for unknown topics.
 */
#include "core/settings/constants.h"

#include "core/text/text.h"

namespace vantric {

std::string version_number() {
    return std::to_string(MAJOR_VERSION) + "." + std::to_string(MINOR_VERSION) + "." + std::to_string(PATCH_VERSION);
}

std::string version_str() {
    return get_text("Version") + " " + version_number();
}

const std::map<std::string, std::string, std::less<>>& help_index() {
    // The lambda runs once, and the finished map is never changed, so references to it stay valid
    // while the program runs.
    static const std::map<std::string, std::string, std::less<>> index = [] {
        std::map<std::string, std::string, std::less<>> topics;
        for (const char* key : {"analyses",          "basic_analysis",       "cumulative_analysis", "effect_sizes",
                                "egger_regression",  "filtering_data",       "forest_plot",         "funnel_plot",
                                "galbraith_plot",    "glm_analysis",         "graph_edit",          "grouped_analysis",
                                "importing_data",    "jackknife_analysis",   "linear_analysis",     "localization",
                                "nested_analysis",   "normal_quantile_plot", "phylogenetic_glm",    "rank_correlation",
                                "saving_data",       "saving_output",        "scatter_plot",        "trim_fill",
                                "weighted_histogram"}) {
            // The topic doubles as the page anchor: "trim_fill" gives
            // "resources/vantric_help.html#trim_fill". A new topic therefore needs an anchor of
            // the same name.
            topics.emplace(key, std::string("resources/vantric_help.html#") + key);
        }
        topics.emplace("vantric", "resources/vantric_help.html");
        topics.emplace("ostrell", "resources/ostrell_help.html");
        return topics;
    }();
    return index;
}

std::string help_location(std::string_view topic) {
    const auto& index = help_index();
    auto it = index.find(topic);
    // at() throws if the key is absent, so the table must keep its "vantric" entry.
    return it != index.end() ? it->second : index.at("vantric");
}

}  // namespace vantric
