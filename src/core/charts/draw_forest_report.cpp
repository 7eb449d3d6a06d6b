/*
 * Supplies the wording and stable codes of draw messages, and an empty report.
 */
#include "core/charts/draw_forest.h"

namespace vantric {

std::string message_text(DrawMessage message) {
    switch (message) {
        case DrawMessage::no_valid_data: return "No valid data found for given options.";
    }
    // Reached only by a value that matches no enumerator.
    return {};
}

std::string_view message_code(DrawMessage message) {
    switch (message) {
        case DrawMessage::no_valid_data: return "no_valid_data";
    }
    return {};
}

OutputBlocks report(const DrawForestResult&) {
    return {};
}

}  // namespace vantric
