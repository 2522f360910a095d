// What the ClearScreen module exports to the host.
#pragma once

#include "host/export.h"

#define CLEARSCREEN_API HOST_EXPORT
