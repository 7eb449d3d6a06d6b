/*
 * Reads, checks and writes the settings file. config_file_location picks the path, read_config
 * loads the file and hands its text to parse_config, and validate_config decides whether a known
 * key's value may replace a default. The resulting ConfigRead carries what went wrong:
 * config_problem_text turns it into a message, and save_config obeys its flags and clears
 * keep_old, so the same ConfigRead has to be kept from the read through the later saves.
 * config_file_text is the counterpart of parse_config, so a change to the format or to a value's
 * range concerns both.
 */
#include "core/settings/config.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/data/file_write.h"
#include "core/data/number_parse.h"
#include "core/data/whitespace.h"
#include "core/settings/color_names.h"
#include "core/settings/dialog_memory.h"
#include "core/text/ascii_case.h"
#include "core/text/format.h"
#include "core/text/number_text.h"
#include "core/text/text.h"

namespace vantric {

namespace {

std::string lower(std::string_view text) {
    return ascii_lower(text);
}

// Empty text passes, since all_of is true for no characters; is_color_text therefore checks the
// length first. The cast matters because isxdigit is undefined for negative char values.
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
    // Leading zeros go before the length test, so "0002" is 2 and not too long. Anything still
    // over three digits becomes 1000 or -1000, which validate_config's range of 0 to 15 rejects,
    // and atoi gets three digits at most.
    const auto nonzero = digits.find_first_not_of('0');
    if (nonzero == std::string_view::npos) return 0;
    digits.remove_prefix(nonzero);
    if (digits.size() > 3) return negative ? -1000 : 1000;
    const int value = std::atoi(std::string(digits).c_str());
    return negative ? -value : value;
}

// Built once, on first use. default_config must not call the typed reads itself: they would come
// back here while the static is still being initialized.
const Config& defaults() {
    static const Config config = default_config();
    return config;
}

// Looks in the record, then in the defaults, and gives `fallback` only for a key without a default
// of type T. The type must match exactly, without conversion: an int 1 stored under "alpha" makes
// real() return the default 0.05.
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

// The pointer leads into the map itself, so it is valid only until that entry is erased.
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

// The type stored here must be the one the key's typed read asks for: 2 is an int for integer(),
// 0.05 a double for real(). With another type the read would miss the default and give 0, false or
// an empty text.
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
    // A leading "#" settles the question without trying the names. Short forms fail on their
    // length: "#fff" has only three digits.
    if (!text.empty() && text.front() == '#') {
        const std::string_view hex = text.substr(1);
        return (hex.size() == 6 || hex.size() == 8) && is_hex_digits(hex);
    }
    // The tests below see only the lower-case copy, so "K" counts as "k" and "XKCD:" works as a
    // prefix.
    const std::string name = lower(text);
    if (name.size() == 1) return std::string_view("bgrcmykw").find(name[0]) != std::string_view::npos;
    if (name.starts_with("xkcd:")) return is_xkcd_color_name(std::string_view(name).substr(5));
    return is_css4_color_name(name);
}

// Language, decimals, colours and alpha reject a bad text, while the truth value, the distribution
// and the colour name space turn it into a valid one. So "auto update check=yes" is stored as
// false, and parse_config reports no ignored line for it.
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
    // Going through the enum and back leaves only the two texts the file uses: "Student" becomes
    // "Normal".
    if (key == CONFIG_CI_DISTRIBUTION)
        return std::string(interval_distribution_text(interval_distribution_from_text(text)));
    if (key == CONFIG_COLOR_NAME_SPACE) return std::string(text == "X11/CSS4" ? "X11/CSS4" : "xkcd");
    return std::string(text);
}

std::string recent_file_key(int number) {
    return "recent file " + std::to_string(number);
}

