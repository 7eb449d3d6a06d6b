#pragma once
// The settings record and its file: nine key=value lines, the recent files and the dialogs'
// remembered choices (dialog_memory.h). Reading never fails (a missing file, malformed lines and
// rejected values all leave the defaults, and say so in ConfigRead); unknown keys are kept in the
// record but never written back.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/data/expected.h"
#include "core/data/file_read.h"

namespace vantric {

inline constexpr std::string_view CONFIG_FILE_NAME = "vantric.config";

inline constexpr std::string_view CONFIG_LANGUAGE = "language";
inline constexpr std::string_view CONFIG_DATA_DECIMALS = "data decimals";
inline constexpr std::string_view CONFIG_OUTPUT_DECIMALS = "output decimals";
inline constexpr std::string_view CONFIG_FILTERED_ROW_COLOR = "filtered row color";
inline constexpr std::string_view CONFIG_FILTERED_COL_COLOR = "filtered col color";
inline constexpr std::string_view CONFIG_AUTO_UPDATE_CHECK = "auto update check";
inline constexpr std::string_view CONFIG_ALPHA = "alpha";
inline constexpr std::string_view CONFIG_CI_DISTRIBUTION = "confidence interval distribution";
inline constexpr std::string_view CONFIG_COLOR_NAME_SPACE = "color name space";

// Recently loaded data files, newest first: "recent file 1" to "recent file 8" after the nine
// lines. A path is kept verbatim (it may hold "=" or blanks), but never a line break.
inline constexpr int MAX_RECENT_FILES = 8;
std::string recent_file_key(int number);  // "recent file 3" for 3

// The distribution of the intervals around mean effects. The settings file keeps its texts,
// "Normal" and "Students t".
enum class IntervalDistribution { normal, student_t };
std::string_view interval_distribution_text(IntervalDistribution distribution);
// "Students t" is Student's t; any other text the normal distribution (the default).
IntervalDistribution interval_distribution_from_text(std::string_view text);

// Whole numbers are int, reals double, truth values bool, texts std::string.
using ConfigValue = std::variant<bool, int, double, std::string>;

struct Config {
    std::map<std::string, ConfigValue, std::less<>> entries;

    // Typed reads of the nine known keys. A key that is missing or holds another type gives
    // its default, so callers never see a wrong type.
    int integer(std::string_view key) const;
    double real(std::string_view key) const;
    bool truth(std::string_view key) const;
    std::string text(std::string_view key) const;

    void set(std::string_view key, ConfigValue value) { entries.insert_or_assign(std::string(key), std::move(value)); }
    const ConfigValue* find(std::string_view key) const;
};

// The recent files the record holds, newest first (numbers without a gap from 1).
std::vector<std::string> recent_files(const Config& config);
// Replaces the recent files of the record with the first MAX_RECENT_FILES of `files`.
void set_recent_files(Config& config, const std::vector<std::string>& files);
// `files` with `path` moved (or added) to the front, duplicates dropped, cut to MAX_RECENT_FILES.
std::vector<std::string> add_recent_file(std::vector<std::string> files, const std::string& path);
// `files` without those that no longer exist as regular files.
std::vector<std::string> existing_files(const std::vector<std::string>& files);

// The nine keys with their defaults.
Config default_config();

// The accepted value of `text` for `key`, converted to its type, or nothing when rejected.
// Keys outside the nine give the text unchanged.
std::optional<ConfigValue> validate_config(std::string_view key, std::string_view text);

// True for what the figure colour test accepts: CSS4/X11 names, "xkcd:" + an xkcd survey name,
// the single letters b g r c m y k w, "#rrggbb" and "#rrggbbaa" (names in any letter case).
bool is_color_text(std::string_view text);

// A line of the settings file that reading did not take: `what` is its key, or the line itself
// (cut short) when it holds no "key=value".
struct IgnoredConfigLine {
    int line = 0;  // 1-based
    std::string what;
};

// What reading the settings file found: the record, and what the user must hear about once at
// start and what saving must respect.
struct ConfigRead {
    Config config;
    // Why the file could not be read (absent files are not a problem and leave this empty).
    std::optional<ReadFailure> failure;
    bool not_text = false;                   // NUL bytes: read as nothing
    std::vector<IgnoredConfigLine> ignored;  // malformed lines, rejected values, unknown keys
    // The system's reason when the file (or its folder, for a new file) cannot be written.
    std::optional<std::string> unwritable;
    // False for a name that is not a regular file (a FIFO, a link to a device) or cannot be
    // written: saving writes nothing there.
    bool may_write = true;
    // True while the file holds something that saving the record would lose (ignored lines, or a
    // file that could not be read at all): the first save renames the old file to config_backup_path.
    bool keep_old = false;

    bool has_problems() const { return failure || not_text || !ignored.empty() || unwritable; }
};

// The backup beside the settings file: "vantric.config.bak" for "vantric.config".
std::filesystem::path config_backup_path(const std::filesystem::path& path);

// Reads the settings file at `path` over the defaults. Never fails: a file that is missing,
// unreadable, binary or not a regular file (a FIFO is never opened for reading) gives the
// defaults, and the reasons are in the result.
ConfigRead read_config(const std::filesystem::path& path);
// read_config's record alone.
Config import_config(const std::filesystem::path& path);
// Parses the text of a settings file over the defaults (what import_config does after reading);
// the lines it did not take go to `ignored` when given.
Config parse_config(std::string_view file_text, std::vector<IgnoredConfigLine>* ignored = nullptr);
// The one message about the file's problems, or empty when there is nothing to say.
std::string config_problem_text(const ConfigRead& read, const std::filesystem::path& path);

// The nine lines of the file, each ending with "\n", in the file's fixed order, then the recent
// files, then the remembered choices.
std::string config_file_text(const Config& config);
// Writes that text to `path`, replacing the file atomically; on failure, the system's reason.
Expected<void> export_config(const std::filesystem::path& path, const Config& config);
// Saves `config` as read_config's result allows: nothing where the file may not be written, and
// the old file renamed to config_backup_path first while it holds what the save would lose
// (renaming needs no read permission, so a write-only file is kept too; keep_old is cleared
// once it is kept, so later saves leave the backup alone).
Expected<void> save_config(const std::filesystem::path& path, const Config& config, ConfigRead& read);

// Where the settings file lives: beside the program when that folder is writable, else
// $XDG_CONFIG_HOME/vantric/vantric.config (or ~/.config/vantric/vantric.config).
std::filesystem::path config_file_location(const std::filesystem::path& program_dir);

}  // namespace vantric
