/*
 * Formats a range as its two ends joined by " to ", the form in which messages quote it.
 */
#include "core/settings/value_ranges.h"

#include "core/text/number_text.h"

namespace vantric {

std::string range_text(const IntRange& range) {
    return std::to_string(range.min) + " to " + std::to_string(range.max);
}

std::string range_text(const RealRange& range) {
    return real_value_text(range.min) + " to " + real_value_text(range.max);
}

}  // namespace vantric
