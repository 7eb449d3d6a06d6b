// Layering-check fixture: Qt's lower-case header names are Qt too.
#pragma once
#include <qglobal.h>
