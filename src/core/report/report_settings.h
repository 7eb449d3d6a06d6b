#pragma once
// What turning a result into report blocks needs beyond the result itself.

#include <string>

namespace vantric {

class WarningSink;

struct ReportSettings {
    int decimal_places = 4;
    // The report's language and where its warnings go (null: to the calling thread's sink); the
    // report views hold a ScopedRunText for them.
    std::string language = "English";
    WarningSink* warnings = nullptr;
};

}  // namespace vantric
