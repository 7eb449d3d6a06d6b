#include "core/settings/config.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/data/file_write.h"
#include "core/data/number_parse.h"
#include "core/data/whitespace.h"
#include "core/settings/color_names.h"
#include "core/settings/dialog_memory.h"
#include "core/text/ascii_case.h"
#include "core/text/number_text.h"
#include "core/text/text.h"

namespace vantric {

namespace {

std::string lower(std::string_view text) {
    return ascii_lower(text);
}

bool is_hex_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// An optional sign and decimal digits only: "3.0" and "1e1" are not whole numbers here. Values
// too long to matter come back as out of range rather than overflowing.
std::optional<int> read_decimal_places(std::string_view text) {
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto nonzero = digits.find_first_not_of('0');
    if (nonzero == std::string_view::npos) return 0;
    digits.remove_prefix(nonzero);
    if (digits.size() > 3) return negative ? -1000 : 1000;
    const int value = std::atoi(std::string(digits).c_str());
    return negative ? -value : value;
}

const Config& defaults() {
    static const Config config = default_config();
    return config;
}

template <class T>
T typed(const Config& config, std::string_view key, T fallback) {
    if (const ConfigValue* v = config.find(key)) {
        if (auto t = std::get_if<T>(v)) return *t;
    }
    if (const ConfigValue* v = defaults().find(key)) {
        if (auto t = std::get_if<T>(v)) return *t;
    }
    return fallback;
}

}  // namespace

const ConfigValue* Config::find(std::string_view key) const {
    auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
}

int Config::integer(std::string_view key) const {
    return typed<int>(*this, key, 0);
}
double Config::real(std::string_view key) const {
    return typed<double>(*this, key, 0.0);
}
bool Config::truth(std::string_view key) const {
    return typed<bool>(*this, key, false);
}
std::string Config::text(std::string_view key) const {
    return typed<std::string>(*this, key, "");
}

Config default_config() {
    Config config;
    config.set(CONFIG_LANGUAGE, std::string("English"));
    config.set(CONFIG_DATA_DECIMALS, 2);
    config.set(CONFIG_OUTPUT_DECIMALS, 4);
    config.set(CONFIG_FILTERED_ROW_COLOR, std::string("lightpink"));
    config.set(CONFIG_FILTERED_COL_COLOR, std::string("red"));
    config.set(CONFIG_AUTO_UPDATE_CHECK, true);
    config.set(CONFIG_ALPHA, 0.05);
    config.set(CONFIG_CI_DISTRIBUTION, std::string("Normal"));
    config.set(CONFIG_COLOR_NAME_SPACE, std::string("xkcd"));
    return config;
}

bool is_color_text(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        const std::string_view hex = text.substr(1);
        return (hex.size() == 6 || hex.size() == 8) && is_hex_digits(hex);
    }
    const std::string name = lower(text);
    if (name.size() == 1) return std::string_view("bgrcmykw").find(name[0]) != std::string_view::npos;
    if (name.starts_with("xkcd:")) return is_xkcd_color_name(std::string_view(name).substr(5));
    return is_css4_color_name(name);
}

std::optional<ConfigValue> validate_config(std::string_view key, std::string_view text) {
    if (key == CONFIG_LANGUAGE) {
        const auto languages = language_list();
        if (std::find(languages.begin(), languages.end(), text) == languages.end()) return std::nullopt;
        return std::string(text);
    }
    if (key == CONFIG_DATA_DECIMALS || key == CONFIG_OUTPUT_DECIMALS) {
        const auto places = read_decimal_places(text);
        if (!places || *places < 0 || *places > 15) return std::nullopt;
        return *places;
    }
    if (key == CONFIG_FILTERED_ROW_COLOR || key == CONFIG_FILTERED_COL_COLOR) {
        if (!is_color_text(text)) return std::nullopt;
        return std::string(text);
    }
    if (key == CONFIG_AUTO_UPDATE_CHECK) return lower(text) == "true";
    if (key == CONFIG_ALPHA) {
        const auto alpha = parse_real(text);
        // NaN fails both comparisons and is rejected with everything outside [0, 1].
        if (!alpha || !(*alpha >= 0.0 && *alpha <= 1.0)) return std::nullopt;
        return *alpha;
    }
    if (key == CONFIG_CI_DISTRIBUTION)
        return std::string(interval_distribution_text(interval_distribution_from_text(text)));
    if (key == CONFIG_COLOR_NAME_SPACE) return std::string(text == "X11/CSS4" ? "X11/CSS4" : "xkcd");
    return std::string(text);
}

std::string recent_file_key(int number) {
    return "recent file " + std::to_string(number);
}

namespace {

bool is_recent_file_key(std::string_view key) {
    constexpr std::string_view prefix = "recent file ";
    if (!key.starts_with(prefix)) return false;
    const std::string_view digits = key.substr(prefix.size());
    return digits.size() == 1 && digits[0] >= '1' && digits[0] <= '0' + MAX_RECENT_FILES;
}

bool is_storable_path(const std::string& path) {
    return !path.empty() && path.find_first_of("\r\n") == std::string::npos && trim(path) == path;
}

}  // namespace

std::vector<std::string> recent_files(const Config& config) {
    std::vector<std::string> files;
    for (int n = 1; n <= MAX_RECENT_FILES; ++n) {
        const ConfigValue* value = config.find(recent_file_key(n));
        const std::string* path = value ? std::get_if<std::string>(value) : nullptr;
        if (!path || !is_storable_path(*path)) break;
        files.push_back(*path);
    }
    return files;
}

