#pragma once
// The draw command's scatter, histogram, normal quantile and radial plots.

#include <string>

#include "cli/cli_args.h"
#include "cli/cli_common.h"

namespace vantric::cli {

// `plot` is "scatter", "histogram", "normal-quantile" or "radial".
int run_draw_plot(const std::string& plot, const ParsedArgs& args, const Settings& settings);

}  // namespace vantric::cli
