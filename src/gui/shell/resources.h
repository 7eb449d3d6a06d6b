#pragma once

#include <QString>

namespace vantric {

// Full path of a resource file (e.g. "resources/images/exit@256px.png"), or with `inc_file` a
// "file://" address for the web browser; an anchor after '#' stays at the end.
QString resource_path(const QString& relative_path, bool inc_file = false);

}  // namespace vantric