void set_recent_files(Config& config, const std::vector<std::string>& files) {
    for (int n = 1; n <= MAX_RECENT_FILES; ++n) config.entries.erase(recent_file_key(n));
    int n = 1;
    for (const std::string& path : files) {
        if (n > MAX_RECENT_FILES) break;
        if (is_storable_path(path)) config.set(recent_file_key(n++), path);
    }
}

std::vector<std::string> add_recent_file(std::vector<std::string> files, const std::string& path) {
    std::erase(files, path);
    files.insert(files.begin(), path);
    if (files.size() > static_cast<std::size_t>(MAX_RECENT_FILES)) files.resize(MAX_RECENT_FILES);
    return files;
}

std::vector<std::string> existing_files(const std::vector<std::string>& files) {
    std::vector<std::string> kept;
    for (const std::string& path : files) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) kept.push_back(path);
    }
    return kept;
}

Config parse_config(std::string_view file_text) {
    Config config = default_config();
    if (file_text.starts_with("\xEF\xBB\xBF")) file_text.remove_prefix(3);
    std::size_t start = 0;
    while (start <= file_text.size()) {
        std::size_t end = file_text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = file_text.size();
        const std::string_view line = trim(file_text.substr(start, end - start));
        const auto eq = line.find('=');
        // A file name or a remembered column label may hold "=" of its own: only the first one
        // ends the key.
        if (eq != std::string_view::npos &&
            (is_recent_file_key(trim(line.substr(0, eq))) || is_remember_key(trim(line.substr(0, eq))))) {
            config.set(trim(line.substr(0, eq)), std::string(trim(line.substr(eq + 1))));
        } else if (eq != std::string_view::npos && line.find('=', eq + 1) == std::string_view::npos) {
            const std::string_view key = trim(line.substr(0, eq));
            const std::string_view text = trim(line.substr(eq + 1));
            if (auto value = validate_config(key, text)) config.set(key, std::move(*value));
        }
        start = end + 1;
    }
    return config;
}

Config import_config(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return default_config();
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return default_config();
    return parse_config(text.str());
}

std::string config_file_text(const Config& config) {
    // Only values that reading accepts again are written; anything else falls back to its
    // default, so a stray newline or a bad colour can never damage the file.
    auto accepted = [&](std::string_view key, const std::string& text) {
        return validate_config(key, text).has_value() ? text : defaults().text(key);
    };
    auto line = [](std::string_view key, std::string_view value) {
        return std::string(key) + "=" + std::string(value) + "\n";
    };
    const int output_decimals = std::clamp(config.integer(CONFIG_OUTPUT_DECIMALS), 0, 15);
    const int data_decimals = std::clamp(config.integer(CONFIG_DATA_DECIMALS), 0, 15);
    double alpha = config.real(CONFIG_ALPHA);
    if (!(alpha >= 0.0 && alpha <= 1.0)) alpha = defaults().real(CONFIG_ALPHA);
    std::string out;
    out += line(CONFIG_LANGUAGE, accepted(CONFIG_LANGUAGE, config.text(CONFIG_LANGUAGE)));
    out += line(CONFIG_OUTPUT_DECIMALS, std::to_string(output_decimals));
    out += line(CONFIG_DATA_DECIMALS, std::to_string(data_decimals));
    out += line(CONFIG_FILTERED_ROW_COLOR, accepted(CONFIG_FILTERED_ROW_COLOR, config.text(CONFIG_FILTERED_ROW_COLOR)));
    out += line(CONFIG_FILTERED_COL_COLOR, accepted(CONFIG_FILTERED_COL_COLOR, config.text(CONFIG_FILTERED_COL_COLOR)));
    out += line(CONFIG_AUTO_UPDATE_CHECK, config.truth(CONFIG_AUTO_UPDATE_CHECK) ? "True" : "False");
    out += line(CONFIG_ALPHA, real_value_text(alpha));
    out += line(CONFIG_CI_DISTRIBUTION,
                interval_distribution_text(interval_distribution_from_text(config.text(CONFIG_CI_DISTRIBUTION))));
    out += line(CONFIG_COLOR_NAME_SPACE, config.text(CONFIG_COLOR_NAME_SPACE) == "X11/CSS4" ? "X11/CSS4" : "xkcd");
    const std::vector<std::string> files = recent_files(config);
    for (std::size_t i = 0; i < files.size(); ++i) out += line(recent_file_key(static_cast<int>(i) + 1), files[i]);
    // The dialogs' remembered choices last, in key order; reading takes them back as they are.
    for (const auto& [key, text] : dialog_memory(config).entries) out += line(key, text);
    return out;
}

Expected<void> export_config(const std::filesystem::path& path, const Config& config) {
    return write_file_atomically(path, config_file_text(config));
}

namespace {

bool folder_is_writable(const std::filesystem::path& folder) {
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return false;
    // Probing with a real file is the only test that also covers read-only mounts and ACLs.
    const std::filesystem::path probe = folder / ".vantric-write-probe";
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        if (!out) return false;
    }
    std::filesystem::remove(probe, ec);
    return true;
}

}  // namespace

std::filesystem::path config_file_location(const std::filesystem::path& program_dir) {
    if (folder_is_writable(program_dir)) return program_dir / std::string(CONFIG_FILE_NAME);
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = std::filesystem::path(home) / ".config";
    } else {
        base = std::filesystem::temp_directory_path();
    }
    const std::filesystem::path folder = base / "vantric";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder / std::string(CONFIG_FILE_NAME);
}

std::string_view interval_distribution_text(IntervalDistribution distribution) {
    return distribution == IntervalDistribution::student_t ? "Students t" : "Normal";
}

IntervalDistribution interval_distribution_from_text(std::string_view text) {
    return text == "Students t" ? IntervalDistribution::student_t : IntervalDistribution::normal;
}

}  // namespace vantric
