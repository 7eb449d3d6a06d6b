// Layering-check fixture: a same-folder include stays in core; a rootless one names no layer.
#include "sibling.h"

#include "no_such_header.h"
