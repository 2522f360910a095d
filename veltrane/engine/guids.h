// Type GUIDs as the host compares and shows them.
#pragma once

#include "host/export.h"
#include "host/guid.h"

VELTRANE_API bool SameGuid(const GUID& a, const GUID& b);

// "E2D1C95B-1B84-4D94-A373-BEBABADF7AEE" into a room of at least GuidTextSize bytes.
inline constexpr int GuidTextSize = 37;
VELTRANE_API void FormatGuid(const GUID& guid, char* room);
