// Layering-check fixture: cli reaches sideways into gui.
#include "gui/shell/main_window.h"
#include "render/figure_file.h"