namespace {

// Takes exactly one digit, "1" to "8"; "recent file 9" and "recent file 01" are unknown keys to
// parse_config. Comparing a single character works only while MAX_RECENT_FILES is at most 9.
bool is_recent_file_key(std::string_view key) {
    constexpr std::string_view prefix = "recent file ";
    if (!key.starts_with(prefix)) return false;
    const std::string_view digits = key.substr(prefix.size());
    return digits.size() == 1 && digits[0] >= '1' && digits[0] <= '0' + MAX_RECENT_FILES;
}

// parse_config splits at line breaks and trims each value, so a path with a line break or outer
// blanks would come back as a different path.
bool is_storable_path(const std::string& path) {
    return !path.empty() && path.find_first_of("\r\n") == std::string::npos && trim(path) == path;
}

}  // namespace

std::vector<std::string> recent_files(const Config& config) {
    std::vector<std::string> files;
    for (int n = 1; n <= MAX_RECENT_FILES; ++n) {
        const ConfigValue* value = config.find(recent_file_key(n));
        const std::string* path = value ? std::get_if<std::string>(value) : nullptr;
        // The first number that is missing, not a text or not storable ends the list: with 1, 2
        // and 4 set, only two files come back.
        if (!path || !is_storable_path(*path)) break;
        files.push_back(*path);
    }
    return files;
}

void set_recent_files(Config& config, const std::vector<std::string>& files) {
    // All numbers are cleared first, so a shorter list leaves no old paths behind it.
    for (int n = 1; n <= MAX_RECENT_FILES; ++n) config.entries.erase(recent_file_key(n));
    int n = 1;
    for (const std::string& path : files) {
        if (n > MAX_RECENT_FILES) break;
        // The number advances only when a path is stored, so {"/a", "", "/b"} takes numbers 1 and
        // 2. A gap would hide the later paths from recent_files.
        if (is_storable_path(path)) config.set(recent_file_key(n++), path);
    }
}

std::vector<std::string> add_recent_file(std::vector<std::string> files, const std::string& path) {
    // Removing the old entry before the insertion keeps the list from growing for a known path:
    // "c" added to {a, b, c} gives {c, a, b}. The cut comes last, so a ninth path pushes out the
    // oldest.
    std::erase(files, path);
    files.insert(files.begin(), path);
    if (files.size() > static_cast<std::size_t>(MAX_RECENT_FILES)) files.resize(MAX_RECENT_FILES);
    return files;
}

std::vector<std::string> existing_files(const std::vector<std::string>& files) {
    std::vector<std::string> kept;
    for (const std::string& path : files) {
        std::error_code ec;
        // With the error code, a query that fails, for instance on a folder without access, drops
        // the path instead of throwing.
        if (std::filesystem::is_regular_file(path, ec)) kept.push_back(path);
    }
    return kept;
}

namespace {

bool is_known_key(std::string_view key) {
    for (std::string_view known : {CONFIG_LANGUAGE, CONFIG_DATA_DECIMALS, CONFIG_OUTPUT_DECIMALS,
                                   CONFIG_FILTERED_ROW_COLOR, CONFIG_FILTERED_COL_COLOR, CONFIG_AUTO_UPDATE_CHECK,
                                   CONFIG_ALPHA, CONFIG_CI_DISTRIBUTION, CONFIG_COLOR_NAME_SPACE})
        if (key == known) return true;
    return false;
}

// Enough of a line to find it in the file; never cuts a UTF-8 character in two.
std::string shortened(std::string_view text) {
    constexpr std::size_t most = 40;
    if (text.size() <= most) return std::string(text);
    // The length counts bytes. While text[cut] is a continuation byte, the cut moves back to the
    // character's first byte, which is then left out too: for a character in bytes 39 to 41 it
    // goes from 40 to 39.
    std::size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "\u2026";
}

}  // namespace

