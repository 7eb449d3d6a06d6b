/*
 * Maps a run's outcome to a fixed word and writes it after the message texts and codes, as one run
 * of JSON keys.
 */
#include "core/report/run_status.h"

#include "core/report/json_writer.h"

namespace vantric {

std::string_view run_status_name(RunStatus status) {
    switch (status) {
        case RunStatus::ran: return "ran";
        case RunStatus::stopped: return "stopped";
        case RunStatus::failed: return "failed";
    }
    // Reached only by a value outside the enumerators, which gives an empty name.
    return {};
}

void write_messages_json(JsonWriter& json, const std::vector<std::string>& texts, const std::vector<std::string>& codes,
                         RunStatus status) {
    json.key("messages").value(texts);
    json.key("message_codes").value(codes);
    json.key("status").value(run_status_name(status));
}

}  // namespace vantric
