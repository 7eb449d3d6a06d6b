/*
 * Decides from the text of a version file whether to announce a release, and words the
 * announcement. check_version_text runs the whole chain: it parses the first line, compares it
 * with the running version and builds the message. An unreadable line and a release that is not
 * newer both end as nullopt, so the caller cannot tell them apart. No state is kept between calls.
 */
#include "core/update/version_check.h"

#include <charconv>
#include <tuple>
#include <vector>

#include "core/text/text.h"

namespace vantric {

namespace {

bool is_space(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\f' || ch == '\v';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// A whole number: blanks around it, an optional sign and decimal digits, nothing else.
std::optional<long long> whole_number(std::string_view text) {
    text = trimmed(text);
    // from_chars accepts a leading minus but no plus, so the plus is removed here. The check after
    // it keeps "+-5" from being read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Stopping early counts as failure: "18rc" yields 18 but leaves end short of the text's end.
    // Empty text and numbers too large for long long are reported through ec.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<ReleaseVersion> parse_release_version(std::string_view file_text) {
    const std::string_view line = trimmed(file_text.substr(0, file_text.find('\n')));
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = line.find('.', start);
        // In "3.0.18." the last dot puts start at the line's length, where substr still returns an
        // empty view, so the empty label counts as the fourth part.
        parts.push_back(line.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // A label cannot contain a dot: "3.1.0.beta.2" gives five parts and is refused.
    if (parts.size() != 4) return std::nullopt;
    const auto major = whole_number(parts[0]);
    const auto minor = whole_number(parts[1]);
    const auto patch = whole_number(parts[2]);
    if (!major || !minor || !patch) return std::nullopt;
    return ReleaseVersion{*major, *minor, *patch, std::string(trimmed(parts[3]))};
}

bool is_newer_release(const ReleaseVersion& release, const RunningVersion& running) {
    // Tuples compare from left to right: 3.1.0 beats 3.0.17 on the minor number, and equal
    // versions are not newer.
    return std::tie(release.major, release.minor, release.patch) >
           std::tuple<long long, long long, long long>(running.major, running.minor, running.patch);
}

std::string newer_version_message(const ReleaseVersion& release, std::string_view running_text) {
    std::string message = get_text("Currently running");
    message += ' ';
    message += running_text;
    message += "\n\n";
    message += get_text("Version");
    message +=
        ' ' + std::to_string(release.major) + '.' + std::to_string(release.minor) + '.' + std::to_string(release.patch);
    if (!release.label.empty()) message += ' ' + release.label;
    message += ' ';
    message += get_text("available");
    return message;
}

std::optional<std::string> check_version_text(std::string_view file_text, const RunningVersion& running,
                                              std::string_view running_text) {
    const auto release = parse_release_version(file_text);
    if (!release || !is_newer_release(*release, running)) return std::nullopt;
    return newer_version_message(*release, running_text);
}

}  // namespace vantric
