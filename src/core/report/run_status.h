#pragma once
// How a run ended, beside its messages. Every result that reports data problems says whether it
// computed, was stopped by a check of its data before computing, or failed in its computation, so
// that a script need not read the messages' texts to tell a result from a refusal.

#include <string>
#include <string_view>
#include <vector>

namespace vantric {

class JsonWriter;

enum class RunStatus {
    ran,      // computed; its messages, if any, are notes on the results
    stopped,  // a check of the data stopped it before it computed (too few studies or groups, no usable row)
    failed,   // the computation failed (a singular design matrix, another linear algebra failure, an
              // estimator undefined for the data)
};

// "ran", "stopped", "failed": the JSON's "status".
std::string_view run_status_name(RunStatus status);

// The keys every command's JSON writes for its messages, in this order: "messages" (the texts as
// the report prints them), "message_codes" (one stable code per message, in the same order) and
// "status".
void write_messages_json(JsonWriter& json, const std::vector<std::string>& texts, const std::vector<std::string>& codes,
                         RunStatus status);

}  // namespace vantric
