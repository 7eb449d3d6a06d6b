// Fuzzes the settings file reader, the value check of each key and the writer: whatever is read
// must be written as a file that reads back to the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/settings/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const vantric::Config config = vantric::parse_config(text);
    const std::string written = vantric::config_file_text(config);
    const vantric::Config again = vantric::parse_config(written);
    if (vantric::config_file_text(again) != written) std::abort();

    // Each known key with the whole input as its value.
    static constexpr std::string_view keys[] = {
        vantric::CONFIG_LANGUAGE,
        vantric::CONFIG_DATA_DECIMALS,
        vantric::CONFIG_OUTPUT_DECIMALS,
        vantric::CONFIG_FILTERED_ROW_COLOR,
        vantric::CONFIG_FILTERED_COL_COLOR,
        vantric::CONFIG_AUTO_UPDATE_CHECK,
        vantric::CONFIG_ALPHA,
        vantric::CONFIG_CI_DISTRIBUTION,
        vantric::CONFIG_COLOR_NAME_SPACE,
    };
    for (std::string_view key : keys) {
        if (auto value = vantric::validate_config(key, text)) {
            vantric::Config one = vantric::default_config();
            one.set(key, *value);
            const std::string file = vantric::config_file_text(one);
            if (vantric::config_file_text(vantric::parse_config(file)) != file) std::abort();
        }
    }
    (void)vantric::is_color_text(text);
    return 0;
}
