/*
 * Builds the version texts and maps help topics to page locations, falling back to the main page
 * for an unknown topic.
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

namespace detail {
extern const char* const HELP_PAGE_TOPICS[];
extern const std::size_t HELP_PAGE_TOPIC_COUNT;
}  // namespace detail

const std::map<std::string, std::string, std::less<>>& help_index() {
    // Built once, on the first call, so references to it remain valid. emplace keeps an existing
    // entry: a section named "vantric" would win over the plain page added after the loop.
    static const std::map<std::string, std::string, std::less<>> index = [] {
        std::map<std::string, std::string, std::less<>> topics;
        // Every section of the help page is a topic (the page's anchors, read at build time).
        for (std::size_t i = 0; i < detail::HELP_PAGE_TOPIC_COUNT; ++i) {
            const std::string key = detail::HELP_PAGE_TOPICS[i];
            topics.emplace(key, "resources/vantric_help.html#" + key);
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
    // at() cannot throw here, because help_index puts "vantric" into every table it builds.
    return it != index.end() ? it->second : index.at("vantric");
}

}  // namespace vantric
