// Windows only: the system's text for an error number, with the number, for one-line errors
// such as "Bad EXE format for the file (193)". A text's place for the file's name reads "the
// file" (the caller's line names it); a text with a place the caller cannot fill is left out, so
// that no line shows a hole: "Windows error (317)".
#pragma once

#include <stddef.h>

#include "host/export.h"

VELTRANE_API void DescribeWindowsError(unsigned long code, char* room, size_t size);