// A later line overwrites an earlier one with the same key, and a rejected value leaves what is
// there: "alpha=0.1" followed by "alpha=7" keeps 0.1.
Config parse_config(std::string_view file_text, std::vector<IgnoredConfigLine>* ignored) {
    Config config = default_config();
    if (file_text.starts_with("\xEF\xBB\xBF")) file_text.remove_prefix(3);
    int number = 0;
    // `number` is captured by reference, so each entry gets the number of the line being read at
    // that moment.
    auto ignore = [&](std::string_view what) {
        if (ignored) ignored->push_back({number, shortened(what)});
    };
    std::size_t start = 0;
    // `start` may equal the size, which gives the text after the last line break its turn even
    // when it is empty; `next` then lies past the end and stops the loop. Counting comes before
    // the skip of blank lines, so reported numbers match the file.
    while (start <= file_text.size()) {
        ++number;
        std::size_t end = file_text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = file_text.size();
        std::size_t next = end + 1;
        // "\r\n" is one line break. Taken as two, it would add an empty line each time and throw
        // the reported numbers off. A lone "\r" ends a line as well.
        if (end + 1 < file_text.size() && file_text[end] == '\r' && file_text[end + 1] == '\n') next = end + 2;
        const std::string_view line = trim(file_text.substr(start, end - start));
        start = next;
        if (line.empty()) continue;
        const auto eq = line.find('=');
        // A file name or a remembered column label may hold "=" of its own: only the first one
        // ends the key.
        if (eq != std::string_view::npos &&
            (is_recent_file_key(trim(line.substr(0, eq))) || is_remember_key(trim(line.substr(0, eq))))) {
            config.set(trim(line.substr(0, eq)), std::string(trim(line.substr(eq + 1))));
        } else if (eq != std::string_view::npos && line.find('=', eq + 1) == std::string_view::npos) {
            // Only lines with exactly one "=" get here. "alpha=0.1=2" goes to the last branch
            // instead, which reports "alpha" and leaves its value alone.
            const std::string_view key = trim(line.substr(0, eq));
            const std::string_view text = trim(line.substr(eq + 1));
            if (!is_known_key(key)) {
                // Kept in the record but never written back: saving loses it.
                config.set(key, std::string(text));
                ignore(key.empty() ? line : key);
            } else if (auto value = validate_config(key, text)) {
                config.set(key, std::move(*value));
            } else {
                ignore(key);
            }
        } else {
            ignore(eq == std::string_view::npos ? line : trim(line.substr(0, eq)));
        }
    }
    return config;
}

std::filesystem::path config_backup_path(const std::filesystem::path& path) {
    std::filesystem::path backup = path;
    backup += ".bak";
    return backup;
}

namespace {

// Why saving to `path` cannot work, as the system says it: the file itself, or the folder that
// takes the new file beside it, is not writable.
std::optional<std::string> cannot_write(const std::filesystem::path& path) {
    struct stat info {};
    // A missing file is no obstacle, so access is asked only after stat has found one; for a new
    // file the folder alone decides.
    if (::stat(path.c_str(), &info) == 0 && ::access(path.c_str(), W_OK) != 0) return std::strerror(errno);
    // A bare file name has an empty parent path, hence ".". Adding or renaming an entry takes both
    // write and search permission on the folder.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return std::nullopt;
}

}  // namespace

ConfigRead read_config(const std::filesystem::path& path) {
    ConfigRead read;
    read.config = default_config();
    // Only a regular file is opened: a FIFO there would block the start until someone wrote to it.
    Expected<std::string, ReadFailure> text = read_input(path, ReadKind::settings, true);
    if (!text) {
        const ReadReason reason = text.error().reason;
        // A missing file sets no flag at all: the defaults stand, and the first save may create
        // it.
        if (reason != ReadReason::not_found) read.failure = text.error();
        if (reason == ReadReason::not_regular || reason == ReadReason::is_directory)
            read.may_write = false;  // a device, a FIFO or a folder is not ours to replace
        else if (reason != ReadReason::not_found)
            read.keep_old = true;  // a file we could not read holds settings we do not know
    } else if (text->find('\0') != std::string::npos) {
        read.not_text = true;
        read.keep_old = true;
    } else {
        read.config = parse_config(*text, &read.ignored);
        read.keep_old = !read.ignored.empty();
    }
    // Skipped when the path is already ruled out, so `unwritable` stays empty and the message
    // names only the first reason.
    if (read.may_write) {
        read.unwritable = cannot_write(path);
        if (read.unwritable) read.may_write = false;
    }
    return read;
}

// Drops the flags along with the problems, so a caller that will save to the same path needs
// read_config itself.
Config import_config(const std::filesystem::path& path) {
    return read_config(path).config;
}

