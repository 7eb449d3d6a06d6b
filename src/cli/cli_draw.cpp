// The draw command.
#include "cli/cli_commands.h"

#include "cli/cli_args.h"

namespace vantric::cli {

int run_draw(const std::vector<std::string>&) { throw UsageError("draw: not available yet"); }

}  // namespace vantric::cli
