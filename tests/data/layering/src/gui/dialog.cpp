// Layering-check fixture: gui reaches sideways into cli.
#include <QtWidgets/QDialog>

#include "cli/cli_common.h"
#include "render/painter.h"
