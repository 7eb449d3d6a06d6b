// Layering-check fixture: the program's main may not use the command line's code.
#include "cli/cli_args.h"
#include "gui/shell/main_window.h"
