// Layering-check fixture: render reaches up into cli.
#pragma once
#include <QImage>

#include "cli/cli_args.h"
#include "core/charts/chart_data.h"
