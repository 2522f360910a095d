// Windows only: the system's text for an error number, with the number, for one-line errors
// such as "Bad EXE format for the file (193)".
#pragma once

#include <stddef.h>

#include "../host/export.h"

VELTRANE_API void DescribeWindowsError(unsigned long code, char* room, size_t size);
