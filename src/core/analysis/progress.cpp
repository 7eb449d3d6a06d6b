#include "core/analysis/progress.h"
