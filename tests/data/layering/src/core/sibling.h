// Layering-check fixture: a header included from its own folder.
#pragma once
