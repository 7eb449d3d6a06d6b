#pragma once
// Text lookup by key in the calling thread's language. Every text the user sees goes through
// get_text. There is no process-wide language: a thread reads English unless it sets another (the
// desktop program's user-interface thread, from its language menu) or runs with a run context's
// (ScopedRunText), so two runs in two languages never read each other's.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vantric {

using TextTable = std::map<std::string, std::string, std::less<>>;

// Display text of `key` in the calling thread's language. A missing key yields the key itself and
// sends one warning line to the thread's warning sink; lookup never fails.
std::string get_text(std::string_view key);

// Where the engine's warnings go (today: a text key missing from the table). Nothing in the engine
// writes to a standard stream: the command line's standard output may be its JSON. Each program
// installs a sink that shows them; without one they are dropped.
class WarningSink {
public:
    virtual ~WarningSink() = default;
    virtual void warning(std::string_view text) = 0;
};

// Installs `sink` (null: warnings dropped) for the calling thread while it lives, then restores
// the sink that was there before.
class ScopedWarningSink {
public:
    explicit ScopedWarningSink(WarningSink* sink);
    ~ScopedWarningSink();
    ScopedWarningSink(const ScopedWarningSink&) = delete;
    ScopedWarningSink& operator=(const ScopedWarningSink&) = delete;

private:
    WarningSink* previous_;
};

// Names of the languages that have a text table, in ascending order.
std::vector<std::string> language_list();

// The calling thread's language: "English" unless set_thread_language or a ScopedLanguage chose
// another.
std::string current_language();
// Sets the calling thread's language until it is set again (the window's language menu, on the
// user-interface thread); an unknown name is kept (lookups then fall back to keys).
void set_thread_language(std::string_view language);

// Sets the language for the calling thread while it lives (a report in another language, a test),
// then restores the one before.
class ScopedLanguage {
public:
    explicit ScopedLanguage(std::string_view language);
    ~ScopedLanguage();
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    std::string previous_;
};

// The language and warning sink of one run, for the code that has no other context to carry them
// (the Draw menu's charts): English and the calling thread's sink unless chosen.
struct RunText {
    std::string language = "English";
    WarningSink* warnings = nullptr;  // null: the calling thread's sink stays
};

// A run's language and warning sink for the calling thread while it lives: every engine entry point
// and report view that writes texts holds one for its run context, so that what it writes depends
// on the context alone. A null sink keeps the thread's own. Takes any context with `language` and
// `warnings` (AnalysisRun, ReportSettings, RunText).
class ScopedRunText {
public:
    ScopedRunText(std::string_view language, WarningSink* warnings);
    template <class Context>
    requires requires(const Context& context) {
        std::string_view(context.language);
        static_cast<WarningSink*>(context.warnings);
    }
    explicit ScopedRunText(const Context& context) : ScopedRunText(context.language, context.warnings) {}
    ScopedRunText(const ScopedRunText&) = delete;
    ScopedRunText& operator=(const ScopedRunText&) = delete;

private:
    ScopedLanguage language_;
    ScopedWarningSink warnings_;
};

namespace detail {
const TextTable& english_table();
}  // namespace detail

}  // namespace vantric
