#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "core/settings/color_names.h"
#include "core/settings/config.h"
#include "core/settings/constants.h"
#include "core/settings/dialog_memory.h"
#include "unprivileged.h"

namespace vantric {
namespace {

namespace fs = std::filesystem;

TEST(Config, Defaults) {
    const Config c = default_config();
    EXPECT_EQ(c.entries.size(), 9u);
    EXPECT_EQ(c.text(CONFIG_LANGUAGE), "English");
    EXPECT_EQ(c.integer(CONFIG_DATA_DECIMALS), 2);
    EXPECT_EQ(c.integer(CONFIG_OUTPUT_DECIMALS), 4);
    EXPECT_EQ(c.text(CONFIG_FILTERED_ROW_COLOR), "lightpink");
    EXPECT_EQ(c.text(CONFIG_FILTERED_COL_COLOR), "red");
    EXPECT_TRUE(c.truth(CONFIG_AUTO_UPDATE_CHECK));
    EXPECT_EQ(c.real(CONFIG_ALPHA), 0.05);
    EXPECT_EQ(c.text(CONFIG_CI_DISTRIBUTION), "Normal");
    EXPECT_EQ(c.text(CONFIG_COLOR_NAME_SPACE), "xkcd");
}

// An expected std::nullopt means the text is refused and the caller keeps what it had. Not every
// bad text is refused: an unknown distribution or colour name space turns into its default, and a
// truth value other than true, in whatever case, becomes false.
TEST(Config, ValidateTable) {
    struct Case {
        std::string_view key;
        const char* text;
        std::optional<ConfigValue> expected;
    };
    // Whole numbers must match in full and fit the range 0 to 15, so 20 nines are refused and do
    // not wrap around. For alpha, nan needs care: it is neither below 0 nor above 1, so a test
    // that only looks for values outside the range would let it through.
    const Case cases[] = {
        {CONFIG_LANGUAGE, "English", std::string("English")},
        {CONFIG_LANGUAGE, "Klingon", std::nullopt},
        {CONFIG_LANGUAGE, "english", std::nullopt},
        {CONFIG_DATA_DECIMALS, "0", 0},
        {CONFIG_DATA_DECIMALS, "15", 15},
        {CONFIG_DATA_DECIMALS, "+7", 7},
        {CONFIG_DATA_DECIMALS, "007", 7},
        {CONFIG_DATA_DECIMALS, "16", std::nullopt},
        {CONFIG_DATA_DECIMALS, "-1", std::nullopt},
        {CONFIG_OUTPUT_DECIMALS, "3.0", std::nullopt},  // not a whole-number text
        {CONFIG_OUTPUT_DECIMALS, "1e1", std::nullopt},
        {CONFIG_OUTPUT_DECIMALS, "99999999999999999999", std::nullopt},
        {CONFIG_OUTPUT_DECIMALS, "", std::nullopt},
        {CONFIG_AUTO_UPDATE_CHECK, "TRUE", true},
        {CONFIG_AUTO_UPDATE_CHECK, "tRuE", true},
        {CONFIG_AUTO_UPDATE_CHECK, "yes", false},
        {CONFIG_AUTO_UPDATE_CHECK, "", false},
        {CONFIG_ALPHA, "0", 0.0},  // accepted from the file although the dialog offers 0.01..1
        {CONFIG_ALPHA, "1", 1.0},
        {CONFIG_ALPHA, "1e-2", 0.01},
        {CONFIG_ALPHA, "1.5", std::nullopt},
        {CONFIG_ALPHA, "-0.1", std::nullopt},
        {CONFIG_ALPHA, "nan", std::nullopt},
        {CONFIG_ALPHA, "five", std::nullopt},
        {CONFIG_CI_DISTRIBUTION, "Students t", std::string("Students t")},
        {CONFIG_CI_DISTRIBUTION, "students t", std::string("Normal")},
        {CONFIG_CI_DISTRIBUTION, "anything", std::string("Normal")},
        {CONFIG_COLOR_NAME_SPACE, "X11/CSS4", std::string("X11/CSS4")},
        {CONFIG_COLOR_NAME_SPACE, "x11/css4", std::string("xkcd")},
        {CONFIG_FILTERED_ROW_COLOR, "LightPink", std::string("LightPink")},
        {CONFIG_FILTERED_COL_COLOR, "#A0b1C2", std::string("#A0b1C2")},
        {CONFIG_FILTERED_COL_COLOR, "not a colour", std::nullopt},
        {"my own key", " kept as is ", std::string(" kept as is ")},
    };
    // Key and text are streamed so that a failure names its row of the table.
    for (const Case& c : cases) EXPECT_EQ(validate_config(c.key, c.text), c.expected) << c.key << "=" << c.text;
}

// Hex colours need the # and exactly 6 or 8 digits. Names and single letters match in either case,
// but blanks count: light pink is no plain name, and lightpink is no xkcd name.
TEST(Config, ColourTest) {
    const std::pair<const char*, bool> cases[] = {
        {"lightpink", true},
        {"RED", true},
        {"rebeccapurple", true},
        {"#ff00aa", true},
        {"#FF00AA80", true},
        {"#fff", false},
        {"#ff00a", false},
        {"#gg00aa", false},
        {"ff00aa", false},
        {"k", true},
        {"W", true},
        {"q", false},
        {"xkcd:dark pastel green", true},
        {"XKCD:Cloudy Blue", true},
        {"xkcd:red", true},
        {"xkcd:", false},
        {"xkcd:lightpink", false},
        {"dark pastel green", false},  // xkcd names need their prefix
        {"", false},
        {"light pink", false},
    };
    for (const auto& [text, ok] : cases) EXPECT_EQ(is_color_text(text), ok) << text;
}

// The names of each vocabulary are those of its table in resources/data/ (lower case, as the
// tables spell them), no more: not in upper case, not cut short by a letter, not with a blank or
// the "xkcd:" prefix the settings text puts before a survey name.
TEST(ColorNames, EachVocabularyHoldsTheNamesOfItsTableExactly) {
    const auto names_in = [](const char* file) {
        std::ifstream in(std::string(VANTRIC_SOURCE_DIR) + "/resources/data/" + file);
        std::set<std::string> names;
        std::string line;
        std::getline(in, line);  // "name<TAB>hex"
        while (std::getline(in, line)) names.insert(line.substr(0, line.find('\t')));
        return names;
    };
    const std::set<std::string> css4 = names_in("css4_colors.tsv");
    const std::set<std::string> xkcd = names_in("xkcd_colors.tsv");
    ASSERT_GT(css4.size(), 100u);
    ASSERT_GT(xkcd.size(), 900u);
    const auto check = [&](const std::string& text) {
        EXPECT_EQ(is_css4_color_name(text), css4.count(text) == 1) << '"' << text << '"';
        EXPECT_EQ(is_xkcd_color_name(text), xkcd.count(text) == 1) << '"' << text << '"';
    };
    for (const std::set<std::string>* names : {&css4, &xkcd}) {
        for (const std::string& name : *names) {
            check(name);  // "red" is in both, "lightpink" in one
            std::string upper = name;
            std::transform(upper.begin(), upper.end(), upper.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            EXPECT_FALSE(is_css4_color_name(upper) || is_xkcd_color_name(upper)) << upper;
            check(name.substr(0, name.size() - 1));  // "aquamarin"; "robin's egg blu"
            check(name + " ");
            check("xkcd:" + name);
        }
    }
    // Before, after and between the names in either order.
    for (const char* text : {"", " ", "a", "aaa", "zzzz", "~", "!", "red/", "light-pink", "Red", "darkGray"})
        check(text);
}

// The byte order mark stands in a literal of its own because a hex escape takes in every hex digit
// after it: joined to the next line, the d of data would become part of the last escape.
TEST(Config, ReadingTheFileText) {
    // rejected values leave the defaults; blanks around key and value are ignored; a line with
    // two equals signs is skipped whole; the last accepted value wins; unknown keys are kept
    const Config c = parse_config(
        "\xEF\xBB\xBF"
        "data decimals=16\n"
        "alpha=1.5\n"
        "language=Klingon\n"
        "output decimals = 6\r\n"
        "output decimals=x\n"
        "  alpha  =  0.1  \n"
        "alpha=0.2=0.3\n"
        "\n"
        "no equals sign\n"
        "filtered row color=#00ff00\n"
        "filtered row color=xkcd:cloudy blue\n"
        "auto update check=TRUE\n"
        "confidence interval distribution=Students t\n"
        "color name space=X11/CSS4\n"
        "favourite=tea\n");
    EXPECT_EQ(c.integer(CONFIG_DATA_DECIMALS), 2);
    EXPECT_EQ(c.text(CONFIG_LANGUAGE), "English");
    // The 6 is accepted despite the blanks and the carriage return; the later x is refused and so
    // does not bring back the default 4.
    EXPECT_EQ(c.integer(CONFIG_OUTPUT_DECIMALS), 6);
    // 0.1 was the last value accepted, as the later line with 0.2=0.3 has two equals signs.
    EXPECT_EQ(c.real(CONFIG_ALPHA), 0.1);
    EXPECT_EQ(c.text(CONFIG_FILTERED_ROW_COLOR), "xkcd:cloudy blue");
    EXPECT_TRUE(c.truth(CONFIG_AUTO_UPDATE_CHECK));
    EXPECT_EQ(c.text(CONFIG_CI_DISTRIBUTION), "Students t");
    EXPECT_EQ(c.text(CONFIG_COLOR_NAME_SPACE), "X11/CSS4");
    // Stops here if the key is absent, because the next line dereferences the pointer.
    ASSERT_NE(c.find("favourite"), nullptr);
    EXPECT_EQ(*c.find("favourite"), ConfigValue{std::string("tea")});
    // an unknown key is not written back
    EXPECT_EQ(config_file_text(c).find("favourite"), std::string::npos);

    // Here yes is not refused but read as false, so it does replace the default true.
    EXPECT_FALSE(parse_config("auto update check=yes\n").truth(CONFIG_AUTO_UPDATE_CHECK));
}

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / (std::string("vantric_settings_test_") +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Starts from an empty folder even if an earlier run ended before TearDown.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(ConfigFileTest, WritesNineLinesThatReadBack) {
    EXPECT_EQ(config_file_text(default_config()),
              "language=English\n"
              "output decimals=4\n"
              "data decimals=2\n"
              "filtered row color=lightpink\n"
              "filtered col color=red\n"
              "auto update check=True\n"
              "alpha=0.05\n"
              "confidence interval distribution=Normal\n"
              "color name space=xkcd\n");

    // The values set below differ from the defaults, so a key lost in writing or reading cannot
    // pass by falling back to its default.
    Config c = default_config();
    c.set(CONFIG_OUTPUT_DECIMALS, 7);
    c.set(CONFIG_DATA_DECIMALS, 0);
    c.set(CONFIG_FILTERED_ROW_COLOR, std::string("#12ab34"));
    c.set(CONFIG_AUTO_UPDATE_CHECK, false);
    c.set(CONFIG_ALPHA, 0.1);
    c.set(CONFIG_CI_DISTRIBUTION, std::string("Students t"));
    c.set(CONFIG_COLOR_NAME_SPACE, std::string("X11/CSS4"));
    const fs::path file = dir_ / "vantric.config";
    ASSERT_TRUE(export_config(file, c));
    const Config back = import_config(file);
    // This loop finds only lost or changed entries, and at() throws for an absent key. Surplus
    // lines are caught by the count further down.
    for (const auto& [key, value] : c.entries) EXPECT_EQ(back.entries.at(key), value) << key;
    std::ifstream in(file);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) ++lines;
    EXPECT_EQ(lines, 9);
}

TEST_F(ConfigFileTest, BadValuesInTheRecordAreNeverWritten) {
    // a colour with a line break would otherwise add a tenth line to the file
    Config c = default_config();
    c.set(CONFIG_FILTERED_COL_COLOR, std::string("red\nalpha=0.9"));
    c.set(CONFIG_ALPHA, 2.0);
    c.set(CONFIG_DATA_DECIMALS, std::string("two"));  // wrong type reads as the default
    const std::string text = config_file_text(c);
    // The text is refused as a colour, so the default red is written and the auto update line
    // follows directly.
    EXPECT_NE(text.find("filtered col color=red\nauto"), std::string::npos);
    // 2.0 lies above the upper limit of 1, so the default is written in its place.
    EXPECT_NE(text.find("alpha=0.05\n"), std::string::npos);
    EXPECT_NE(text.find("data decimals=2\n"), std::string::npos);
}

TEST_F(ConfigFileTest, MissingFileAndFailedWrite) {
    // Reading has no error result: without a usable file the caller simply gets the defaults.
    EXPECT_EQ(import_config(dir_ / "absent.config").entries, default_config().entries);
    EXPECT_EQ(import_config(dir_).entries, default_config().entries);  // a folder
    // Writing does not create parent folders, and the message is the system's own text for the
    // error.
    const Expected<void> written = export_config(dir_ / "missing folder" / "vantric.config", default_config());
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, "No such file or directory");
}

TEST_F(ConfigFileTest, LocationBesideTheProgramOrInTheUserConfigFolder) {
    // A program folder that can be written to comes first; the user's configuration folder is used
    // only when that fails.
    EXPECT_EQ(config_file_location(dir_), dir_ / "vantric.config");
    EXPECT_TRUE(fs::is_empty(dir_));  // the write probe is cleaned up

    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied before the change, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", (dir_ / "xdg").c_str(), 1);
    // The program folder does not exist, so nothing can be written there and the choice falls on
    // XDG_CONFIG_HOME. The call also creates the folders it returns, as the next check shows.
    EXPECT_EQ(config_file_location(dir_ / "not there"), dir_ / "xdg" / "vantric" / "vantric.config");
    EXPECT_TRUE(fs::is_directory(dir_ / "xdg" / "vantric"));
    // The environment belongs to the whole process, so later tests would see the change. A
    // variable that was unset is removed again, since an empty one is not the same as none.
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

// Most topics become an anchor in the main help page, two names stand for whole pages, and an
// unknown topic leads to the main page without an anchor.
TEST(Constants, VersionAndHelpTopics) {
    EXPECT_EQ(version_str(), "Version 3.0.17");
    EXPECT_EQ(help_location("basic_analysis"), "resources/vantric_help.html#basic_analysis");
    EXPECT_EQ(help_location("importing_data"), "resources/vantric_help.html#importing_data");
    EXPECT_EQ(help_location("vantric"), "resources/vantric_help.html");
    EXPECT_EQ(help_location("ostrell"), "resources/ostrell_help.html");
    EXPECT_EQ(help_location("no such topic"), "resources/vantric_help.html");
    EXPECT_EQ(title_label_style, "font-weight: bold; font-size: 16px");
}

TEST(RecentFiles, newest_first_without_duplicates_at_most_eight_and_paths_kept_verbatim) {
    std::vector<std::string> files;
    // Nine additions to a list of eight push out the oldest, f1, and leave f9 down to f2.
    for (int n = 1; n <= 9; ++n) files = add_recent_file(files, "/d/f" + std::to_string(n) + ".txt");
    // f5 is moved and not added a second time, so the length stays eight and f2 is kept.
    files = add_recent_file(files, "/d/f5.txt");  // again: moves to the front
    EXPECT_EQ(files, (std::vector<std::string>{"/d/f5.txt", "/d/f9.txt", "/d/f8.txt", "/d/f7.txt", "/d/f6.txt",
                                               "/d/f4.txt", "/d/f3.txt", "/d/f2.txt"}));

    // A name with "=" and blanks reads back as written; one with a line break is never stored.
    Config c = default_config();
    // The first path brings a second equals sign into its line. For other keys that makes
    // parse_config skip the line, but a recent file has to survive it.
    set_recent_files(c, {"/a b/x=y.csv", "/bad\nname", "/c.txt"});
    const Config back = parse_config(config_file_text(c));
    EXPECT_EQ(recent_files(back), (std::vector<std::string>{"/a b/x=y.csv", "/c.txt"}));
    // Without recent files the file stays the nine lines it always was.
    EXPECT_EQ(config_file_text(default_config()).find("recent"), std::string::npos);
}

TEST(RecentFiles, files_that_are_gone_are_pruned) {
    // The process id keeps runs at the same time apart, as this test has no fixture to give it a
    // folder.
    const fs::path dir = fs::temp_directory_path() / ("vantric_recent_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string here = (dir / "here.txt").string();
    std::ofstream(here) << "x\n";
    // The folder itself exists but is dropped too, because only files count. A failed EXPECT lets
    // the test go on, so the folder is still removed below.
    EXPECT_EQ(existing_files({(dir / "gone.txt").string(), here, dir.string()}), std::vector<std::string>{here});
    fs::remove_all(dir);
}

TEST(DialogMemory, texts_truths_and_lists_under_their_keys) {
    DialogMemory m;
    m.set_text("analysis grouped", "groups", "Habitat = marine");
    m.set_truth("analysis grouped", "random", true);
    m.set_texts("analysis glm", "categorical", {"taxon", "site", "year"});
    EXPECT_EQ(m.text("analysis grouped", "groups"), "Habitat = marine");
    EXPECT_EQ(m.truth("analysis grouped", "random"), true);
    EXPECT_EQ(m.entries.at("remember analysis glm categorical 2"), "site");
    // a shorter list replaces the longer one whole
    m.set_texts("analysis glm", "categorical", {"site"});
    EXPECT_EQ(m.texts("analysis glm", "categorical"), (std::vector<std::string>{"site"}));
    EXPECT_EQ(m.entries.count("remember analysis glm categorical 3"), 0u);
    // what the file cannot keep exactly is forgotten rather than kept changed
    m.set_text("analysis grouped", "groups", "two\nlines");
    EXPECT_FALSE(m.text("analysis grouped", "groups"));
    m.set_text("analysis grouped", "groups", " padded");
    EXPECT_FALSE(m.text("analysis grouped", "groups"));
    m.set_texts("analysis glm", "continuous", {"dose", "bad\rlabel", "after"});
    EXPECT_EQ(m.texts("analysis glm", "continuous"), (std::vector<std::string>{"dose"}));
    // a truth reads only from the file's own two words
    m.set_text("analysis basic", "random", "true");
    EXPECT_FALSE(m.truth("analysis basic", "random"));
    EXPECT_FALSE(m.text("analysis basic", "nothing"));
}

TEST_F(ConfigFileTest, remembered_choices_come_back_at_the_next_start) {
    DialogMemory m;
    m.set_text("analysis grouped", "groups", "pH = 7 (site)");  // "=" beyond the key's own
    m.set_truth("analysis grouped", "random", true);
    m.set_text("analysis grouped", "tau2-method", "reml");
    m.set_texts("analysis glm", "continuous", {"dose", "year  of study"});
    Config c = default_config();
    c.set(CONFIG_ALPHA, 0.1);
    store_dialog_memory(m, c);
    const fs::path file = dir_ / "vantric.config";
    ASSERT_TRUE(export_config(file, c));

    const Config back = import_config(file);
    EXPECT_EQ(dialog_memory(back).entries, m.entries);
    EXPECT_EQ(back.real(CONFIG_ALPHA), 0.1);
    // The nine lines come first and unchanged, so a program that knows none of the new keys
    // reads the same settings; the remembered ones follow in key order.
    const std::string text = config_file_text(back);
    EXPECT_TRUE(text.starts_with("language=English\noutput decimals=4\n")) << text;
    EXPECT_NE(text.find("color name space=xkcd\nremember analysis glm continuous 1=dose\n"), std::string::npos) << text;
    EXPECT_NE(text.find("remember analysis grouped groups=pH = 7 (site)\n"), std::string::npos);
    // Written again, the file stays the same (nothing grows or shifts from start to start).
    EXPECT_EQ(config_file_text(parse_config(text)), text);

    // Storing a new memory drops what the old one held.
    store_dialog_memory(DialogMemory{}, c);
    EXPECT_EQ(config_file_text(c).find("remember"), std::string::npos);
}

TEST(Config, a_file_of_the_nine_keys_alone_loads_with_nothing_remembered) {
    const Config c = parse_config(
        "language=English\noutput decimals=6\ndata decimals=2\nfiltered row color=lightpink\n"
        "filtered col color=red\nauto update check=False\nalpha=0.05\n"
        "confidence interval distribution=Students t\ncolor name space=xkcd\nfavourite=tea\n"
        "rememberx=1\n");
    EXPECT_EQ(c.integer(CONFIG_OUTPUT_DECIMALS), 6);
    EXPECT_FALSE(c.truth(CONFIG_AUTO_UPDATE_CHECK));
    EXPECT_TRUE(dialog_memory(c).entries.empty());
    // unknown keys are still kept in the record and never written
    EXPECT_NE(c.find("favourite"), nullptr);
    EXPECT_EQ(config_file_text(c).find("favourite"), std::string::npos);
    EXPECT_EQ(config_file_text(c).find("rememberx"), std::string::npos);
}

// ---- problems with the settings file -----------------------------------------------------------

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ConfigFileTest, a_clean_file_has_nothing_to_report) {
    const fs::path file = dir_ / "vantric.config";
    ASSERT_TRUE(export_config(file, default_config()));
    ConfigRead read = read_config(file);
    EXPECT_FALSE(read.has_problems());
    EXPECT_FALSE(read.keep_old);
    EXPECT_EQ(config_problem_text(read, file), "");
    ASSERT_TRUE(save_config(file, default_config(), read));
    EXPECT_FALSE(fs::exists(config_backup_path(file)));
    // absent is not a problem either: the first start has no file
    EXPECT_FALSE(read_config(dir_ / "absent.config").has_problems());
}

// Lines that reading does not take are named with their line and key; the first save keeps the
// old file beside the new one, and a later save leaves that backup alone.
TEST_F(ConfigFileTest, ignored_lines_are_named_and_the_old_file_is_kept) {
    const fs::path file = dir_ / "vantric.config";
    const std::string old =
        "alpha=0.1\r\ndata decimals=16\r\n\r\ngarbage line\r\nfavourite=tea\r\na=b=c\r\n"
        "output decimals=7\r\n";
    std::ofstream(file, std::ios::binary) << old;
    ConfigRead read = read_config(file);
    EXPECT_EQ(read.config.real(CONFIG_ALPHA), 0.1);  // the good lines still count
    EXPECT_EQ(read.config.integer(CONFIG_OUTPUT_DECIMALS), 7);
    EXPECT_EQ(read.config.integer(CONFIG_DATA_DECIMALS), 2);  // rejected: the default stays
    EXPECT_TRUE(read.keep_old);
    EXPECT_EQ(config_problem_text(read, file),
              "These lines of the settings file " + file.string() +
                  " were ignored: line 2 (data decimals), line 4 (garbage line), line 5 (favourite), line 6 (a)."
                  "\nWhen the settings are saved, the old file is kept as " +
                  file.string() + ".bak.");

    Config changed = read.config;
    changed.set(CONFIG_ALPHA, 0.2);
    ASSERT_TRUE(save_config(file, changed, read));
    EXPECT_EQ(file_text(config_backup_path(file)), old);
    EXPECT_EQ(import_config(file).real(CONFIG_ALPHA), 0.2);
    EXPECT_FALSE(read.keep_old);
    changed.set(CONFIG_ALPHA, 0.3);
    ASSERT_TRUE(save_config(file, changed, read));
    EXPECT_EQ(file_text(config_backup_path(file)), old);
    EXPECT_EQ(import_config(file).real(CONFIG_ALPHA), 0.3);

    // a line too long to show whole is cut on a character boundary
    std::vector<IgnoredConfigLine> ignored;
    parse_config("x" + std::string(39, 'y') + "\u00E9tail", &ignored);
    ASSERT_EQ(ignored.size(), 1u);
    EXPECT_EQ(ignored[0].what, "x" + std::string(39, 'y') + "\u2026");
}

struct BrokenFile {
    const char* name;
    std::string bytes;
    std::string message;  // after the file name
};

// A binary file and one far too large are read as nothing: defaults, said once, the old file kept.
TEST_F(ConfigFileTest, binary_or_oversized_file_gives_the_defaults_and_is_kept) {
    const BrokenFile cases[] = {
        {"binary", std::string("alpha=0.1\n\0\x01\x02", 13),
         " does not appear to be a text file; the default settings are in use."},
        {"oversized", "alpha=0.1\n" + std::string(std::size_t{1} << 20, '#'),
         " could not be read (it holds more than 1 MiB, the most a settings file may hold); the default settings "
         "are in use."},
    };
    for (const BrokenFile& c : cases) {
        const fs::path file = dir_ / (std::string(c.name) + ".config");
        std::ofstream(file, std::ios::binary) << c.bytes;
        ConfigRead read = read_config(file);
        EXPECT_EQ(read.config.entries, default_config().entries) << c.name;
        EXPECT_EQ(config_problem_text(read, file), "The settings file " + file.string() + c.message +
                                                       "\nWhen the settings are saved, the old file is kept as " +
                                                       file.string() + ".bak.")
            << c.name;
        ASSERT_TRUE(save_config(file, default_config(), read)) << c.name;
        EXPECT_EQ(file_text(config_backup_path(file)), c.bytes) << c.name;
        EXPECT_EQ(file_text(file), config_file_text(default_config())) << c.name;
    }
}

// A FIFO or a link to a device is ignored at once (no start waits for a writer or reads gigabytes
// of zeros) and never written: the FIFO stays a FIFO, the link a link.
TEST_F(ConfigFileTest, a_file_that_is_not_regular_is_ignored_and_left_alone) {
    const fs::path fifo = dir_ / "fifo.config", link = dir_ / "zero.config";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", link);
    for (const fs::path& file : {fifo, link}) {
        const auto start = std::chrono::steady_clock::now();
        ConfigRead read = read_config(file);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << file;
        EXPECT_EQ(read.config.entries, default_config().entries);
        EXPECT_FALSE(read.may_write);
        EXPECT_EQ(
            config_problem_text(read, file),
            "The settings file " + file.string() + " is not a regular file; it was ignored and will not be written.");
        ASSERT_TRUE(save_config(file, default_config(), read));
        EXPECT_FALSE(fs::exists(config_backup_path(file)));
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(link));
}

// A file this user may write but not read holds settings nobody can see: they are renamed aside
// whole before the defaults are saved. A file that cannot be written is said so at start and
// never saved over.
TEST_F(ConfigFileTest, unreadable_file_is_kept_and_unwritable_one_is_reported) {
    ::chmod(dir_.c_str(), 0777);
    const fs::path write_only = dir_ / "write_only.config";
    std::ofstream(write_only) << "alpha=0.1\n";
    ::chmod(write_only.c_str(), 0222);
    const fs::path read_only = dir_ / "read_only.config";
    std::ofstream(read_only) << "alpha=0.2\n";
    ::chmod(read_only.c_str(), 0444);
    const fs::path report = dir_ / "report.txt";
    ASSERT_TRUE(test::run_unprivileged([&] {
        std::ofstream out(report);
        for (const fs::path& file : {write_only, read_only}) {
            ConfigRead read = read_config(file);
            out << config_problem_text(read, file) << "\n";
            const Config changed = read.config;
            if (!save_config(file, changed, read)) out << "save failed\n";
        }
        return true;
    }));
    EXPECT_EQ(file_text(report),
              "The settings file " + write_only.string() +
                  " could not be read (permission denied); the default settings are in use.\nWhen the settings are "
                  "saved, the old file is kept as " +
                  write_only.string() + ".bak.\n" + "The settings file " + read_only.string() +
                  " cannot be written (Permission denied); changes to the settings will not be saved.\n");
    EXPECT_EQ(file_text(config_backup_path(write_only)), "alpha=0.1\n");
    EXPECT_EQ(file_text(write_only), config_file_text(default_config()));
    EXPECT_EQ(file_text(read_only), "alpha=0.2\n");
    EXPECT_FALSE(fs::exists(config_backup_path(read_only)));
}

}  // namespace
}  // namespace vantric
