#pragma once
// Reading the release-version file of the program's web site and deciding whether it announces a
// newer release. Fetching the file is the GUI's business; this part only reads its text.

#include <optional>
#include <string>
#include <string_view>

namespace vantric {

// The first line of the version file: "major.minor.patch.label", e.g. "3.1.0.beta" or "3.0.18."
// (an empty label).
struct ReleaseVersion {
    long long major = 0;
    long long minor = 0;
    long long patch = 0;
    std::string label;  // trimmed; takes no part in comparisons
};

struct RunningVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
};

// The release named by the first line of `file_text`, or nothing when the line does not split at
// "." into exactly four parts whose first three are whole numbers (an empty file included).
std::optional<ReleaseVersion> parse_release_version(std::string_view file_text);

// Major, then minor, then patch decide; the label never does.
bool is_newer_release(const ReleaseVersion& release, const RunningVersion& running);

// "Currently running Version 3.0.17\n\nVersion 3.1.0 beta available", with the words looked up
// and `running_text` the program's version text.
std::string newer_version_message(const ReleaseVersion& release, std::string_view running_text);

// The message above when `file_text` announces a release newer than `running`; nothing when it
// does not or cannot be read.
std::optional<std::string> check_version_text(std::string_view file_text, const RunningVersion& running,
                                              std::string_view running_text);

}  // namespace vantric