// To be called before the first save: save_config clears keep_old, and the sentence about the
// backup would then be missing.
std::string config_problem_text(const ConfigRead& read, const std::filesystem::path& path) {
    const std::string name = path.string();
    std::vector<std::string> sentences;
    if (read.failure) {
        const ReadReason reason = read.failure->reason;
        if (reason == ReadReason::not_regular || reason == ReadReason::is_directory)
            sentences.push_back(format_text(get_text("settings_not_regular"), {name}));
        else
            sentences.push_back(format_text(get_text("settings_unreadable"),
                                            {name, read_reason_text(*read.failure, ReadKind::settings)}));
    }
    if (read.not_text) sentences.push_back(format_text(get_text("settings_not_text"), {name}));
    if (!read.ignored.empty()) {
        std::string lines;
        for (const IgnoredConfigLine& line : read.ignored) {
            if (!lines.empty()) lines += ", ";
            lines += format_text(get_text("settings_ignored_line"), {line.line, line.what});
        }
        sentences.push_back(format_text(get_text("settings_ignored_lines"), {name, lines}));
    }
    // A backup is announced only where saving can take place, since save_config renames nothing
    // when may_write is false.
    if (read.unwritable)
        sentences.push_back(format_text(get_text("settings_unwritable"), {name, *read.unwritable}));
    else if (read.keep_old)
        sentences.push_back(format_text(get_text("settings_backup"), {config_backup_path(path).string()}));
    std::string text;
    for (const std::string& sentence : sentences) text += (text.empty() ? "" : "\n") + sentence;
    return text;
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
    // Decimals move to the nearest limit, while an alpha outside [0, 1] or NaN returns to its
    // default: 20 decimals are written as 15, an alpha of 2 as 0.05.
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

Expected<void> save_config(const std::filesystem::path& path, const Config& config, ConfigRead& read) {
    // Returns success although nothing is written, so a caller that must know has to look at
    // may_write.
    if (!read.may_write) return {};
    if (read.keep_old) {
        // Renaming keeps the old file whole, even one this user may write but not read.
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
            std::filesystem::rename(path, config_backup_path(path), ec);
        if (ec) return Failure{ec.message()};
        // Cleared as soon as the old file is kept, before the new one is written. If that write
        // fails, the next save still does not rename anything over the backup.
        read.keep_old = false;
    }
    return export_config(path, config);
}

namespace {

bool folder_is_writable(const std::filesystem::path& folder) {
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return false;
    // Probing with a real file is the only test that also covers read-only mounts and ACLs.
    const std::filesystem::path probe = folder / ".vantric-write-probe";
    {
        // The inner block closes the probe before it is removed below.
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        if (!out) return false;
    }
    std::filesystem::remove(probe, ec);
    return true;
}

}  // namespace

// The program's own folder wins whenever the probe succeeds, even if a settings file already
// exists under the user's configuration folder.
std::filesystem::path config_file_location(const std::filesystem::path& program_dir) {
    if (folder_is_writable(program_dir)) return program_dir / std::string(CONFIG_FILE_NAME);
    std::filesystem::path base;
    // A relative XDG_CONFIG_HOME is ignored, as it would make the location depend on the current
    // folder.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = std::filesystem::path(home) / ".config";
    } else {
        base = std::filesystem::temp_directory_path();
    }
    const std::filesystem::path folder = base / "vantric";
    std::error_code ec;
    // The error is not reported here. If the folder is still missing, cannot_write finds that out
    // when read_config gets this path, and saving is turned off.
    std::filesystem::create_directories(folder, ec);
    return folder / std::string(CONFIG_FILE_NAME);
}

std::string_view interval_distribution_text(IntervalDistribution distribution) {
    return distribution == IntervalDistribution::student_t ? "Students t" : "Normal";
}

// The comparison is exact, including letter case, and must use the same text that
// interval_distribution_text returns, or a saved choice would read back as normal.
IntervalDistribution interval_distribution_from_text(std::string_view text) {
    return text == "Students t" ? IntervalDistribution::student_t : IntervalDistribution::normal;
}

}  // namespace vantric
