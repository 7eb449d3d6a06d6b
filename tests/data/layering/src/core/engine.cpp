// Layering-check fixture: core reaches up into gui, render and Qt.
#include "core/data/table.h"

#include "gui/shell/widgets.h"

#include <QString>

#include <cmath>

// #include "gui/commented_out.h"

#include "../render/painter.h"
