# Turns the section anchors of the help page into the help index's topics, so a new section is a
# new topic without a list kept beside the page.
# Usage: cmake -DHELP_PAGE=<resources/vantric_help.html> -DOUTPUT=<file.cpp> -P generate_help_topics.cmake

file(READ "${HELP_PAGE}" page)
string(REGEX MATCHALL "id=\"[a-z][a-z0-9_]*\"" anchors "${page}")
set(body "")
foreach(anchor IN LISTS anchors)
  string(REGEX REPLACE "^id=\"(.*)\"$" "\\1" topic "${anchor}")
  string(APPEND body "    \"${topic}\",\n")
endforeach()
if(body STREQUAL "")
  message(FATAL_ERROR "no section anchors in ${HELP_PAGE}")
endif()

file(WRITE "${OUTPUT}.tmp" "// Generated from resources/vantric_help.html by generate_help_topics.cmake; do not edit.
#include <cstddef>

namespace vantric::detail {

extern const char* const HELP_PAGE_TOPICS[];
extern const std::size_t HELP_PAGE_TOPIC_COUNT;

const char* const HELP_PAGE_TOPICS[] = {
${body}};
const std::size_t HELP_PAGE_TOPIC_COUNT = sizeof(HELP_PAGE_TOPICS) / sizeof(HELP_PAGE_TOPICS[0]);

}  // namespace vantric::detail
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
